// The Skiff program as processes: `skiff send` and `skiff receive` on the
// command line, and the window program's start, inside a network namespace
// of the test's own.
#include "Gbk.h"
#include "RawSockets.h"
#include "SkiffBytes.h"
#include "SkiffTestNet.h"

#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QStringList SentWhole{"正在分解文件...", "分解成功", "正在发送文件...", "发送成功"};

struct TCliCase {
    const char* what;
    qint64 size;
    int pieces;
    enum { Direct, Microsocks, MicrosocksPassword, Dante } route;
};

class CommandLine : public ::testing::TestWithParam<TCliCase> {};

TEST_P(CommandLine, SendsAFileWhole)
{
    const TCliCase c = GetParam();
    TTestFolder folder;
    QDir().mkpath(folder.Path("in"));
    const QByteArray bytes = PatternBytes(c.size, 7);
    const QString file = folder.WriteBytes("out/data 1.bin", bytes);
    const QString passwordFile = folder.WriteBytes("password", "pa55 w0rd\n");
    std::unique_ptr<TProxy> proxy;
    QStringList route;
    switch (c.route) {
    case TCliCase::Direct:
        break;
    case TCliCase::Microsocks:
        proxy = TProxy::Microsocks(1080);
        // A host name, as the proxy is often known by.
        route = {"--proxy", "localhost:1080"};
        break;
    case TCliCase::MicrosocksPassword:
        proxy = TProxy::Microsocks(1080, "skiff", "pa55 w0rd");
        route = {"--proxy", "127.0.0.1:1080", "--user", "skiff", "--password-file", passwordFile};
        break;
    case TCliCase::Dante:
        proxy = TProxy::Dante(1080, folder.Path());
        route = {"--proxy", "127.0.0.1:1080"};
        break;
    }
    ASSERT_TRUE(c.route == TCliCase::Direct || proxy);

    TSkiff receive({"receive", "--folder", folder.Path("in")});
    ASSERT_TRUE(receive.WaitForLine("==接收服务开始..."));
    TSkiff send(
        QStringList{"send", file, "--to", "127.0.0.1", "--pieces", QString::number(c.pieces)} +
        route);
    EXPECT_EQ(send.Exit(), 0) << c.what << send.Err().toStdString();
    EXPECT_EQ(receive.Exit(), 0) << c.what << receive.Err().toStdString();
    EXPECT_EQ(send.Out(), SentWhole);
    EXPECT_EQ(receive.Out().mid(1),
              QStringList({"==接收服务开始...", "成功接收", "正在合并文件...", "合并成功"}));
    EXPECT_EQ(ReadAll(folder.Path("in/data 1.bin")), bytes);
    EXPECT_EQ(QDir(folder.Path("out")).entryList(QDir::Files), QStringList{"data 1.bin"});
    EXPECT_FALSE((send.Out().join("") + send.Err()).contains("pa55")) << "never printed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(TCliCase{"empty file", 0, 1, TCliCase::Direct},
                      TCliCase{"1 byte in 10 pieces", 1, 10, TCliCase::Direct},
                      TCliCase{"5 MiB in 10 pieces", 5 << 20, 10, TCliCase::Direct},
                      TCliCase{"microsocks", 3073, 3, TCliCase::Microsocks},
                      TCliCase{"microsocks with password", 3073, 3, TCliCase::MicrosocksPassword},
                      TCliCase{"dante", 1 << 20, 4, TCliCase::Dante}));

TEST(CommandLine, WrongPasswordFailsAndSaysWhich)
{
    TTestFolder folder;
    const QString file = folder.WriteBytes("out/x.bin", PatternBytes(4000));
    const QString passwordFile = folder.WriteBytes("password", "wrong\n");
    std::unique_ptr<TProxy> proxy = TProxy::Microsocks(1080, "skiff", "pa55 w0rd");
    ASSERT_TRUE(proxy);
    TSkiff receive({"receive", "--folder", folder.Path("in")});
    ASSERT_TRUE(receive.WaitForLine("==接收服务开始..."));
    TSkiff send({"send", file, "--to", "127.0.0.1", "--pieces", "2", "--proxy", "127.0.0.1:1080",
                 "--user", "skiff", "--password-file", passwordFile});
    EXPECT_EQ(send.Exit(), 1);
    EXPECT_EQ(send.Out().last(), "发送未完成：第0、1块失败");
    EXPECT_FALSE(send.Err().contains("wrong"));
    receive.Signal(SIGTERM);
    EXPECT_EQ(receive.Exit(), 1) << "no file came";
}

