/*
 * Checks the logic behind the viewers that needs no window: stepping through frames, decoding and
 * saving text, fitting a picture into an area, and turning stored values into paths or addresses.
 * Most of it is table-driven: a loop runs each row through the code under test and streams the
 * row's input or name into the failure message. The parts that write to disk work in a TTestFolder
 * and compare whole files through ReadAll. The save test also changes two process-wide settings, a
 * signal handler and a file size limit, and restores both before it checks the outcome.
 */
#include "Gbk.h"
#include "TFrameCommands.h"
#include "TNotepadFile.h"
#include "TPictureFit.h"
#include "TViewerFiles.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

TEST(FrameCommands, BackForwardAndEndFollowTheStepAndTheLastFrame)
{
    // Back: only when the current frame is greater than the step.
    const struct {
        int current, step;
        std::optional<int> frame;
    } back[] = {
        {5, 2, 3}, {5, 4, 1}, {5, 5, std::nullopt}, {3, 10, std::nullopt}, {0, 1, std::nullopt}};
    // The result stays above 0: 5 back by 4 gives 1, but 5 back by 5 gives no frame at all rather
    // than frame 0.
    for (const auto& c : back)
        EXPECT_EQ(FrameCommands::Back(c.current, c.step), c.frame) << c.current << " " << c.step;

    // Forward: while below the total; the player bounds what passes the end.
    const struct {
        int current, total, step;
        std::optional<int> frame;
        // What Bound makes of that frame. Frames count from 0, so with a total of 6 the last is 5:
        // from 4 by 3 Forward gives 7, and Bound brings it to 5.
        int shown;
    } forward[] = {{0, 6, 1, 1, 1},
                   {2, 6, 3, 5, 5},
                   {4, 6, 3, 7, 5},
                   {5, 6, 1, 6, 5},
                   {6, 6, 1, std::nullopt, 5}};
    for (const auto& c : forward) {
        const std::optional<int> frame = FrameCommands::Forward(c.current, c.total, c.step);
        EXPECT_EQ(frame, c.frame) << c.current;
        // At 6 of 6 Forward gives nothing, so that row's shown value is not compared.
        if (frame) {
            EXPECT_EQ(FrameCommands::Bound(*frame, c.total), c.shown) << c.current;
        }
    }
    // "终点" asks for the total: the last frame.
    EXPECT_EQ(FrameCommands::Bound(6, 6), 5);
    EXPECT_EQ(FrameCommands::Bound(-3, 6), 0);
    // With no frames the answer is 0, not the -1 that total - 1 would give.
    EXPECT_EQ(FrameCommands::Bound(4, 0), 0);
}

TEST(TNotepadFile, DecodesUtf8AndGbkAndWritesTheSameBytesBack)
{
    const QString text = QStringLiteral("第一行 ünïcode\n第二行\n");
    const QByteArray gbk = Gbk::encode(QStringLiteral("第一行\r\n第二行\r\n"));
    const struct {
        const char* name;
        QByteArray bytes;
        TNotepadFile::Encoding encoding;
        // True when each \n follows a \r. One bare \n makes it false, as does having no line
        // break; a lone \r does not matter.
        bool crlf;
    } cases[] = {
        {"utf-8", text.toUtf8(), TNotepadFile::Encoding::Utf8, false},
        {"utf-8 with BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
         TNotepadFile::Encoding::Utf8WithBom, false},
        {"utf-8 crlf", QString(text).replace("\n", "\r\n").toUtf8(), TNotepadFile::Encoding::Utf8,
         true},
        {"gbk crlf", gbk, TNotepadFile::Encoding::Gbk, true},
        {"gbk lf", Gbk::encode(QStringLiteral("中文\n")), TNotepadFile::Encoding::Gbk, false},
        // Plain ASCII and empty files are GBK, the program's own: the same
        // bytes, until Chinese is typed into them.
        {"mixed breaks", QByteArray("a\r\nb\nc"), TNotepadFile::Encoding::Gbk, false},
        {"crlf with a lone cr", QByteArray("a\r\nb\rc\r\n"), TNotepadFile::Encoding::Gbk, true},
        {"ascii", QByteArray("plain"), TNotepadFile::Encoding::Gbk, false},
        {"empty", QByteArray(), TNotepadFile::Encoding::Gbk, false},
    };
    for (const auto& c : cases) {
        QString decoded;
        const TNotepadFile file = TNotepadFile::Decode(c.bytes, decoded);
        EXPECT_EQ(file.encoding, c.encoding) << c.name;
        EXPECT_EQ(file.crlf, c.crlf) << c.name;
        // With crlf set, decoding drops one \r for each \n and keeps the others: a\r\nb\rc\r\n has
        // three \r and two \n, so one must remain. Without it nothing is dropped. Counting raw
        // bytes works because neither GBK nor UTF-8 uses these two values inside a multi-byte
        // character.
        EXPECT_EQ(decoded.count(u'\r'), c.bytes.count('\r') - (c.crlf ? c.bytes.count('\n') : 0))
            << c.name;
        // Encode has only the text and what Decode stored in file, so a BOM or the \r\n breaks
        // come back only if they were remembered there.
        EXPECT_EQ(file.Encode(decoded), c.bytes) << c.name;
    }
    // Matching mistakes in Decode and Encode would cancel out in the round trip, so the decoded
    // text itself is compared once.
    QString decoded;
    TNotepadFile::Decode(gbk, decoded);
    EXPECT_EQ(decoded, QStringLiteral("第一行\n第二行\n"));
}

