#include "TNotepadFile.h"

#include "Gbk.h"
#include "TSafeFile.h"
#include "TViewerFiles.h"

#include <QFile>

#include <algorithm>

namespace {

const QByteArray bom("\xEF\xBB\xBF");

// The text with every "\r\n" made "\n", when every line break is "\r\n"
// (a mixed file keeps its "\r" characters). One pass each way: the
// toolkit's replace of two characters is far slower on a large file.
bool dropCarriageReturns(QString& text)
{
    qsizetype breaks = 0, pairs = 0;
    const QChar* chars = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (chars[i] == u'\n') {
            ++breaks;
            pairs += i > 0 && chars[i - 1] == u'\r';
        }
    if (breaks == 0 || pairs != breaks)
        return false;
    QString lines(text.size() - breaks, Qt::Uninitialized);
    QChar* out = lines.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(chars[i] == u'\r' && i + 1 < text.size() && chars[i + 1] == u'\n'))
            *out++ = chars[i];
    text = std::move(lines);
    return true;
}

// Plain ASCII (or nothing) is valid UTF-8 and GBK alike: the program's own
// GBK is taken, so that Chinese typed into the file is written as GBK.
bool IsAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

QString withCarriageReturns(const QString& text)
{
    QString lines(text.size() + text.count(u'\n'), Qt::Uninitialized);
    QChar* out = lines.data();
    for (const QChar c : text) {
        if (c == u'\n')
            *out++ = u'\r';
        *out++ = c;
    }
    return lines;
}

} // namespace

TNotepadFile TNotepadFile::Decode(const QByteArray& bytes, QString& text)
{
    TNotepadFile file;
    if (bytes.startsWith(bom) && QByteArrayView(bytes).sliced(bom.size()).isValidUtf8()) {
        file.encoding = Encoding::Utf8WithBom;
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(bom.size()));
    } else if (QByteArrayView(bytes).isValidUtf8() && !IsAscii(bytes)) {
        file.encoding = Encoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        file.encoding = Encoding::Gbk;
        text = Gbk::decode(bytes);
    }
    file.crlf = dropCarriageReturns(text);
    return file;
}

QByteArray TNotepadFile::Encode(const QString& text) const
{
    const QString lines = crlf ? withCarriageReturns(text) : text;
    switch (encoding) {
    case Encoding::Utf8WithBom:
        return bom + lines.toUtf8();
    case Encoding::Utf8:
        return lines.toUtf8();
    case Encoding::Gbk:
        break;
    }
    return Gbk::encode(lines);
}

const QString TNotepadFile::TooLargeText =
    QStringLiteral("文件太大，记事本只能打开 %1 MB 以内的文件：%2").arg(MaxSize >> 20);

bool TNotepadFile::Read(const QString& path, TNotepadFile& file, QString& text, QString& error,
                        bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const std::unique_ptr<QFile> in = ViewerFiles::OpenRegular(path, error);
    if (!in)
        return false;
    // One byte more than allowed tells a file too large, also one that grows
    // while it is read.
    const QByteArray bytes = in->size() > MaxSize ? QByteArray() : in->read(MaxSize + 1);
    if (in->error() != QFileDevice::NoError) {
        error = in->errorString();
        return false;
    }
    if (in->size() > MaxSize || bytes.size() > MaxSize) {
        error = TooLargeText.arg(path);
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    file = Decode(bytes, text);
    return true;
}

bool TNotepadFile::Save(const QString& path, const QString& text, QString& error) const
{
    return TSafeFile::Write(path, Encode(text), error);
}
