// Writes the demo's sample media: a picture (PNG), an animation (GIF) and a
// short video (Motion-JPEG in AVI). Made at build time so that the repository
// carries no binary media.
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QtEndian>

#include <cstdio>

namespace {

// Draws one frame: a sky gradient, a sun and hills, placed in proportion to the image. phase runs
// from 0 to 1 and moves only the sun: at width 160 its centre goes from x = 24 to x = 136.
QImage scene(int width, int height, double phase)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(250, 220, 160));
    // A new QImage has undefined pixels; this fill covers them all.
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 40));
    const double x = width * (0.15 + 0.7 * phase);
    p.drawEllipse(QPointF(x, height * 0.35), height * 0.12, height * 0.12);
    p.setBrush(QColor(40, 110, 60));
    QPolygonF hills;
    hills << QPointF(0, height) << QPointF(0, height * 0.7) << QPointF(width * 0.3, height * 0.5)
          << QPointF(width * 0.55, height * 0.72) << QPointF(width * 0.8, height * 0.55)
          << QPointF(width, height * 0.68) << QPointF(width, height);
    p.drawPolygon(hills);
    return image;
}

// --- GIF: 6x6x6 colour cube palette, LZW with clear codes. ---------------

class BitWriter {
public:
    // Packs codes least significant bit first, as GIF wants. New bits go above those still waiting
    // and whole bytes leave from the bottom: a 9-bit 256 on an empty writer appends 0x00 and keeps
    // a single 1 bit. At most 7 bits wait between calls, so a 12-bit code fits in acc_.
    void Put(unsigned code, int width)
    {
        acc_ |= static_cast<quint32>(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes.append(static_cast<char>(acc_ & 0xFF));
            acc_ >>= 8;
            bits_ -= 8;
        }
    }
    // Pads the last partial byte with zero bits; without this call the final bits would be lost.
    void Flush()
    {
        if (bits_ > 0)
            bytes.append(static_cast<char>(acc_ & 0xFF));
        acc_ = 0;
        bits_ = 0;
    }
    QByteArray bytes;

private:
    quint32 acc_ = 0;
    int bits_ = 0;
};

// Compresses palette indices by LZW. prefix is the code of the run matched so far, -1 before the
// first index. A run grows while the table knows it; otherwise its code goes out and the longer
// run gets the next free code. The indices 5 5 5 give clear, 5, 258, end.
QByteArray lzw(const QByteArray& indices)
{
    constexpr int minCode = 8;
    constexpr unsigned clear = 1u << minCode;
    constexpr unsigned end = clear + 1;
    BitWriter out;
    QHash<quint32, unsigned> table;
    unsigned next = end + 1;
    int width = minCode + 1;
    out.Put(clear, width);
    int prefix = -1;
    for (char c : indices) {
        const auto k = static_cast<unsigned char>(c);
        if (prefix < 0) {
            prefix = k;
            continue;
        }
        // A prefix has at most 12 bits, so prefix and index together make a distinct key.
        const quint32 key = (static_cast<quint32>(prefix) << 8) | k;
        const auto found = table.constFind(key);
        if (found != table.cend()) {
            prefix = static_cast<int>(*found);
            continue;
        }
        out.Put(static_cast<unsigned>(prefix), width);
        if (next < 4096) {
            table.insert(key, next);
            // The decoder adds each entry one code later than this side does, so the codes widen
            // once entry 512 is in, not 511; the same holds at 1024 and 2048. Twelve bits is GIF's
            // limit.
            if (next == (1u << width) && width < 12)
                ++width;
            ++next;
        } else {
            // All 4096 codes are taken. The clear code still goes out at the old width, then both
            // sides start over with 9 bits.
            out.Put(clear, width);
            table.clear();
            next = end + 1;
            width = minCode + 1;
        }
        prefix = k;
    }
    if (prefix >= 0)
        out.Put(static_cast<unsigned>(prefix), width);
    out.Put(end, width);
    out.Flush();
    return out.bytes;
}

