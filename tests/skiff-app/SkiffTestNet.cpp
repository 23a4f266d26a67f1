/*
 * Gives tests real loopback traffic and real child processes: proxies, a relay between two ports,
 * a peer that answers from a script, and programs whose output is collected. The relay and the
 * peer each run one accepting thread, which adds threads for the connections it takes, and a mutex
 * guards what they share with the test. Their destructors shut sockets down to wake those threads,
 * join them, and only then close the descriptors, so that no thread is left using a number the
 * system has given out again.
 */
#include "SkiffTestNet.h"

#include "TestFiles.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

namespace {

sockaddr_in Loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Gives a listening descriptor that the caller must close, or -1 when the port can't be bound or
// listened on.
int Listen(quint16 port)
{
    // Close-on-exec keeps programs started by a test from inheriting the socket and holding the
    // port open. SO_REUSEADDR below lets a test bind a port again while old connections on it
    // linger in TIME_WAIT.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = Loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int Connect(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        // send() may take only part of the data, hence the loop. Without MSG_NOSIGNAL, writing to
        // a closed peer would raise SIGPIPE and end the test program.
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Stops a thread blocked in accept() or recv() on the descriptor.
void Unblock(int fd)
{
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

} // namespace

bool WaitForListener(quint16 port)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // The probe is a full connection: a TRelay or TScriptedPeer listening on the port counts
        // it among its own.
        const int fd = Connect(port);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

std::unique_ptr<TProxy> TProxy::Microsocks(quint16 port, const QString& user,
                                           const QString& password)
{
    // The constructor is private, so std::make_unique can't be used here. port_ has to be set
    // before Start, which waits on it.
    std::unique_ptr<TProxy> proxy(new TProxy);
    proxy->port_ = port;
    QStringList arguments{"-i", "127.0.0.1", "-p", QString::number(port)};
    if (!user.isEmpty())
        arguments << "-u" << user << "-P" << password;
    if (!proxy->Start("microsocks", arguments))
        return nullptr;
    return proxy;
}

namespace {

// True inside a user namespace (as-root.sh, for an ordinary user), where the
// user's own id is the only one: there is no "nobody" to drop to.
bool InUserNamespace()
{
    QFile map(QStringLiteral("/proc/self/uid_map"));
    // Outside a user namespace the map is one line covering the whole id range; simplified()
    // removes its column padding before the comparison. An unreadable map counts as no namespace.
    return map.open(QIODevice::ReadOnly) && map.readAll().simplified() != "0 0 4294967295";
}

} // namespace

std::unique_ptr<TProxy> TProxy::Dante(quint16 port, const QString& folder)
{
    std::unique_ptr<TProxy> proxy(new TProxy);
    proxy->port_ = port;
    const QString config = QDir(folder).filePath("danted.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    file.write(QStringLiteral("logoutput: stderr\n"
                              "internal: 127.0.0.1 port = %1\n"
                              "external: 127.0.0.1\n"
                              "socksmethod: none\n"
                              "clientmethod: none\n"
                              "user.privileged: root\n"
                              "user.unprivileged: %2\n"
                              "client pass { from: 0.0.0.0/0 to: 0.0.0.0/0 }\n"
                              "socks pass { from: 0.0.0.0/0 to: 0.0.0.0/0 }\n")
                   .arg(port)
                   .arg(InUserNamespace() ? "root" : "nobody")
                   .toUtf8());
    // Closing flushes the text to disk before danted is started and reads it.
    file.close();
    const QString pidFile = QDir(folder).filePath("danted.pid");
    if (!proxy->Start("danted", {"-f", config, "-N", "1", "-p", pidFile}))
        return nullptr;
    return proxy;
}

bool TProxy::Start(const QString& program, const QStringList& arguments)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(program, arguments);
    // A started process may not listen yet, so success also needs a connection to port_. On
    // failure the caller drops the proxy, whose destructor ends the process.
    return process_.waitForStarted(20000) && WaitForListener(port_);
}

bool TProxy::Running() const
{
    return process_.state() == QProcess::Running;
}

