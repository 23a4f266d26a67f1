// The viewer tabs, measured in one run:
//  - switching between two records that address all five viewers (a video,
//    an animation, a 1600 x 1200 picture, a page and a 200 KB GBK text each),
//    against loading the same files into the bare Qt classes the viewers
//    stand on (goal: <= 1.5); and each viewer alone against its own bare
//    class, the notepad against reading and decoding its file, so that a
//    slower viewer shows in its own figure and not only diluted among the
//    five. The players and the page load on their own after the call; both
//    sides are timed up to the return of the load and let the event loop run
//    between switches;
//  - opening a 20 MB GBK text file in the notepad against reading it and
//    decoding it with Gbk::decode (goal: <= 2);
//  - typing a character at the end of a 1 MB line (minified data: one line),
//    up to the repainted picture, against the same in Qt's plain-text editor
//    (goal: <= 1), and the pieces of that line laid out per blink of the
//    caret there (goal: <= 1 line's layout, that is at most all its pieces).
// `bench_viewers text` runs the text figures only.
// A message from a viewer (a file it could not load) fails the run.
#include "Gbk.h"
#include "TLineLayouts.h"
#include "TMediaSource.h"
#include "TMessages.h"
#include "TNotepadViewer.h"
#include "TTextEditor.h"
#include "TViewerPages.h"
#include "TestFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTabWidget>
#include <QTest>
#include <QVideoSink>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double medianMs(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Record {
    QString video, animation, picture, page, text;
};

Record writeRecord(const TTestFolder& folder, const QString& tag)
{
    const QString media = BinDir() + QStringLiteral("Media/sample.");
    Record r;
    r.video = folder.WriteBytes(tag + ".avi", ReadAll(media + "avi"));
    r.animation = folder.WriteBytes(tag + ".gif", ReadAll(media + "gif"));
    r.page = folder.WriteBytes(tag + ".html", ReadAll(media + "html"));
    QImage picture(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QLinearGradient(0, 0, 1600, 1200));
    for (int i = 0; i < 200; ++i)
        painter.fillRect((i * 37) % 1500, (i * 53) % 1100, 100, 100,
                         QColor::fromHsv(i % 360, 200, 200));
    painter.end();
    r.picture = folder.Path(tag + ".png");
    picture.save(r.picture);
    QString text;
    for (int i = 0; text.size() < 100000; ++i)
        text += QStringLiteral("第%1行：记事本打开的中文文本，%2。\r\n").arg(i).arg(tag);
    r.text = folder.WriteGbk(tag + ".txt", text);
    return r;
}

// The bare classes, loaded as a program without the viewers would load them.
// The notepad draws the text it holds itself, lazily: its bare work is
// reading and decoding the file.
struct Bare {
    QMediaPlayer player;
    QVideoSink video;
    QLabel movieLabel;
    QMovie* movie = nullptr;
    QLabel picture;
    QWebEngineView web;
    QString text;

    Bare() { player.setVideoSink(&video); }
    void LoadVideo(const Record& r)
    {
        player.stop();
        // Qt 6.4's setSource alone can hang while switching (TMediaSource.h).
        MediaSource::Set(&player, QUrl::fromLocalFile(r.video));
        // Opened at its first frame, as the viewer opens a record's clip.
        player.pause();
    }
    void LoadAnimation(const Record& r)
    {
        delete movie;
        movie = new QMovie(r.animation);
        movieLabel.setMovie(movie);
        movie->start();
    }
    void LoadPicture(const Record& r)
    {
        picture.setPixmap(QPixmap::fromImage(QImageReader(r.picture).read()));
    }
    void LoadPage(const Record& r) { web.load(QUrl::fromLocalFile(r.page)); }
    void LoadText(const Record& r)
    {
        QFile file(r.text);
        file.open(QIODevice::ReadOnly);
        text = Gbk::decode(file.readAll());
    }
    void Load(const Record& r)
    {
        LoadVideo(r);
        LoadAnimation(r);
        LoadPicture(r);
        LoadPage(r);
        LoadText(r);
    }
};

