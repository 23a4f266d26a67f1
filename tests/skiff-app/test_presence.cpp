// Presence between two copies of Skiff's main window on two hosts: two
// network namespaces joined by a veth pair (192.0.2.0/24, which no real
// network uses), made and torn down by the test. Each copy runs in a process
// of its own inside its namespace, with its own host name resolving to its
// address; the test reads its online list from its output and gives it
// commands on its input.
#include "SkiffTestNet.h"
#include "uClientMain.h"
#include "uCommon.h"

#include "TestFiles.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// ---- one copy, inside its namespace ------------------------------------------------

void Say(const QString& line)
{
    const QByteArray bytes = (line + '\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int RunCopy(const QString& folder)
{
    TFClientMain window(folder, OwnAddress());
    window.show();
    int datagrams = 0;
    auto list = [&] {
        QStringList entries;
        for (int i = 0; i < window.ListBox3->count(); ++i)
            entries << window.ListBox3->item(i)->text();
        Say("LIST " + entries.join(' '));
    };
    QObject::connect(&window.Host(), &TSkiffHost::OnlineListChanged, list);
    QObject::connect(&window.Host(), &TSkiffHost::ReceiveLog,
                     [](const QString& line) { Say("LOG " + line); });
    QObject::connect(&window.Host().Presence(), &TPresenceEndpoint::DatagramRead,
                     [&](const QString& sender, const QByteArray& datagram) {
                         ++datagrams;
                         Say(QStringLiteral("DATAGRAM %1 %2 %3")
                                 .arg(datagrams)
                                 .arg(sender, QString::fromLatin1(datagram)));
                     });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            window.close();
            QApplication::quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QStringList command = QString::fromUtf8(pending.left(end)).split(' ');
            pending.remove(0, end + 1);
            if (command[0] == "click") {
                const int row = command.value(1).toInt();
                const QRect place =
                    row < window.ListBox3->count()
                        ? window.ListBox3->visualItemRect(window.ListBox3->item(row))
                        : QRect(5, window.ListBox3->viewport()->height() - 3, 1, 1);
                QTest::mouseClick(window.ListBox3->viewport(), Qt::LeftButton, {}, place.center());
                Say("IP " + window.IPEdit->text());
            } else if (command[0] == "add") {
                window.Host().Presence().AnnounceArrival();
            } else if (command[0] == "del") {
                window.Host().Presence().AnnounceDeparture();
            } else if (command[0] == "ping") {
                // A datagram that is neither "Add" nor "Del": it changes no list and is
                // not answered, so it marks a place in the order of datagrams.
                QUdpSocket().writeDatagram("Ping", QHostAddress::Broadcast, PresencePort);
            } else if (command[0] == "list") {
                list();
            } else if (command[0] == "quit") {
                window.close();
                QApplication::quit();
            }
        }
    });
    Say("READY " + OwnAddress());
    list();
    return QApplication::exec();
}

// ---- the test, outside the namespaces ------------------------------------------------

bool Run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// Two namespaces joined by a veth pair; removed again whatever happens.
class TTwoHosts {
public:
    TTwoHosts()
    {
        const QString id = QString::number(::getpid());
        for (int i = 0; i < 2; ++i) {
            names_[i] = QStringLiteral("skiff%1-%2").arg(i == 0 ? "A" : "B", id);
            links_[i] = QStringLiteral("sk%1%2").arg(i == 0 ? "a" : "b", id);
        }
        ok_ = Run("ip", {"netns", "add", names_[0]}) && Run("ip", {"netns", "add", names_[1]}) &&
              Run("ip", {"link", "add", links_[0], "type", "veth", "peer", "name", links_[1]});
        for (int i = 0; ok_ && i < 2; ++i) {
            const QString address = Address(i);
            ok_ = Run("ip", {"link", "set", links_[i], "netns", names_[i]}) &&
                  Run("ip", {"-n", names_[i], "addr", "add", address + "/24", "dev", links_[i]}) &&
                  Run("ip", {"-n", names_[i], "link", "set", links_[i], "up"}) &&
                  Run("ip", {"-n", names_[i], "link", "set", "lo", "up"}) &&
                  Run("ip", {"-n", names_[i], "route", "add", "broadcast", "255.255.255.255", "dev",
                             links_[i], "src", address});
        }
    }
    ~TTwoHosts()
    {
        for (const QString& name : names_)
            Run("ip", {"netns", "del", name});
    }
    bool Ok() const { return ok_; }
    static QString Address(int i) { return QStringLiteral("192.0.2.%1").arg(i + 1); }
    QString Namespace(int i) const { return names_[i]; }

