// One piece's sender against scripted receivers and real SOCKS5 proxies, over
// loopback inside a network namespace of the test's own.
#include "SkiffSendLog.h"
#include "SkiffTestNet.h"
#include "THeadlessRunner.h"
#include "TPieceSender.h"

#include "TLogCapture.h"
#include "TMessages.h"
#include "TestFiles.h"
#include "TestTiming.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint16 PeerPort = SkiffPort; // where the sender always goes
// In tests that record or cut the traffic, a TRelay takes PeerPort and the scripted receiver
// listens here behind it, since the sender's own port can't be changed.
constexpr quint16 BehindRelayPort = 43990;

// Lets events run until the condition holds (or a generous deadline passes).
bool WaitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(60000);
    // The sender under test lives on this thread, so its socket and timers move on while events
    // are processed here; a plain sleep would stall it. The 20 ms bound on a pass lets the
    // condition be looked at again soon.
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more because the loop also ends on the deadline: a condition that still doesn't
    // hold gives false, which the callers' ASSERT_TRUE turns into a failure.
    return condition();
}

// Piece `index` of `count` of the file, read from it as it goes.
TPieceSettings Piece(const QString& file, int count = 1, int index = 0)
{
    TPieceSettings settings;
    settings.PiecePath = PiecePath(file, index);
    settings.SourceFile = file;
    // The size is read now, so the file must be written before this is called. A missing file
    // counts as 0 bytes, which is how the tests of unreadable pieces get settings at all. For 9219
    // bytes, count 3 and index 1, the range is the 3073 bytes from offset 3073.
    settings.Range = PieceRange(QFileInfo(file).size(), count, index);
    settings.PeerAddress = "127.0.0.1";
    settings.PieceCount = count;
    return settings;
}

// Runs the piece until it ends, keeping the window titles it went through.
struct TRun {
    explicit TRun(const TPieceSettings& settings) : sender(settings, &progress, &progress)
    {
        // Connected after the sender is built, so the list holds changes alone; the title it
        // starts with has to be read through Title().
        QObject::connect(&sender, &TPieceSender::TitleChanged,
                         [this](const QString& title) { titles << title; });
    }
    // When Open() refuses, the piece is already over and its outcome is read without waiting. If
    // the wait runs out instead, the outcome returned is that of an unfinished piece, and the
    // caller's comparison fails.
    TPieceOutcome ToEnd()
    {
        if (!sender.Open())
            return sender.Outcome();
        WaitUntil([this] { return sender.Ended(); });
        return sender.Outcome();
    }
    // Must stay declared before the sender: members are built in this order and destroyed in
    // reverse, and the sender is given pointers to this one.
    TProgressValues progress;
    TPieceSender sender;
    QStringList titles;
};

// Drops the entries for the greeting, which the peer records as code 0, where a test is about the
// numbered messages. The list is taken by value, so the caller's stays whole.
QList<int> Without0(QList<int> codes)
{
    codes.removeAll(0);
    return codes;
}

