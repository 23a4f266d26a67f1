#include "uFileInfo.h"

#include "Gbk.h"
#include "uMessage.h"

#include <algorithm>

namespace {

// A field of the information text: up to the next "|", which is removed with
// it; with no "|" left the field is empty and the text stays as it is.
QString TakeField(QString& text)
{
    const qsizetype bar = text.indexOf(u'|');
    if (bar < 0)
        return {};
    QString field = text.left(bar);
    text.remove(0, bar + 1);
    return field;
}

} // namespace

void MakeFileInfo(const TSocketData& data, QByteArray& buffer)
{
    MakeHeader(CodeFileInfo, buffer);
    const QByteArray count = QByteArray::number(data.PieceCount);
    const QByteArray name = Gbk::encode(QString(data.PieceName).replace(u'|', u'_'));
    const QByteArray size = QByteArray::number(data.Size);
    // A "|" (allowed in names here) would shift the fields. The receiver keeps
    // the path and uses it for nothing, so a long one is cut to keep the text
    // within one block.
    QByteArray path = Gbk::encode(QString(data.PiecePath).replace(u'|', u'_'));
    const qsizetype room = BlockSize - (count.size() + name.size() + size.size() + 4);
    path = Gbk::leftBytes(path, std::max<qsizetype>(room, 0));
    buffer += count + '|' + path + '|' + name + '|' + size + '|';
}

std::optional<TFileInfo> ParseFileInfo(QByteArrayView payload, TSocketData& data)
{
    const qsizetype zero = payload.indexOf('\0');
    QString text = Gbk::decode(zero < 0 ? payload : payload.first(zero));
    const QString countText = TakeField(text);
    const QString path = TakeField(text);
    const QString name = TakeField(text);
    const QString sizeText = TakeField(text);

    bool ok = false;
    const qint32 size = sizeText.toInt(&ok);
    if (!ok)
        return std::nullopt;
    const int count = countText.toInt(&ok);
    if (!ok)
        return std::nullopt;
    data.PieceCount = count;
    data.PiecePath = path;
    data.PieceName = name;
    QString merged = LastNameComponent(name);
    merged.chop(merged.size() >= 2 && merged.back().isLowSurrogate() ? 2 : 1);
    merged = SafeText(merged);
    data.Size = size;
    return TFileInfo{count, merged};
}

QString LastNameComponent(const QString& name)
{
    qsizetype cut = -1;
    for (QChar separator : {u'\\', u'/', u':'})
        cut = std::max(cut, name.lastIndexOf(separator));
    return name.mid(cut + 1);
}

QString SafeText(const QString& text)
{
    const auto unsafe = [](char16_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
               (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    };
    QString safe = text;
    for (QChar& c : safe) {
        if (unsafe(c.unicode()))
            c = u'_';
    }
    return safe;
}

bool IsUsableFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u"..";
}