    // Runs `command` inside host i, with host name "skiff-a"/"skiff-b" resolving to its address.
    QStringList Inside(int i, const TTestFolder& folder, const QStringList& command) const
    {
        const QString host = i == 0 ? "skiff-a" : "skiff-b";
        const QString hosts = folder.WriteBytes(
            "hosts-" + host, (Address(i) + " " + host + "\n127.0.0.1 localhost\n").toUtf8());
        return QStringList{"netns",
                           "exec",
                           names_[i],
                           "unshare",
                           "-m",
                           "-u",
                           "sh",
                           "-c",
                           "mount --bind \"$1\" /etc/hosts && hostname \"$2\" && shift 2 && "
                           "exec \"$@\"",
                           "sh",
                           hosts,
                           host} +
               command;
    }

private:
    QString names_[2];
    QString links_[2];
    bool ok_ = false;
};

// One copy of the window, running inside host i.
class TCopy {
public:
    TCopy(const TTwoHosts& hosts, int i, const TTestFolder& folder)
    {
        QDir().mkpath(folder.Path(QString::number(i)));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("ip", hosts.Inside(i, folder,
                                          {QCoreApplication::applicationFilePath(), "--copy",
                                           folder.Path(QString::number(i))}));
        EXPECT_TRUE(process_.waitForStarted(30000));
    }
    ~TCopy()
    {
        if (process_.state() != QProcess::NotRunning) {
            Tell("quit");
            if (!process_.waitForFinished(30000)) {
                process_.kill();
                process_.waitForFinished(30000);
            }
        }
    }
    void Tell(const QString& command)
    {
        process_.write((command + '\n').toUtf8());
        // Written now: waiting on the other copy would not write this one's input.
        process_.waitForBytesWritten(30000);
    }
    // The last line that starts with `prefix`, once `accept` takes one (or the last such line).
    QString WaitFor(const QString& prefix, const std::function<bool(const QString&)>& accept)
    {
        QDeadlineTimer deadline(60000);
        for (;;) {
            QString last;
            for (const QString& line : Lines()) {
                if (line.startsWith(prefix))
                    last = line.mid(prefix.size());
            }
            if ((!last.isNull() && accept(last)) || deadline.hasExpired() ||
                process_.state() == QProcess::NotRunning)
                return last;
            process_.waitForReadyRead(100);
        }
    }
    QStringList List(const std::function<bool(const QStringList&)>& accept)
    {
        return WaitFor(
                   "LIST ",
                   [&](const QString& line) { return accept(line.split(' ', Qt::SkipEmptyParts)); })
            .split(' ', Qt::SkipEmptyParts);
    }
    // The datagrams read so far, as "sender text", once `count` have come.
    QStringList Datagrams(int count)
    {
        WaitFor("DATAGRAM ",
                [&](const QString& line) { return line.section(' ', 0, 0).toInt() >= count; });
        QStringList datagrams;
        for (const QString& line : Lines()) {
            if (line.startsWith("DATAGRAM "))
                datagrams << line.section(' ', 2);
        }
        return datagrams;
    }
    // The receive log's lines, once `count` of them hold `text`.
    QStringList Log(const QString& text, int count)
    {
        const QRegularExpression holding("^LOG .*" + QRegularExpression::escape(text));
        WaitFor("LOG ", [&](const QString&) { return Lines().filter(holding).size() >= count; });
        QStringList log;
        for (const QString& l : Lines()) {
            if (l.startsWith("LOG "))
                log << l.mid(4);
        }
        return log;
    }
    QStringList Lines()
    {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_.split('\n', Qt::SkipEmptyParts);
    }
    // Ends the copy at once, as a crash would: it sends no "Del".
    void Kill()
    {
        process_.kill();
        process_.waitForFinished(30000);
    }
    bool Quit()
    {
        Tell("quit");
        return process_.waitForFinished(30000) && process_.exitCode() == 0;
    }

private:
    QProcess process_;
    QString out_;
};

// What came from `sender`, in order.
QStringList From(const QStringList& datagrams, const QString& sender)
{
    QStringList texts;
    for (const QString& datagram : datagrams) {
        if (datagram.section(' ', 0, 0) == sender)
            texts << datagram.section(' ', 1);
    }
    return texts;
}

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