// Piece 1 of 3 is read straight from its range of the file; no file bears
// its name, and the wire is as it would be for a piece file of that name.
TEST(PieceSender, SendsAPieceDirectlyInLockstep)
{
    TTestFolder folder;
    // Each third is 3073 bytes, three full blocks of 1024 and one byte over, so the piece goes as
    // 1005, 1007, 1007 and a 1009 that carries a single byte.
    const QByteArray bytes = PatternBytes(3 * 3073);
    const QString file = folder.WriteBytes("report.doc", bytes);
    const QString piece = file + "1";
    TScriptedPeer peer(BehindRelayPort, PlainReceiverAnswer);
    TRelay relay(PeerPort, BehindRelayPort);
    ASSERT_TRUE(relay.Listening());

    TRun run(Piece(file, 3, 1));
    EXPECT_EQ(run.sender.Title(), "正在发送......");
    EXPECT_EQ(run.ToEnd(), TPieceOutcome::Succeeded);
    EXPECT_EQ(run.titles, QStringList({"正在连接...", "已连接到：", "正在发送..."}));
    EXPECT_EQ(run.progress.text, "已经完成 100%");
    // The bar's range is the size of this piece, not the 9219 bytes of the file.
    EXPECT_EQ(run.progress.maximum, 3073);

    // The peer keeps its record apart from this thread, so the sender may have ended before the
    // last code can be read here.
    ASSERT_TRUE(WaitUntil([&] { return peer.Codes().size() == 7; }));
    EXPECT_EQ(peer.Codes(), QList<int>({0, 1001, 1003, 1005, 1007, 1007, 1009}));
    const QByteArray wire = relay.FromSender(0);
    // 05 01 00 is a SOCKS5 greeting that offers one method, no authentication. The sender opens
    // with it even without a proxy, and the start message follows with no CONNECT request between
    // them.
    EXPECT_TRUE(wire.startsWith(QByteArray("\x05\x01\x00", 3) + Header(CodeStart)));
    // The fields are the count of pieces, the piece's path in the local 8-bit encoding, its bare
    // name and its size in bytes. Both names carry the index digit although the bytes come from
    // report.doc.
    const QByteArray info = "3|" + piece.toLocal8Bit() + "|report.doc1|3073|";
    EXPECT_TRUE(wire.contains(Header(CodeFileInfo) + info));
    const QByteArray range = bytes.mid(3073, 3073);
    EXPECT_TRUE(wire.contains(Header(CodeFirstBlock) + range.first(1024)));
    EXPECT_TRUE(wire.contains(Header(CodeBlock) + range.mid(1024, 1024)));
    EXPECT_TRUE(wire.contains(Header(CodeBlock) + range.mid(2048, 1024)));
    // Checked with endsWith, so that anything sent after the last block would fail the test. The
    // byte is what 3073 leaves after 3 × 1024.
    EXPECT_TRUE(wire.endsWith(Header(CodeLastBlock) + range.right(1)));
    // Sending a range must not leave a piece file behind in the folder.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList{"report.doc"});
}

struct TAnswerCase {
    const char* what;
    int atCode;        // the code the peer answers differently
    QByteArray answer; // what it answers then
    TPieceOutcome outcome;
};

class PeerAnswers : public ::testing::TestWithParam<TAnswerCase> {};

TEST_P(PeerAnswers, DecideThePiecesOutcome)
{
    TTestFolder folder;
    // 5000 bytes make a first block, three blocks of 1007 and a last one of 904 bytes, so the
    // exchange gets as far as whichever code a case picks.
    const QString piece = folder.WriteBytes("x", PatternBytes(5000));
    const TAnswerCase c = GetParam();
    // The answer is replaced at one code and the plain receiver speaks at the others, so the
    // outcome can be put down to that one answer.
    TScriptedPeer peer(PeerPort, [c](int code, const QByteArray& message) {
        return code == c.atCode ? c.answer : PlainReceiverAnswer(code, message);
    });
    TRun run(Piece(piece));
    EXPECT_EQ(run.ToEnd(), c.outcome) << c.what;
}

// A header is the 16-byte marker and a four-character code. "10x2" has the right length but is no
// number, and the plain text is at least as long as a header, so it is judged and not waited on.
// 05 FF is the SOCKS5 reply that no offered method is acceptable. The last case shows that the
// receiver's word ends a piece well even when no block has gone out.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeerAnswers,
    ::testing::Values(
        TAnswerCase{"receiver failed", CodeFirstBlock, Header(CodeReceiverFailed),
                    TPieceOutcome::Failed},
        TAnswerCase{"failure taken", CodeBlock, Header(CodeFailureTaken), TPieceOutcome::Failed},
        TAnswerCase{"unreadable code", CodeStart, QByteArray(Marker.data(), 16) + "10x2",
                    TPieceOutcome::Failed},
        TAnswerCase{"no protocol at all", CodeStart, "HELLO, WORLD!!!!!!!!!",
                    TPieceOutcome::Failed},
        TAnswerCase{"greeting refused", 0, QByteArray("\x05\xFF", 2), TPieceOutcome::Failed},
        TAnswerCase{"cancel acknowledged", CodeFileInfo, Header(CodeCancelled),
                    TPieceOutcome::Cancelled},
        TAnswerCase{"complete at once", CodeStart, Header(CodePieceComplete),
                    TPieceOutcome::Succeeded}));

