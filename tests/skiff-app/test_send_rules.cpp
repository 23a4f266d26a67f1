// Rules of the send command and of presence that need no network.
#include "SkiffTestNet.h"
#include "TPieceSettings.h"
#include "TPresence.h"
#include "TSendCommand.h"

#include "TMessages.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TSendSettings ProxySettings()
{
    TSendSettings settings;
    settings.UseProxy = true;
    settings.ProxyPort = "1080";
    settings.Authenticate = true;
    settings.UserName = "user";
    settings.Password = "secret";
    return settings;
}

struct TSettingsCase {
    const char* what;
    std::function<void(TSendSettings&)> change;
    bool accepted;
};

class SendSettings : public ::testing::TestWithParam<TSettingsCase> {};

TEST_P(SendSettings, AreCheckedBeforeAnythingIsSent)
{
    TSendSettings settings = ProxySettings();
    GetParam().change(settings);
    const std::optional<QString> reason = CheckSendSettings(settings);
    EXPECT_EQ(!reason.has_value(), GetParam().accepted) << GetParam().what;
    if (reason) {
        EXPECT_FALSE(reason->isEmpty());
        if (!settings.Password.isEmpty()) {
            EXPECT_FALSE(reason->contains(settings.Password)) << "the password is never shown";
        }
    }
}

const QString Chinese128 = QString(128, QChar(0x4E2D));       // 256 bytes in GBK
const QString Chinese127 = QString(127, QChar(0x4E2D)) + "a"; // 255 bytes

INSTANTIATE_TEST_SUITE_P(
    Cases, SendSettings,
    ::testing::Values(
        TSettingsCase{"as typed", [](TSendSettings&) {}, true},
        TSettingsCase{"one piece", [](TSendSettings& s) { s.Pieces = 1; }, true},
        TSettingsCase{"ten pieces", [](TSendSettings& s) { s.Pieces = 10; }, true},
        TSettingsCase{"no piece", [](TSendSettings& s) { s.Pieces = 0; }, false},
        TSettingsCase{"eleven pieces", [](TSendSettings& s) { s.Pieces = 11; }, false},
        TSettingsCase{"port not a number", [](TSendSettings& s) { s.ProxyPort = "10a"; }, false},
        TSettingsCase{"port empty", [](TSendSettings& s) { s.ProxyPort = ""; }, false},
        TSettingsCase{"port 0", [](TSendSettings& s) { s.ProxyPort = "0"; }, false},
        TSettingsCase{"port 65536", [](TSendSettings& s) { s.ProxyPort = "65536"; }, false},
        TSettingsCase{"port 65535", [](TSendSettings& s) { s.ProxyPort = "65535"; }, true},
        TSettingsCase{"bad port without proxy",
                      [](TSendSettings& s) {
                          s.UseProxy = false;
                          s.ProxyPort = "x";
                      },
                      true},
        TSettingsCase{"user of 255 bytes", [](TSendSettings& s) { s.UserName = Chinese127; }, true},
        TSettingsCase{"user of 256 bytes", [](TSendSettings& s) { s.UserName = Chinese128; },
                      false},
        TSettingsCase{"user of 256 ASCII bytes",
                      [](TSendSettings& s) { s.UserName = QString(256, 'u'); }, false},
        TSettingsCase{"password of 255 bytes", [](TSendSettings& s) { s.Password = Chinese127; },
                      true},
        TSettingsCase{"password of 256 bytes", [](TSendSettings& s) { s.Password = Chinese128; },
                      false},
        TSettingsCase{"empty user", [](TSendSettings& s) { s.UserName = ""; }, false},
        TSettingsCase{"empty password", [](TSendSettings& s) { s.Password = ""; }, false},
        TSettingsCase{"long password, no authentication",
                      [](TSendSettings& s) {
                          s.Authenticate = false;
                          s.Password = Chinese128;
                      },
                      true}));