const QString A = TTwoHosts::Address(0);
const QString B = TTwoHosts::Address(1);

TEST(Presence, TwoCopiesOnTwoHostsListEachOther)
{
    TTwoHosts hosts;
    ASSERT_TRUE(hosts.Ok());
    TTestFolder folder;

    TCopy b(hosts, 1, folder);
    ASSERT_EQ(b.WaitFor("READY ", [](const QString&) { return true; }), B)
        << "the host name resolves to the host's own address";
    ASSERT_EQ(b.List([](const QStringList& l) { return l.size() == 1; }), QStringList{B});

    // A starts last: its broadcast makes B list A, B's answer makes A list B,
    // and A's own broadcast makes A list itself.
    TCopy a(hosts, 0, folder);
    ASSERT_EQ(a.WaitFor("READY ", [](const QString&) { return true; }), A);
    EXPECT_EQ(Sorted(a.List([](const QStringList& l) { return l.size() == 2; })),
              QStringList({A, B}));
    EXPECT_EQ(b.List([](const QStringList& l) { return l.size() == 2; }), QStringList({B, A}));
    // The answers end there: A heard B's answer to its broadcast, and B
    // heard A's arrival only, since a unicast "Add" is never answered. A
    // "Ping" from the other side marks where each stream stops.
    ASSERT_EQ(From(b.Datagrams(2), A).size(), 1);
    a.Tell("ping");
    b.Tell("ping");
    EXPECT_EQ(From(a.Datagrams(4), B), QStringList({"Add", "Ping"}));
    EXPECT_EQ(From(b.Datagrams(4), A), QStringList({"Add", "Ping"}));

    // A second broadcast "Add" from a listed machine, once the answer
    // interval has passed: no second entry, and one answer, which ends the
    // exchange again.
    QThread::msleep(TOnlineList::AnswerIntervalMs + 500);
    a.Tell("add");
    ASSERT_EQ(From(b.Datagrams(5), A).value(2), "Add");
    b.Tell("ping");
    EXPECT_EQ(From(a.Datagrams(7), B), QStringList({"Add", "Ping", "Add", "Ping"}));
    a.Tell("ping");
    EXPECT_EQ(From(b.Datagrams(7), A), QStringList({"Add", "Ping", "Add", "Ping"}));
    a.Tell("list");
    b.Tell("list");
    EXPECT_EQ(b.List([](const QStringList&) { return true; }), QStringList({B, A}));
    EXPECT_EQ(a.List([](const QStringList&) { return true; }).size(), 2);

    // A click on an entry puts its address into the peer address box; a
    // click below the last entry changes nothing.
    a.Tell("click 5");
    EXPECT_EQ(a.WaitFor("IP ", [](const QString&) { return true; }), "127.0.0.1");
    const QStringList aList = a.List([](const QStringList&) { return true; });
    const int rowOfB = int(aList.indexOf(B));
    ASSERT_GE(rowOfB, 0);
    a.Tell("click " + QString::number(rowOfB));
    EXPECT_EQ(a.WaitFor("IP ", [&](const QString& ip) { return ip == B; }), B);

    // A's "Del" removes A from B's list; A's own copy of it changes nothing.
    a.Tell("del");
    EXPECT_EQ(b.List([](const QStringList& l) { return l.size() == 1; }), QStringList{B});
    EXPECT_EQ(From(a.Datagrams(9), A), QStringList({"Add", "Ping", "Add", "Ping", "Del"}));
    a.Tell("list");
    EXPECT_EQ(a.List([](const QStringList&) { return true; }).size(), 2);

    // B closes: its departure takes it off A's list.
    EXPECT_TRUE(b.Quit());
    EXPECT_EQ(a.List([](const QStringList& l) { return l.size() == 1; }), QStringList{A});
    EXPECT_TRUE(a.Quit());
}