TEST(CommandLine, RefusedConnectionFails)
{
    TTestFolder folder;
    const QString file = folder.WriteBytes("out/x.bin", PatternBytes(10));
    TSkiff send({"send", file, "--to", "127.0.0.1", "--pieces", "1"});
    EXPECT_EQ(send.Exit(), 1);
    EXPECT_EQ(send.Out().last(), "发送未完成：第0块失败");
    EXPECT_EQ(QDir(folder.Path("out")).entryList(QDir::Files), QStringList{"x.bin"});
}

// SIGINT is the command line's Cancel: 9001 goes out, the receiver deletes the
// partial piece and says the file did not arrive whole.
TEST(CommandLine, InterruptCancelsTheSend)
{
    TTestFolder folder;
    const QString file = folder.WriteBytes("out/big.bin", PatternBytes(4 << 20));
    std::unique_ptr<TProxy> proxy = TProxy::Dante(1080, folder.Path());
    ASSERT_TRUE(proxy);
    // The relay stands for the proxy and lets only part of the piece through at first.
    TRelay relay(1090, 1080);
    relay.HoldAfter(256 << 10);
    TSkiff receive({"receive", "--folder", folder.Path("in")});
    ASSERT_TRUE(receive.WaitForLine("==接收服务开始..."));
    TSkiff send({"send", file, "--to", "127.0.0.1", "--pieces", "1", "--proxy", "127.0.0.1:1090"});
    QDeadlineTimer deadline(120000);
    while (relay.Forwarded() < (200 << 10) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_GE(relay.Forwarded(), 200 << 10);
    send.Signal(SIGINT);
    // The cancel is under way once the program says so; 9001 then follows
    // the answer to the message the relay holds.
    ASSERT_TRUE(send.WaitForError("cancelling"));
    relay.Release();
    ASSERT_TRUE(send.WaitForLine("发送未完成：第0块已取消"))
        << send.Out().join('\n').toStdString() << send.Err().toStdString();
    EXPECT_EQ(send.Exit(), 1);
    EXPECT_EQ(receive.Exit(), 1);
    EXPECT_TRUE(receive.Out().last().contains("big.bin")) << receive.Out().last().toStdString();
    // The partial piece could serve no later attempt: nothing is left.
    EXPECT_EQ(QDir(folder.Path("in")).entryList(QDir::Files | QDir::Hidden), QStringList());
    const QByteArray wire = relay.FromSender(0);
    EXPECT_TRUE(wire.contains(QByteArray(Marker.data(), 16) + "9001"));
    EXPECT_FALSE(wire.contains(QByteArray(Marker.data(), 16) + "1009"));
}

TEST(CommandLine, WrongUseExplainsItself)
{
    TTestFolder folder;
    const QString file = folder.WriteBytes("x.bin", "x");
    const QString passwordFile = folder.WriteBytes("password", "p\n");
    const QList<QStringList> wrong{
        {},
        {"fly"},
        {"send"},
        {"send", file},
        {"send", file, "--to"},
        {"send", folder.Path("missing"), "--to", "127.0.0.1"},
        {"send", file, "--to", "127.0.0.1", "--pieces", "many"},
        {"send", file, "--to", "127.0.0.1", "--proxy", "1080"},
        {"send", file, "--to", "127.0.0.1", "--proxy", "127.0.0.1:1080", "--user", "u"},
        {"send", file, "--to", "127.0.0.1", "--user", "u", "--password-file", passwordFile},
        {"send", file, "--to", "127.0.0.1", "--speed", "9"},
        {"receive", "--folder"},
        {"receive", "--port", "1"},
        {"receive", "--timeout", "soon"},
        {"receive", "--timeout", "0"},
    };
    for (const QStringList& arguments : wrong) {
        if (arguments.isEmpty())
            continue; // no arguments open the window
        TSkiff skiff(arguments);
        EXPECT_EQ(skiff.Exit(), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(skiff.Err().contains("usage: skiff")) << arguments.join(' ').toStdString();
    }
    // Settings the send itself refuses: one clear message, no pieces, exit 1.
    TSkiff eleven({"send", file, "--to", "127.0.0.1", "--pieces", "11"});
    EXPECT_EQ(eleven.Exit(), 1);
    EXPECT_TRUE(eleven.Err().contains("线程数"));
    TSkiff badPort({"send", file, "--to", "127.0.0.1", "--proxy", "127.0.0.1:http"});
    EXPECT_EQ(badPort.Exit(), 1);
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList({"password", "x.bin"}));
}

// Faults between processes, seen from the receiving one.

// A sender killed in the middle of a piece: the receiver says the file did
// not arrive whole, puts nothing under the file's name, and deletes what
// came, which no later attempt could use.
TEST(ReceiverFaults, ASenderKilledMidPieceLeavesNothing)
{
    TTestFolder folder;
    const QByteArray bytes = PatternBytes(4 << 20, 5);
    const QString file = folder.WriteBytes("out/big.bin", bytes);
    std::unique_ptr<TProxy> proxy = TProxy::Dante(1080, folder.Path());
    ASSERT_TRUE(proxy);
    // The relay stands for the proxy and holds the piece back part way.
    TRelay relay(1090, 1080);
    relay.HoldAfter(256 << 10);
    TSkiff receive({"receive", "--folder", folder.Path("in")});
    ASSERT_TRUE(receive.WaitForLine("==接收服务开始..."));
    TSkiff send({"send", file, "--to", "127.0.0.1", "--pieces", "1", "--proxy", "127.0.0.1:1090"});
    QDeadlineTimer deadline(120000);
    while (relay.Forwarded() < (200 << 10) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_GE(relay.Forwarded(), 200 << 10);
    send.Signal(SIGKILL);
    EXPECT_EQ(send.Exit(), -1);
    relay.Release();
    EXPECT_EQ(receive.Exit(), 1);
    const QString last = receive.Out().last();
    EXPECT_TRUE(last.contains("未完整接收") && last.contains("big.bin")) << last.toStdString();
    EXPECT_EQ(QDir(folder.Path("in")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A flood of idle connections from one host: it gets its share and no more,
// and the rest are closed at once and reported once, naming it. A real send
// from another address, while they are all held open, arrives whole in its
// normal time.
TEST(ReceiverFaults, AHundredIdleConnectionsFromOneHostThenARealSend)
{
    TTestFolder folder;
    const QByteArray bytes = PatternBytes(3 << 20, 9);
    const QString file = folder.WriteBytes("out/after.bin", bytes);
    TSkiff receive({"receive", "--folder", folder.Path("in")});
    ASSERT_TRUE(receive.WaitForLine("==接收服务开始..."));
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i)
        idle.push_back(ConnectRaw(43981, "127.0.0.2"));
    ASSERT_TRUE(std::all_of(idle.begin(), idle.end(), [](int fd) { return fd >= 0; }));
    const auto closed = [&idle] {
        return std::count_if(idle.begin(), idle.end(), [](int fd) { return ClosedByPeer(fd); });
    };
    QDeadlineTimer deadline(30000);
    while (closed() < 84 && !deadline.hasExpired())
        QThread::msleep(10);
    QThread::msleep(200); // the others stay open
    EXPECT_EQ(closed(), 84);
    QElapsedTimer took;
    took.start();
    TSkiff send({"send", file, "--to", "127.0.0.1", "--pieces", "10"});
    EXPECT_EQ(send.Exit(), 0) << send.Err().toStdString();
    EXPECT_EQ(receive.Exit(), 0) << receive.Err().toStdString();
    // The idle connections would hold a place for 60 s.
    EXPECT_LT(took.elapsed(), 30000);
    for (int fd : idle)
        ::close(fd);
    const QStringList out = receive.Out();
    const QStringList refused = out.filter("连接过多");
    ASSERT_EQ(refused.size(), 1) << out.join('\n').toStdString();
    EXPECT_TRUE(refused[0].contains("127.0.0.2")) << refused[0].toStdString();
    EXPECT_EQ(out.mid(out.size() - 3), QStringList({"成功接收", "正在合并文件...", "合并成功"}));
    EXPECT_EQ(ReadAll(folder.Path("in/after.bin")), bytes);
}

// A peer's file name full of terminal escapes and direction marks: stored
// with "_" in their place, and no printed line carries a control.
TEST(CommandLine, NoControlFromAPeersNameReachesTheOutput)
{
    TTestFolder folder;
    // The name is taken already, so the log names the file it is stored as.
    const QString stored = u"_]0;owned__[2J__invoice_fdp.exe"_qs;
    folder.WriteBytes("in/" + stored, "mine");
    TSkiff receive({"receive", "--folder", folder.Path("in")});
    ASSERT_TRUE(receive.WaitForLine("==接收服务开始..."));
    const QString hostile = u"\x1b]0;owned\x07\x1b[2J\r\ninvoice\u202Efdp.exe"_qs;
    const QByteArray name = Gbk::encode(hostile + u'0');
    using SkiffBytes::Message;
    const QList<std::pair<QByteArray, QByteArray>> exchange = {
        {SkiffBytes::Raw({5, 1, 0}), "PorxyOK"},
        {Message(1001), Message(1002)},
        {Message(1003, "1|C:\\" + name + "|" + name + "|5|"), Message(1004)},
        {Message(1005, "hello"), Message(1006)},
        {Message(1009), Message(1010)},
    };
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, 43981);
    ASSERT_TRUE(peer.waitForConnected(30000));
    for (const auto& [sent, answer] : exchange) {
        peer.write(sent);
        QByteArray got;
        while (got.size() < answer.size() && peer.waitForReadyRead(30000))
            got += peer.readAll();
        ASSERT_EQ(got, answer) << sent.left(20).toStdString();
    }
    peer.disconnectFromHost();
    EXPECT_EQ(receive.Exit(), 0) << receive.Err().toStdString();
    const QString numbered = u"_]0;owned__[2J__invoice_fdp (2).exe"_qs;
    EXPECT_EQ(ReadAll(folder.Path("in/" + numbered)), "hello");
    const QStringList out = receive.Out();
    EXPECT_FALSE(out.filter(numbered).isEmpty()) << out.join('\n').toStdString();
    for (const QString& line : out)
        EXPECT_EQ(SafeText(line), line) << line.toStdString();
}

// One piece of a file, written by hand from a loopback address of the test's
// choosing, so that several peers can be played on one machine.
class TRawPeer {
public:
    TRawPeer(const QString& source, const QByteArray& name, int size)
    {
        socket_.bind(QHostAddress(source));
        socket_.connectToHost(QHostAddress::LocalHost, 43981);
        ok_ = socket_.waitForConnected(30000) && Exchange(SkiffBytes::Raw({5, 1, 0}), "PorxyOK") &&
              Exchange(SkiffBytes::Message(1001), SkiffBytes::Message(1002)) &&
              Exchange(SkiffBytes::Message(1003, "1|C:\\" + name + "|" + name + "|" +
                                                     QByteArray::number(size) + "|"),
                       SkiffBytes::Message(1004));
    }
    // Sends a block and reads its answer.
    bool Block(int code, const QByteArray& bytes, int answer)
    {
        return ok_ && Exchange(SkiffBytes::Message(code, bytes), SkiffBytes::Message(answer));
    }
    void Close() { socket_.disconnectFromHost(); }

private:
    bool Exchange(const QByteArray& sent, const QByteArray& answer)
    {
        socket_.write(sent);
        QByteArray got;
        while (got.size() < answer.size() && socket_.waitForReadyRead(30000))
            got += socket_.readAll();
        return got == answer;
    }
    QTcpSocket socket_;
    bool ok_ = false;
};

// `skiff receive --from` waits for that peer's file: another peer's whole
// file goes into the folder without ending it. Without --from, a file that
// ends not whole while another is under way does not end it either.
TEST(CommandLine, ReceiveWaitsForItsFile)
{
    TTestFolder folder;
    const QString file = folder.WriteBytes("out/mine.bin", PatternBytes(5000, 3));
    {
        TSkiff receive({"receive", "--folder", folder.Path("in"), "--from", "127.0.0.1"});
        ASSERT_TRUE(receive.WaitForLine("==接收服务开始..."));
        TRawPeer other("127.0.0.3", "other.bin0", 3);
        ASSERT_TRUE(other.Block(1005, "abc", 1006));
        ASSERT_TRUE(other.Block(1009, {}, 1010));
        other.Close();
        ASSERT_TRUE(receive.WaitForLine("合并成功"));
        EXPECT_EQ(receive.Exit(500), -2) << "still waiting";
        TSkiff send({"send", file, "--to", "127.0.0.1", "--pieces", "3"});
        EXPECT_EQ(send.Exit(), 0);
        EXPECT_EQ(receive.Exit(), 0) << receive.Out().join('\n').toStdString();
        EXPECT_EQ(ReadAll(folder.Path("in/other.bin")), "abc");
        EXPECT_EQ(ReadAll(folder.Path("in/mine.bin")), PatternBytes(5000, 3));
    }
    {
        TSkiff receive({"receive", "--folder", folder.Path("in2")});
        ASSERT_TRUE(receive.WaitForLine("==接收服务开始..."));
        // Pieces of two blocks, so that each can stop after its first.
        const QByteArray block(1024, 'b');
        TRawPeer first("127.0.0.3", "first.bin0", 2048);
        ASSERT_TRUE(first.Block(1005, block, 1006));
        TRawPeer cut("127.0.0.4", "cut.bin0", 2048);
        ASSERT_TRUE(cut.Block(1005, block, 1006));
        cut.Close();
        EXPECT_TRUE(receive.WaitForLine(
            "来自127.0.0.4的文件“cut."
            "bin”未完整接收：1块中只有0块完整到达，未合并；已收到的文件块已删除"));
        EXPECT_EQ(receive.Exit(500), -2) << "still waiting for the file under way";
        ASSERT_TRUE(first.Block(1009, block, 1010));
        first.Close();
        EXPECT_EQ(receive.Exit(), 0) << receive.Out().join('\n').toStdString();
        EXPECT_EQ(ReadAll(folder.Path("in2/first.bin")), block + block);
    }
}

// A received-files folder that is a link, or not the user's own, is refused.
TEST(CommandLine, ReceiveRefusesAFolderThatIsNotItsOwn)
{
    TTestFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.Path("real")));
    ASSERT_TRUE(QFile::link(folder.Path("real"), folder.Path("link")));
    ASSERT_TRUE(QDir().mkpath(folder.Path("theirs")));
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    // Root of a user namespace (as-root.sh) has no other user to give it to.
    if (::chown(QFile::encodeName(folder.Path("theirs")).constData(), 4321, 4321) != 0)
        GTEST_SKIP() << "cannot give a folder to another user here: " << std::strerror(errno);
    for (const char* name : {"link", "theirs"}) {
        TSkiff receive({"receive", "--folder", folder.Path(name)});
        EXPECT_EQ(receive.Exit(), 1) << name;
        EXPECT_TRUE(receive.Err().contains(folder.Path(name)) &&
                    receive.Err().contains("不能用来接收文件"))
            << receive.Err().toStdString();
    }
    EXPECT_EQ(QDir(folder.Path("real")).entryList(QDir::Files), QStringList());
}

// A proxy named by a host name that does not resolve: a clear message, exit 2.
TEST(CommandLine, AProxyNameThatDoesNotResolveIsWrongUse)
{
    TTestFolder folder;
    const QString file = folder.WriteBytes("x.bin", "x");
    TSkiff send({"send", file, "--to", "127.0.0.1", "--proxy", "no-such-proxy.invalid:1080"});
    EXPECT_EQ(send.Exit(), 2);
    EXPECT_TRUE(send.Err().contains("no-such-proxy.invalid does not resolve"))
        << send.Err().toStdString();
}

// --timeout gives up when no file has ended within that time, and only then.
TEST(CommandLine, ReceiveGivesUpAfterItsTimeout)
{
    struct TCase {
        const char* what;
        bool send;
        int exit;
        QString last;
    };
    const TCase cases[] = {
        {"nothing comes", false, 1, "接收超时：1.5秒内没有文件接收完毕"},
        {"a file comes in time", true, 0, "合并成功"},
    };
    for (const TCase& c : cases) {
        TTestFolder folder;
        const QString file = folder.WriteBytes("out/t.bin", PatternBytes(5000));
        TSkiff receive({"receive", "--folder", folder.Path("in"), "--timeout", "1.5"});
        ASSERT_TRUE(receive.WaitForLine("==接收服务开始...")) << c.what;
        if (c.send) {
            TSkiff send({"send", file, "--to", "127.0.0.1", "--pieces", "2"});
            EXPECT_EQ(send.Exit(), 0) << c.what;
        }
        EXPECT_EQ(receive.Exit(), c.exit) << c.what;
        EXPECT_EQ(receive.Out().last(), c.last) << c.what;
    }
}

// The window program, started without arguments: it listens on the Skiff
// port and announces itself with "Add".
TEST(WindowProgram, StartsListeningAndAnnouncesItself)
{
    QUdpSocket listener; // holds the presence port, so the program's own endpoint cannot
    ASSERT_TRUE(listener.bind(QHostAddress::AnyIPv4, 56506));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TSkiff skiff({}, "Skiff");
    QDeadlineTimer deadline(60000);
    while (!listener.hasPendingDatagrams() && !deadline.hasExpired())
        listener.waitForReadyRead(100);
    ASSERT_TRUE(listener.hasPendingDatagrams());
    const QNetworkDatagram datagram = listener.receiveDatagram();
    EXPECT_EQ(datagram.data(), "Add");
    EXPECT_EQ(datagram.destinationPort(), 56506);
    EXPECT_TRUE(WaitForListener(43981));
    EXPECT_TRUE(QDir(BinDir() + "MyFiles").exists());
}

} // namespace
