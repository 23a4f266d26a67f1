/*
 * Copies each piece's byte range of one source file into a file of its own, in blocks, taking
 * ranges and target paths from the piece functions.
 */
#include "PieceFiles.h"

#include "uPieces.h"

#include <QFile>

bool WritePieceFiles(const QString& file, int count)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = source.size();
    for (int k = 0; k < count; ++k) {
        const TPieceRange range = PieceRange(size, count, k);
        QFile piece(PiecePath(file, k));
        if (!source.seek(range.Offset) || !piece.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        for (qint64 done = 0; done < range.Length;) {
            // An empty block means a failed read or a source that ended early; without that test
            // the loop would never finish.
            const QByteArray block = source.read(std::min<qint64>(1 << 20, range.Length - done));
            if (block.isEmpty() || piece.write(block) != block.size())
                return false;
            done += block.size();
        }
    }
    return true;
}