TEST(PieceSender, CancelBeforeTheOpeningExchangeEndsSendsNothing)
{
    TTestFolder folder;
    const QString piece = folder.WriteBytes("x", PatternBytes(10));
    // A peer that never answers the greeting.
    TScriptedPeer peer(PeerPort, [](int code, const QByteArray& message) {
        // An empty answer means that the peer sends nothing and leaves the connection open.
        return code == 0 ? QByteArray() : PlainReceiverAnswer(code, message);
    });
    TRun run(Piece(piece));
    ASSERT_TRUE(run.sender.Open());
    // Code 0 in the record proves that the connection is up and the greeting has arrived, so
    // Cancel falls inside the opening exchange and not before it.
    ASSERT_TRUE(WaitUntil([&] { return peer.Codes() == QList<int>{0}; }));
    run.sender.Cancel();
    // No events run between Cancel() and this line, so the outcome has to be set within the call.
    EXPECT_EQ(run.sender.Outcome(), TPieceOutcome::Cancelled) << "ends at once";
    // Once the connection has ended nothing more can arrive, which is what makes the check of the
    // codes below conclusive.
    ASSERT_TRUE(WaitUntil([&] { return peer.EndedConnections() == 1; }));
    EXPECT_EQ(peer.Codes(), QList<int>{0}) << "no 9001 on the wire";
}

TEST(PieceSender, UnreadablePieceWaitsForCancelAndShowsTheError)
{
    TTestFolder folder;
    TScriptedPeer peer(PeerPort, PlainReceiverAnswer);
    TScopedMessageRecorder messages;
    TRun run(Piece(folder.Path("gone.bin")));
    // Open() succeeds although the file is missing: the file is not needed until the start message
    // has been answered, and the error shows up then.
    ASSERT_TRUE(run.sender.Open());
    ASSERT_TRUE(WaitUntil([&] { return !messages.entries.isEmpty(); }));
    EXPECT_EQ(messages.entries[0].kind, TMessages::Kind::Error);
    EXPECT_TRUE(messages.entries[0].text.contains("gone.bin"));
    EXPECT_FALSE(run.sender.Ended()) << "nothing is answered; the piece waits";
    run.sender.Cancel();
    // Here the opening exchange is over, so the cancel goes to the receiver and the end comes with
    // later events, not within the call.
    ASSERT_TRUE(WaitUntil([&] { return run.sender.Ended(); }));
    EXPECT_EQ(run.sender.Outcome(), TPieceOutcome::Cancelled);
    // No 1003 appears between the two: the file's information is not sent for a file that can't be
    // read.
    EXPECT_EQ(Without0(peer.Codes()), QList<int>({1001, 9001}));
}

TEST(PieceSender, RefusedConnectionStaysConnectingUntilCancel)
{
    TTestFolder folder;
    const QString piece = folder.WriteBytes("x", PatternBytes(10));
    TRun run(Piece(piece)); // nothing listens on the port
    // Set up before Open(), so that a loss reported early is not missed.
    QSignalSpy lost(&run.sender, &TPieceSender::ConnectionLost);
    ASSERT_TRUE(run.sender.Open());
    ASSERT_TRUE(WaitUntil([&] { return lost.size() > 0; }));
    EXPECT_EQ(run.sender.Title(), "正在连接...");
    // Without SetFailWhenConnectionLost a lost connection leaves the piece open for the user to
    // cancel. The title also stays at connecting, since no connection was ever made.
    EXPECT_FALSE(run.sender.Ended());
    run.sender.Cancel();
    EXPECT_EQ(run.sender.Outcome(), TPieceOutcome::Cancelled);
}

