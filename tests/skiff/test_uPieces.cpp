// Splitting a file into pieces, merging them back, deleting them.
#include "PieceFiles.h"
#include "SkiffBytes.h"
#include "TestFiles.h"
#include "uPieces.h"
#include "uSocketCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

// Dot files must be listed too, because pieces and private names begin with a dot, and QDir leaves
// those out by default. Sorting makes the result comparable with a literal list, whatever order
// the folder returns.
QStringList FilesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// pieces[k] is the expected size of piece k. The remainder goes one byte at a time to the first
// pieces: 10 bytes in 3 gives 4, 3, 3, and 3145735 bytes in 10 gives five of 314574 and then five
// of 314573.
struct TSplitCase {
    qint64 size;
    int count;
    std::vector<qint64> pieces;
};

TEST(PieceFiles, HoldTheBytesInOrderAndMergeBack)
{
    const TSplitCase cases[] = {
        {10, 3, {4, 3, 3}},
        {2, 5, {1, 1, 0, 0, 0}},
        {0, 3, {0, 0, 0}},
        {9, 3, {3, 3, 3}},
        {5, 1, {5}},
        {3 * (1 << 20) + 7,
         10,
         {314574, 314574, 314574, 314574, 314574, 314573, 314573, 314573, 314573, 314573}},
    };
    for (const TSplitCase& c : cases) {
        TTestFolder folder;
        // Seeding the pattern with the size gives the same bytes on each run, so a failure can be
        // repeated.
        const QByteArray bytes = SkiffBytes::Pattern(c.size, static_cast<quint32>(c.size));
        const QString file = folder.WriteBytes("report.doc", bytes);
        ASSERT_TRUE(WritePieceFiles(file, c.count)) << c.size << "/" << c.count;
        QByteArray joined;
        for (int k = 0; k < c.count; ++k) {
            const QByteArray piece = ReadAll(file + QString::number(k));
            EXPECT_EQ(piece.size(), c.pieces[k]) << c.size << "/" << c.count << " piece " << k;
            joined += piece;
        }
        EXPECT_EQ(joined, bytes);
        // The indexes run from 0 to count - 1, so a file ending in the count itself would be one
        // piece too many. Empty pieces still have to exist as files, as with 2 bytes in 5 pieces.
        EXPECT_FALSE(QFileInfo::exists(file + QString::number(c.count)));

        // Received elsewhere: the pieces alone give the file back.
        const QString received = folder.Path("MyFiles/report.doc");
        QDir().mkpath(folder.Path("MyFiles"));
        // The copies get names unrelated to report.doc, so the merge has to go by the order of the
        // list and by the name passed to it.
        QStringList pieces;
        for (int k = 0; k < c.count; ++k) {
            pieces << folder.Path("MyFiles/.piece" + QString::number(k));
            QFile::copy(PiecePath(file, k), pieces.last());
        }
        const TMergeResult merged = MergePieces(pieces, folder.Path("MyFiles"), "report.doc");
        ASSERT_EQ(merged.error, QString());
        EXPECT_EQ(merged.storedName, "report.doc");
        // A successful merge leaves its pieces in place. They are deleted here so that the listing
        // below can expect report.doc alone.
        DeletePieces(pieces);
        EXPECT_EQ(ReadAll(received), bytes);
        EXPECT_EQ(FilesIn(folder.Path("MyFiles")), QStringList{"report.doc"});
    }
}

TEST(PiecePath, AppendsTheIndexDigit)
{
    EXPECT_EQ(PiecePath("D:\\work\\report.doc", 2), "D:\\work\\report.doc2");
    EXPECT_EQ(PiecePath("/home/u/报告.doc", 0), "/home/u/报告.doc0");
}

TEST(CheckPieceCount, RefusesWhatThePiecesCannotCarry)
{
    // Counts from 1 to 10 are accepted, which keeps the index a single digit, 0 to 9. The error
    // has to quote the refused count.
    for (int count : {0, -1, 11}) {
        const std::optional<QString> error = CheckPieceCount("f.bin", 3, count);
        ASSERT_TRUE(error) << count;
        EXPECT_TRUE(error->contains(QString::number(count))) << error->toStdString();
    }
    // Ten pieces of 2^31 bytes or more: the words say the largest size.
    const qint64 big = 10 * Q_INT64_C(2147483647) + 1;
    // 21474836471 bytes in ten pieces leave a remainder of 1, so the first piece has 2147483648
    // bytes, one more than a signed 32-bit size can hold. With big - 1, all ten pieces have
    // exactly 2147483647 bytes and the count passes.
    const std::optional<QString> tooBig = CheckPieceCount("big.bin", big, 10);
    ASSERT_TRUE(tooBig);
    EXPECT_TRUE(tooBig->contains("2147483648")) << tooBig->toStdString();
    EXPECT_TRUE(CheckPieceCount("big.bin", big, 1));
    EXPECT_FALSE(CheckPieceCount("big.bin", big - 1, 10));
}

