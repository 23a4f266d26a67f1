// Sending speed over loopback against the limit of the lockstep exchange.
//
// Sends a 256 MiB file with 1 and with 10 pieces (the send command, window-
// less pieces and the receiving server, all in this process), and in the same
// run measures the limit: a plain loop of 1 044-byte messages, each answered
// by 20 bytes, over one loopback connection between two threads. Prints each
// figure against that limit, and ten pieces against one.
//
// It also times the start of a send: from pressing send (the send command's
// start) to the first byte on the wire, for a 1 GiB file against a 1 MiB
// file. A send that had to copy its pieces first would take time in
// proportion to the file; one that reads each piece from the file as it goes
// takes the same time for both.
//
// Loopback speed on a shared machine drifts by a third within a minute, so
// the measures are taken in turn for a few rounds, and the medians of the
// rounds' ratios are the result.
//
// The program runs itself inside a network namespace of its own (unshare -n),
// since the receiver takes the Skiff port.
//
// With --link it measures instead ten pieces against one for a 4 MB file over
// a link that holds every chunk 2 ms each way (a SOCKS5 proxy of its own
// that delays what it relays), through the window's path (progress windows,
// offscreen) and through `skiff send`.
//
//   bench_skiff_send [MiB] [rounds]        (default 256 MiB, 3 rounds)
//   bench_skiff_send --link [rounds]       (default 3 rounds)
#include "TFClient.h"
#include "TFileServer.h"
#include "THeadlessRunner.h"
#include "TSendCommand.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