TEST(PieceSender, DroppedConnectionShowsItAndCancelEndsThePiece)
{
    TTestFolder folder;
    // About 195 blocks, of which the first is sent before the stall, so nearly the whole piece is
    // still to come when the connection drops.
    const QString piece = folder.WriteBytes("x", PatternBytes(200000));
    // The peer stalls after the first block, so that the drop comes mid-piece.
    TScriptedPeer peer(BehindRelayPort, [](int code, const QByteArray& message) {
        return code == CodeFirstBlock ? QByteArray() : PlainReceiverAnswer(code, message);
    });
    TRelay relay(PeerPort, BehindRelayPort);
    TRun run(Piece(piece));
    QSignalSpy lost(&run.sender, &TPieceSender::ConnectionLost);
    ASSERT_TRUE(run.sender.Open());
    ASSERT_TRUE(WaitUntil([&] { return peer.Codes().contains(CodeFirstBlock); }));
    // Cutting at the relay breaks the connection while the peer itself keeps running, and the wait
    // above makes sure that the first block is through by then.
    relay.CutAll();
    ASSERT_TRUE(WaitUntil([&] { return lost.size() > 0; }));
    EXPECT_EQ(run.sender.Title(), "断开连接");
    EXPECT_FALSE(run.sender.Data()->Connected);
    EXPECT_FALSE(run.sender.Data()->StreamOpen) << "the record was reset";
    EXPECT_FALSE(run.sender.Ended());
    run.sender.Cancel();
    // With the connection gone there is no one to send 9001 to, so the piece ends within the call.
    EXPECT_EQ(run.sender.Outcome(), TPieceOutcome::Cancelled);
}

TEST(PieceSender, UnusableAddressFailsAtOnceWithTheWarning)
{
    for (const auto& [peer, proxy] : {std::pair<QString, bool>{"no.such.host", false},
                                      {"127.0.0.1", true}, // proxy address empty below
                                      {"1.2.3", false},
                                      {"300.1.1.1", false}}) {
        TScopedMessageRecorder messages;
        // The file doesn't exist either, yet one warning about the address is all that is
        // expected: the addresses are judged before the file is touched.
        TPieceSettings settings = Piece("/nonexistent");
        settings.PeerAddress = peer;
        settings.UseProxy = proxy;
        settings.ProxyAddress = "";
        settings.ProxyPort = 1080;
        TRun run(settings);
        EXPECT_FALSE(run.sender.Open()) << peer.toStdString();
        EXPECT_EQ(run.sender.Outcome(), TPieceOutcome::Failed);
        ASSERT_EQ(messages.entries.size(), 1);
        EXPECT_EQ(messages.entries[0].kind, TMessages::Kind::Warning);
        EXPECT_EQ(messages.entries[0].text, "与下列机器连接失败！请检查相关设置：");
        EXPECT_EQ(messages.entries[0].caption, "消息");
    }
}

