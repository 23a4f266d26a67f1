#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Gbk {
namespace {

constexpr const char* kCodec = "GB18030";

// Opening an ICU converter is not free; keep one per thread.
QStringDecoder& decoder()
{
    thread_local QStringDecoder d(kCodec);
    Q_ASSERT(d.isValid());
    d.resetState();
    return d;
}

QStringEncoder& encoder()
{
    thread_local QStringEncoder e(kCodec);
    Q_ASSERT(e.isValid());
    e.resetState();
    return e;
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Bytes taken by the character that starts at `at`: one for ASCII, two for a
// GBK pair, four for a GB18030 four-byte sequence (second byte a digit).
qsizetype charWidth(QByteArrayView bytes, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x81 || lead == 0xFF || at + 1 >= bytes.size())
        return 1;
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    if (second >= 0x30 && second <= 0x39)
        return at + 3 < bytes.size() ? 4 : bytes.size() - at;
    return 2;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    return decoder().decode(bytes);
}

QByteArray encode(QStringView text)
{
    if (isAscii(text))
        return text.toLatin1();
    return encoder().encode(text);
}

qsizetype byteLength(QStringView text)
{
    if (isAscii(text))
        return text.size();
    return encode(text).size();
}

qsizetype boundaryAtOrBefore(QByteArrayView bytes, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return 0;
    if (bytes.size() <= maxBytes)
        return bytes.size();
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype width = charWidth(bytes, at);
        if (at + width > maxBytes)
            break;
        at += width;
    }
    return at;
}

QByteArray leftBytes(QByteArrayView bytes, qsizetype maxBytes)
{
    return bytes.first(boundaryAtOrBefore(bytes, maxBytes)).toByteArray();
}

QString leftBytes(QStringView text, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return {};
    // A UTF-16 unit never takes more than four bytes (a pair of them four in
    // all), so a short text needs no encoding to know that it fits.
    if (text.size() <= maxBytes / 4 || (text.size() <= maxBytes && isAscii(text)))
        return text.toString();
    // A character takes at least one byte, so anything past maxBytes
    // characters is cut anyway; keep a surrogate pair together.
    qsizetype chars = std::min(text.size(), maxBytes);
    if (chars < text.size() && text[chars - 1].isHighSurrogate())
        ++chars;
    const QStringView head = text.first(chars);
    const QByteArray bytes = encode(head);
    if (bytes.size() <= maxBytes)
        return head.toString();
    return decode(QByteArrayView(bytes).first(boundaryAtOrBefore(bytes, maxBytes)));
}

} // namespace Gbk