// A machine restarted after a crash never said "Del", so the running ones
// still list it; its new broadcast is answered all the same, and it learns
// of them.
TEST(Presence, AMachineRestartedAfterACrashLearnsOfTheRunningOnes)
{
    TTwoHosts hosts;
    ASSERT_TRUE(hosts.Ok());
    TTestFolder folder;
    TCopy a(hosts, 0, folder);
    ASSERT_EQ(a.WaitFor("READY ", [](const QString&) { return true; }), A);
    ASSERT_EQ(a.List([](const QStringList& l) { return l.size() == 1; }), QStringList{A});
    {
        TCopy b(hosts, 1, folder);
        ASSERT_EQ(b.List([](const QStringList& l) { return l.size() == 2; }), QStringList({B, A}));
        b.Kill();
    }
    EXPECT_EQ(Sorted(a.List([](const QStringList& l) { return l.size() == 2; })),
              QStringList({A, B}))
        << "a crashed machine stays listed";
    // A restart takes longer than the answer interval, within which a source
    // is answered only once.
    QThread::msleep(TOnlineList::AnswerIntervalMs + 500);
    TCopy b(hosts, 1, folder);
    EXPECT_EQ(b.List([](const QStringList& l) { return l.size() == 2; }), QStringList({B, A}));
    // One answer each way, as after the first start.
    b.Tell("ping");
    EXPECT_EQ(From(b.Datagrams(3), A), QStringList({"Add"}));
    EXPECT_EQ(Sorted(a.List([](const QStringList& l) { return l.size() == 2; })),
              QStringList({A, B}));
    EXPECT_TRUE(b.Quit());
    EXPECT_TRUE(a.Quit());
}

// Two machines send files of the same name to one receiver at once: both
// arrive whole, under two names, and the one there first is not replaced.
TEST(Presence, TwoSendersWithTheSameFileNameBothArrive)
{
    TTwoHosts hosts;
    ASSERT_TRUE(hosts.Ok());
    TTestFolder folder;
    TCopy b(hosts, 1, folder);
    ASSERT_EQ(b.WaitFor("READY ", [](const QString&) { return true; }), B);
    const QByteArray fromA = PatternBytes(3 << 20, 21);
    const QByteArray fromB = PatternBytes(2 << 20, 22);
    const QString fileA = folder.WriteBytes("out-a/same.bin", fromA);
    const QString fileB = folder.WriteBytes("out-b/same.bin", fromB);
    QProcess sendA;
    QProcess sendB;
    sendA.start(
        "ip",
        hosts.Inside(0, folder, {BinDir() + "skiff", "send", fileA, "--to", B, "--pieces", "4"}));
    sendB.start(
        "ip",
        hosts.Inside(1, folder, {BinDir() + "skiff", "send", fileB, "--to", B, "--pieces", "3"}));
    for (QProcess* send : {&sendA, &sendB}) {
        ASSERT_TRUE(send->waitForFinished(300000));
        EXPECT_EQ(send->exitCode(), 0) << send->readAllStandardError().toStdString();
    }
    b.Log("合并成功", 2);
    const QStringList log = b.Log("保存为", 1);
    EXPECT_EQ(log.filter("合并成功").size(), 2) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("保存为“same (2).bin”").size(), 1) << log.join('\n').toStdString();
    const QString in = folder.Path("1");
    const QByteArray first = ReadAll(in + "/same.bin");
    const QByteArray second = ReadAll(in + "/same (2).bin");
    EXPECT_TRUE((first == fromA && second == fromB) || (first == fromB && second == fromA));
    EXPECT_EQ(QDir(in).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"same (2).bin", "same.bin"}));
    EXPECT_TRUE(b.Quit());
}

// A file goes from one host to the other across the link.
TEST(Presence, FileCrossesTheLink)
{
    TTwoHosts hosts;
    ASSERT_TRUE(hosts.Ok());
    TTestFolder folder;
    const QByteArray bytes = PatternBytes(3 << 20, 11);
    const QString file = folder.WriteBytes("out/across.bin", bytes);
    QProcess receive;
    receive.start(
        "ip",
        hosts.Inside(1, folder, {BinDir() + "skiff", "receive", "--folder", folder.Path("in")}));
    ASSERT_TRUE(receive.waitForStarted(30000));
    QDeadlineTimer deadline(60000);
    while (!receive.readAllStandardOutput().contains("==接收服务开始...") && !deadline.hasExpired())
        receive.waitForReadyRead(100);
    QProcess send;
    send.start("ip", hosts.Inside(0, folder,
                                  {BinDir() + "skiff", "send", file, "--to", B, "--pieces", "4"}));
    ASSERT_TRUE(send.waitForFinished(300000));
    EXPECT_EQ(send.exitCode(), 0);
    ASSERT_TRUE(receive.waitForFinished(300000));
    EXPECT_EQ(receive.exitCode(), 0);
    EXPECT_EQ(ReadAll(folder.Path("in/across.bin")), bytes);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--copy")
        return RunCopy(QString::fromLocal8Bit(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
