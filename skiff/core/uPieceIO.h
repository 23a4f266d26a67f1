#pragma once

#include "TSocketData.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// The file behind a piece, through the transfer record: the receiver writes
// a piece into a file of its own, the sender reads it from its range of the
// file being sent.

// Receiver. Creates the piece file at `path` and keeps it open in the record;
// false when it cannot, or when something is already there: nothing in the
// received-files folder is ever written over.
bool CreatePieceFile(TSocketData& data, const QString& path);
// Writes the block to the open piece file; false when not all of it went in.
bool WriteBlock(TSocketData& data, QByteArrayView block);
// Flushes and closes the piece file; false when its bytes may not all be in it.
bool ClosePieceFile(TSocketData& data);

// Sender. Opens `length` bytes from `offset` of `file` for reading, closing
// the record's stream first; the record's size and what remains to be sent
// are the length then. Why it cannot, in words for the user, naming the
// piece by the record's path: the file does not open, the length is past
// MaxPieceSize, or the file has shrunk below the range's end.
std::optional<QString> OpenPieceRange(TSocketData& data, const QString& file, qint64 offset,
                                      qint64 length);
// Reads the next `n` bytes of the piece into `to`; false when not all came.
bool ReadBlock(TSocketData& data, char* to, qint32 n);
