// Whole sends in one process: the send command with window-less pieces, the
// real receiving server, directly and through real SOCKS5 proxies, inside a
// network namespace of the test's own.
#include "SkiffTestNet.h"
#include "THeadlessRunner.h"
#include "TPieceSender.h"
#include "TSendCommand.h"
#include "TSkiffHost.h"

#include "TMessages.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr quint16 ProxyPort = 1080;

// Turns the event loop in slices of at most 20 ms until the condition holds or five minutes have
// passed. The condition is asked once more at the end, so one that comes true in the last slice
// still counts. Callers must assert the result, since a timeout only returns false.
bool WaitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(300000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

enum class TRoute { Direct, Microsocks, MicrosocksPassword, Dante };

const char* RouteName(TRoute route)
{
    switch (route) {
    case TRoute::Direct:
        return "direct";
    case TRoute::Microsocks:
        return "microsocks";
    case TRoute::MicrosocksPassword:
        return "microsocks with password";
    case TRoute::Dante:
        return "dante";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "";
}

// Null is the right answer for Direct alone; for the other routes the tests take null as a proxy
// that did not start. The caller must keep the returned pointer for as long as the send needs the
// proxy.
std::unique_ptr<TProxy> StartProxy(TRoute route, const QString& folder)
{
    switch (route) {
    case TRoute::Direct:
        return nullptr;
    case TRoute::Microsocks:
        return TProxy::Microsocks(ProxyPort);
    case TRoute::MicrosocksPassword:
        // The name and password must match those SettingsFor fills in, or the sends that should
        // succeed are refused.
        return TProxy::Microsocks(ProxyPort, "skiff", "pa55 word");
    case TRoute::Dante:
        return TProxy::Dante(ProxyPort, folder);
    }
    return nullptr;
}

// The proxy address, port, name and password are filled in for every route; UseProxy and
// Authenticate alone tell them apart. A caller passes its own password only to have it refused.
TSendSettings SettingsFor(TRoute route, int pieces, const QString& password = "pa55 word")
{
    TSendSettings settings;
    settings.PeerAddress = "127.0.0.1";
    settings.Pieces = pieces;
    settings.UseProxy = route != TRoute::Direct;
    settings.ProxyAddress = "127.0.0.1";
    settings.ProxyPort = QString::number(ProxyPort);
    settings.Authenticate = route == TRoute::MicrosocksPassword;
    settings.UserName = "skiff";
    settings.Password = password;
    return settings;
}

// A sender's folder, a receiver's folder and the receiving host.
struct TBench {
    TBench() : host(folder.Path("MyFiles"), "127.0.0.1")
    {
        QDir().mkpath(folder.Path("MyFiles"));
        QDir().mkpath(folder.Path("out"));
        // Connected before Start, so that the start line is caught too: WholeSend expects it to be
        // in the log as soon as the bench exists.
        QObject::connect(&host, &TSkiffHost::ReceiveLog,
                         [this](const QString& line) { receiveLog << line; });
        QObject::connect(&host, &TSkiffHost::FileEnded, [this](bool whole) { fileEnds << whole; });
        host.Start();
    }
    // Sorted by name and without hidden files; a test that must rule those out lists the folder
    // itself.
    QStringList Files(const QString& sub) const
    {
        return QDir(folder.Path(sub)).entryList(QDir::Files, QDir::Name);
    }
    // Declared before the host, which takes a path from it in the constructor's initialiser list;
    // the folder also outlives the host on destruction.
    TTestFolder folder;
    TSkiffHost host;
    QStringList receiveLog;
    QList<bool> fileEnds;
};

struct TSendCase {
    qint64 size;
    int pieces;
    TRoute route;
};

// GoogleTest accepts only letters, digits and underscores in a case name, and no name twice.
// {3073, 3, MicrosocksPassword} becomes "3073_bytes_3_pieces_microsocks_with_password". The cast
// keeps isalnum away from negative char values, for which it is undefined.
std::string CaseName(const ::testing::TestParamInfo<TSendCase>& info)
{
    std::string name = std::to_string(info.param.size) + "_bytes_" +
                       std::to_string(info.param.pieces) + "_pieces_" + RouteName(info.param.route);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class WholeSend : public ::testing::TestWithParam<TSendCase> {};

TEST_P(WholeSend, ArrivesByteIdentical)
{
    const TSendCase c = GetParam();
    TBench bench;
    ASSERT_TRUE(bench.host.Server().IsListening());
    ASSERT_EQ(bench.receiveLog, QStringList{TSkiffHost::StartLine});
    std::unique_ptr<TProxy> proxy = StartProxy(c.route, bench.folder.Path());
    ASSERT_TRUE(c.route == TRoute::Direct || proxy);

    // The seed takes in the piece count, so the two 50 MiB cases of a route carry different bytes:
    // seeds 52428801 and 52428810.
    const QByteArray bytes = PatternBytes(c.size, quint32(c.size + c.pieces));
    const QString file = bench.folder.WriteBytes("out/报告 1.doc", bytes);
    TScopedMessageRecorder messages;
    THeadlessRunner runner;
    TSendCommand command(runner);
    QStringList sendLog;
    QObject::connect(&command, &TSendCommand::Log, [&](const QString& line) { sendLog << line; });
    QSignalSpy ended(&command, &TSendCommand::SendEnded);

    ASSERT_TRUE(command.Start(file, SettingsFor(c.route, c.pieces)));
    EXPECT_TRUE(command.Sending());
    // Sender and receiver report their ends separately, so both are awaited before either log or
    // folder is checked.
    ASSERT_TRUE(WaitUntil([&] { return ended.size() == 1 && bench.fileEnds.size() == 1; }));

    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join("\n").toStdString();
    EXPECT_FALSE(command.Sending());
    EXPECT_TRUE(ended[0][0].toBool());
    EXPECT_EQ(sendLog, QStringList({"正在分解文件...", "分解成功", "正在发送文件...", "发送成功"}));
    EXPECT_EQ(bench.receiveLog,
              QStringList({TSkiffHost::StartLine, "成功接收", "正在合并文件...", "合并成功"}));
    EXPECT_EQ(bench.fileEnds, QList<bool>{true});
    EXPECT_EQ(bench.Files("out"), QStringList{"报告 1.doc"}) << "the sender's pieces are gone";
    EXPECT_EQ(bench.Files("MyFiles"), QStringList{"报告 1.doc"}) << "the received pieces are gone";
    const QByteArray received = ReadAll(bench.folder.Path("MyFiles/报告 1.doc"));
    // The size has a check of its own, so that a short or overlong file shows up as two numbers;
    // the next check says only whether the bytes agree.
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes);
}

// Five cases for each of four routes, 20 in all: an empty file, fewer bytes than pieces (1 byte,
// 10 pieces), a size that does not divide evenly (3073 = 3 × 1024 + 1), and 50 MiB whole and in
// ten pieces.
std::vector<TSendCase> SendCases()
{
    std::vector<TSendCase> cases;
    for (TRoute route :
         {TRoute::Direct, TRoute::Microsocks, TRoute::MicrosocksPassword, TRoute::Dante}) {
        cases.push_back({0, 1, route});
        cases.push_back({1, 10, route});
        cases.push_back({3073, 3, route});
        cases.push_back({50 << 20, 1, route});
        cases.push_back({50 << 20, 10, route});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeSend, ::testing::ValuesIn(SendCases()), CaseName);

// Files of the user's that are named like pieces of the file being sent lie
// beside it: a send reads its pieces straight from the file and never makes,
// changes or removes a file there, whether it goes through, fails or is
// cancelled.
struct TNeighbourCase {
    const char* what;
    enum { Whole, NoReceiver, Cancelled } how;
    int pieces;
};

class UsersFilesBesideTheFile : public ::testing::TestWithParam<TNeighbourCase> {};

TEST_P(UsersFilesBesideTheFile, AreNeverTouched)
{
    const TNeighbourCase c = GetParam();
    TBench bench;
    const QByteArray bytes = PatternBytes(300000, 5);
    const QString file = bench.folder.WriteBytes("out/report.doc", bytes);
    // One neighbour for each index from 0 to 9, as many as the largest piece count used here, each
    // with its own content.
    for (int k = 0; k < 10; ++k)
        bench.folder.WriteBytes("out/report.doc" + QString::number(k),
                                "the user's own " + QByteArray::number(k));
    // Taken once the file and its neighbours are all written, and before the send starts, so any
    // later difference comes from the send.
    const TFolderState before = FolderState(bench.folder.Path("out"));
    if (c.how == TNeighbourCase::NoReceiver)
        bench.host.Server().Stop();

    TScopedMessageRecorder messages;
    THeadlessRunner runner;
    TSendCommand command(runner);
    QStringList sendLog;
    QObject::connect(&command, &TSendCommand::Log, [&](const QString& line) { sendLog << line; });
    QSignalSpy ended(&command, &TSendCommand::SendEnded);
    ASSERT_TRUE(command.Start(file, SettingsFor(TRoute::Direct, c.pieces)));
    // Cancelled before WaitUntil first turns the event loop.
    if (c.how == TNeighbourCase::Cancelled)
        runner.CancelAll();
    ASSERT_TRUE(WaitUntil([&] { return ended.size() == 1; })) << c.what;
    EXPECT_EQ(ended[0][0].toBool(), c.how == TNeighbourCase::Whole) << c.what;
    // Only the first three lines are the same for every outcome; what follows depends on how the
    // send ended.
    EXPECT_EQ(sendLog.mid(0, 3), QStringList({"正在分解文件...", "分解成功", "正在发送文件..."}));
    EXPECT_EQ(FolderState(bench.folder.Path("out")), before) << c.what;
    if (c.how == TNeighbourCase::Whole) {
        // The wait above was for the sender's end only; the merged file can be read once the
        // receiver has reported its own.
        ASSERT_TRUE(WaitUntil([&] { return bench.fileEnds.size() == 1; }));
        EXPECT_EQ(ReadAll(bench.folder.Path("MyFiles/report.doc")), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsersFilesBesideTheFile,
    ::testing::Values(TNeighbourCase{"sent whole", TNeighbourCase::Whole, 10},
                      TNeighbourCase{"sent whole in one piece", TNeighbourCase::Whole, 1},
                      TNeighbourCase{"no receiver", TNeighbourCase::NoReceiver, 10},
                      TNeighbourCase{"cancelled", TNeighbourCase::Cancelled, 10}));

TEST(FailedSend, WrongPasswordFailsEveryPieceAndSaysSo)
{
    TBench bench;
    std::unique_ptr<TProxy> proxy = StartProxy(TRoute::MicrosocksPassword, bench.folder.Path());
    ASSERT_TRUE(proxy);
    const QString file = bench.folder.WriteBytes("out/x.bin", PatternBytes(5000));
    THeadlessRunner runner;
    TSendCommand command(runner);
    QStringList sendLog;
    QObject::connect(&command, &TSendCommand::Log, [&](const QString& line) { sendLog << line; });
    QSignalSpy ended(&command, &TSendCommand::SendEnded);
    // Must differ from the password StartProxy gives the proxy, and must not occur in any ordinary
    // log line, because the loop at the end searches the log for it.
    ASSERT_TRUE(command.Start(file, SettingsFor(TRoute::MicrosocksPassword, 3, "wrong")));
    ASSERT_TRUE(WaitUntil([&] { return ended.size() == 1; }));
    EXPECT_FALSE(ended[0][0].toBool());
    // All three piece indexes are named in one closing line, counted from 0.
    EXPECT_EQ(sendLog.last(), "发送未完成：第0、1、2块失败");
    EXPECT_FALSE(sendLog.contains("发送成功"));
    EXPECT_EQ(bench.Files("out"), QStringList{"x.bin"});
    EXPECT_TRUE(bench.Files("MyFiles").isEmpty());
    for (const QString& line : sendLog)
        EXPECT_FALSE(line.contains("wrong")) << "the password is never logged";
}

// Cancels its piece from the event loop, like a click, once the bar has passed a mark.
class TCancelAt : public TProgressValues {
public:
    explicit TCancelAt(int percent) : percent_(percent) {}
    // Set after construction, because the sender's constructor already needs this object; until
    // then SetText cancels nothing.
    TPieceSender* sender = nullptr;
    void SetText(const QString& value) override
    {
        TProgressValues::SetText(value);
        // Compares without dividing: at 30 percent and a maximum of 200, position 59 gives 5900 <
        // 6000 and position 60 gives 6000, which triggers. A maximum of 0 has to be excluded, or 0
        // >= 0 would cancel before there is any progress.
        if (!asked_ && sender && maximum > 0 && position * 100 >= qint64(maximum) * percent_) {
            // Set before the call is queued, so further SetText calls in the meantime do not queue
            // a second cancel.
            asked_ = true;
            // Queued, so Cancel runs from the event loop and not inside the sender's own progress
            // update. With the sender as context, the call is dropped if the sender is destroyed
            // first.
            QMetaObject::invokeMethod(
                sender, [this] { sender->Cancel(); }, Qt::QueuedConnection);
        }
    }

private:
    int percent_;
    bool asked_ = false;
};

TEST(CancelledSend, MergesNothingAndLeavesNothing)
{
    TBench bench;
    constexpr quint16 relayPort = 43999;
    // The relay stands where the receiver is expected and keeps the sender's bytes.
    bench.host.Server().Stop();
    // The server moves to another port before the relay is made, since the relay needs SkiffPort
    // free to listen on it.
    ASSERT_TRUE(bench.host.Server().Start(bench.folder.Path("MyFiles"), relayPort));
    TRelay relay(SkiffPort, relayPort);
    ASSERT_TRUE(relay.Listening());

    constexpr qint64 size = 2 << 20;
    const QString file = bench.folder.WriteBytes("out/big.bin", PatternBytes(size));
    TPieceSettings settings;
    settings.PiecePath = file + "0";
    settings.SourceFile = file;
    // The whole file as a single piece, matching PieceCount 1.
    settings.Range = {0, size};
    settings.PeerAddress = "127.0.0.1";
    settings.PieceCount = 1;
    TCancelAt progress(30);
    // The progress object is declared first and so outlives the sender that points to it.
    TPieceSender sender(settings, &progress, &progress);
    progress.sender = &sender;
    ASSERT_TRUE(sender.Open());
    ASSERT_TRUE(WaitUntil([&] { return sender.Ended() && bench.fileEnds.size() == 1; }));

    EXPECT_EQ(sender.Outcome(), TPieceOutcome::Cancelled);
    const QByteArray wire = relay.FromSender(0);
    EXPECT_TRUE(wire.endsWith(Header(CodeCancel)))
        << "9001 on the wire, in place of the next block: nothing after it";
    EXPECT_FALSE(wire.contains(Header(CodeLastBlock)));
    EXPECT_EQ(bench.fileEnds, QList<bool>{false});
    EXPECT_FALSE(bench.receiveLog.contains("合并成功"));
    EXPECT_FALSE(bench.receiveLog.contains("成功接收"));
    EXPECT_TRUE(bench.receiveLog.last().contains("big.bin"))
        << bench.receiveLog.last().toStdString();
    // Files() leaves out hidden names, so the listing after this one asks for them as well.
    EXPECT_EQ(bench.Files("MyFiles"), QStringList()) << "nothing under a name of the user's";
    // The partial piece could serve no later attempt: it is gone too.
    EXPECT_EQ(QDir(bench.folder.Path("MyFiles")).entryList(QDir::Files | QDir::Hidden),
              QStringList());
}

} // namespace