// A piece that fails leaves one line of the sender's log with what the window
// leaves out: where it went, the system's error or the peer's code; never
// the proxy's password.
TEST(PieceSender, AFailureIsLoggedWithWhereAndWhy)
{
    TTestFolder folder;
    const QString piece = folder.WriteBytes("x", PatternBytes(5000));
    // Port 0 in the zeroed address lets the system choose a free port, getsockname reads back
    // which one, and closing the socket leaves nobody listening there, so that connecting to it is
    // refused.
    const quint16 closed = [] { // a port where nothing listens
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }();
    {
        TPieceSettings settings = Piece(piece);
        settings.UseProxy = true;
        settings.ProxyAddress = "127.0.0.1";
        settings.ProxyPort = closed;
        settings.Authenticate = true;
        settings.UserName = "sender";
        settings.Password = "Pr0xySecret";
        // Made before the run to catch its lines, and gone at the end of this block, so that the
        // second half counts its own line from zero.
        TLogCapture log;
        TRun run(settings);
        // Otherwise the refusal would leave the piece waiting for Cancel, and it would not fail.
        run.sender.SetFailWhenConnectionLost(true);
        EXPECT_EQ(run.ToEnd(), TPieceOutcome::Failed);
        const QStringList lines = log.Texts("shell.skiff.send", QtInfoMsg);
        ASSERT_EQ(lines.size(), 1) << log.Dump().toStdString();
        EXPECT_EQ(lines[0], QString("connecting to 127.0.0.1:%1 through the proxy 127.0.0.1:%2 "
                                    "failed: Connection refused")
                                .arg(PeerPort)
                                .arg(closed));
        // Goes through the captured lines of all levels and categories, not just the one line
        // checked above.
        for (const TLogCapture::Line& line : log.Lines())
            EXPECT_FALSE(line.text.contains("Pr0xySecret")) << line.text.toStdString();
    }
    TScriptedPeer peer(PeerPort, [](int code, const QByteArray& message) {
        return code == CodeFirstBlock ? Header(CodeReceiverFailed)
                                      : PlainReceiverAnswer(code, message);
    });
    TLogCapture log;
    TRun run(Piece(piece));
    EXPECT_EQ(run.ToEnd(), TPieceOutcome::Failed);
    const QStringList lines = log.Texts("shell.skiff.send", QtInfoMsg);
    ASSERT_EQ(lines.size(), 1) << log.Dump().toStdString();
    // The log names the piece, whose path ends in x0, and not the file x it is read from. 9005 is
    // the number of CodeReceiverFailed, the peer's answer to the first block.
    EXPECT_EQ(
        lines[0],
        QString("piece %1 to 127.0.0.1:%2 failed on 9005").arg(PiecePath(piece, 0)).arg(PeerPort));
}

TEST(PieceSender, WithoutRulesTheSenderWritesNothingBelowWarnings)
{
    // Rules from the environment would change the very defaults that this test is about.
    if (TLogCapture::RulesFromEnvironment())
        GTEST_SKIP() << "QT_LOGGING_RULES or QT_LOGGING_CONF is set";
    EXPECT_TRUE(lcSkiffSend().isWarningEnabled());
    EXPECT_FALSE(lcSkiffSend().isInfoEnabled());
    EXPECT_FALSE(lcSkiffSend().isDebugEnabled());
    TTestFolder folder;
    TLogCapture log(TLogCapture::Rules::Default);
    THeadlessRunner runner; // nothing listens on the port
    // A refused connection is worth an info line when that level is on, as the test above shows
    // for a proxy, so an empty log here means that the level held it back.
    EXPECT_EQ(runner.RunPiece(Piece(folder.WriteBytes("x", "abc"))).Outcome, TPieceOutcome::Failed);
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Dump().toStdString();
}

// The command line has no one to press Cancel: a refused connection fails.
TEST(HeadlessRunner, RefusedConnectionFailsThePiece)
{
    TTestFolder folder;
    THeadlessRunner runner;
    // The same refusal in a window leaves the piece open, so the runner has to ask for failure
    // itself, and it returns the reason along with the outcome.
    const TPieceEnd end = runner.RunPiece(Piece(folder.WriteBytes("x", "abc")));
    EXPECT_EQ(end.Outcome, TPieceOutcome::Failed);
    EXPECT_EQ(end.Note, "无法连接到对方");
}

// A peer that goes silent (machine off, cable pulled) fails the piece after
// the wait for an answer, wherever the piece was, and the piece says why; on
// the command line and in a window alike.
// So does a peer that answers with what no sender can act on, instead of
// holding the piece until the user cancels.
struct TSilenceCase {
    const char* what;
    int silentAt; // the code the peer never answers: 0 for the greeting
    bool headless;
    // The default lets the cases of plain silence leave this out.
    QByteArray reply = {}; // what it sends instead of an answer: nothing when empty
};