bool ExchangeAll(int fd, char* data, size_t size, bool send)
{
    while (size > 0) {
        const ssize_t n = send ? ::send(fd, data, size, MSG_NOSIGNAL) : ::recv(fd, data, size, 0);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Messages per second of the plain lockstep loop.
double LockstepLimit(int messages)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    std::thread answerer([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char message[1044];
        char answer[20] = {};
        for (int i = 0; i < messages; ++i) {
            if (!ExchangeAll(fd, message, sizeof message, false) ||
                !ExchangeAll(fd, answer, sizeof answer, true))
                break;
        }
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char message[1044] = {};
    char answer[20];
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < messages; ++i) {
        if (!ExchangeAll(fd, message, sizeof message, true) ||
            !ExchangeAll(fd, answer, sizeof answer, false))
            break;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    answerer.join();
    ::close(fd);
    ::close(listener);
    return messages / seconds;
}

qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Seconds from pressing send to the first byte of the first piece at a
// listener on the Skiff port, which then closes the connection: the piece
// ends there.
double FirstByteSeconds(const QString& file)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(SkiffPort);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0) {
        std::fprintf(stderr, "cannot listen on the Skiff port\n");
        std::exit(1);
    }
    std::atomic<qint64> arrived{0};
    std::thread first([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        char byte;
        if (::recv(fd, &byte, 1, 0) == 1)
            arrived = NowNs();
        ::close(fd);
    });
    THeadlessRunner runner;
    TSendCommand command(runner);
    bool ended = false;
    QObject::connect(&command, &TSendCommand::SendEnded, [&] { ended = true; });
    TSendSettings settings;
    settings.PeerAddress = "127.0.0.1";
    settings.Pieces = 1;
    const qint64 pressed = NowNs();
    if (!command.Start(file, settings)) {
        std::fprintf(stderr, "the send did not start\n");
        std::exit(1);
    }
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    first.join();
    ::close(listener);
    return (arrived - pressed) / 1e9;
}

// A file of `mib` MiB of bytes that differ from block to block, on disk.
void WriteFile(const QString& path, qint64 mib)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 state = 12345;
    for (char& c : block) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    for (qint64 m = 0; m < mib; ++m) {
        std::memcpy(block.data(), &m, sizeof m);
        out.write(block);
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct TSendFigures {
    double transferSeconds = 0; // from the first piece's start to the last piece's end
    double wholeSeconds = 0;    // from pressing send to the merged file
    bool whole = false;
};

TSendFigures Send(const QString& file, const QString& received, int pieces)
{
    TFileServer server;
    if (!server.Start(received, SkiffPort)) {
        std::fprintf(stderr, "cannot listen on the Skiff port\n");
        std::exit(1);
    }
    THeadlessRunner runner;
    TSendCommand command(runner);
    TSendFigures figures;
    QElapsedTimer whole;
    QElapsedTimer transfer;
    // Either end may come first: the last answer or the receiver's merge.
    std::optional<bool> sentWhole;
    std::optional<bool> fileWhole;
    QObject::connect(&command, &TSendCommand::Log, [&](const QString& line) {
        if (line == TSendCommand::LogSending)
            transfer.start();
    });
    QObject::connect(&command, &TSendCommand::SendEnded, [&](bool ok) {
        figures.transferSeconds = transfer.nsecsElapsed() / 1e9;
        sentWhole = ok;
    });
    QObject::connect(&server, &TFileServer::FileEnded, [&](const QString&, bool merged) {
        figures.wholeSeconds = whole.nsecsElapsed() / 1e9;
        fileWhole = merged;
    });
    TSendSettings settings;
    settings.PeerAddress = "127.0.0.1";
    settings.Pieces = pieces;
    whole.start();
    if (!command.Start(file, settings)) {
        std::fprintf(stderr, "the send did not start\n");
        std::exit(1);
    }
    while (!(sentWhole && fileWhole))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    figures.whole = *sentWhole && *fileWhole;
    QFile::remove(QDir(received).filePath(QFileInfo(file).fileName()));
    return figures;
}

// A SOCKS5 proxy on loopback that holds every chunk it relays for a while in
// each direction, as a link with a round trip would: the lockstep of each
// piece then pays the delay twice per block, and only pieces that run side
// by side make a send faster.
class TDelayingProxy {
public:
    explicit TDelayingProxy(int delayUs) : delayUs_(delayUs)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 64);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        accepter_ = std::thread([this] {
            for (;;) {
                const int client = ::accept(listener_, nullptr, nullptr);
                if (client < 0)
                    return;
                std::thread([this, client] { Serve(client); }).detach();
            }
        });
    }
    ~TDelayingProxy()
    {
        ::shutdown(listener_, SHUT_RDWR);
        accepter_.join();
        ::close(listener_);
    }
    quint16 Port() const { return port_; }

private:
    static bool Read(int fd, char* data, size_t size) { return ExchangeAll(fd, data, size, false); }

    void Serve(int client)
    {
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Greeting (no authentication), then the CONNECT request to an IPv4 address.
        char head[2];
        char methods[255];
        char request[10];
        if (!Read(client, head, 2) || !Read(client, methods, size_t(uchar(head[1]))) ||
            ::send(client, "\x05\x00", 2, MSG_NOSIGNAL) != 2 || !Read(client, request, 10)) {
            ::close(client);
            return;
        }
        const int target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        std::memcpy(&address.sin_addr, request + 4, 4);
        std::memcpy(&address.sin_port, request + 8, 2);
        ::setsockopt(target, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(target, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::send(client, "\x05\x00\x00\x01\0\0\0\0\0\0", 10, MSG_NOSIGNAL) != 10) {
            ::close(target);
            ::close(client);
            return;
        }
        std::thread back([this, client, target] { Pump(target, client); });
        Pump(client, target);
        back.join();
        ::close(target);
        ::close(client);
    }

    // Each chunk read waits the delay before it goes on.
    void Pump(int from, int to)
    {
        std::vector<char> chunk(65536);
        for (;;) {
            const ssize_t n = ::recv(from, chunk.data(), chunk.size(), 0);
            if (n <= 0)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs_));
            if (!ExchangeAll(to, chunk.data(), size_t(n), true))
                break;
        }
        ::shutdown(to, SHUT_WR);
    }

    int delayUs_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread accepter_;
};

