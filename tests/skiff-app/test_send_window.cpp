// The progress window of a piece under the offscreen platform: its layout,
// its titles and labels through the stages, its place, and Cancel.
#include "SkiffTestNet.h"
#include "TFClient.h"

#include "TMessages.h"
#include "TestFiles.h"
#include "TestTiming.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <gtest/gtest.h>

namespace {

bool WaitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(60000);
    // Used after Run() has returned, when the window's own loop no longer runs and the peer may
    // still have to notice that the connection closed.
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A piece named `path` that is the whole file of that name.
TPieceSettings Piece(const QString& path)
{
    TPieceSettings settings;
    // The path is used as it stands, with no index added, so a digit at the end of a test's file
    // name is the piece index that the window sees.
    settings.PiecePath = path;
    settings.SourceFile = path;
    settings.Range = {0, QFileInfo(path).size()};
    settings.PeerAddress = "127.0.0.1";
    settings.PieceCount = 1;
    return settings;
}

// A receiver that holds back its answer to one code until the test lets it go.
class THeldPeer {
public:
    explicit THeldPeer(int holdAt)
        : peer_(SkiffPort, [this, holdAt](int code, const QByteArray& message) {
              // The handler runs off the window's thread, so it can block here while the window
              // stays alive. The wait checks released_, which stays true once set, so later
              // messages with the same code pass straight through.
              if (code == holdAt) {
                  std::unique_lock lock(mutex_);
                  held_ = true;
                  changed_.notify_all();
                  changed_.wait(lock, [this] { return released_; });
                  if (answerHeld_.has_value())
                      return *answerHeld_;
              }
              return PlainReceiverAnswer(code, message);
          })
    {
    }
    // A handler may still be waiting if a test ended early; it has to be let go before the mutex
    // and the condition variable it uses are destroyed.
    ~THeldPeer() { Release(); }
    bool Held()
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    // Without a value the held message gets the plain receiver's answer. Both fields are set under
    // the lock, so the handler can't wake to one without the other.
    void Release(std::optional<QByteArray> answer = std::nullopt)
    {
        std::lock_guard lock(mutex_);
        answerHeld_ = std::move(answer);
        released_ = true;
        changed_.notify_all();
    }
    QList<int> Codes() const { return peer_.Codes(); }
    int Ended() const { return peer_.EndedConnections(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    std::optional<QByteArray> answerHeld_;
    // Declared last, so that it starts after the fields its handler uses and is destroyed before
    // them.
    TScriptedPeer peer_;
};

// Runs `step` inside the window's modal loop, once `ready` holds.
void WhenReady(std::function<bool()> ready, std::function<void()> step)
{
    // Has to be called before Run(), which blocks until the piece ends; the timer then fires
    // inside that loop. It is stopped before the step so that the step runs once, and it goes
    // through deleteLater because it is still delivering its own signal.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, ready, step] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start();
}

struct TStage {
    QString title;
    QString label;
    bool black;
    bool operator==(const TStage&) const = default;
};

// GoogleTest prints a stage through this when a comparison fails.
std::ostream& operator<<(std::ostream& out, const TStage& stage)
{
    return out << stage.title.toStdString() << " | " << stage.label.toStdString()
               << (stage.black ? " | black" : "");
}

TEST(ProgressWindow, IsLaidOutAsDesigned)
{
    TFClient window;
    // The title before a run has six dots; the one shown while sending has three.
    EXPECT_EQ(window.windowTitle(), "正在发送......");
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.size(), QSize(286, 68));
    EXPECT_EQ(window.ProgressBar1->geometry(), QRect(8, 8, 273, 20));
    EXPECT_EQ(window.LabelFileName->pos(), QPoint(8, 32));
    EXPECT_TRUE(window.LabelFileName->text().isEmpty());
    EXPECT_EQ(window.Label1->pos(), QPoint(8, 48));
    EXPECT_EQ(window.Label1->text(), "正在尝试与对方建立连接，请稍侯...");
    EXPECT_EQ(window.ButtonCancel->geometry(), QRect(208, 42, 75, 22));
    EXPECT_EQ(window.ButtonCancel->text(), "取消发送");
    // The default button is what lets Enter press Cancel.
    EXPECT_TRUE(window.ButtonCancel->isDefault());
}

// Each window is k × height ÷ 3 lower than the design place; a connection
// that cannot even be opened shows the warning and no window.
TEST(ProgressWindow, MovesDownByItsPieceIndex)
{
    for (int k = 0; k < 10; ++k) {
        TScopedMessageRecorder messages;
        TFClient window;
        TPieceSettings settings = Piece("/tmp/report.doc" + QString::number(k));
        // A bad address makes Run() return at once instead of entering its loop, yet the window
        // has been moved by then, so its place can be checked without a peer.
        settings.PeerAddress = "not an address";
        EXPECT_EQ(window.Run(settings), TPieceOutcome::Failed);
        // Multiplied before dividing, so the rounding doesn't add up: index 2 gives 136 / 3 = 45,
        // where 2 × (68 / 3) would give 44. Index 9 is 204 lower.
        EXPECT_EQ(window.y(), window.DesignTop() + k * 68 / 3) << k;
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(messages.Texts(), QStringList{"与下列机器连接失败！请检查相关设置："});
    }
}

TEST(ProgressWindow, ShowsEachStage)
{
    TTestFolder folder;
    // 1024 of 2438 bytes are 42% of the piece.
    const QString piece = folder.WriteBytes("report.doc3", PatternBytes(2438));
    // Holding the answer to the first block freezes the window at a known point, so that its
    // contents can be read at leisure.
    THeldPeer peer(CodeFirstBlock);
    TFClient window;
    QList<TStage> stages;
    QObject::connect(&window, &QWidget::windowTitleChanged, [&](const QString& title) {
        // Read while the title is changing, so a stage records the label and colour already in
        // place at that moment.
        stages.append({title, window.Label1->text(),
                       window.Label1->palette().color(QPalette::WindowText) == Qt::black});
    });
    QString during;
    int barDuring = -1;
    WhenReady([&] { return peer.Held(); },
              [&] {
                  during = window.Label1->text();
                  barDuring = window.ProgressBar1->value();
                  EXPECT_TRUE(window.isVisible());
                  EXPECT_TRUE(window.isModal());
                  EXPECT_EQ(window.LabelFileName->text(), "正在发送文件：report.doc3");
                  peer.Release();
              });
    EXPECT_EQ(window.Run(Piece(piece)), TPieceOutcome::Succeeded);
    EXPECT_EQ(during, "已经完成 42%");
    // The first block counts as soon as it is sent; its answer is still being held back here.
    EXPECT_EQ(barDuring, 1024);
    EXPECT_EQ(window.ProgressBar1->maximum(), 2438);
    EXPECT_EQ(window.Label1->text(), "已经完成 100%");
    EXPECT_FALSE(window.isVisible()) << "the window closes with its piece";
    // Three changes and no more. The check also guards the indexing below.
    ASSERT_EQ(stages.size(), 3);
    EXPECT_EQ(stages[0], (TStage{"正在连接...", "正在尝试与对方建立连接，请稍侯...", false}));
    EXPECT_EQ(stages[1], (TStage{"已连接到：", "", true}));
    EXPECT_EQ(stages[2], (TStage{"正在发送...", "", true}));
}

TEST(ProgressWindow, CancelBeforeTheOpeningExchangeClosesAtOnce)
{
    TTestFolder folder;
    const QString piece = folder.WriteBytes("x0", PatternBytes(100));
    THeldPeer peer(0); // the greeting is never answered while the window is open
    TFClient window;
    WhenReady([&] { return peer.Held(); },
              [&] {
                  // Escape and closing do not end the piece; Enter presses Cancel.
                  QTest::keyClick(&window, Qt::Key_Escape);
                  window.close();
                  // Comes before Enter is pressed, so it is the two earlier attempts that are
                  // shown to have no effect.
                  EXPECT_TRUE(window.isVisible());
                  QTest::keyClick(&window, Qt::Key_Return);
              });
    EXPECT_EQ(window.Run(Piece(piece)), TPieceOutcome::Cancelled);
    // The handler has to return before the peer can notice that the sender hung up.
    peer.Release();
    ASSERT_TRUE(WaitUntil([&] { return peer.Ended() == 1; }));
    EXPECT_EQ(peer.Codes(), QList<int>{0}) << "no 9001 before the opening exchange ended";
}

TEST(ProgressWindow, CancelWhileSendingAsksTheReceiver)
{
    TTestFolder folder;
    // 20000 bytes take a first block, 18 blocks of 1007 and a last one of 544 bytes. Held at the
    // first 1007, the piece is far from its end when Cancel is clicked.
    const QString piece = folder.WriteBytes("x0", PatternBytes(20000));
    THeldPeer peer(CodeBlock);
    TFClient window;
    WhenReady([&] { return peer.Held(); },
              [&] {
                  window.ButtonCancel->click();
                  EXPECT_EQ(window.Sender()->Outcome(), TPieceOutcome::Open)
                      << "waits for the receiver's 9002";
                  // Released within the step so that the cancel gets its answer: the block's
                  // answer comes first, and 9001 goes in place of the next block.
                  peer.Release();
              });
    EXPECT_EQ(window.Run(Piece(piece)), TPieceOutcome::Cancelled);
    ASSERT_TRUE(WaitUntil([&] { return peer.Ended() == 1; }));
    EXPECT_TRUE(peer.Codes().contains(CodeCancel));
    EXPECT_FALSE(peer.Codes().contains(CodeLastBlock));
}

// A receiver that stops answering mid-piece: Cancel still closes the window
// within the cancel's wait, with 9001 sent before the connection closes. Timed
// on the window's thread from the click to the piece's end, with slack for a
// loaded machine; the answer it must not wait for would take a minute.
TEST(ProgressWindow, CancelEndsThePieceWithinTheCancelsWaitWhenNoAnswerComes)
{
    TTestFolder folder;
    const QString piece = folder.WriteBytes("x0", PatternBytes(20000));
    THeldPeer peer(CodeBlock);
    TFClient window;
    QElapsedTimer sinceCancel;
    qint64 cancelToEndMs = -1;
    WhenReady([&] { return peer.Held(); },
              [&] {
                  // Connected here and not before Run(), because the window has its sender only
                  // once the run is under way.
                  QObject::connect(window.Sender(), &TPieceSender::PieceEnded,
                                   [&] { cancelToEndMs = sinceCancel.elapsed(); });
                  sinceCancel.start();
                  window.ButtonCancel->click();
              });
    TPieceSettings settings = Piece(piece);
    settings.AnswerWaitMs = 60000;
    EXPECT_EQ(window.Run(settings), TPieceOutcome::Cancelled);
    EXPECT_GE(cancelToEndMs, 0);
    EXPECT_LT(cancelToEndMs, TPieceSender::CancelWaitMs + LoadSlackMs);
    EXPECT_FALSE(window.isVisible());
    // The peer has been stuck in its handler all along. Once let go it reads what the sender wrote
    // before closing, and the 9001 turns up in its record.
    peer.Release();
    ASSERT_TRUE(WaitUntil([&] { return peer.Ended() == 1; }));
    EXPECT_EQ(peer.Codes().last(), CodeCancel);
}

TEST(ProgressWindow, RefusedConnectionStaysConnectingUntilCancel)
{
    TTestFolder folder;
    const QString piece = folder.WriteBytes("x0", PatternBytes(100));
    TFClient window; // nothing listens on the Skiff port
    // The first half guards against a window that has no sender yet.
    WhenReady([&] { return window.Sender() && window.Sender()->ConnectionWasLost(); },
              [&] {
                  EXPECT_EQ(window.windowTitle(), "正在连接...");
                  EXPECT_EQ(window.Label1->text(), "正在尝试与对方建立连接，请稍侯...");
                  EXPECT_TRUE(window.isVisible());
                  window.ButtonCancel->click();
              });
    EXPECT_EQ(window.Run(Piece(piece)), TPieceOutcome::Cancelled);
}

TEST(ProgressWindow, PieceThatCannotBeOpenedShowsTheErrorAndWaits)
{
    TTestFolder folder;
    TScriptedPeer peer(SkiffPort, PlainReceiverAnswer);
    TScopedMessageRecorder messages;
    TFClient window;
    WhenReady([&] { return !messages.entries.isEmpty(); },
              [&] {
                  EXPECT_TRUE(window.isVisible());
                  window.ButtonCancel->click();
              });
    // The outcome is the user's cancel and not a failure: the error alone leaves the piece open.
    EXPECT_EQ(window.Run(Piece(folder.Path("missing0"))), TPieceOutcome::Cancelled);
    EXPECT_EQ(messages.entries.size(), 1);
    // The opening exchange had been completed before the file was missed, so the receiver is told
    // of the cancel.
    EXPECT_TRUE(peer.Codes().contains(CodeCancel));
}

} // namespace