class SilentPeer : public ::testing::TestWithParam<TSilenceCase> {};

TEST_P(SilentPeer, FailsThePieceAfterTheWait)
{
    const TSilenceCase c = GetParam();
    TTestFolder folder;
    const QString file = folder.WriteBytes("x", PatternBytes(5000));
    TScriptedPeer peer(PeerPort, [c](int code, const QByteArray& message) {
        return code == c.silentAt ? c.reply : PlainReceiverAnswer(code, message);
    });
    TPieceSettings settings = Piece(file);
    // Short to keep the test quick; the note further down gives the same 300 ms as 0.3 seconds.
    settings.AnswerWaitMs = 300;
    TRun run(settings);
    run.sender.SetFailWhenConnectionLost(c.headless);
    EXPECT_EQ(run.ToEnd(), TPieceOutcome::Failed) << c.what;
    EXPECT_EQ(run.sender.Note(), "对方0.3秒没有应答") << c.what;
    // The silent code being the last one shows that the sender neither went on to its next message
    // nor sent a 9001 when it gave up.
    EXPECT_EQ(peer.Codes().last(), c.silentAt) << c.what << ": nothing was sent after it";
    ASSERT_TRUE(WaitUntil([&] { return peer.EndedConnections() == 1; }))
        << c.what << ": the connection is closed";
}

// Replies that can't be acted on must end like silence, with the same note. 05 02 picks the user
// name and password method of SOCKS5, which a greeting offering 00 alone never proposed. The other
// three are well-formed headers: a number outside the protocol, a code that belongs to the sender,
// and a cancel coming from the wrong side.
INSTANTIATE_TEST_SUITE_P(
    Cases, SilentPeer,
    ::testing::Values(TSilenceCase{"greeting", 0, false}, TSilenceCase{"start", CodeStart, false},
                      TSilenceCase{"information", CodeFileInfo, false},
                      TSilenceCase{"a block", CodeBlock, false},
                      TSilenceCase{"the last block", CodeLastBlock, false},
                      TSilenceCase{"a block, command line", CodeBlock, true},
                      TSilenceCase{"a password asked for though none was offered", 0, false,
                                   QByteArray("\x05\x02", 2)},
                      TSilenceCase{"an unknown code", CodeStart, false, Header(1234)},
                      TSilenceCase{"the sender's own code", CodeFileInfo, false, Header(CodeBlock)},
                      TSilenceCase{"a cancel request", CodeBlock, false, Header(CodeCancel)}));

// A peer that never takes the connection: its queue of connections is full,
// so the connection request goes unanswered, as with a machine that is off.
TEST(PieceSender, AConnectionNeverMadeFailsAfterTheWait)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets bind succeed while connections of earlier tests on this port still linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(PeerPort);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // On Linux a backlog of 0 still admits one connection, so the two attempts below are enough to
    // fill the queue; requests after that are dropped, not refused.
    ASSERT_EQ(::listen(listener, 0), 0);
    // Connections that are never accepted fill the queue.
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because the attempt that gets no reply would otherwise hold this thread
        // inside connect.
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Gives the fillers time to take their place before the sender tries.
    QThread::msleep(100);

    TTestFolder folder;
    TPieceSettings settings = Piece(folder.WriteBytes("x", "abc"));
    settings.AnswerWaitMs = 500;
    TRun run(settings);
    // Unlike a refusal, which leaves a window's piece waiting, a connection request without any
    // reply falls under the answer wait and fails the piece.
    EXPECT_EQ(run.ToEnd(), TPieceOutcome::Failed);
    EXPECT_EQ(run.titles, QStringList{"正在连接..."});
    EXPECT_EQ(run.sender.Note(), "对方0.5秒没有应答");
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
}