// Each viewer, the file of a record it shows, and its bare class.
const struct {
    const char* name;
    TViewerLoad::Kind kind;
    QString Record::*file;
    void (Bare::*bare)(const Record&);
    const char* bareName;
    double goal;
} Viewers[] = {
    {"video", TViewerLoad::Media, &Record::video, &Bare::LoadVideo, "QMediaPlayer", 1.5},
    {"animation", TViewerLoad::Flash, &Record::animation, &Bare::LoadAnimation, "QMovie", 1.5},
    {"picture", TViewerLoad::Picture, &Record::picture, &Bare::LoadPicture,
     "QImageReader and QLabel", 1.5},
    {"page", TViewerLoad::Web, &Record::page, &Bare::LoadPage, "QWebEngineView", 1.5},
    // Splitting the text into its lines is the notepad's own work, as for a large file.
    {"notepad", TViewerLoad::Notepad, &Record::text, &Bare::LoadText, "read and Gbk::decode", 5},
};

QList<TViewerLoad> loads(const Record& r)
{
    return {{TViewerLoad::Media, r.video},
            {TViewerLoad::Flash, r.animation},
            {TViewerLoad::Picture, r.picture},
            {TViewerLoad::Web, r.page},
            {TViewerLoad::Notepad, r.text}};
}

// Alternates between the two records, timing each switch.
double switchMs(const std::function<void(const Record&)>& load, const Record& a, const Record& b)
{
    QList<double> times;
    for (int i = 0; i < 24; ++i) {
        QElapsedTimer timer;
        timer.start();
        load(i % 2 ? b : a);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (i >= 4) // the first switches warm the engines up
            times.append(ms);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 30)
            QApplication::processEvents();
    }
    return medianMs(times);
}

void benchSwitching(const TTestFolder& folder)
{
    const Record a = writeRecord(folder, QStringLiteral("a")),
                 b = writeRecord(folder, QStringLiteral("b"));
    QTabWidget pageControl;
    pageControl.resize(800, 600);
    TViewerPages pages(&pageControl);
    pageControl.show();
    Bare bare;
    const double ours = switchMs([&](const Record& r) { pages.Load(loads(r)); }, a, b);
    const double plain = switchMs([&](const Record& r) { bare.Load(r); }, a, b);
    std::printf("switch between two records, all five viewers: %.2f ms, bare Qt classes %.2f ms, "
                "ratio %.2f (goal <= 1.5)\n",
                ours, plain, ours / plain);
    for (const auto& v : Viewers) {
        const double one = switchMs(
            [&](const Record& r) {
                pages.Load({{v.kind, r.*v.file}});
            },
            a, b);
        const double itsBare = switchMs([&](const Record& r) { (bare.*v.bare)(r); }, a, b);
        std::printf("  the %s viewer alone: %.2f ms, %s %.2f ms, ratio %.2f (goal <= %g)\n", v.name,
                    one, v.bareName, itsBare, one / itsBare, v.goal);
    }
}