TEST(PieceSettings, FollowTheMainWindowsSettings)
{
    TSendSettings settings = ProxySettings();
    settings.PeerAddress = "192.0.2.9";
    settings.Pieces = 3;
    settings.ProxyAddress = "192.0.2.1";
    settings.ProxyPort = "1081";
    settings.AnswerWaitMs = 1500;
    const TPieceSettings piece = MakePieceSettings(settings, "/d/report.doc", 10, 2);
    EXPECT_EQ(piece.PiecePath, "/d/report.doc2");
    EXPECT_EQ(piece.SourceFile, "/d/report.doc");
    EXPECT_EQ(piece.Range.Offset, 7);
    EXPECT_EQ(piece.Range.Length, 3);
    EXPECT_EQ(piece.AnswerWaitMs, 1500);
    EXPECT_EQ(piece.PeerAddress, "192.0.2.9");
    EXPECT_EQ(piece.PieceCount, 3);
    EXPECT_TRUE(piece.UseProxy);
    EXPECT_EQ(piece.ProxyAddress, "192.0.2.1");
    EXPECT_EQ(piece.ProxyPort, 1081);
    EXPECT_EQ(piece.ProxyKind, TProxyKind::Socks5);
    EXPECT_TRUE(piece.Authenticate);
    EXPECT_EQ(piece.UserName, "user");
    EXPECT_EQ(piece.Password, "secret");
    EXPECT_EQ(PieceIndexOf(piece.PiecePath), 2);
    EXPECT_EQ(PieceIndexOf("/d/x9"), 9);
}

constexpr qint64 MaxPiece = 2147483647;

struct TRangeCase {
    qint64 size;
    int count;
    std::vector<qint64> lengths;
};

// The first (size mod count) pieces are one byte longer; the pieces follow
// each other without gap or overlap and end with the file.
TEST(PieceRanges, CoverTheFileInOrder)
{
    const TRangeCase cases[] = {
        {10, 3, {4, 3, 3}},
        {2, 5, {1, 1, 0, 0, 0}},
        {0, 3, {0, 0, 0}},
        {9, 3, {3, 3, 3}},
        {5, 1, {5}},
        {Q_INT64_C(5) << 30, 3, {1789569707, 1789569707, 1789569706}},
        {10 * MaxPiece, 10, std::vector<qint64>(10, MaxPiece)},
    };
    for (const TRangeCase& c : cases) {
        qint64 next = 0;
        for (int k = 0; k < c.count; ++k) {
            const TPieceRange range = PieceRange(c.size, c.count, k);
            EXPECT_EQ(range.Offset, next) << c.size << "/" << c.count << " piece " << k;
            EXPECT_EQ(range.Length, c.lengths[k]) << c.size << "/" << c.count << " piece " << k;
            next = range.Offset + range.Length;
        }
        EXPECT_EQ(next, c.size) << c.size << "/" << c.count;
    }
}

struct TCountCase {
    qint64 size;
    int count;
    const char* says; // nullptr: accepted
};

// A piece announces its size in 32 bits: a file is refused when a piece
// would pass 2^31 - 1 bytes, with the piece count that would do, or past ten
// pieces with the largest size that can be sent.
TEST(PieceRanges, CountsThatCannotCarryTheFileAreRefused)
{
    const TCountCase cases[] = {
        {0, 1, nullptr},
        {MaxPiece, 1, nullptr},
        {MaxPiece + 1, 1, "请至少分成2块，而不是1块"},
        {2 * MaxPiece, 2, nullptr},
        {2 * MaxPiece + 1, 2, "请至少分成3块"},
        {Q_INT64_C(5) << 30, 2, "请至少分成3块"},
        {Q_INT64_C(5) << 30, 3, nullptr},
        {10 * MaxPiece, 10, nullptr},
        {10 * MaxPiece + 1, 10, "最多能发送21474836470字节"},
        {10 * MaxPiece + 1, 1, "最多能发送21474836470字节"},
        {5, 0, "1到10"},
        {5, 11, "1到10"},
    };
    EXPECT_EQ(MaxSendSize(), 10 * MaxPiece);
    for (const TCountCase& c : cases) {
        const std::optional<QString> refused = CheckPieceCount("/d/f.bin", c.size, c.count);
        EXPECT_EQ(refused.has_value(), c.says != nullptr) << c.size << "/" << c.count;
        if (refused && c.says) {
            EXPECT_TRUE(refused->contains(c.says)) << refused->toStdString();
            EXPECT_TRUE(c.count < 1 || c.count > 10 || refused->contains("/d/f.bin"));
        }
    }
}

