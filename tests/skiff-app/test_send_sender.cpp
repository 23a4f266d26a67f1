// One piece's sender against scripted receivers and real SOCKS5 proxies, over
// loopback inside a network namespace of the test's own.
#include "SkiffTestNet.h"
#include "THeadlessRunner.h"
#include "TPieceSender.h"

#include "TMessages.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr quint16 PeerPort = SkiffPort; // where the sender always goes
constexpr quint16 BehindRelayPort = 43990;

// Lets events run until the condition holds (or a generous deadline passes).
bool WaitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

TPieceSettings Piece(const QString& path, int count = 1)
{
    TPieceSettings settings;
    settings.PiecePath = path;
    settings.PeerAddress = "127.0.0.1";
    settings.PieceCount = count;
    return settings;
}

// Runs the piece until it ends, keeping the window titles it went through.
struct TRun {
    explicit TRun(const TPieceSettings& settings) : sender(settings, &progress, &progress)
    {
        QObject::connect(&sender, &TPieceSender::TitleChanged,
                         [this](const QString& title) { titles << title; });
    }
    TPieceOutcome ToEnd()
    {
        if (!sender.Open())
            return sender.Outcome();
        WaitUntil([this] { return sender.Ended(); });
        return sender.Outcome();
    }
    TProgressValues progress;
    TPieceSender sender;
    QStringList titles;
};

QList<int> Without0(QList<int> codes)
{
    codes.removeAll(0);
    return codes;
}

TEST(PieceSender, SendsAPieceDirectlyInLockstep)
{
    TTestFolder folder;
    const QString piece = folder.WriteBytes("report.doc1", PatternBytes(3073));
    TScriptedPeer peer(BehindRelayPort, PlainReceiverAnswer);
    TRelay relay(PeerPort, BehindRelayPort);
    ASSERT_TRUE(relay.Listening());

    TRun run(Piece(piece, 3));
    EXPECT_EQ(run.sender.Title(), "正在发送......");
    EXPECT_EQ(run.ToEnd(), TPieceOutcome::Succeeded);
    EXPECT_EQ(run.titles, QStringList({"正在连接...", "已连接到：", "正在发送..."}));
    EXPECT_EQ(run.progress.text, "已经完成 100%");
    EXPECT_EQ(run.progress.maximum, 3073);

    ASSERT_TRUE(WaitUntil([&] { return peer.Codes().size() == 7; }));
    EXPECT_EQ(peer.Codes(), QList<int>({0, 1001, 1003, 1005, 1007, 1007, 1009}));
    const QByteArray wire = relay.FromSender(0);
    EXPECT_TRUE(wire.startsWith(QByteArray("\x05\x01\x00", 3) + Header(CodeStart)));
    const QByteArray info = "3|" + piece.toLocal8Bit() + "|report.doc1|3073|";
    EXPECT_TRUE(wire.contains(Header(CodeFileInfo) + info));
    EXPECT_TRUE(wire.endsWith(Header(CodeLastBlock) + PatternBytes(3073).right(1)));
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
    const QString piece = folder.WriteBytes("x0", PatternBytes(5000));
    const TAnswerCase c = GetParam();
    TScriptedPeer peer(PeerPort, [c](int code, const QByteArray& message) {
        return code == c.atCode ? c.answer : PlainReceiverAnswer(code, message);
    });
    TRun run(Piece(piece));
    EXPECT_EQ(run.ToEnd(), c.outcome) << c.what;
}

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
    const QString piece = folder.WriteBytes("x0", PatternBytes(10));
    // A peer that never answers the greeting.
    TScriptedPeer peer(PeerPort, [](int code, const QByteArray& message) {
        return code == 0 ? QByteArray() : PlainReceiverAnswer(code, message);
    });
    TRun run(Piece(piece));
    ASSERT_TRUE(run.sender.Open());
    ASSERT_TRUE(WaitUntil([&] { return peer.Codes() == QList<int>{0}; }));
    run.sender.Cancel();
    EXPECT_EQ(run.sender.Outcome(), TPieceOutcome::Cancelled) << "ends at once";
    ASSERT_TRUE(WaitUntil([&] { return peer.EndedConnections() == 1; }));
    EXPECT_EQ(peer.Codes(), QList<int>{0}) << "no 9001 on the wire";
}