// Seconds of sending through the proxy, through the window's path: one
// modal progress window per piece (offscreen), as the program runs them.
double WindowSendSeconds(const QString& file, const QString& received, int pieces,
                         quint16 proxyPort, bool& whole)
{
    TFileServer server;
    if (!server.Start(received, SkiffPort)) {
        std::fprintf(stderr, "cannot listen on the Skiff port\n");
        std::exit(1);
    }
    TWindowRunner runner;
    TSendCommand command(runner);
    QElapsedTimer transfer;
    std::optional<bool> sentWhole;
    std::optional<bool> fileWhole;
    double seconds = 0;
    QObject::connect(&command, &TSendCommand::Log, [&](const QString& line) {
        if (line == TSendCommand::LogSending)
            transfer.start();
    });
    QObject::connect(&command, &TSendCommand::SendEnded, [&](bool ok) {
        seconds = transfer.nsecsElapsed() / 1e9;
        sentWhole = ok;
    });
    QObject::connect(&server, &TFileServer::FileEnded,
                     [&](const QString&, bool merged) { fileWhole = merged; });
    TSendSettings settings;
    settings.PeerAddress = "127.0.0.1";
    settings.Pieces = pieces;
    settings.UseProxy = true;
    settings.ProxyAddress = "127.0.0.1";
    settings.ProxyPort = QString::number(proxyPort);
    if (!command.Start(file, settings)) {
        std::fprintf(stderr, "the send did not start\n");
        std::exit(1);
    }
    while (!(sentWhole && fileWhole))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    whole = *sentWhole && *fileWhole;
    QFile::remove(QDir(received).filePath(QFileInfo(file).fileName()));
    return seconds;
}

// Seconds of sending through the proxy with `skiff send`, a process of its
// own: from its "正在发送文件..." to its end.
double CommandSendSeconds(const QString& file, const QString& received, int pieces,
                          quint16 proxyPort, bool& whole)
{
    TFileServer server;
    if (!server.Start(received, SkiffPort)) {
        std::fprintf(stderr, "cannot listen on the Skiff port\n");
        std::exit(1);
    }
    std::optional<bool> fileWhole;
    QObject::connect(&server, &TFileServer::FileEnded,
                     [&](const QString&, bool merged) { fileWhole = merged; });
    QProcess send;
    QElapsedTimer transfer;
    QByteArray out;
    QObject::connect(&send, &QProcess::readyReadStandardOutput, [&] {
        out += send.readAllStandardOutput();
        if (!transfer.isValid() && out.contains(TSendCommand::LogSending.toUtf8()))
            transfer.start();
    });
    send.start(QCoreApplication::applicationDirPath() + "/skiff",
               {"send", file, "--to", "127.0.0.1", "--pieces", QString::number(pieces), "--proxy",
                QStringLiteral("127.0.0.1:%1").arg(proxyPort)});
    while (send.state() != QProcess::NotRunning || !fileWhole)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = transfer.nsecsElapsed() / 1e9;
    whole = send.exitStatus() == QProcess::NormalExit && send.exitCode() == 0 && *fileWhole;
    QFile::remove(QDir(received).filePath(QFileInfo(file).fileName()));
    return seconds;
}