TEST(MergePieces, AFailedMergeLeavesNoFileAndKeepsThePieces)
{
    struct TCase {
        const char* name;
        bool stop;
        QStringList pieces;
    };
    // Piece .p1 is never written, which makes the first case fail. The stopped case lists two
    // pieces that do exist, so the flag alone can make it fail. An empty list is an error too, not
    // an empty file.
    const TCase cases[] = {
        {"a piece is missing", false, {".p0", ".p1", ".p2"}},
        {"stopped", true, {".p0", ".p2"}},
        {"no pieces", false, {}},
    };
    for (const TCase& c : cases) {
        TTestFolder folder;
        folder.WriteBytes(".p0", "aa");
        folder.WriteBytes(".p2", "cc");
        QStringList pieces;
        for (const QString& piece : c.pieces)
            pieces << folder.Path(piece);
        // Comparing the listing before and after the merge covers a leftover temporary file, a
        // lost piece and a file under the final name in one check.
        const QStringList before = FilesIn(folder.Path());
        const std::atomic<bool> stop = c.stop;
        const TMergeResult result = MergePieces(pieces, folder.Path(), "x.txt", &stop);
        EXPECT_FALSE(result.error.isEmpty()) << c.name;
        // No temporary file is left behind, the pieces stay, nothing is
        // under the final name.
        EXPECT_EQ(FilesIn(folder.Path()), before) << c.name;
    }
}

TEST(MergePieces, APieceThatIsALinkIsNotFollowed)
{
    TTestFolder folder;
    const QString secret = folder.WriteBytes("secret.txt", "not for peers");
    const QString piece0 = folder.WriteBytes("in/.x.piece0", "abc");
    // The link's target exists and can be read, so a merge that followed the link would succeed
    // and copy its contents into x.txt. An error and no x.txt show that it was refused.
    ASSERT_TRUE(QFile::link(secret, folder.Path("in/.x.piece1")));
    const TMergeResult result =
        MergePieces({piece0, folder.Path("in/.x.piece1")}, folder.Path("in"), "x.txt");
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.Path("in/x.txt")));
}

TEST(CheckReceivedFolder, RefusesLinksAndOthersFolders)
{
    TTestFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.Path("mine")));
    ASSERT_TRUE(QFile::link(folder.Path("mine"), folder.Path("link")));
    folder.WriteBytes("file", "x");
    // No value means that the folder is accepted. A missing folder is accepted as well, while a
    // link is refused even though it points to an accepted folder.
    EXPECT_EQ(CheckReceivedFolder(folder.Path("mine")), std::nullopt);
    EXPECT_TRUE(CheckReceivedFolder(folder.Path("link")).value_or("").contains("符号链接"));
    EXPECT_TRUE(CheckReceivedFolder(folder.Path("file")).has_value());
    EXPECT_EQ(CheckReceivedFolder(folder.Path("missing")), std::nullopt);
    // Another user's folder: root can make one.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    // GTEST_SKIP returns from the test, so the lines from here on run as root alone. User 4321
    // then differs from the current user, 0.
    ASSERT_TRUE(QDir().mkpath(folder.Path("theirs")));
    ASSERT_EQ(::chown(QFile::encodeName(folder.Path("theirs")).constData(), 4321, 4321), 0);
    EXPECT_TRUE(CheckReceivedFolder(folder.Path("theirs")).value_or("").contains("不属于当前用户"));
}

TEST(MergePieces, AFileAlreadyThereIsNeverReplaced)
{
    TTestFolder folder;
    folder.WriteBytes("报告.doc", "an older, longer file");
    folder.WriteBytes(".a", "new ");
    folder.WriteBytes(".b", "one");
    // The same pieces serve three merges in this test, which works because a merge does not use
    // them up.
    const QStringList pieces{folder.Path(".a"), folder.Path(".b")};
    struct TCase {
        const char* name;
        QString stored;
    };
    // The order of the cases matters: numbering starts at 2, and the second merge gets 3 because
    // the first one has already taken 2.
    const TCase cases[] = {{"first", "报告 (2).doc"}, {"second", "报告 (3).doc"}};
    for (const TCase& c : cases) {
        const TMergeResult result = MergePieces(pieces, folder.Path(), "报告.doc");
        ASSERT_EQ(result.error, QString()) << c.name;
        EXPECT_EQ(result.storedName, c.stored) << c.name;
        EXPECT_EQ(ReadAll(folder.Path(c.stored)), "new one") << c.name;
    }
    EXPECT_EQ(ReadAll(folder.Path("报告.doc")), "an older, longer file");
    // A folder that holds the name is passed over the same way.
    QDir().mkpath(folder.Path("d.bin"));
    EXPECT_EQ(MergePieces(pieces, folder.Path(), "d.bin").storedName, "d (2).bin");
    EXPECT_EQ(QFileInfo(folder.Path("报告 (2).doc")).permissions() & QFile::ReadOther,
              QFile::ReadOther)
        << "made like any other file, not private like a temporary one";
    // The sort goes by character code. A space comes before a dot, so the numbered names stand
    // ahead of the plain one.
    EXPECT_EQ(FilesIn(folder.Path()),
              QStringList({".a", ".b", "d (2).bin", "报告 (2).doc", "报告 (3).doc", "报告.doc"}));
}