TEST(PieceSender, UnreadablePieceWaitsForCancelAndShowsTheError)
{
    TTestFolder folder;
    TScriptedPeer peer(PeerPort, PlainReceiverAnswer);
    TScopedMessageRecorder messages;
    TRun run(Piece(folder.Path("gone.bin0")));
    ASSERT_TRUE(run.sender.Open());
    ASSERT_TRUE(WaitUntil([&] { return !messages.entries.isEmpty(); }));
    EXPECT_EQ(messages.entries[0].kind, TMessages::Kind::Error);
    EXPECT_TRUE(messages.entries[0].text.contains("gone.bin0"));
    EXPECT_FALSE(run.sender.Ended()) << "nothing is answered; the piece waits";
    run.sender.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return run.sender.Ended(); }));
    EXPECT_EQ(run.sender.Outcome(), TPieceOutcome::Cancelled);
    EXPECT_EQ(Without0(peer.Codes()), QList<int>({1001, 9001}));
}

TEST(PieceSender, RefusedConnectionStaysConnectingUntilCancel)
{
    TTestFolder folder;
    const QString piece = folder.WriteBytes("x0", PatternBytes(10));
    TRun run(Piece(piece)); // nothing listens on the port
    QSignalSpy lost(&run.sender, &TPieceSender::ConnectionLost);
    ASSERT_TRUE(run.sender.Open());
    ASSERT_TRUE(WaitUntil([&] { return lost.size() > 0; }));
    EXPECT_EQ(run.sender.Title(), "正在连接...");
    EXPECT_FALSE(run.sender.Ended());
    run.sender.Cancel();
    EXPECT_EQ(run.sender.Outcome(), TPieceOutcome::Cancelled);
}

TEST(PieceSender, DroppedConnectionShowsItAndCancelEndsThePiece)
{
    TTestFolder folder;
    const QString piece = folder.WriteBytes("x0", PatternBytes(200000));
    // The peer stalls after the first block, so that the drop comes mid-piece.
    TScriptedPeer peer(BehindRelayPort, [](int code, const QByteArray& message) {
        return code == CodeFirstBlock ? QByteArray() : PlainReceiverAnswer(code, message);
    });
    TRelay relay(PeerPort, BehindRelayPort);
    TRun run(Piece(piece));
    QSignalSpy lost(&run.sender, &TPieceSender::ConnectionLost);
    ASSERT_TRUE(run.sender.Open());
    ASSERT_TRUE(WaitUntil([&] { return peer.Codes().contains(CodeFirstBlock); }));
    relay.CutAll();
    ASSERT_TRUE(WaitUntil([&] { return lost.size() > 0; }));
    EXPECT_EQ(run.sender.Title(), "断开连接");
    EXPECT_FALSE(run.sender.Data()->Connected);
    EXPECT_FALSE(run.sender.Data()->StreamOpen) << "the record was reset";
    EXPECT_FALSE(run.sender.Ended());
    run.sender.Cancel();
    EXPECT_EQ(run.sender.Outcome(), TPieceOutcome::Cancelled);
}

TEST(PieceSender, UnusableAddressFailsAtOnceWithTheWarning)
{
    for (const auto& [peer, proxy] : {std::pair<QString, bool>{"no.such.host", false},
                                      {"127.0.0.1", true}, // proxy address empty below
                                      {"1.2.3", false},
                                      {"300.1.1.1", false}}) {
        TScopedMessageRecorder messages;
        TPieceSettings settings = Piece("/nonexistent0");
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

// The command line has no one to press Cancel: a refused connection fails.
TEST(HeadlessRunner, RefusedConnectionFailsThePiece)
{
    TTestFolder folder;
    THeadlessRunner runner;
    EXPECT_EQ(runner.RunPiece(Piece(folder.WriteBytes("x0", "abc"))), TPieceOutcome::Failed);
}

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
    const QString piece = folder.WriteBytes("x0", PatternBytes(4000));
    TScriptedPeer peer(PeerPort, PlainReceiverAnswer);
    constexpr quint16 proxyPort = 1080;
    std::unique_ptr<TProxy> proxy =
        c.proxy == TProxyCase::Dante      ? TProxy::Dante(proxyPort, folder.Path())
        : c.proxy == TProxyCase::Password ? TProxy::Microsocks(proxyPort, "skiff", "s3cret")
                                          : TProxy::Microsocks(proxyPort);
    ASSERT_TRUE(proxy) << c.what;
    std::unique_ptr<TRelay> relay;
    quint16 port = proxyPort;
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
        EXPECT_EQ(peer.Codes(), QList<int>({0, 1001, 1003, 1005, 1007, 1007, 1009}))
            << c.what << ": the receiver answers the relayed CONNECT request";
    } else {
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
