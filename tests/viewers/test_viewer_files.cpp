// What the viewers do with the files around them: the files they write for
// the user, and whatever a record's field points at.
#include "Gbk.h"
#include "TDialogs.h"
#include "TFlashViewer.h"
#include "TMediaViewer.h"
#include "TMessages.h"
#include "TNotepadFile.h"
#include "TNotepadViewer.h"
#include "TPictureViewer.h"
#include "TTextEditor.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// Ends the test program, failing, when what it guards has not returned in
// time: a load that blocks on a pipe or reads a device for ever fails the run
// at once instead of stalling it.
class TWatchdog {
public:
    TWatchdog(std::string what, std::chrono::seconds limit)
        : what_(std::move(what)), thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "%s did not return within %lld s\n", what_.c_str(),
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  ::_exit(1);
              }
          })
    {
    }
    ~TWatchdog()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// The resident memory of this process, in bytes.
qint64 ResidentBytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// An animated GIF of `frames` frames on a screen of `side` x `side` pixels,
// each frame one pixel: small on disk, `side` x `side` x 4 bytes decoded.
QByteArray LongGif(int side, int frames)
{
    const auto le16 = [](int v) {
        QByteArray bytes(2, '\0');
        bytes[0] = char(v & 0xFF);
        bytes[1] = char((v >> 8) & 0xFF);
        return bytes;
    };
    QByteArray gif("GIF89a");
    gif += le16(side) + le16(side) + QByteArray("\xF0\x00\x00", 3);
    gif += QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
    for (int i = 0; i < frames; ++i) {
        gif += QByteArray("\x21\xF9\x04\x04\x01\x00\x00\x00", 8); // 10 ms, kept
        gif += QByteArray("\x2C", 1) + le16(i % side) + le16(0) + le16(1) + le16(1) + '\0';
        // Code size 2: clear, colour 1, end.
        gif += QByteArray("\x02\x02\x4C\x01\x00", 5);
    }
    return gif + ';';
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

// A record's field may name anything: every viewer opens regular files only,
// and turns down a pipe, a device, a folder or a missing file at once with its
// own message.
TEST(ViewerLoads, WhatIsNoRegularFileGetsTheViewersMessageAtOnce)
{
    TTestFolder folder;
    const QString pipe = folder.Path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile::link(pipe, folder.Path("link-to-pipe"));
    const QString paths[] = {pipe,          folder.Path("link-to-pipe"), "/dev/zero", "/dev/null",
                             folder.Path(), folder.Path("missing.txt")};

    TNotepadViewer notepad;
    TPictureViewer picture;
    TFlashViewer flash;
    TMediaViewer media;
    const struct {
        const char* what;
        std::function<void(const QString&)> load;
        std::function<QString()> path;
        QString message;
    } viewers[] = {
        {"notepad", [&](const QString& p) { notepad.LoadNotepadViewer(p); },
         [&] { return notepad.CurrentPath(); }, "无效的文件！"},
        {"picture", [&](const QString& p) { picture.LoadPictureViewer(p); },
         [&] { return picture.CurrentPath(); }, "无效的图象格式！"},
        {"animation", [&](const QString& p) { flash.LoadFlashViewer(p); },
         [&] { return flash.CurrentPath(); }, "无效的Flash格式！"},
        {"media", [&](const QString& p) { media.LoadMediaViewer(p); },
         [&] { return media.CurrentPath(); }, "无效的视频格式！"},
    };
    for (const auto& v : viewers)
        for (const QString& path : paths) {
            SCOPED_TRACE(std::string(v.what) + " " + path.toStdString());
            TScopedMessageRecorder messages;
            {
                TWatchdog watchdog(std::string(v.what) + " loading " + path.toStdString(),
                                   std::chrono::seconds(20));
                v.load(path);
            }
            EXPECT_EQ(messages.Texts(), QStringList{v.message});
            EXPECT_NE(v.path(), path);
        }

    // The "打开" commands of the same viewers refuse them alike.
    TScopedMessageRecorder messages;
    TScopedDialogAnswers dialogs;
    dialogs.files = {pipe, pipe, pipe};
    {
        TWatchdog watchdog("opening a pipe by the dialogs", std::chrono::seconds(20));
        notepad.SpeedButton28Click();
        picture.SpeedButton30Click();
        flash.SpeedButton21Click();
    }
    EXPECT_EQ(messages.entries.size(), 3) << messages.Texts().join(u'\n').toStdString();
}

// The notepad holds a file's text whole: a file above its limit is refused,
// with the limit said, before anything is read.
TEST(ViewerLoads, TheNotepadRefusesAFileAboveItsSize)
{
    TTestFolder folder;
    const QString large = folder.Path("large.txt");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(TNotepadFile::MaxSize + 1)); // sparse: no room taken
    }
    TNotepadViewer notepad;
    TScopedMessageRecorder messages;
    const qint64 before = ResidentBytes();
    notepad.LoadNotepadViewer(large);
    EXPECT_EQ(messages.Texts(), QStringList{TNotepadFile::TooLargeText.arg(large)});
    EXPECT_TRUE(messages.Texts().value(0).contains("256 MB"));
    EXPECT_TRUE(notepad.CurrentPath().isEmpty());
    EXPECT_LT(ResidentBytes() - before, TNotepadFile::MaxSize / 4) << "nothing was read";
}

// A long animation of large frames plays and steps without holding every
// decoded frame: 120 frames of 1500 x 1500 would take 1 GB.
TEST(ViewerLoads, TheAnimationViewerKeepsABoundedNumberOfFrames)
{
    TTestFolder folder;
    const int frames = 120;
    const QString path = folder.WriteBytes("long.gif", LongGif(1500, frames));
    TFlashViewer flash;
    TScopedMessageRecorder messages;
    const qint64 before = ResidentBytes();
    flash.LoadFlashViewer(path);
    ASSERT_EQ(flash.CurrentPath(), path);
    ASSERT_EQ(flash.TotalFrames(), frames);
    flash.SpeedButton27Click(); // 终点: every frame decoded on the way
    EXPECT_EQ(flash.FrameNum(), frames - 1);
    const qint64 grown = ResidentBytes() - before;
    EXPECT_LT(grown, qint64(300) << 20) << grown / (1 << 20) << " MB";

    // The commands still reach any frame: back by a step, and from the start.
    flash.SpinEditFlash->setMaximum(frames);
    flash.SpinEditFlash->setValue(10);
    flash.SpeedButton25Click(); // 后退
    EXPECT_EQ(flash.FrameNum(), frames - 11);
    flash.SpeedButton24Click();
    flash.SetFrameNum(5);
    EXPECT_EQ(flash.FrameNum(), 5);
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(u'\n').toStdString();

    // A short movie keeps its frames, so stepping back reads nothing again.
    flash.LoadFlashViewer(Demo("gif"));
    ASSERT_FALSE(flash.Movie().isEmpty());
    EXPECT_EQ(flash.ShockwaveFlash->movie()->cacheMode(), QMovie::CacheAll);
}