void le16(QByteArray& b, int v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

// Builds the whole animation in memory. frames must be at least 2, since the phase divides by
// frames - 1.
QByteArray gif(int width, int height, int frames)
{
    QByteArray b("GIF89a");
    le16(b, width);
    le16(b, height);
    b.append(char(0xF7)); // global colour table of 256 entries
    b.append(char(0));
    b.append(char(0));
    for (int i = 0; i < 256; ++i) {
        // An index is 36r + 6g + b with levels 0 to 5, each worth 51, so 215 is white; 216 to 255
        // are black filler.
        const int r = (i / 36) % 6, g = (i / 6) % 6, bl = i % 6;
        b.append(static_cast<char>(i < 216 ? r * 51 : 0));
        b.append(static_cast<char>(i < 216 ? g * 51 : 0));
        b.append(static_cast<char>(i < 216 ? bl * 51 : 0));
    }
    // The length is given because the zero bytes would end a C string early.
    b.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop for ever
    for (int f = 0; f < frames; ++f) {
        const QImage image = scene(width, height, double(f) / (frames - 1));
        b.append("\x21\xF9\x04\x04", 4); // graphic control: 10 ms units
        // 12 units are 120 ms a frame, so 16 frames last 1.92 seconds.
        le16(b, 12);
        b.append(char(0));
        b.append(char(0));
        b.append(char(0x2C));
        le16(b, 0);
        le16(b, 0);
        le16(b, width);
        le16(b, height);
        b.append(char(0));
        QByteArray indices;
        indices.reserve(width * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb px = image.pixel(x, y);
                // Rounds to the nearest cube level: 200 gives 225 / 51 = 4, shown as 204.
                const int r = (qRed(px) + 25) / 51, g = (qGreen(px) + 25) / 51,
                          bl = (qBlue(px) + 25) / 51;
                indices.append(static_cast<char>(r * 36 + g * 6 + bl));
            }
        }
        // The LZW minimum code size, which must equal minCode in lzw().
        b.append(char(8));
        const QByteArray data = lzw(indices);
        // A sub-block starts with a one-byte length, so it holds at most 255 bytes; a zero length
        // ends the data.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            b.append(static_cast<char>(block.size()));
            b.append(block);
        }
        b.append(char(0));
    }
    b.append(char(0x3B));
    return b;
}

// --- AVI: one Motion-JPEG video stream. ----------------------------------

void le32(QByteArray& b, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    b.append(bytes, 4);
}

// The size field leaves out the 8 header bytes and the padding byte, which keeps the next chunk on
// an even offset.
QByteArray chunk(const char* id, const QByteArray& data)
{
    QByteArray b(id, 4);
    le32(b, static_cast<quint32>(data.size()));
    b.append(data);
    if (data.size() % 2)
        b.append(char(0));
    return b;
}

QByteArray list(const char* type, const QByteArray& data)
{
    return chunk("LIST", QByteArray(type, 4) + data);
}

// Encodes the frames first, because the headers written before them need the size of the largest
// JPEG.
QByteArray avi(int width, int height, int frames, int fps)
{
    QList<QByteArray> jpegs;
    quint32 largest = 0;
    for (int f = 0; f < frames; ++f) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        scene(width, height, double(f) / (frames - 1)).save(&buffer, "JPG", 70);
        jpegs.append(buffer.data());
        largest = std::max(largest, static_cast<quint32>(buffer.data().size()));
    }
    QByteArray avih;
    le32(avih, 1000000 / fps); // microseconds per frame
    le32(avih, largest * fps);
    le32(avih, 0);
    le32(avih, 0x10); // has index
    le32(avih, frames);
    le32(avih, 0);
    le32(avih, 1); // streams
    le32(avih, largest);
    le32(avih, width);
    le32(avih, height);
    for (int i = 0; i < 4; ++i)
        le32(avih, 0);

    QByteArray strh("vidsMJPG", 8);
    le32(strh, 0);
    le32(strh, 0);
    le32(strh, 0);
    le32(strh, 1);   // scale
    le32(strh, fps); // rate
    le32(strh, 0);
    le32(strh, frames);
    le32(strh, largest);
    le32(strh, 0xFFFFFFFF);
    le32(strh, 0);
    le16(strh, 0);
    le16(strh, 0);
    le16(strh, width);
    le16(strh, height);

    QByteArray strf;
    // The size of this header itself, the four closing zeros included.
    le32(strf, 40);
    le32(strf, width);
    le32(strf, height);
    le16(strf, 1);
    le16(strf, 24);
    strf.append("MJPG", 4);
    le32(strf, width * height * 3);
    for (int i = 0; i < 4; ++i)
        le32(strf, 0);

    const QByteArray hdrl =
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    QByteArray movi;
    QByteArray idx;
    // Index offsets count from the "movi" type word, so the first frame is at 4. A 1001-byte JPEG
    // takes 8 + 1001 + 1 bytes, which puts the next one at 1014.
    quint32 offset = 4;
    for (const QByteArray& jpeg : jpegs) {
        idx.append("00dc", 4);
        le32(idx, 0x10); // key frame
        le32(idx, offset);
        le32(idx, static_cast<quint32>(jpeg.size()));
        const QByteArray c = chunk("00dc", jpeg);
        movi.append(c);
        offset += static_cast<quint32>(c.size());
    }
    const QByteArray body = QByteArray("AVI ", 4) + hdrl + list("movi", movi) + chunk("idx1", idx);
    return chunk("RIFF", body);
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "makemedia: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // Qt has already taken its own options, such as -platform, out of argc, so only the program's
    // arguments are counted.
    if (argc != 2) {
        std::fprintf(stderr, "usage: makemedia FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The result isn't checked: without the folder, the first write fails and reports it.
    QDir().mkpath(folder.path());
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    scene(320, 200, 0.4).save(&png, "PNG");
    // The first failure stops the chain, so the files after it aren't made.
    const bool ok = write(folder.filePath("sample.png"), png.data()) &&
                    write(folder.filePath("sample.gif"), gif(160, 100, 16)) &&
                    write(folder.filePath("sample.avi"), avi(320, 200, 48, 12));
    return ok ? 0 : 1;
}