TEST(SendLog, SaysSuccessOnlyWhenEveryPieceArrived)
{
    using O = TPieceOutcome;
    EXPECT_EQ(TSendCommand::ResultLine({O::Succeeded}), "发送成功");
    EXPECT_EQ(TSendCommand::ResultLine({O::Succeeded, O::Succeeded, O::Succeeded}), "发送成功");
    EXPECT_EQ(TSendCommand::ResultLine({O::Succeeded, O::Failed, O::Succeeded}),
              "发送未完成：第1块失败");
    EXPECT_EQ(TSendCommand::ResultLine({O::Cancelled, O::Succeeded, O::Failed, O::Failed}),
              "发送未完成：第2、3块失败，第0块已取消");
    EXPECT_EQ(TSendCommand::ResultLine({O::Cancelled}), "发送未完成：第0块已取消");
}

// A send that stops before any piece starts shows one message that says why,
// can be started again, and touches nothing on disk: not the file, and not
// the user's own files named like pieces beside it.
TEST(SendCommand, StopsCleanlyBeforeAnyPieceStarts)
{
    struct TNoRunner : TPieceRunner {
        TPieceEnd RunPiece(const TPieceSettings&) override
        {
            ADD_FAILURE() << "no piece may start";
            return {};
        }
    } runner;
    TTestFolder folder;
    const QString file = folder.WriteBytes("data.bin", QByteArray(3000, 'x'));
    // Sparse files: sizes past what the pieces can carry cost no disk.
    const auto sparse = [&](const QString& name, qint64 size) {
        QFile f(folder.Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
        return f.fileName();
    };
    const QString twoPieces = sparse("two.bin", MaxPiece + 1);
    const QString tooBig = sparse("huge.bin", 10 * MaxPiece + 1);
    for (const QString& name : {file, twoPieces, tooBig}) {
        for (int k = 0; k < 10; ++k)
            folder.WriteBytes(QFileInfo(name).fileName() + QString::number(k), "mine");
    }
    const TFolderState before = FolderState(folder.Path());

    struct TCase {
        const char* what;
        QString file;
        TSendSettings settings;
        QString says;
    };
    TSendSettings badPort = ProxySettings();
    badPort.ProxyPort = "abc";
    TSendSettings longUser = ProxySettings();
    longUser.UserName = QString(256, 'u');
    TSendSettings one;
    one.Pieces = 1;
    TSendSettings ten;
    ten.Pieces = 10;
    const QList<TCase> cases{
        {"proxy port not a number", file, badPort, "abc"},
        {"user name of 256 bytes", file, longUser, "用户名"},
        {"file that cannot be read", folder.Path("missing.bin"), one, "missing.bin"},
        {"pieces of 2^31 bytes", twoPieces, one, "请至少分成2块"},
        {"more than 10 pieces needed", tooBig, ten, "最多能发送21474836470字节"},
    };
    for (const TCase& c : cases) {
        TScopedMessageRecorder messages;
        TSendCommand command(runner);
        QSignalSpy sending(&command, &TSendCommand::SendingChanged);
        QSignalSpy log(&command, &TSendCommand::Log);
        EXPECT_FALSE(command.Start(c.file, c.settings)) << c.what;
        ASSERT_EQ(messages.entries.size(), 1) << c.what;
        EXPECT_TRUE(messages.entries[0].text.contains(c.says))
            << c.what << ": " << messages.entries[0].text.toStdString();
        EXPECT_FALSE(messages.entries[0].text.contains("secret")) << c.what;
        EXPECT_FALSE(command.Sending()) << c.what;
        ASSERT_EQ(sending.size(), 2) << c.what;
        EXPECT_TRUE(sending[0][0].toBool());
        EXPECT_FALSE(sending[1][0].toBool());
        for (const QList<QVariant>& line : log)
            EXPECT_NE(line[0].toString(), "发送成功") << c.what;
        EXPECT_EQ(FolderState(folder.Path()), before) << c.what;
    }
}

// Closing the window while pieces still wait for their turn: each waiting
// piece ends at once as cancelled, without a piece window, nothing more is
// logged, and no worker is left running to call into what is gone.
TEST(SendCommand, ClosingWhilePiecesWaitLeavesNoWorkerRunning)
{
    struct TCountingRunner : TPieceRunner {
        int runs = 0;
        TPieceEnd RunPiece(const TPieceSettings&) override
        {
            ++runs;
            return {TPieceOutcome::Succeeded, {}};
        }
    } runner;
    TTestFolder folder;
    const QString file = folder.WriteBytes("data.bin", QByteArray(30000, 'x'));
    TSendSettings pieces;
    pieces.Pieces = 10;
    for (int round = 0; round < 20; ++round) {
        auto* command = new TSendCommand(runner);
        QSignalSpy log(command, &TSendCommand::Log);
        ASSERT_TRUE(command->Start(file, pieces));
        const qsizetype linesBefore = log.size();
        const QList<QPointer<TFclientThread>> workers = command->Workers();
        ASSERT_EQ(workers.size(), 10);
        delete command;
        for (const QPointer<TFclientThread>& worker : workers)
            EXPECT_TRUE(!worker || worker->isFinished()) << "round " << round;
        EXPECT_EQ(log.size(), linesBefore) << "round " << round;
        // The workers free themselves through the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(runner.runs, 0);
}

struct TDatagramCase {
    QByteArray datagram;
    TDatagramKind kind;
};

class Datagrams : public ::testing::TestWithParam<TDatagramCase> {};

TEST_P(Datagrams, AreTakenByTheirFirstThreeBytes)
{
    EXPECT_EQ(DatagramKind(GetParam().datagram), GetParam().kind) << GetParam().datagram.data();
}

INSTANTIATE_TEST_SUITE_P(Cases, Datagrams,
                         ::testing::Values(TDatagramCase{"Add", TDatagramKind::Add},
                                           TDatagramCase{"Addx", TDatagramKind::Add},
                                           TDatagramCase{"Del", TDatagramKind::Del},
                                           TDatagramCase{"Del\0\0", TDatagramKind::Del},
                                           TDatagramCase{"add", TDatagramKind::Other},
                                           TDatagramCase{"Ad", TDatagramKind::Other},
                                           TDatagramCase{"", TDatagramKind::Other},
                                           TDatagramCase{"DEL", TDatagramKind::Other},
                                           TDatagramCase{"xAdd", TDatagramKind::Other}));

TEST(OnlineList, ListsEachAddressOnceAndAnswersOnlyBroadcastArrivals)
{
    struct TStep {
        const char* datagram;
        const char* sender;
        bool broadcast;
        bool changed;
        bool answer;
    };
    const TStep steps[] = {
        // Its own broadcast lists this machine; it is not answered.
        {"Add", "192.0.2.1", true, true, false},
        // A newcomer's broadcast is listed and answered.
        {"Addx", "192.0.2.2", true, true, true},
        // A listed machine that broadcasts again is listed once, and not
        // answered again within the answer interval (see below for after it).
        {"Add", "192.0.2.2", true, false, false},
        // A unicast "Add" is an answer: listed, never answered, so the
        // exchange ends after one answer each way.
        {"Add", "192.0.2.3", false, true, false},
        {"Add", "192.0.2.3", false, false, false},
        // Nothing else changes the list or is answered.
        {"add", "192.0.2.4", true, false, false},
        {"Ad", "192.0.2.4", true, false, false},
        {"del", "192.0.2.4", true, false, false},
        {"X", "192.0.2.4", true, false, false},
        // "Del" removes the sender and is never answered; this machine's own
        // "Del" leaves its list as it is.
        {"Del", "192.0.2.1", true, false, false},
        {"Del", "192.0.2.3", false, true, false},
        {"Del", "192.0.2.2", true, true, false},
        {"Del", "192.0.2.4", true, false, false},
    };
    TOnlineList list("192.0.2.1");
    for (const TStep& step : steps) {
        const TOnlineList::TReaction r = list.Read(step.datagram, step.sender, step.broadcast);
        const std::string what = std::string(step.datagram) + " from " + step.sender +
                                 (step.broadcast ? " by broadcast" : " by unicast");
        EXPECT_EQ(r.changed, step.changed) << what;
        EXPECT_EQ(r.answer, step.answer) << what;
    }
    EXPECT_EQ(list.Entries(), QStringList({"192.0.2.1"}));
}

TEST(OnlineList, AFloodIsBoundedInEntriesAndAnswers)
{
    constexpr qint64 interval = 200;
    TOnlineList list("192.0.2.1", interval);
    TLocalAddresses local;
    local.own = {QHostAddress("192.0.2.1").toIPv4Address(),
                 QHostAddress("10.9.0.1").toIPv4Address()};
    local.broadcasts = {QHostAddress("255.255.255.255").toIPv4Address(),
                        QHostAddress("10.9.255.255").toIPv4Address()};
    list.SetLocalAddresses(local);
    // Forged sources: neither listed nor answered.
    for (const char* forged : {"0.0.0.0", "255.255.255.255", "10.9.255.255"}) {
        const TOnlineList::TReaction r = list.Read("Add", forged, true);
        EXPECT_FALSE(r.changed || r.answer) << forged;
    }
    // This machine's other address: listed, never answered.
    EXPECT_FALSE(list.Read("Add", "10.9.0.1", true).answer);
    EXPECT_EQ(list.Entries(), QStringList{"10.9.0.1"});
    // A machine restarted after a crash (never having said "Del") that
    // broadcasts again is answered again once the interval has passed.
    EXPECT_TRUE(list.Read("Add", "192.0.2.2", true).answer);
    EXPECT_FALSE(list.Read("Add", "192.0.2.2", true).answer);
    QThread::msleep(interval + 50);
    EXPECT_TRUE(list.Read("Add", "192.0.2.2", true).answer);
    // Many new sources at once: the list stops at its cap, and at most
    // MaxAnswered sources are answered within one interval.
    list = TOnlineList("192.0.2.1");
    list.SetLocalAddresses(local);
    int answers = 0;
    for (int i = 0; i < 2000; ++i) {
        const QString source = QStringLiteral("10.%1.%2.1").arg(i / 250).arg(i % 250);
        answers += list.Read("Add", source, true).answer;
        answers += list.Read("Addx", source, true).answer;
    }
    EXPECT_EQ(list.Entries().size(), TOnlineList::MaxEntries);
    EXPECT_LE(answers, TOnlineList::MaxAnswered);
    EXPECT_GE(answers, TOnlineList::MaxAnswered - 2);
    // A listed machine still leaves with "Del", which makes room for another.
    EXPECT_TRUE(list.Read("Del", "10.0.0.1", true).changed);
    EXPECT_TRUE(list.Read("Add", "192.0.2.3", false).changed);
}

TEST(OnlineList, BroadcastAddressesAreKnown)
{
    EXPECT_TRUE(IsBroadcastAddress(QHostAddress("255.255.255.255")));
    EXPECT_FALSE(IsBroadcastAddress(QHostAddress("127.0.0.1")));
    EXPECT_FALSE(IsBroadcastAddress(QHostAddress()));
}

} // namespace
