/*
 * Runs a send or a receive from the command line on the Qt event loop. RunSkiffCommandLine routes
 * console messages to the error stream, then hands the remaining arguments to Send or Receive.
 * Both check their options first, connect signals to printing and to an exit code, start the work
 * and block in exec() until a file ends, a signal arrives or, when receiving, time runs out. The
 * exit code lives in a local variable that the handlers write, so it must outlive the loop.
 */
#include "TSkiffCommandLine.h"

#include "THeadlessRunner.h"
#include "TMessages.h"
#include "TProgramFolders.h"
#include "TSendCommand.h"
#include "TSkiffHost.h"
#include "TStandardOptions.h"
#include "uCommon.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Whole must stay 0, so that a shell sees success only when the file went through. Cancelling, a
// timeout and a failed start give NotWhole.
enum ExitCode { Whole = 0, NotWhole = 1, Usage = 2 };

// Lines carry names that came from peers: no control but the line ends
// reaches the terminal.
void Print(FILE* stream, const QString& text)
{
    // Splitting comes before SafeText, so the line ends are written here and not passed through
    // it. "a\nb" prints two lines, and an empty text prints one blank line.
    for (const QString& line : text.split(u'\n')) {
        const QByteArray bytes = SafeText(line).toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
        std::fputc('\n', stream);
    }
    // Without the flush, output sent to a pipe or file could sit in the buffer during a long wait.
    std::fflush(stream);
}

// Messages go to the error stream; questions are answered No.
class TConsoleMessages : public TMessages {
public:
    // Takes over the program's messages for this object's lifetime and hands them back to the
    // previous receiver at the end.
    TConsoleMessages() : previous_(TMessages::Install(this)) {}
    ~TConsoleMessages() override { TMessages::Install(previous_); }
    void Show(Kind, const QString& text, const QString& caption) override
    {
        Print(stderr,
              QStringLiteral("skiff: ") + (caption.isEmpty() ? text : caption + ": " + text));
    }
    bool Ask(const QString& text, const QString& caption) override
    {
        // The question is still shown, so the user can see what was declined.
        Show(Kind::Question, text, caption);
        return false;
    }

private:
    TMessages* previous_;
};

