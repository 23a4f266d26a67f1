/*
 * Builds protocol messages and test data, and turns answers into short text that tests can
 * compare.
 */
#include "SkiffBytes.h"

#include <QRandomGenerator>

namespace SkiffBytes {

QByteArray Message(int code, const QByteArray& payload)
{
    // The code is padded to four digits, so 7 becomes "0007" and a header has 16 + 4 = 20 bytes.
    return QByteArray("QUILLMER-LINK01 ") + QByteArray::number(code).rightJustified(4, '0') +
           payload;
}

QByteArray Raw(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

QString Describe(const QByteArray& answer)
{
    if (answer.isEmpty())
        return QStringLiteral("-");
    if (answer == "PorxyOK")
        return QStringLiteral("PorxyOK");
    if (answer.size() == 20 && answer.startsWith("QUILLMER-LINK01 "))
        return QString::fromLatin1(answer.mid(16));
    return QString::fromLatin1(answer.toHex(' '));
}

QByteArray Pattern(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray out(size, Qt::Uninitialized);
    // The same seed gives the same bytes on each run.
    for (qsizetype i = 0; i < size; ++i)
        out[i] = static_cast<char>(random.bounded(256));
    return out;
}

} // namespace SkiffBytes