void benchLargeText(const TTestFolder& folder)
{
    QByteArray line = Gbk::encode(QStringLiteral(
        "这是一个很大的文本文件中的一行，用来测量记事本打开它要多久。ABCdef 0123456789\r\n"));
    QByteArray bytes;
    bytes.reserve(20 * 1024 * 1024 + line.size());
    while (bytes.size() < 20 * 1024 * 1024)
        bytes += line;
    const QString path = folder.WriteBytes(QStringLiteral("large.txt"), bytes);
    QList<double> ours, plain, editor;
    // Opening counts up to the first picture of the text: both editors lay
    // out lazily.
    TNotepadViewer notepad;
    notepad.resize(800, 600);
    for (int i = 0; i < 3; ++i) {
        notepad.LoadNotepadViewer(QString()); // each open starts from an empty editor
        QElapsedTimer timer;
        timer.start();
        notepad.LoadNotepadViewer(path);
        notepad.grab();
        ours.append(timer.nsecsElapsed() / 1e6);
        timer.restart();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QString text = Gbk::decode(file.readAll());
        plain.append(timer.nsecsElapsed() / 1e6);
        // For comparison: Qt's plain-text editor taking the decoded text.
        QPlainTextEdit bare;
        bare.setLineWrapMode(QPlainTextEdit::NoWrap);
        bare.resize(800, 600);
        timer.restart();
        bare.setPlainText(text);
        bare.grab();
        editor.append(timer.nsecsElapsed() / 1e6 + plain.last());
    }
    std::printf("open a %.1f MB GBK text in the notepad: %.1f ms, read and Gbk::decode %.1f ms, "
                "ratio %.2f (goal <= 2)\n",
                bytes.size() / 1048576.0, medianMs(ours), medianMs(plain),
                medianMs(ours) / medianMs(plain));
    std::printf("  Qt's plain-text editor given the decoded text: %.1f ms with the decoding, "
                "the notepad against it %.2f\n",
                medianMs(editor), medianMs(ours) / medianMs(editor));
}

// One line of 1 MB, the cursor at its end, shown.
template <class Editor> void showAtEnd(Editor& editor)
{
    editor.resize(800, 600);
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    if (!QTest::qWaitForWindowExposed(&editor))
        std::printf("the editor was not shown\n");
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&editor, &end);
    editor.viewport()->grab();
}

// The median time of typing one character and repainting the picture.
template <class Editor> double typeMs(Editor& editor, int times)
{
    QList<double> ms;
    for (int i = 0; i < times; ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(&editor, &key);
        editor.viewport()->grab();
        ms.append(timer.nsecsElapsed() / 1e6);
        QApplication::processEvents();
    }
    return medianMs(ms);
}

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

void benchLongLine()
{
    QString text(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QLatin1Char(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64]);
    TTextEditor ours;
    ours.SetText(text);
    showAtEnd(ours);
    const qsizetype before = ours.LayoutsMade();
    const double oursMs = typeMs(ours, 20);
    const double layoutsPerKey = (ours.LayoutsMade() - before) / 20.0;
    // The caret blinks on its own; the pieces laid out over a few blinks.
    PaintCounter counter;
    ours.viewport()->installEventFilter(&counter);
    const qsizetype beforeBlinks = ours.LayoutsMade();
    QElapsedTimer blinking;
    blinking.start();
    while (blinking.elapsed() < 3 * QGuiApplication::styleHints()->cursorFlashTime())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const qsizetype blinkLayouts = ours.LayoutsMade() - beforeBlinks;
    ours.hide();

    QPlainTextEdit qt;
    qt.setLineWrapMode(QPlainTextEdit::NoWrap);
    qt.setPlainText(text);
    showAtEnd(qt);
    const double qtMs = typeMs(qt, 5);
    std::printf("type a character at the end of a 1 MB line, up to the repainted picture: "
                "%.2f ms (%.1f pieces laid out), Qt's plain-text editor %.2f ms, ratio %.4f "
                "(goal <= 1)\n",
                oursMs, layoutsPerKey, qtMs, oursMs / qtMs);
    std::printf("  the caret's blink at the end of that line: %d paints, %lld pieces laid out "
                "(goal: <= %lld, one line's layout)\n",
                counter.paints, qlonglong(blinkLayouts),
                qlonglong((text.size() + TLineLayouts::Piece - 1) / TLineLayouts::Piece));
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TMessageRecorder messages;
    TMessages::Install(&messages);
    TTestFolder folder;
    const bool textOnly = argc > 1 && qstrcmp(argv[1], "text") == 0;
    if (!textOnly)
        benchSwitching(folder);
    benchLargeText(folder);
    benchLongLine();
    // A viewer that turned its file down was timed over no work.
    const bool failed = !messages.entries.isEmpty();
    if (failed)
        std::printf("FAILED: a viewer turned a file down, so the figures mean nothing: %s\n",
                    qPrintable(messages.Texts().join(u' ')));
    TMessages::Install(nullptr);
    return failed ? 1 : 0;
}
