// The presence endpoint under a flood from hostile hosts, inside a network
// namespace of the test's own: junk and "Add" datagrams from a thousand
// loopback addresses at once, while the event loop must keep turning.
#include "PresenceLog.h"
#include "TLogCapture.h"
#include "TPresence.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Sends `datagram` from the loopback address `source` to `to`:56506.
void SendFrom(const QString& source, in_addr_t to, const QByteArray& datagram)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.toLatin1().constData(), &from.sin_addr);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(PresencePort);
    target.sin_addr.s_addr = to;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0) {
        ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                 reinterpret_cast<sockaddr*>(&target), sizeof target);
    }
    ::close(fd);
}

TEST(PresenceFlood, TheEventLoopTurnsAndTheListAndAnswersStayBounded)
{
    TPresenceEndpoint endpoint("127.0.0.1");
    ASSERT_TRUE(endpoint.Activate());
    int entries = 0;
    QObject::connect(&endpoint, &TPresenceEndpoint::ListChanged,
                     [&entries](const QStringList& list) { entries = int(list.size()); });
    // Answers come back to this very endpoint: every source is on loopback.
    int answers = 0;
    int read = 0;
    QObject::connect(&endpoint, &TPresenceEndpoint::DatagramRead,
                     [&](const QString& sender, const QByteArray&) {
                         ++read;
                         answers += sender == "127.0.0.1";
                     });
    // The longest time between two turns of the event loop.
    qint64 longestTurn = 0;
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout,
                     [&] { longestTurn = std::max(longestTurn, sinceTurn.restart()); });
    turn.start();

    // 10 000 junk datagrams and 1 000 "Add" by broadcast, two from each of
    // 500 new addresses, in bursts.
    std::atomic<bool> sent = false;
    std::thread flood([&] {
        const in_addr_t broadcast = htonl(INADDR_BROADCAST);
        const in_addr_t loopback = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < 11000; ++i) {
            const int source = i % 500;
            const QString address =
                QStringLiteral("127.1.%1.%2").arg(source / 250).arg(source % 250 + 1);
            if (i % 11 == 0)
                SendFrom(address, broadcast, "Add");
            else
                SendFrom(address, loopback, QByteArray(i % 300 + 1, char('A' + i % 50)));
            if (i % 100 == 99)
                QThread::usleep(500);
        }
        sent = true;
    });
    const QDeadlineTimer deadline(60000);
    int quietTurns = 0;
    int lastRead = -1;
    // Until the flood is over and nothing has come for a while.
    while (!deadline.hasExpired() && quietTurns < 50) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
        quietTurns = sent && read == lastRead ? quietTurns + 1 : 0;
        lastRead = read;
    }
    flood.join();
    turn.stop();
    std::printf("datagrams read %d, entries %d, answers %d, longest turn %lld ms\n", read, entries,
                answers, static_cast<long long>(longestTurn));
    EXPECT_GT(read, 1000) << "the flood reached the endpoint";
    EXPECT_EQ(entries, TOnlineList::MaxEntries);
    // At most one answer per source within the interval: 500 sources.
    EXPECT_GT(answers, 0);
    EXPECT_LE(answers, 500);
    // The window's turn: 100 ms is the mark; slack for a loaded machine.
    EXPECT_LT(longestTurn, 250);
}

// A datagram read leaves a debug line naming its sender when the rules
// turn the presence log on, and nothing otherwise.
TEST(PresenceLog, ADatagramReadIsLoggedOnlyWhenTheRulesSaySo)
{
    if (TLogCapture::RulesFromEnvironment())
        GTEST_SKIP() << "QT_LOGGING_RULES or QT_LOGGING_CONF is set";
    EXPECT_FALSE(lcSkiffPresence().isInfoEnabled());
    EXPECT_FALSE(lcSkiffPresence().isDebugEnabled());
    for (const TLogCapture::Rules rules : {TLogCapture::Rules::Default, TLogCapture::Rules::On}) {
        TPresenceEndpoint endpoint("127.0.0.1");
        ASSERT_TRUE(endpoint.Activate());
        bool read = false;
        QObject::connect(&endpoint, &TPresenceEndpoint::DatagramRead, [&] { read = true; });
        TLogCapture log(rules);
        SendFrom("127.0.0.5", htonl(INADDR_LOOPBACK), "Add");
        const QDeadlineTimer deadline(30000);
        while (!read && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(read);
        const QStringList expected =
            rules == TLogCapture::Rules::On
                ? QStringList{"3 bytes from 127.0.0.5: Add, list changed, not answered"}
                : QStringList{};
        EXPECT_EQ(log.Texts("shell.skiff.presence", QtDebugMsg), expected)
            << log.Dump().toStdString();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
