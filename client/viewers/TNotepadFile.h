#pragma once

#include <QByteArray>
#include <QString>

// How the notepad reads and writes a text file: valid UTF-8 (with a byte-order
// mark, or with characters beyond ASCII) is read as UTF-8, anything else, plain
// ASCII and empty files included, as GBK; a save writes the
// encoding and line breaks the text was read with, so a file opened and saved
// unchanged is byte-identical.
class TNotepadFile {
public:
    enum class Encoding { Utf8, Utf8WithBom, Gbk };

    // The text of `bytes`, with its line breaks as "\n"; remembers how to
    // write it back.
    static TNotepadFile Decode(const QByteArray& bytes, QString& text);
    QByteArray Encode(const QString& text) const;

    // Reads `path`, a regular file of at most MaxSize bytes; false with
    // `error` set when it cannot be read, and `tooLarge` set when it is
    // larger.
    static bool Read(const QString& path, TNotepadFile& file, QString& text, QString& error,
                     bool* tooLarge = nullptr);
    // The largest file the notepad opens: its text is held whole, twice over
    // while it is decoded.
    static constexpr qint64 MaxSize = qint64(256) << 20;
    // The refusal of a larger file (%1: the file).
    static const QString TooLargeText;
    // Writes `text` to `path` the safe way (TSafeFile): a failed write leaves
    // the old file whole; false with `error` set.
    bool Save(const QString& path, const QString& text, QString& error) const;

    Encoding encoding = Encoding::Gbk;
    // True when every line break of the file read was "\r\n".
    bool crlf = false;
};
