/*
 * Builds, splits and classifies messages and works out their payload sizes. MakeHeader starts a
 * buffer and AppendPayload puts a block behind that header, so it must come second. In the other
 * direction SplitMessage yields the header that ParseHeader turns into a code, and DataLength
 * gives the payload size for a code.
 */
#include "uMessage.h"

#include <algorithm>

void MakeHeader(int code, QByteArray& buffer)
{
    buffer = Header(code);
}

QByteArray Header(int code)
{
    Q_ASSERT(code >= 1000 && code <= 9999);
    // Room for a block behind it: most headers start a message with a payload.
    QByteArray header;
    header.reserve(MaxMessageSize);
    header.append(Marker.data(), Marker.size());
    const char digits[4] = {char('0' + code / 1000), char('0' + code / 100 % 10),
                            char('0' + code / 10 % 10), char('0' + code % 10)};
    header.append(digits, sizeof digits);
    return header;
}

void AppendPayload(const char* block, qsizetype n, QByteArray& buffer)
{
    // Drops an earlier payload, so one header can serve block after block.
    buffer.truncate(HeaderSize);
    buffer.append(block, n);
}

TSplitMessage SplitMessage(QByteArrayView message)
{
    // No payload: everything counts as header, and ParseHeader answers CodeUnreadable when that is
    // under 20 bytes.
    if (message.size() <= HeaderSize)
        return {message, {}};
    return {message.first(HeaderSize), message.sliced(HeaderSize)};
}

int ParseHeader(QByteArrayView header)
{
    if (header.size() < HeaderSize || header.first(Marker.size()) != Marker)
        return CodeUnreadable;
    const QByteArrayView digits = header.sliced(Marker.size(), 4);
    for (char c : digits) {
        if (c < '0' || c > '9')
            return CodeUnreadable;
    }
    return digits.toInt();
}

bool IsFinalCode(int code)
{
    return code == CodePieceComplete || code == CodeUnreadable ||
           (code >= CodeCancel && code <= CodeReceiverFailed);
}

qsizetype DataLength(int code, qint64 unsent)
{
    switch (code) {
    case CodeFirstBlock:
        // 300 unsent bytes give 300, 5000 give 1024; a negative count gives 1024 here but 0 for
        // CodeLastBlock.
        return unsent >= 0 && unsent <= BlockSize ? unsent : BlockSize;
    case CodeBlock:
        return BlockSize;
    case CodeLastBlock:
        return std::clamp<qint64>(unsent, 0, BlockSize);
    default:
        return 0;
    }
}

qsizetype WholeLength(QByteArrayView pending, qsizetype length)
{
    return pending.size() >= length ? length : 0;
}

bool StartsLikeMarker(QByteArrayView pending)
{
    const qsizetype n = std::min(pending.size(), Marker.size());
    // Empty input matches too, since nothing contradicts the marker yet.
    return pending.first(n) == Marker.first(n);
}