TEST(FileNames, LongNamesAreCutAtACharacterKeepingTheExtension)
{
    const QString han(100, QChar(0x62A5));                       // 3 bytes each in UTF-8
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x84"); // 4 bytes, two UTF-16 units
    struct TCase {
        const char* name;
        QString in;
        QString out;
    };
    // The limit is 255 bytes of UTF-8, extension included. With .doc, 83 characters of 3 bytes
    // make 253, and one more would make 256. With .pdf, 62 emoji make 252, and no emoji may be cut
    // between its two UTF-16 units. An extension that cannot fit is cut like the rest of the name.
    const TCase cases[] = {
        {"fits", "notes.txt", "notes.txt"},
        {"exactly 255", QString(251, 'a') + ".txt", QString(251, 'a') + ".txt"},
        {"ASCII", QString(300, 'a') + ".txt", QString(251, 'a') + ".txt"},
        {"three-byte characters", han + ".doc", han.left(83) + ".doc"},
        {"four-byte characters", emoji.repeated(70) + ".pdf", emoji.repeated(62) + ".pdf"},
        {"no extension", QString(300, 'b'), QString(255, 'b')},
        {"a leading dot is no extension", "." + QString(300, 'c'), "." + QString(254, 'c')},
        {"an extension too long to keep", "d." + QString(300, 'e'), "d." + QString(253, 'e')},
    };
    for (const TCase& c : cases) {
        const QString fitted = FitFileName(c.in);
        EXPECT_EQ(fitted, c.out) << c.name;
        EXPECT_LE(fitted.toUtf8().size(), MaxFileNameBytes) << c.name;
    }
}

TEST(FileNames, NumberedAndPrivateNamesFitToo)
{
    struct TCase {
        QString in;
        int n;
        QString out;
    };
    // The number goes before the last extension, and a leading dot does not start one. The last
    // case shortens the stem to make room: 246 bytes, 5 for the number with its blank and
    // brackets, and 4 for .txt make 255.
    const TCase cases[] = {
        {"notes.txt", 2, "notes (2).txt"},
        {"archive.tar.gz", 3, "archive.tar (3).gz"},
        {"notes", 2, "notes (2)"},
        {".bashrc", 2, ".bashrc (2)"},
        {QString(251, 'a') + ".txt", 12, QString(246, 'a') + " (12).txt"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(NumberedName(c.in, c.n), c.out) << c.in.toStdString();
        EXPECT_LE(NumberedName(c.in, c.n).toUtf8().size(), MaxFileNameBytes);
    }
    // The third argument is written in base 36, so 35 becomes z and 1700000000000 becomes
    // loyw3v28. When the name is too long, the stem gives way while address, number and piece
    // index stay whole.
    const QString piece = PrivatePieceName("notes", "192.0.2.1", 35, 1);
    EXPECT_EQ(piece, ".notes.192.0.2.1-z.piece1");
    const QString longPiece =
        PrivatePieceName(QString(251, 'a') + ".txt", "192.0.2.1", 1'700'000'000'000, 9);
    EXPECT_LE(longPiece.toUtf8().size(), MaxFileNameBytes);
    EXPECT_TRUE(longPiece.startsWith(".aaa") && longPiece.endsWith("192.0.2.1-loyw3v28.piece9"))
        << longPiece.toStdString();
}

TEST(DeletePieces, PassesOverWhatIsMissing)
{
    TTestFolder folder;
    const QString file = folder.Path("f");
    folder.WriteBytes("f0", "a");
    folder.WriteBytes("f2", "c");
    folder.WriteBytes("f3", "d");
    // With a count of 3 the indexes 0 to 2 are tried. The missing f1 does not stop the deletion of
    // f2, and f3 lies beyond the count and stays.
    DeletePieces(file, 3);
    EXPECT_EQ(FilesIn(folder.Path()), QStringList{"f3"});
    DeletePieces(QStringList{folder.Path("f1"), folder.Path("f3")});
    EXPECT_EQ(FilesIn(folder.Path()), QStringList());
}

} // namespace
