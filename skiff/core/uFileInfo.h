#pragma once

#include "TSocketData.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The information text of code 1003, the payload that announces a piece:
// "count|path|name|size|" in GBK, where count is the number of pieces of the
// file, path the piece's path on the sender (kept, used for nothing), name
// the piece's file name (the file's name followed by the piece's index
// digit) and size the piece's length in bytes; a zero byte or the end of the
// payload ends it, whatever follows the fourth "|" is ignored. And what the
// receiver makes of the names in it.

// A whole 1003 message built from the record's piece count, path, name and size.
void MakeFileInfo(const TSocketData& data, QByteArray& buffer);

// What an information text says about the file its piece belongs to.
struct TFileInfo {
    int ExpectedPieces = 0;
    QString MergedName;
};
// Reads an information text into the record. Returns the file's piece count
// and merged name only when both numbers of the text are readable; a text
// whose size or count is no number changes nothing.
std::optional<TFileInfo> ParseFileInfo(QByteArrayView payload, TSocketData& data);

// A name from the wire keeps only what follows its last "\", "/" or ":", so
// that nothing lands outside the received-files folder.
QString LastNameComponent(const QString& name);
// The text with every character that could steer a terminal or turn the
// reading order replaced by "_": C0 and C1 controls, DEL, the line and
// paragraph separators and the bidirectional controls. A name from the wire
// is stored so ("invoice\u202Efdp.exe" would show as "invoiceexe.pdf"), and
// no log line is shown or printed otherwise.
QString SafeText(const QString& text);
// False for names that are no file of their own in a folder: "", ".", "..".
bool IsUsableFileName(const QString& name);
