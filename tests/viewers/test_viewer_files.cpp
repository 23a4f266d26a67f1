// What the viewers do with the files around them: the files they write for
// the user, and whatever a record's field points at.
#include "Gbk.h"
#include "TDialogs.h"
#include "TFlashViewer.h"
#include "TMediaViewer.h"
#include "TMessages.h"
#include "TNotepadViewer.h"
#include "TPictureViewer.h"
#include "TTextEditor.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

QString Demo(const char* suffix)
{
    return BinDir() + QStringLiteral("Media/sample.") + QLatin1String(suffix);
}

// Files of this process stop growing at `bytes` while it lives: a write that
// the system refuses part-way, as on a full disk, whoever runs the test.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    bool Ok() const { return ok_; }

private:
    void (*handler_)(int);
    rlimit saved_{};
    bool ok_ = false;
};

QImage Noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
    return image;
}

} // namespace

// "保存图象", "另存为" of the media and animation viewers, "保存文件": a write
// that fails part-way keeps the file it would have replaced.
TEST(ViewerSaves, AWriteThatFailsKeepsTheFileItWouldReplace)
{
    TTestFolder folder;
    TScopedMessageRecorder messages;
    TPictureViewer picture;
    const QString big = folder.Path("big.png");
    ASSERT_TRUE(Noise(600, 400).save(big));
    picture.LoadPictureViewer(big);
    TMediaViewer media;
    media.FileName = folder.WriteBytes("clip.avi", QByteArray(64 * 1024, 'v'));
    TFlashViewer flash;
    flash.LoadFlashViewer(Demo("gif"));
    ASSERT_FALSE(flash.Movie().isEmpty());
    const qint64 gifSize = QFileInfo(Demo("gif")).size();
    TNotepadViewer notepad;

    const struct {
        const char* what;
        std::function<void()> save;
        qint64 limit;
    } cases[] = {
        {"picture", [&] { picture.SpeedButton31Click(); }, 4096},
        {"media", [&] { media.SpeedButton34Click(); }, 4096},
        {"animation", [&] { flash.SpeedButton32Click(); }, gifSize / 2},
        {"notepad",
         [&] {
             notepad.RichEdit->SetText(QString(8192, u'字'));
             notepad.SpeedButton29Click();
         },
         4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray old(100, 'o');
        const QString target = folder.WriteBytes(QStringLiteral("old-%1").arg(c.what), old);
        TScopedDialogAnswers dialogs;
        dialogs.files = {target};
        {
            TFileSizeLimit limit(rlim_t(std::max<qint64>(c.limit, 200)));
            ASSERT_TRUE(limit.Ok());
            c.save();
        }
        EXPECT_EQ(ReadAll(target), old);
    }
    // The picture and notepad saves say why; the copies stay silent.
    EXPECT_EQ(messages.entries.size(), 2) << messages.Texts().join(u'\n').toStdString();
}

// A name that leads through a symbolic link is written where the link points:
// the link stays, and a copy onto its own source keeps the source.
TEST(ViewerSaves, AWriteThroughALinkLandsWhereItPoints)
{
    TTestFolder folder;
    TScopedMessageRecorder messages;

    // The notepad saves its record's file, which the record names by a link.
    const QString note = folder.WriteBytes("real/note.txt", Gbk::encode(u"旧的\r\n"));
    QFile::link(note, folder.Path("note-link.txt"));
    TNotepadViewer notepad;
    notepad.LoadNotepadViewer(folder.Path("note-link.txt"));
    notepad.RichEdit->SetText(QStringLiteral("新的"));
    {
        TScopedDialogAnswers dialogs;
        dialogs.files = {folder.Path("note-link.txt")};
        notepad.SpeedButton29Click();
    }
    EXPECT_TRUE(QFileInfo(folder.Path("note-link.txt")).isSymLink());
    EXPECT_EQ(ReadAll(note), Gbk::encode(u"新的"));

    // The media record names a link to the clip; "另存为" onto the clip itself.
    const QByteArray clip(5000, 'c');
    const QString source = folder.WriteBytes("real/clip.avi", clip);
    QFile::link(source, folder.Path("clip-link.avi"));
    TMediaViewer media;
    media.FileName = folder.Path("clip-link.avi");
    {
        TScopedDialogAnswers dialogs;
        dialogs.files = {source};
        media.SpeedButton34Click();
    }
    EXPECT_EQ(ReadAll(source), clip);

    // The picture saved through a link.
    const QString shown = folder.Path("shown.png");
    ASSERT_TRUE(Noise(30, 20).save(shown));
    const QString picturePath = folder.WriteBytes("real/picture.png", "old");
    QFile::link(picturePath, folder.Path("picture-link.png"));
    TPictureViewer picture;
    picture.LoadPictureViewer(shown);
    {
        TScopedDialogAnswers dialogs;
        dialogs.files = {folder.Path("picture-link.png")};
        picture.SpeedButton31Click();
    }
    EXPECT_TRUE(QFileInfo(folder.Path("picture-link.png")).isSymLink());
    EXPECT_EQ(QImage(picturePath).size(), QSize(30, 20));
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(u'\n').toStdString();
}