// Cancel ends its piece within the cancel's wait whether or not the peer
// answers: 9001 goes in place of the next message, or when the answer under
// way does not come, and the connection closes. Timed on the sender's own
// thread, from the call to the piece's end, with slack for a loaded machine;
// the answers it must not wait for would take the minute of the answer wait.
struct TCancelCase {
    const char* what;
    int delayBlockMs; // how long the peer takes to answer the first 1007; -1: never
    bool answersCancel;
    TPieceOutcome outcome;
    const char* note;
};

class CancelWithoutAnswer : public ::testing::TestWithParam<TCancelCase> {};

TEST_P(CancelWithoutAnswer, EndsThePieceWithinTheCancelsWait)
{
    const TCancelCase c = GetParam();
    TTestFolder folder;
    const QString file = folder.WriteBytes("x", PatternBytes(50000));
    // Atomic because the peer runs its answers off this thread.
    std::atomic<bool> firstBlock{true};
    TScriptedPeer peer(PeerPort, [&](int code, const QByteArray& message) {
        // exchange hands back true once, so later blocks get plain answers. The code is tested
        // first; otherwise the greeting would use up the flag.
        if (code == CodeBlock && firstBlock.exchange(false)) {
            if (c.delayBlockMs < 0)
                return QByteArray();
            QThread::msleep(c.delayBlockMs);
        }
        if (code == CodeCancel && !c.answersCancel)
            return QByteArray();
        return PlainReceiverAnswer(code, message);
    });
    TPieceSettings settings = Piece(file);
    // Far above the cancel's wait, so a piece that ended by the answer wait would break the time
    // limit below.
    settings.AnswerWaitMs = 60000;
    TRun run(settings);
    QElapsedTimer sinceCancel;
    // Stays at -1 if PieceEnded is never emitted, which the check for at least 0 then reports.
    qint64 cancelToEndMs = -1;
    // The time is taken in the signal itself, so the polling in WaitUntil adds nothing to it.
    QObject::connect(&run.sender, &TPieceSender::PieceEnded,
                     [&] { cancelToEndMs = sinceCancel.elapsed(); });
    ASSERT_TRUE(run.sender.Open());
    ASSERT_TRUE(WaitUntil([&] { return peer.Codes().contains(CodeBlock); }));
    // Started before the call, because the piece may end inside Cancel().
    sinceCancel.start();
    run.sender.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return run.sender.Ended(); }));
    EXPECT_GE(cancelToEndMs, 0) << c.what;
    EXPECT_LT(cancelToEndMs, TPieceSender::CancelWaitMs + LoadSlackMs) << c.what;
    EXPECT_EQ(run.sender.Outcome(), c.outcome) << c.what;
    EXPECT_EQ(run.sender.Note(), c.note) << c.what;
    ASSERT_TRUE(WaitUntil([&] { return peer.EndedConnections() == 1; })) << c.what;
    const QList<int> codes = peer.Codes();
    // One 9001 and no more, even where the sender waits first for the block's answer and then for
    // the cancel's.
    EXPECT_EQ(codes.count(CodeCancel), 1) << c.what;
    EXPECT_EQ(codes.last(), CodeCancel) << c.what << ": nothing after 9001";
}

// In the second case the peer would answer 9001, but the block before it stays unanswered, and the
// note is still that of an unconfirmed cancel. In the third the block is answered after 200 ms,
// 9001 takes the next block's place, and the silence comes after that.
INSTANTIATE_TEST_SUITE_P(
    Cases, CancelWithoutAnswer,
    ::testing::Values(TCancelCase{"answered at once", 0, true, TPieceOutcome::Cancelled, ""},
                      TCancelCase{"the block under way is never answered", -1, true,
                                  TPieceOutcome::Cancelled, "对方没有确认取消，已断开连接"},
                      TCancelCase{"9001 is never answered", 200, false, TPieceOutcome::Cancelled,
                                  "对方没有确认取消，已断开连接"}));

