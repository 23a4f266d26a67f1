/*
 * Builds a zip archive in memory, without compression. Add writes an entry's local header and
 * bytes to body_ and notes its name, checksum, size and position in entries_; Finish copies body_
 * and writes the directory from those notes. Finish changes no member, so more entries may be
 * added and Finish called again.
 */
#include "TZipWriter.h"

#include <array>

namespace {

// Little-endian fields, as zip stores every number.
void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

void put32(QByteArray& out, quint32 v)
{
    // The low half goes first, so 0x04034b50 comes out as the bytes 50 4b 03 04.
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// 1 January 1980, 00:00, in the DOS format zip uses: no entry needs a real time.
constexpr quint32 DosTime = 0;
// The year since 1980 starts at bit 9, the month at bit 5, and the day takes the low five bits,
// which makes 33.
constexpr quint32 DosDate = (0 << 9) | (1 << 5) | 1;

} // namespace

quint32 TZipWriter::Crc32(const QByteArray& data)
{
    // Built once, at the first call: what eight shifts make of each byte value, so the loop below
    // takes a whole byte at a time.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void TZipWriter::Add(const QString& name, const QByteArray& data)
{
    // The offset must be taken before the header is appended, as it has to point at the header.
    // With a first entry "mimetype" of 39 bytes, the second starts at 30 + 8 + 39 = 77.
    const Entry e{name.toUtf8(), Crc32(data), quint32(data.size()), quint32(body_.size())};
    put32(body_, 0x04034b50);
    put16(body_, 20); // version needed: 2.0
    put16(body_, 0);  // flags
    put16(body_, 0);  // stored
    put16(body_, DosTime);
    put16(body_, DosDate);
    put32(body_, e.crc);
    put32(body_, e.size); // compressed size
    put32(body_, e.size);
    put16(body_, quint32(e.name.size()));
    put16(body_, 0); // no extra field
    body_.append(e.name);
    body_.append(data);
    entries_.append(e);
}

QByteArray TZipWriter::Finish() const
{
    QByteArray out = body_;
    const quint32 directory = quint32(out.size());
    for (const Entry& e : entries_) {
        put32(out, 0x02014b50);
        put16(out, 20); // made by: 2.0
        put16(out, 20);
        put16(out, 0);
        put16(out, 0);
        put16(out, DosTime);
        put16(out, DosDate);
        put32(out, e.crc);
        put32(out, e.size);
        put32(out, e.size);
        put16(out, quint32(e.name.size()));
        put16(out, 0); // extra
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        put32(out, 0); // external attributes
        put32(out, e.offset);
        out.append(e.name);
    }
    // Measured before the end record is appended, since that record is not part of the directory.
    const quint32 size = quint32(out.size()) - directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries_.size()));
    put16(out, quint32(entries_.size()));
    put32(out, size);
    put32(out, directory);
    put16(out, 0);
    return out;
}