TProxy::~TProxy()
{
    if (process_.state() != QProcess::NotRunning) {
        // The proxy is first asked to end by itself and is killed only if it still runs after 10
        // s.
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
}

TRelay::TRelay(quint16 listenPort, quint16 targetPort, int chunk)
    : targetPort_(targetPort), chunk_(chunk), listenFd_(Listen(listenPort))
{
    // The thread starts in the body, when all members are initialised. If the port couldn't be
    // bound there is no thread, and Listening() tells the test so.
    if (listenFd_ >= 0)
        acceptThread_ = std::thread([this] { AcceptLoop(); });
}

TRelay::~TRelay()
{
    {
        // Setting the flag under the mutex keeps a held thread from missing the wake-up between
        // testing its condition and going to sleep. The lock must end before the joins, since the
        // threads being joined take it too.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        released_.notify_all();
    }
    Unblock(listenFd_);
    if (acceptThread_.joinable())
        acceptThread_.join();
    // With the accepting thread gone, links_ and threads_ no longer grow, so the cut reaches every
    // link and threads_ can be walked without the lock.
    CutAll();
    for (std::thread& thread : threads_)
        thread.join();
    for (auto& link : links_) {
        ::close(link->client);
        if (link->target >= 0)
            ::close(link->target);
    }
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

void TRelay::AcceptLoop()
{
    while (!stopping_) {
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Without TCP_NODELAY the system could merge the small writes made for chunk_ and the
        // sender would not see them as parts.
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto link = std::make_unique<TLink>();
        link->client = client;
        // Connecting before taking the lock keeps a slow target from blocking the forwarding
        // threads and the test's queries.
        link->target = Connect(targetPort_);
        std::lock_guard lock(mutex_);
        // The pointer stays valid when links_ grows, because the vector moves only the unique_ptrs
        // and not the links.
        TLink* raw = link.get();
        links_.push_back(std::move(link));
        // With no target the client is shut down at once and gets no threads, but its link stays
        // and counts in Connections().
        if (raw->target < 0) {
            Unblock(client);
            continue;
        }
        threads_.emplace_back([this, raw] { Forward(raw, raw->client, raw->target, true); });
        threads_.emplace_back([this, raw] { Forward(raw, raw->target, raw->client, false); });
    }
}

void TRelay::Forward(TLink* link, int from, int to, bool fromSender)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (fromSender) {
            std::unique_lock lock(mutex_);
            // The bytes are recorded before the wait, so FromSender also shows what is being held
            // back.
            link->fromSender.append(buffer, n);
            // A read is held or passed as a whole. With a limit of 100 and 80 bytes forwarded, a
            // read of 30 would make 110, so none of it goes on and Forwarded() stays 80. CutAll
            // does not end this wait; Release or the destructor does.
            released_.wait(
                lock, [&] { return stopping_ || holdAfter_ < 0 || forwarded_ + n <= holdAfter_; });
            forwarded_ += n;
        }
        // Only traffic towards the sender is split: with chunk_ 4, a read of 10 bytes goes out as
        // 4, 4 and 2.
        const qsizetype step = !fromSender && chunk_ > 0 ? chunk_ : n;
        bool ok = true;
        for (qsizetype at = 0; ok && at < n; at += step)
            ok = WriteAll(to, buffer + at, std::min<qsizetype>(step, n - at));
        if (!ok)
            break;
    }
    // Pass the end on: the other side sees the close as it would directly.
    ::shutdown(to, SHUT_WR);
    ::shutdown(from, SHUT_RD);
}

int TRelay::Connections() const
{
    std::lock_guard lock(mutex_);
    return int(links_.size());
}

QByteArray TRelay::FromSender(int i) const
{
    std::lock_guard lock(mutex_);
    // An index out of range gives empty bytes, the same as a connection on which nothing was sent.
    return i >= 0 && size_t(i) < links_.size() ? links_[size_t(i)]->fromSender : QByteArray();
}

void TRelay::HoldAfter(qint64 bytes)
{
    std::lock_guard lock(mutex_);
    // The limit counts from the relay's start, not from this call: after 500 forwarded bytes, a
    // limit of 100 holds the very next read.
    holdAfter_ = bytes;
}

