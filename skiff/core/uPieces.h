#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// A file travels as 1 to 10 pieces. Piece k of the file F is the file F
// followed by the digit k, in the same folder: piece 2 of "report.doc" is
// "report.doc2". The receiver relies on the single digit when it drops the
// last character of a piece name to get the file name back.

constexpr int MaxPieces = 10;

QString PiecePath(const QString& file, int index);

// Sending side. A piece is a range of the file being sent, read from it as
// it goes out: nothing is written beside the file.

// Where piece `index` of a file of `size` bytes sent as `count` pieces lies:
// the first (size mod count) pieces are one byte longer than the rest, and
// together they hold the file's bytes in order.
struct TPieceRange {
    qint64 Offset = 0;
    qint64 Length = 0;
};
TPieceRange PieceRange(qint64 size, int count, int index);

// The largest file that can be sent: 10 pieces of 2^31 - 1 bytes, the
// largest size a piece can announce.
qint64 MaxSendSize();

// Why `file`, of `size` bytes, cannot be sent as `count` pieces, in words for
// the user: the count is not 1 to 10, or a piece would be larger than
// 2^31 - 1 bytes; the words then name the piece count that would do or, past
// 10 pieces, the largest size that can be sent. Nothing when it can.
std::optional<QString> CheckPieceCount(const QString& file, qint64 size, int count);

// Receiving side. Everything a peer sends lands in the received-files folder
// under names of the receiver's choosing: pieces under private hidden names,
// the joined file under its own name or, when that is taken, beside the file
// that has it. Names count UTF-8 bytes, the file system's measure.

constexpr qsizetype MaxFileNameBytes = 255;

// Makes sure the received-files folder exists (which folder that is, beside
// the program or in the download folder, TProgramFolders decides).
bool MakeSureOfFolder(const QString& folder);
// Why the received-files folder cannot be used, in words for the user: it is
// a symbolic link (peers' files would land wherever it points) or it does
// not belong to the user running Skiff. Nothing when it can, or when it is
// not there yet.
std::optional<QString> CheckReceivedFolder(const QString& folder);

// The name cut to at most `maxBytes` bytes at a character boundary, keeping
// its extension (the part from its last "."), when that leaves room for some
// of the rest.
QString FitFileName(const QString& name, qsizetype maxBytes = MaxFileNameBytes);
// "name (n).ext" for "name.ext", fitted.
QString NumberedName(const QString& name, int n);
// The hidden name piece `index` of the file `name` is written under while it
// comes in round `round` from `peer`: no name a user's file goes by, and never
// the same for two rounds.
QString PrivatePieceName(const QString& name, const QString& peer, quint64 round, int index);

// Pieces and merge files left in the folder by rounds that failed to merge
// (or by a run that ended during a merge) are kept for a day, so that the
// bytes can still be saved by hand, and then removed.
constexpr qint64 LeftoverKeepSecs = 24 * 60 * 60;
// True for names PrivatePieceName and MergePieces' temporary files have.
bool IsLeftoverName(const QString& name);
// Removes the leftovers in `folder` last written more than `keepSecs` ago;
// returns how many. Links are never followed.
int SweepLeftovers(const QString& folder, qint64 keepSecs = LeftoverKeepSecs);

struct TMergeResult {
    QString storedName; // the name the file took in the folder
    QString error;      // empty on success
};

// Joins the piece files, in order, into a new file in `folder` named `name`,
// or "name (2).ext", "name (3).ext", ... when that is taken: a file already
// there is never replaced. The bytes go to a temporary file first, which
// takes its name only once every piece was copied whole, so a failed merge
// leaves nothing under the final name; the pieces stay in any case. `cancel`,
// when set, stops the copy between blocks.
TMergeResult MergePieces(const QStringList& pieces, const QString& folder, const QString& name,
                         const std::atomic<bool>* cancel = nullptr);

// Deletes pieces 0 .. count-1 of `file`; a piece that cannot be deleted
// (missing, in use) is passed over silently.
void DeletePieces(const QString& file, int count);
// Deletes the given piece files, passing over those that cannot be deleted.
void DeletePieces(const QStringList& pieces);