// Chinese typed into a file goes back in the file's own encoding: GBK for a
// file that was plain ASCII or empty, UTF-8 for one that was UTF-8.
TEST(TNotepadFile, ChineseTypedIntoAFileKeepsItsEncoding)
{
    const QString typed = QStringLiteral("中文");
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray saved;
    } cases[] = {
        {"ascii", "plain ", Gbk::encode(u"plain 中文")},
        {"ascii crlf", "a\r\n", Gbk::encode(u"a\r\n中文")},
        {"empty", "", Gbk::encode(u"中文")},
        {"utf-8", QStringLiteral("ü ").toUtf8(), QStringLiteral("ü 中文").toUtf8()},
        {"gbk", Gbk::encode(u"汉 "), Gbk::encode(u"汉 中文")},
    };
    for (const auto& c : cases) {
        QString text;
        const TNotepadFile file = TNotepadFile::Decode(c.bytes, text);
        EXPECT_EQ(file.Encode(text + typed), c.saved) << c.name;
    }
}

TEST(TNotepadFile, SaveReplacesTheFileAndAFailedWriteLeavesTheOldOne)
{
    TTestFolder folder;
    const QByteArray old = Gbk::encode(QStringLiteral("旧的内容\r\n"));
    const QString path = folder.WriteBytes(QStringLiteral("note.txt"), old);
    TNotepadFile file;
    QString text, error;
    ASSERT_TRUE(TNotepadFile::Read(path, file, text, error));
    // The text holds a plain \n; the \r\n expected on disk comes from the crlf that Read found in
    // the old file.
    EXPECT_TRUE(file.Save(path, QStringLiteral("新的\n"), error));
    EXPECT_EQ(ReadAll(path), Gbk::encode(QStringLiteral("新的\r\n")));

    // A write that the system refuses part-way (as on a full disk): the file
    // size limit stops it whoever runs the test.
    ASSERT_TRUE(file.Save(path, QStringLiteral("旧的内容\n"), error));
    // By default this signal ends the process. Ignored, it lets the write past the limit fail with
    // an error that Save can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit goes down; the hard one stays, so an unprivileged process can raise it
    // again. The 4096 one-byte characters written below do not fit into 1024 bytes.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is checked only after the limit is lifted, since the limit holds for any file
    // this process writes, test output included.
    const bool saved4k = file.Save(path, QString(4096, u'x'), error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved4k);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), old);
    // Hidden files are listed too, so that a leftover with a leading dot would show.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"note.txt"})
        << "no temporary file stays behind";

    EXPECT_FALSE(TNotepadFile::Read(folder.Path("missing.txt"), file, text, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PictureFit, NaturalStretchedAndProportionalSizes)
{
    const QSize area(200, 100);
    const struct {
        QSize picture;
        bool stretch, proportional;
        QSize shown;
    } cases[] = {
        {{50, 40}, false, false, {50, 40}},     // natural
        {{400, 300}, false, false, {400, 300}}, // larger: natural, with scroll bars
        {{50, 40}, true, false, {200, 100}},    // stretched fills
        {{50, 40}, false, true, {50, 40}},      // proportional does not enlarge
        {{400, 100}, false, true, {200, 50}},   // but shrinks a larger one
        {{50, 50}, true, true, {100, 100}},     // stretched and proportional
        {{0, 0}, true, true, {0, 0}},
    };
    // Proportional takes the smaller of the two ratios: 400x100 in 200x100 has 0.5 and 1, giving
    // 200x50. With stretch it may also enlarge: 50x50 has 4 and 2, giving 100x100. An empty
    // picture has no ratio and stays empty.
    for (const auto& c : cases)
        EXPECT_EQ(PictureFit::DisplaySize(c.picture, area, c.stretch, c.proportional), c.shown)
            << c.picture.width() << "x" << c.picture.height() << " " << c.stretch << c.proportional;

    for (bool save : {false, true}) {
        const QStringList filter = PictureFit::DialogFilter(save).split(u'|');
        // Labels and patterns alternate between the bars, so a complete list has an even number of
        // parts.
        EXPECT_EQ(filter.size() % 2, 0);
        EXPECT_TRUE(filter.value(0).startsWith(QStringLiteral("所有图象(")));
        // The list is searched for whole parts, so each pattern needs an entry of its own; one
        // inside a combined pattern would not count.
        for (const char* pattern : {"*.bmp", "*.jpg", "*.png"})
            EXPECT_TRUE(filter.contains(QLatin1String(pattern))) << pattern;
    }
}

TEST(ViewerFiles, RelativePathsLieInTheProgramFolderAndAddressesStayAsTheyAre)
{
    const QString folder = QStringLiteral("/opt/shell/");
    const struct {
        QString value, file, address;
    } cases[] = {
        {"Media/a.avi", "/opt/shell/Media/a.avi", "/opt/shell/Media/a.avi"},
        {"/data/a.avi", "/data/a.avi", "/data/a.avi"},
        {"  ", "  ", "  "},
        {"http://example.org/", "/opt/shell/http://example.org/", "http://example.org/"},
        {"about:blank", "/opt/shell/about:blank", "about:blank"},
        {"file:///tmp/p.html", "/opt/shell/file:///tmp/p.html", "file:///tmp/p.html"},
        {"C:\\page.htm", "/opt/shell/C:\\page.htm", "/opt/shell/C:\\page.htm"},
        // No scheme and no such file: a host name reads as an address, as it
        // does in the address box; a file name stays a (missing) file.
        {"www.example.com", "/opt/shell/www.example.com", "www.example.com"},
        {" WWW.Example.com/a?b=1 ", "/opt/shell/ WWW.Example.com/a?b=1 ",
         " WWW.Example.com/a?b=1 "},
        {"mail.example.org", "/opt/shell/mail.example.org", "mail.example.org"},
        {"example.org/page.htm", "/opt/shell/example.org/page.htm", "example.org/page.htm"},
        {"example.org:8080", "/opt/shell/example.org:8080", "example.org:8080"},
        {"Pages/index.htm", "/opt/shell/Pages/index.htm", "/opt/shell/Pages/index.htm"},
        {"index.htm", "/opt/shell/index.htm", "/opt/shell/index.htm"},
        {"my page.example.com", "/opt/shell/my page.example.com", "/opt/shell/my page.example.com"},
    };
    // An existing file wins over a host name, so the host rows count on /opt/shell holding no such
    // files.
    for (const auto& c : cases) {
        EXPECT_EQ(ViewerFiles::Resolve(c.value, folder), c.file) << c.value.toStdString();
        EXPECT_EQ(ViewerFiles::ResolveAddress(c.value, folder), c.address) << c.value.toStdString();
    }
    // An existing file of that name is the file.
    {
        TTestFolder program;
        program.WriteBytes("www.example.com", "<p>page</p>");
        EXPECT_EQ(ViewerFiles::ResolveAddress(QStringLiteral("www.example.com"), program.Path()),
                  program.Path(QStringLiteral("www.example.com")));
    }
    EXPECT_TRUE(ViewerFiles::IsBlank(QStringLiteral(" \t ")));
    EXPECT_FALSE(ViewerFiles::IsBlank(QStringLiteral(" a ")));

    TTestFolder files;
    const QString from = files.WriteBytes("a.bin", "new");
    // Longer than the new contents, so a copy that overwrote without truncating would leave a tail
    // behind.
    const QString to = files.WriteBytes("b.bin", "old contents");
    EXPECT_TRUE(ViewerFiles::CopyReplacing(from, to));
    EXPECT_EQ(ReadAll(to), "new");
    // Copying a file onto itself must succeed and keep it; removing the target first would destroy
    // the only copy.
    EXPECT_TRUE(ViewerFiles::CopyReplacing(from, from));
    EXPECT_EQ(ReadAll(from), "new");
    // A missing source must fail before the target is touched.
    EXPECT_FALSE(ViewerFiles::CopyReplacing(files.Path("none"), to));
    EXPECT_EQ(ReadAll(to), "new");
}