void TRelay::Release()
{
    std::lock_guard lock(mutex_);
    holdAfter_ = -1;
    released_.notify_all();
}

qint64 TRelay::Forwarded() const
{
    std::lock_guard lock(mutex_);
    // Bytes are counted when they are let through, just before they are written, so the target may
    // not have them yet.
    return forwarded_;
}

void TRelay::CutAll()
{
    std::lock_guard lock(mutex_);
    for (auto& link : links_) {
        // Only a shutdown: the forwarding threads still use the descriptors, which the destructor
        // closes. Later connections are accepted as before.
        Unblock(link->client);
        Unblock(link->target);
    }
}

// The answer function runs on the connections' threads, so with several connections it must stand
// being called by more than one at once.
TScriptedPeer::TScriptedPeer(quint16 port, TAnswer answer)
    : answer_(std::move(answer)), listenFd_(Listen(port))
{
    if (listenFd_ < 0)
        return;
    acceptThread_ = std::thread([this] {
        while (!stopping_) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            std::lock_guard lock(mutex_);
            fds_.push_back(fd);
            threads_.emplace_back([this, fd] { Serve(fd); });
        }
    });
}

TScriptedPeer::~TScriptedPeer()
{
    stopping_ = true;
    Unblock(listenFd_);
    // Joining first means that no descriptor can be added after the loop below has shut them all
    // down.
    if (acceptThread_.joinable())
        acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        for (int fd : fds_)
            Unblock(fd);
    }
    // The lock has been released by now, because each Serve takes it on its way out to count
    // itself as ended.
    for (std::thread& thread : threads_)
        thread.join();
    for (int fd : fds_)
        ::close(fd);
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

int TScriptedPeer::EndedConnections() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

void TScriptedPeer::Serve(int fd)
{
    // Counting in a destructor covers every return of Serve: the sender's close, a failed write
    // and a final code.
    struct TCount {
        TScriptedPeer* peer;
        ~TCount()
        {
            std::lock_guard lock(peer->mutex_);
            ++peer->ended_;
        }
    } count{this};
    TSocketData data;
    TReceiverConnection connection;
    connection.Data = &data;
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        pending.append(buffer, n);
        // One read may bring several messages or only part of one. Whole ones are taken off the
        // front, and the rest waits in pending for the next read.
        for (;;) {
            const qsizetype length = ReceiverMessageLength(pending, connection);
            if (length == 0)
                break;
            const QByteArray message = pending.left(length);
            pending.remove(0, length);
            const int code = message.startsWith(char(SocksVersion)) ? 0
                             : message.size() < HeaderSize          ? int(CodeUnreadable)
                                                                    : ParseHeader(message);
            {
                std::lock_guard lock(mutex_);
                codes_.append(code);
            }
            // Keeps the framing's view of the piece in step with the messages.
            if (code == CodeFileInfo) {
                ParseFileInfo(SplitMessage(message).payload, data);
                // With Size 10000, a block message of HeaderSize + 4096 bytes leaves Unsent at
                // 5904.
                connection.Unsent = data.Size;
            } else if (code == CodeFirstBlock || code == CodeBlock || code == CodeLastBlock) {
                connection.Unsent -= message.size() - HeaderSize;
            }
            // Called without the lock and after the code is stored, so the answer function may
            // itself call Codes().
            const QByteArray answer = answer_(code, message);
            if (!answer.isEmpty() && !WriteAll(fd, answer.constData(), answer.size()))
                return;
            // Only the writing side is shut, after the answer has been sent; the descriptor itself
            // stays open until the destructor.
            if (code != 0 && IsFinalCode(code)) {
                ::shutdown(fd, SHUT_WR);
                return;
            }
        }
    }
}

QList<int> TScriptedPeer::Codes() const
{
    std::lock_guard lock(mutex_);
    return codes_;
}

