/*
 * Starts programs and opens documents, and puts start failures in front of the user. RunProgram
 * asks TLauncher::Instance() for the current launcher; TDesktopLauncher resolves the command to a
 * plan, then either detaches a program or starts the desktop opener under watch. A failure can
 * therefore surface at two moments: at once, as the code Launch returns, or later, when the opener
 * ends without having opened anything. Both ways finish in ReportLaunchFailure. In these return
 * values a code means failure and an empty optional means success.
 */
#include "TLauncher.h"

#include "DesktopLog.h"
#include "TMessages.h"

#include <QProcess>

namespace {
// Stands in while `installed` is null, so Instance() has an object to return even before Install
// is called.
TLauncherRecorder& fallback()
{
    static TLauncherRecorder recorder;
    return recorder;
}
TLauncher* installed = nullptr;
} // namespace

TLauncher& TLauncher::Instance()
{
    return installed ? *installed : fallback();
}

// Hands back the raw previous pointer, which may be nullptr. Passing that value to Install again
// restores the earlier state, default included, so nested guards must be undone in reverse order.
TLauncher* TLauncher::Install(TLauncher* launcher)
{
    TLauncher* previous = installed;
    installed = launcher;
    return previous;
}

TDesktopLauncher::TDesktopLauncher() : resolver_(TLaunchResolver::ForThisProgram()) {}

std::optional<int> TDesktopLauncher::Launch(const QString& command, const QString& parameters)
{
    // A plan is one of three kinds. Failed carries its code straight out, Document goes through
    // open() to be watched, and what remains is a program to detach.
    const TLaunchPlan plan = resolver_.Resolve(command, parameters);
    if (plan.kind == TLaunchPlan::Kind::Failed)
        return plan.errorCode;
    if (plan.kind == TLaunchPlan::Kind::Document)
        return open(plan);
    // The resolver has checked the file, its permission and its format; a
    // start that fails all the same (a script's interpreter missing, say)
    // could not execute the file.
    if (!QProcess::startDetached(plan.program, plan.arguments))
        return TLaunchError::NotExecutable;
    return std::nullopt;
}

std::optional<int> TDesktopLauncher::open(const TLaunchPlan& plan)
{
    // Not parented: an opener still running when the program ends is left
    // to run, as a detached start would be. It goes once it has ended.
    auto* opener = new QProcess;
    opener->setProgram(plan.program);
    opener->setArguments(plan.arguments);
    // The opener gets an empty standard input, so it cannot wait for or consume input meant for
    // this program; its output goes to this program's own streams.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    // The lambda holds its own share of the counter, so the decrement stays valid when the
    // launcher is destroyed before the opener ends.
    std::shared_ptr<int> running = runningOpeners_;
    QObject::connect(
        opener, &QProcess::finished, opener,
        [opener, running](int exitCode, QProcess::ExitStatus status) {
            --*running;
            // Deleting at once would destroy the sender inside its own signal. deleteLater waits
            // for the event loop, which also keeps opener->program() usable for the log below.
            opener->deleteLater();
            // After a crash the exit code means nothing, so it is not translated into a start
            // failure.
            if (status != QProcess::NormalExit)
                return;
            if (const std::optional<int> code = TLaunchResolver::OpenerFailure(exitCode)) {
                qCInfo(lcDesktop).noquote() << "the desktop's opener" << opener->program()
                                            << "gave up with exit code" << exitCode;
                // Runs from the event loop after Launch has already returned success, so the
                // caller cannot receive this code and the box is shown from here.
                ReportLaunchFailure(*code);
            }
        });
    opener->start();
    // Blocks until the opener has started or failed to. The counter goes up only after a confirmed
    // start.
    if (!opener->waitForStarted()) {
        delete opener;
        return TLaunchError::NotExecutable;
    }
    ++*running;
    return std::nullopt;
}

std::optional<int> TLauncherRecorder::Launch(const QString& command, const QString& parameters)
{
    // The launch is recorded even when `result` is set to an error code, so a simulated failure
    // still leaves an entry.
    entries.append({command, parameters});
    return result;
}

QString LaunchErrorText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("System was out of memory, executable file was corrupt, or "
                              "relocations were invalid");
    case TLaunchError::FileNotFound:
        return QStringLiteral("找不到要启动的文件");
    case TLaunchError::PathNotFound:
        return QStringLiteral("Path was not found");
    case TLaunchError::NoPermission:
        return QStringLiteral("Attempt was made to dynamically link to a task, or there was a "
                              "sharing or network-protection error");
    case 6:
        return QStringLiteral("Library required sepa: Rate data segments for each task");
    case 8:
        return QStringLiteral("There was insufficient memory to start the application");
    case 10:
        return QStringLiteral("Windows version was incorrect");
    case TLaunchError::NotExecutable:
        return QStringLiteral("Executable file was invalid. Either it was not a Windows "
                              "application or there was an error in the .EXE image");
    case 12:
        return QStringLiteral("Application was designed for a different operating system");
    case 13:
        return QStringLiteral("Application was designed for MS-DOS 4.0");
    case 14:
        return QStringLiteral("Type of executable file was unknown");
    case 15:
        return QStringLiteral("Attempt was made to load a real-mode application (developed for "
                              "an earlier version of Windows)");
    case 16:
        return QStringLiteral("Attempt to load second instance of an executable containing "
                              "multiple data segments not marked read-only");
    case 19:
        return QStringLiteral("Attempt was made to load a compressed executable file. The file "
                              "must be decompressed before it can be loaded");
    case 20:
        return QStringLiteral("Dynamic-link library (DLL) file was invalid. One of the DLLs "
                              "required to run this application was corrupt");
    case 21:
        return QStringLiteral("Application requires 32-bit extensions");
    // An unlisted code gives an empty string, which ReportLaunchFailure passes on to the
    // information box unchanged.
    default:
        return {};
    }
}

void RunProgram(const QString& command, const QString& parameters)
{
    if (const std::optional<int> code = TLauncher::Instance().Launch(command, parameters)) {
        // The parameters stay out of the log: a command line may carry a password.
        qCInfo(lcDesktop).noquote() << "cannot launch" << command << "-- code" << *code;
        ReportLaunchFailure(*code);
    }
}

void ReportLaunchFailure(int code)
{
    TMessages::Instance().Information(LaunchErrorText(code));
}