// Ten pieces against one over a link that holds each chunk 2 ms each way,
// for a 4 MB file, through the window's path and through `skiff send`.
int DelayedLink(const QString& folder, int rounds)
{
    const QString file = folder + "/link.bin";
    const QString received = folder + "/MyFiles";
    WriteFile(file, 4);
    TDelayingProxy proxy(2000);
    std::vector<double> window, command;
    bool allWhole = true;
    for (int round = 1; round <= rounds; ++round) {
        bool w1 = false, w10 = false, c1 = false, c10 = false;
        const double window1 = WindowSendSeconds(file, received, 1, proxy.Port(), w1);
        const double window10 = WindowSendSeconds(file, received, 10, proxy.Port(), w10);
        const double command1 = CommandSendSeconds(file, received, 1, proxy.Port(), c1);
        const double command10 = CommandSendSeconds(file, received, 10, proxy.Port(), c10);
        allWhole = allWhole && w1 && w10 && c1 && c10;
        window.push_back(window1 / window10);
        command.push_back(command1 / command10);
        std::printf("round %d, 2 ms each way: window 1 piece %.2f s, 10 pieces %.2f s; "
                    "skiff send 1 piece %.2f s, 10 pieces %.2f s%s\n",
                    round, window1, window10, command1, command10,
                    w1 && w10 && c1 && c10 ? "" : " (NOT WHOLE)");
        std::fflush(stdout);
    }
    std::printf("10 pieces against 1 over the delaying link, window: %.2f times (median; goal: "
                "at least 7)\n",
                Median(window));
    std::printf("10 pieces against 1 over the delaying link, skiff send: %.2f times (median; "
                "goal: at least 7)\n",
                Median(command));
    return allWhole ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("SKIFF_BENCH_NETNS")) {
        // Into a namespace of our own, with loopback up.
        ::setenv("SKIFF_BENCH_NETNS", "1", 1);
        std::vector<char*> arguments{const_cast<char*>("unshare"), const_cast<char*>("-n"),
                                     const_cast<char*>("sh"), const_cast<char*>("-c"),
                                     const_cast<char*>("ip link set lo up && exec \"$0\" \"$@\"")};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execvp("unshare", arguments.data());
        std::perror("unshare");
        return 1;
    }
    // As the program runs its event loop.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // The window's path runs its progress windows offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    if (argc > 1 && std::strcmp(argv[1], "--link") == 0) {
        QDir().mkpath(folder.filePath("MyFiles"));
        return DelayedLink(folder.path(), argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
    }
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 256;
    const QString file = folder.filePath("bench.bin");
    const QString small = folder.filePath("small.bin");
    const QString large = folder.filePath("large.bin");
    const QString received = folder.filePath("MyFiles");
    QDir().mkpath(received);
    WriteFile(file, mib);
    WriteFile(small, 1);
    WriteFile(large, 1024);
    // The files' write-back is over before anything is timed.
    ::sync();
    const double bytes = double(mib) * (1 << 20);

    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::printf("file: %lld MiB over loopback, %d rounds\n", static_cast<long long>(mib), rounds);
    std::vector<double> againstLimit;
    std::vector<double> tenAgainstOne;
    std::vector<double> largeAgainstSmall;
    bool allWhole = true;
    for (int round = 1; round <= rounds; ++round) {
        const double limitMessages = LockstepLimit(200000);
        const double limitRate = limitMessages * 1024; // payload bytes per second
        const TSendFigures one = Send(file, received, 1);
        const TSendFigures ten = Send(file, received, 10);
        const double oneRate = bytes / one.transferSeconds;
        const double tenRate = bytes / ten.transferSeconds;
        againstLimit.push_back(oneRate / limitRate);
        tenAgainstOne.push_back(tenRate / oneRate);
        allWhole = allWhole && one.whole && ten.whole;
        // The median of a few starts each, since one start is a matter of
        // milliseconds.
        std::vector<double> smallStarts, largeStarts;
        for (int i = 0; i < 5; ++i) {
            smallStarts.push_back(FirstByteSeconds(small));
            largeStarts.push_back(FirstByteSeconds(large));
        }
        const double smallStart = Median(smallStarts);
        const double largeStart = Median(largeStarts);
        largeAgainstSmall.push_back(largeStart / smallStart);
        std::printf("round %d: limit %.0f messages/s = %.1f MiB/s of 1 KiB blocks; "
                    "1 piece %.1f MiB/s (%.2f s sending, %.2f s press to merged, %s); "
                    "10 pieces %.1f MiB/s (%.2f s, %.2f s, %s)\n",
                    round, limitMessages, limitRate / (1 << 20), oneRate / (1 << 20),
                    one.transferSeconds, one.wholeSeconds, one.whole ? "whole" : "NOT WHOLE",
                    tenRate / (1 << 20), ten.transferSeconds, ten.wholeSeconds,
                    ten.whole ? "whole" : "NOT WHOLE");
        std::printf("round %d: press to first byte: 1 MiB file %.2f ms, 1 GiB file %.2f ms\n",
                    round, smallStart * 1e3, largeStart * 1e3);
        std::fflush(stdout);
    }
    std::printf("1 GiB against 1 MiB, press to first byte: %.2f times (median; goal: at most 2)\n",
                Median(largeAgainstSmall));
    std::printf("1 piece against the limit: %.0f%% (median; goal: at least 80%%)\n",
                100 * Median(againstLimit));
    std::printf("10 pieces against 1 piece: %.2f times (median; goal: at least 2.5)\n",
                Median(tenAgainstOne));
    return allWhole ? 0 : 1;
}