QByteArray PlainReceiverAnswer(int code, const QByteArray&)
{
    switch (code) {
    case 0:
        return ProxyOK.toByteArray();
    case CodeStart:
        return Header(CodeReady);
    case CodeFileInfo:
        return Header(CodeInfoTaken);
    case CodeFirstBlock:
        return Header(CodeFirstWritten);
    case CodeBlock:
        return Header(CodeBlockWritten);
    case CodeLastBlock:
        return Header(CodePieceComplete);
    case CodeCancel:
        return Header(CodeCancelled);
    case CodeSenderFailed:
        return Header(CodeFailureTaken);
    default:
        // An empty answer makes Serve write nothing and read on.
        return {};
    }
}

TSkiff::TSkiff(const QStringList& arguments, const QString& program)
{
    // A bare name is taken from BinDir(), not searched for in PATH.
    process_.setProgram(QDir::isAbsolutePath(program) ? program : BinDir() + program);
    process_.setArguments(arguments);
    process_.start();
    EXPECT_TRUE(process_.waitForStarted(30000));
}

TSkiff::~TSkiff()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(30000);
    }
}

bool TSkiff::WaitForLine(const QString& line)
{
    QDeadlineTimer deadline(120000);
    while (!Out().contains(line) && !deadline.hasExpired()) {
        // A false result can also mean that 100 ms passed without output, so only a process that
        // has ended stops the wait. The last Out() still picks up what it printed before ending.
        if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning)
            break;
    }
    return Out().contains(line);
}

bool TSkiff::WaitForError(const QString& text)
{
    QDeadlineTimer deadline(120000);
    // waitForReadyRead watches the current read channel only. It must be set back afterwards, or
    // WaitForLine would wait on the wrong stream.
    process_.setReadChannel(QProcess::StandardError);
    while (!Err().contains(text) && !deadline.hasExpired()) {
        if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning)
            break;
    }
    process_.setReadChannel(QProcess::StandardOutput);
    return Err().contains(text);
}

int TSkiff::Exit(int waitMs)
{
    // The state is checked first because waitForFinished also returns false for a process that has
    // already ended.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(waitMs))
        return -2;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void TSkiff::Signal(int signal)
{
    ::kill(pid_t(process_.processId()), signal);
}

bool TSkiff::Stop()
{
    // The process is a child of this one: waitid reports it once the whole
    // group has stopped, and WNOWAIT leaves that for QProcess as it was.
    const auto pid = id_t(process_.processId());
    Signal(SIGSTOP);
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        siginfo_t info{};
        if (::waitid(P_PID, pid, &info, WSTOPPED | WNOHANG | WNOWAIT) != 0)
            return false;
        // With WNOHANG, waitid succeeds even when there is nothing to report and leaves si_pid at
        // 0, so info is cleared on each round and 0 means try again.
        if (info.si_pid != 0)
            return info.si_code == CLD_STOPPED;
        QThread::msleep(1);
    }
    return false;
}

QStringList TSkiff::Out()
{
    // Reading empties the process's buffer, so the text is gathered in out_ and a line printed
    // before a wait began is still found.
    out_ += QString::fromUtf8(process_.readAllStandardOutput());
    return out_.split('\n', Qt::SkipEmptyParts);
}

QString TSkiff::Err()
{
    err_ += QString::fromUtf8(process_.readAllStandardError());
    return err_;
}

TFolderState FolderState(const QString& folder)
{
    TFolderState state;
    // Subfolders are neither listed nor entered, so a change inside one does not show in the
    // state.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        QByteArray entry = QByteArray::number(file.size()) + ' ' +
                           QByteArray::number(file.lastModified().toMSecsSinceEpoch());
        if (file.size() <= (1 << 20)) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly))
                entry += ' ' + f.readAll();
        }
        state.insert(file.fileName(), entry);
    }
    return state;
}

QByteArray PatternBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The + 1 keeps seed 0 from giving state 0, which the shifts below would leave at 0 forever.
    // Seed 0 starts at 1, the first round makes it 270369, and the low eight bits give 33 as the
    // first byte.
    quint32 state = seed * 2654435761u + 1;
    for (qint64 i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state);
    }
    return bytes;
}