// SIGINT and SIGTERM reach the event loop through a socket pair.
class TStopSignals {
public:
    // A signal handler may do very little, so it only writes one byte to the socket; the notifier
    // reads it in the event loop, where stop may use Qt freely. A signal that comes before exec()
    // waits in the socket until the loop runs. If no socket pair can be made, the handlers aren't
    // installed.
    explicit TStopSignals(std::function<void()> stop)
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0)
            return;
        writeFd_ = fds_[0];
        notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, stop] {
            char byte;
            // One byte stands for one signal, so a second Ctrl+C calls stop again.
            if (::read(fds_[1], &byte, 1) == 1)
                stop();
        });
        struct sigaction action {};
        // Converts to a plain function pointer, which works only without captures; hence the
        // static writeFd_.
        action.sa_handler = [](int) {
            const char byte = 1;
            if (writeFd_ >= 0) [[maybe_unused]]
                auto n = ::write(writeFd_, &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        // Lets system calls that a signal interrupts resume where possible instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~TStopSignals()
    {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        // The old handlers are back by now, so no new signal needs the descriptor. The notifier
        // goes before its socket is closed.
        writeFd_ = -1;
        notifier_.reset();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }

private:
    // Shared by the whole process, so only one TStopSignals may exist at a time.
    static inline int writeFd_ = -1;
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

int UsageError(const QString& what)
{
    return TStandardOptions::UsageError(QStringLiteral("skiff"), what, SkiffUsage());
}

// The password is the file's first line; it is never printed.
std::optional<QString> ReadPassword(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only line ends are cut: "secret\r\n" gives "secret", while spaces stay part of the password.
    // An empty file gives an empty password, not a failure.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// The first IPv4 address a host name resolves to, dotted.
std::optional<QString> ResolveIPv4(const QString& host)
{
    // Blocks until the lookup ends. A failed lookup has no addresses, so it falls through to
    // nullopt.
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress& address : info.addresses()) {
        bool ok = false;
        // Also accepts IPv6 addresses that wrap an IPv4 one, so the result is built from the
        // number to get the dotted form.
        const quint32 ip = address.toIPv4Address(&ok);
        if (ok)
            return QHostAddress(ip).toString();
    }
    return std::nullopt;
}

// Checks the arguments, fills TSendSettings, then runs one send until SendEnded sets the exit
// code.
int Send(const QStringList& arguments)
{
    // The file must come first. One whose name starts with "--" has to be given with a path, as in
    // ./--name.
    if (arguments.isEmpty() || arguments[0].startsWith("--"))
        return UsageError(QStringLiteral("send needs a file"));
    const QString file = QFileInfo(arguments[0]).absoluteFilePath();
    TStandardOptions::TOptions options({}, {"to", "pieces", "proxy", "user", "password-file"});
    // Each option is given once.
    if (!options.Parse(arguments.mid(1)) || options.Repeated())
        return UsageError(QStringLiteral("unknown or incomplete option"));
    if (!options.IsSet("to"))
        return UsageError(QStringLiteral("send needs --to ADDRESS"));
    if (!QFileInfo(file).isFile())
        return UsageError(QStringLiteral("no such file: ") + arguments[0]);

    TSendSettings settings;
    settings.PeerAddress = options.Value("to");
    if (options.IsSet("pieces")) {
        bool ok = false;
        settings.Pieces = options.Value("pieces").toInt(&ok);
        if (!ok)
            return UsageError(QStringLiteral("--pieces takes a number from 1 to 10"));
    }
    if (options.IsSet("proxy")) {
        const QString proxy = options.Value("proxy");
        // The last colon splits host from port: "localhost:1080" gives "localhost" and "1080".
        // Position 0 means an empty host, -1 no colon.
        const qsizetype colon = proxy.lastIndexOf(u':');
        if (colon <= 0)
            return UsageError(QStringLiteral("--proxy takes HOST:PORT"));
        settings.UseProxy = true;
        settings.ProxyAddress = proxy.left(colon);
        settings.ProxyPort = proxy.mid(colon + 1);
        // The CONNECT request of SOCKS5 here carries an IPv4 address, and so
        // does the connection to the proxy: a name is resolved first.
        if (!ParseDottedIPv4(settings.ProxyAddress)) {
            const std::optional<QString> address = ResolveIPv4(settings.ProxyAddress);
            if (!address) {
                Print(stderr, QStringLiteral("skiff: the proxy host %1 does not resolve to an "
                                             "IPv4 address")
                                  .arg(settings.ProxyAddress));
                return Usage;
            }
            settings.ProxyAddress = *address;
        }
    }
    // True when exactly one of the two is given.
    if (options.IsSet("user") != options.IsSet("password-file"))
        return UsageError(QStringLiteral("--user and --password-file go together"));
    if (options.IsSet("user")) {
        if (!settings.UseProxy)
            return UsageError(QStringLiteral("--user needs --proxy"));
        const std::optional<QString> password = ReadPassword(options.Value("password-file"));
        if (!password)
            return UsageError(QStringLiteral("cannot read the password file"));
        settings.Authenticate = true;
        settings.UserName = options.Value("user");
        settings.Password = *password;
    }

    // The runner is declared before the command that uses it and the signal handler that refers to
    // it, so it is destroyed after both.
    THeadlessRunner runner;
    TSendCommand command(runner);
    int code = NotWhole;
    QObject::connect(&command, &TSendCommand::Log,
                     [](const QString& line) { Print(stdout, line); });
    QObject::connect(&command, &TSendCommand::SendEnded, [&code](bool whole) {
        code = whole ? Whole : NotWhole;
        QCoreApplication::exit(code);
    });
    // Only asks for cancelling and doesn't leave the loop; SendEnded still ends it and sets the
    // code.
    TStopSignals stopSignals([&runner] {
        Print(stderr, QStringLiteral("skiff: cancelling the send"));
        runner.CancelAll();
    });
    if (!command.Start(file, settings))
        return NotWhole;
    QCoreApplication::exec();
    return code;
}

// Runs a TSkiffHost until the awaited file ends, then closes it. Without --timeout the wait has no
// limit.
int Receive(const QStringList& arguments, const QString& programFolder)
{
    TStandardOptions::TOptions options({}, {"folder", "timeout", "from"});
    if (!options.Parse(arguments) || options.Repeated())
        return UsageError(QStringLiteral("unknown or incomplete option"));
    QString from;
    if (options.IsSet("from")) {
        const std::optional<quint32> ip = ParseDottedIPv4(options.Value("from"));
        if (!ip)
            return UsageError(QStringLiteral("--from takes a dotted IPv4 address"));
        // Rewritten from the number, so that it compares as text with the peer's address in one
        // fixed form.
        from = QHostAddress(*ip).toString();
    }
    std::optional<double> timeout;
    if (options.IsSet("timeout")) {
        bool ok = false;
        timeout = options.Value("timeout").toDouble(&ok);
        // Fractions are allowed: 1.5 becomes 1500 ms below. The upper limit is 365 days.
        if (!ok || *timeout <= 0 || *timeout > 86400 * 365)
            return UsageError(QStringLiteral("--timeout takes a number of seconds"));
    }
    const QString folder = options.IsSet("folder")
                               ? QFileInfo(options.Value("folder")).absoluteFilePath()
                               : TProgramFolders::ReceivedFilesFolder(programFolder);
    if (!MakeSureOfFolder(folder)) {
        Print(stderr, QStringLiteral("skiff: cannot make the folder ") + folder);
        return NotWhole;
    }

    TSkiffHost host(folder, OwnAddress());
    int code = NotWhole;
    QObject::connect(&host, &TSkiffHost::ReceiveLog,
                     [](const QString& line) { Print(stdout, line); });
    // The file the command waits for: one from that peer only, with --from;
    // otherwise the first to end, unless it ended not whole while another
    // peer's file is still under way.
    QObject::connect(
        &host, &TSkiffHost::FileEnded, [&code, &from, &host](bool whole, const QString& peer) {
            // With --from, another peer's file is ignored and that peer's first one decides, whole
            // or not. Without it, a failed file is passed over while RoundsUnderWay() is above 0;
            // a whole one ends the wait at once.
            if (!from.isEmpty() ? peer != from : !whole && host.Server().RoundsUnderWay() > 0)
                return;
            code = whole ? Whole : NotWhole;
            QCoreApplication::exit(code);
        });
    TStopSignals stopSignals([] { QCoreApplication::exit(NotWhole); });
    // Printed before Start(), so the folder line comes ahead of the host's start line.
    Print(stdout, TSkiffHost::NamedFolderLine(folder));
    host.Start();
    // Start() returns nothing, so its outcome is read here; a refused folder ends up here as well
    // as a taken port. A failed arrival broadcast alone doesn't stop the wait.
    if (!host.Server().IsListening()) {
        Print(stderr, QStringLiteral("skiff: cannot listen on port %1").arg(SkiffPort));
        return NotWhole;
    }
    if (timeout) {
        // The code is left at NotWhole. The reference to timeout holds because exec() returns
        // before the variable goes away.
        QTimer::singleShot(std::chrono::milliseconds(qint64(*timeout * 1000)), [&timeout] {
            Print(stdout, QStringLiteral("接收超时：%1秒内没有文件接收完毕").arg(*timeout));
            QCoreApplication::exit(NotWhole);
        });
    }
    QCoreApplication::exec();
    // Needed for the departure broadcast: the destructor only stops listening.
    host.Close();
    return code;
}

} // namespace

QString SkiffUsage()
{
    return QStringLiteral(
        "usage: skiff                    open the window\n"
        "       skiff send FILE --to ADDRESS [--pieces N] [--proxy HOST:PORT "
        "[--user U --password-file F]]\n"
        "       skiff receive [--folder DIR] [--timeout SECONDS] [--from ADDRESS]");
}

int RunSkiffCommandLine(const QStringList& arguments, const QString& programFolder)
{
    // Installed before anything else, so messages raised during either command reach the console.
    TConsoleMessages messages;
    // A standard option such as --help is answered here and ends the run before a command is
    // looked for.
    if (const auto answered =
            TStandardOptions::Answer(arguments, QStringLiteral("skiff"), SkiffUsage()))
        return *answered;
    if (arguments.isEmpty())
        return UsageError(QStringLiteral("nothing to do"));
    if (arguments[0] == "send")
        return Send(arguments.mid(1));
    if (arguments[0] == "receive")
        return Receive(arguments.mid(1), programFolder);
    return UsageError((TStandardOptions::IsOption(arguments[0])
                           ? QStringLiteral("unknown option ")
                           : QStringLiteral("unknown command ")) +
                      arguments[0]);
}