struct TProxyCase {
    const char* what;
    enum { Plain, Password, Dante } proxy;
    bool authenticate;
    const char* password;
    int chunk; // the relay in front of the proxy cuts its answers into this many bytes
    TPieceOutcome outcome;
};

class ThroughProxy : public ::testing::TestWithParam<TProxyCase> {};

TEST_P(ThroughProxy, OpensThePieceThroughSocks5)
{
    const TProxyCase c = GetParam();
    TTestFolder folder;
    const QString piece = folder.WriteBytes("x", PatternBytes(4000));
    TScriptedPeer peer(PeerPort, PlainReceiverAnswer);
    constexpr quint16 proxyPort = 1080;
    // Plain and Password are both microsocks, with and without an account to log in to. A proxy
    // that could not be started comes back as null and stops the test.
    std::unique_ptr<TProxy> proxy =
        c.proxy == TProxyCase::Dante      ? TProxy::Dante(proxyPort, folder.Path())
        : c.proxy == TProxyCase::Password ? TProxy::Microsocks(proxyPort, "skiff", "s3cret")
                                          : TProxy::Microsocks(proxyPort);
    ASSERT_TRUE(proxy) << c.what;
    std::unique_ptr<TRelay> relay;
    quint16 port = proxyPort;
    // The relay goes in front of the proxy to split its answers, so that the sender has to put
    // them together from several reads. A 10-byte CONNECT reply for an IPv4 address arrives as 3,
    // 3, 3 and 1 bytes when the chunk is 3.
    if (c.chunk > 0) {
        relay = std::make_unique<TRelay>(1090, proxyPort, c.chunk);
        ASSERT_TRUE(relay->Listening());
        port = 1090;
    }

    TPieceSettings settings = Piece(piece);
    settings.UseProxy = true;
    settings.ProxyAddress = "127.0.0.1";
    settings.ProxyPort = port;
    settings.Authenticate = c.authenticate;
    settings.UserName = "skiff";
    settings.Password = c.password;
    TRun run(settings);
    EXPECT_EQ(run.ToEnd(), c.outcome) << c.what;
    if (c.outcome == TPieceOutcome::Succeeded) {
        // 4000 bytes are 1024 in the first block, twice 1024 and a last block of 928, the same
        // sequence as without a proxy.
        EXPECT_EQ(peer.Codes(), QList<int>({0, 1001, 1003, 1005, 1007, 1007, 1009}))
            << c.what << ": the receiver answers the relayed CONNECT request";
    } else {
        // A login that fails ends at the proxy: the receiver doesn't see so much as a greeting.
        EXPECT_TRUE(peer.Codes().isEmpty()) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThroughProxy,
    ::testing::Values(
        TProxyCase{"microsocks", TProxyCase::Plain, false, "", 0, TPieceOutcome::Succeeded},
        TProxyCase{"microsocks, answers in single bytes", TProxyCase::Plain, false, "", 1,
                   TPieceOutcome::Succeeded},
        TProxyCase{"microsocks with password", TProxyCase::Password, true, "s3cret", 0,
                   TPieceOutcome::Succeeded},
        TProxyCase{"microsocks with password, single bytes", TProxyCase::Password, true, "s3cret",
                   1, TPieceOutcome::Succeeded},
        TProxyCase{"password wanted, none offered", TProxyCase::Password, false, "", 0,
                   TPieceOutcome::Failed},
        TProxyCase{"wrong password", TProxyCase::Password, true, "wrong", 0, TPieceOutcome::Failed},
        TProxyCase{"dante", TProxyCase::Dante, false, "", 0, TPieceOutcome::Succeeded},
        TProxyCase{"dante, answers in parts of 3 bytes", TProxyCase::Dante, false, "", 3,
                   TPieceOutcome::Succeeded}));

} // namespace
