#pragma once

#include <QString>

#include <optional>

// A file travels as 1 to 10 pieces. Piece k of the file F is the file F
// followed by the digit k, in the same folder: piece 2 of "report.doc" is
// "report.doc2". The receiver relies on the single digit when it drops the
// last character of a piece name to get the file name back.

constexpr int MaxPieces = 10;

QString PiecePath(const QString& file, int index);

// Writes pieces 0 .. count-1 of `file`, one after another, the first
// (size mod count) of them one byte longer than the rest. Refused before
// anything is written when count is not 1 to 10 or a piece would not stay
// below 2^31 bytes. Returns nothing on success, else the reason it failed;
// pieces already written stay.
std::optional<QString> SplitFile(const QString& file, int count);

// Writes `file` from its pieces 0 .. count-1. The bytes go to a temporary
// file in the same folder, which takes the final name only once every piece
// was copied whole: a failed merge leaves no half-written file under that
// name, and the pieces stay. Returns nothing on success, else the reason it
// failed.
std::optional<QString> MergePieces(const QString& file, int count);

// Deletes pieces 0 .. count-1 of `file`; a piece that cannot be deleted
// (missing, in use) is passed over silently.
void DeletePieces(const QString& file, int count);
