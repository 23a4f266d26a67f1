/*
 * Checks the way from a command to a running program: TLaunchCommands and RunProgram hand a target
 * to the installed TLauncher, TDesktopLauncher resolves and starts it, and RunProgram turns a
 * failed start into a message. The tests of RunProgram and TLaunchCommands install recorders for
 * launcher and messages, so nothing is run. The later ones start real scripts in a fixture folder;
 * these note the arguments they receive in a file ending in .args, which the tests read back. The
 * installed launcher and the SHELL variable are shared by the whole process, so a test that
 * changes one directly puts the old value back.
 */
#include "TLauncher.h"

#include "LaunchFixture.h"
#include "TLaunchCommands.h"
#include "TMessages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The real launcher on the fixture's folders, installed for one test.
class InstalledDesktopLauncher {
public:
    // launcher_ is declared before previous_ and so exists when Install takes its address.
    // Swapping the two members would install an object not yet built.
    explicit InstalledDesktopLauncher(const TLaunchFixture& fixture)
        : launcher_(fixture.Resolver()), previous_(TLauncher::Install(&launcher_))
    {
    }
    // The old launcher goes back before the members are destroyed, so no pointer to launcher_
    // stays installed.
    ~InstalledDesktopLauncher() { TLauncher::Install(previous_); }

private:
    TDesktopLauncher launcher_;
    TLauncher* previous_;
};

} // namespace

TEST(LaunchErrorText, TextsByCode)
{
    struct Case {
        int code;
        QString text;
    };
    // 0 has a text of its own, so it is a failure code and cannot stand for success. Codes between
    // the listed ones, such as 1, 4 and 7, those past 21 and negative ones give an empty text
    // instead of a default message.
    const Case cases[] = {
        {0, QStringLiteral("System was out of memory, executable file was corrupt, or relocations "
                           "were invalid")},
        {2, QStringLiteral("找不到要启动的文件")},
        {3, QStringLiteral("Path was not found")},
        {5, QStringLiteral("Attempt was made to dynamically link to a task, or there was a sharing "
                           "or network-protection error")},
        {6, QStringLiteral("Library required sepa: Rate data segments for each task")},
        {8, QStringLiteral("There was insufficient memory to start the application")},
        {10, QStringLiteral("Windows version was incorrect")},
        {11, QStringLiteral("Executable file was invalid. Either it was not a Windows application "
                            "or there was an error in the .EXE image")},
        {12, QStringLiteral("Application was designed for a different operating system")},
        {13, QStringLiteral("Application was designed for MS-DOS 4.0")},
        {14, QStringLiteral("Type of executable file was unknown")},
        {15, QStringLiteral("Attempt was made to load a real-mode application (developed for an "
                            "earlier version of Windows)")},
        {16, QStringLiteral("Attempt to load second instance of an executable containing multiple "
                            "data segments not marked read-only")},
        {19, QStringLiteral("Attempt was made to load a compressed executable file. The file must "
                            "be decompressed before it can be loaded")},
        {20, QStringLiteral("Dynamic-link library (DLL) file was invalid. One of the DLLs required "
                            "to run this application was corrupt")},
        {21, QStringLiteral("Application requires 32-bit extensions")},
        {1, QString()},
        {4, QString()},
        {7, QString()},
        {22, QString()},
        {32, QString()},
        {-1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LaunchErrorText(c.code), c.text);
    }
}

TEST(RunProgram, ShowsTheTextOfAFailedStartAndNothingOnSuccess)
{
    TScopedMessageRecorder messages;
    TScopedLauncherRecorder launcher;

    // The recorder reports success until its result is set, and a successful start shows no
    // message.
    RunProgram(QStringLiteral("notepad.exe"), QStringLiteral("a.txt"));
    EXPECT_TRUE(messages.entries.isEmpty());

    struct Case {
        int code;
        QString text;
    };
    // A code outside the table still shows a box, without text.
    for (const Case& c : {Case{2, LaunchErrorText(2)},
                          Case{3, QStringLiteral("Path was not found")}, Case{99, QString()}}) {
        // Clearing keeps the count below to this one start; without it the second round would find
        // two entries.
        messages.Clear();
        launcher.result = c.code;
        RunProgram(QStringLiteral("SKIFF.EXE"));
        ASSERT_EQ(messages.entries.size(), 1);
        EXPECT_EQ(messages.entries.first().kind, TMessages::Kind::Information);
        EXPECT_EQ(messages.entries.first().text, c.text);
    }
    // Failed starts are recorded too, once each, so RunProgram does not try again. When its
    // parameters are left out, they arrive as an empty string.
    const QList<TLauncherRecorder::Entry> expected = {
        {QStringLiteral("notepad.exe"), QStringLiteral("a.txt")},
        {QStringLiteral("SKIFF.EXE"), QString()},
        {QStringLiteral("SKIFF.EXE"), QString()},
        {QStringLiteral("SKIFF.EXE"), QString()},
    };
    EXPECT_EQ(launcher.entries, expected);
}

TEST(TLaunchCommands, EachCommandLaunchesItsTarget)
{
    TScopedMessageRecorder messages;
    TScopedLauncherRecorder launcher;
    TLaunchCommands::RecycleBin(QStringLiteral("/opt/shell/Client"));
    TLaunchCommands::Skiff();
    TLaunchCommands::TraceRoute();
    TLaunchCommands::HelpTopic();
    TLaunchCommands::Email();
    TLaunchCommands::Browse();
    TLaunchCommands::Notepad();
    TLaunchCommands::CommandPrompt();
    // Tool takes a bare name and adds ".exe" itself: "calc" is launched as "calc.exe".
    TLaunchCommands::Tool(QStringLiteral("calc"));
    const QList<TLauncherRecorder::Entry> expected = {
        {QStringLiteral("/opt/shell/Client"), QStringLiteral("R")},
        {QStringLiteral("SKIFF.EXE"), QString()},
        {QStringLiteral("traceroute.exe"), QString()},
        {QStringLiteral("shell.chm"), QString()},
        {QStringLiteral("mailto:"), QString()},
        {QStringLiteral("about:blank"), QString()},
        {QStringLiteral("notepad.exe"), QString()},
        {QStringLiteral("command.com"), QString()},
        {QStringLiteral("calc.exe"), QString()},
    };
    EXPECT_EQ(launcher.entries, expected);
    EXPECT_TRUE(messages.entries.isEmpty());
}

TEST(TDesktopLauncher, StartsRealProgramsWithTheirArguments)
{
    TLaunchFixture f;
    const QString skiff = f.AddRecorder(QStringLiteral("bin/Skiff"));
    const QString own = f.AddRecorder(QStringLiteral("bin/Client"));
    const QString tool = f.AddRecorder(QStringLiteral("path/mytool"));
    const QString sms = f.AddRecorder(QStringLiteral("bin/Plus/SMS/SMS"));
    TDesktopLauncher launcher(f.Resolver());

    EXPECT_EQ(launcher.Launch(QStringLiteral("SKIFF.EXE"), {}), std::nullopt);
    EXPECT_EQ(ReceivedArguments(skiff), QStringList());

    // The recycle-bin instance: the program's own file with the single "R".
    EXPECT_EQ(launcher.Launch(own, QStringLiteral("R")), std::nullopt);
    EXPECT_EQ(ReceivedArguments(own), QStringList{QStringLiteral("R")});

    // Quotes join "two words" into one argument and are themselves removed; the Chinese word
    // checks that text beyond ASCII survives the way to the program.
    EXPECT_EQ(launcher.Launch(QStringLiteral("mytool.exe"), QStringLiteral("\"two words\" 中文")),
              std::nullopt);
    EXPECT_EQ(ReceivedArguments(tool),
              (QStringList{QStringLiteral("two words"), QStringLiteral("中文")}));

    EXPECT_EQ(launcher.Launch(f.ProgramFolder() + QStringLiteral("PLUS\\SMS\\SMS.EXE "),
                              QStringLiteral("13800138000")),
              std::nullopt);
    EXPECT_EQ(ReceivedArguments(sms), QStringList{QStringLiteral("13800138000")});
}

TEST(TDesktopLauncher, ShellCharactersReachTheProgramAsArguments)
{
    TLaunchFixture f;
    const QString program = f.AddRecorder(QStringLiteral("bin/Plus/SMS/SMS"));
    const QString victim = f.Path(QStringLiteral("victim"));
    const QString pwned = f.Path(QStringLiteral("pwned"));
    f.AddFile(QStringLiteral("victim"), "keep me", false);
    InstalledDesktopLauncher installed(f);
    TScopedMessageRecorder messages;

    // What a field value could hold, handed to a launch button.
    const QString value = QStringLiteral("x; rm -rf ") + victim + QStringLiteral(" && touch ") +
                          pwned + QStringLiteral(" $(touch ") + pwned +
                          QStringLiteral(") `touch ") + pwned + QStringLiteral("`|cat");
    // Run by a shell, this value would delete victim and create pwned, by way of ";", "&&",
    // "$(...)" or the backquotes. Both paths lie in the fixture, so the state of the two files
    // tells whether that happened.
    RunProgram(f.ProgramFolder() + QStringLiteral("Plus\\SMS\\SMS.EXE "), value);

    // The value is cut at its blanks and nowhere else, so "$(touch" and the path ending in ")" are
    // two separate arguments.
    const QStringList expected = {QStringLiteral("x;"),
                                  QStringLiteral("rm"),
                                  QStringLiteral("-rf"),
                                  victim,
                                  QStringLiteral("&&"),
                                  QStringLiteral("touch"),
                                  pwned,
                                  QStringLiteral("$(touch"),
                                  pwned + QStringLiteral(")"),
                                  QStringLiteral("`touch"),
                                  pwned + QStringLiteral("`|cat")};
    // Checked first: the record shows that the program has run, so the two files below are looked
    // at after the start and not before it.
    EXPECT_EQ(ReceivedArguments(program), expected);
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_FALSE(QFileInfo::exists(pwned));
    EXPECT_TRUE(messages.entries.isEmpty());
}

TEST(TDesktopLauncher, DocumentsAndAddressesGoToTheDesktopOpener)
{
    TLaunchFixture f;
    // The desktop's opener, replaced by a recorder on the search path.
    const QString opener = f.AddRecorder(QStringLiteral("path/xdg-open"));
    const QString help = f.AddFile(QStringLiteral("bin/Help/shell.html"), "<html/>", false);
    InstalledDesktopLauncher installed(f);
    TScopedMessageRecorder messages;

    struct Case {
        QString command;
        QString opened;
    };
    const Case cases[] = {
        {QStringLiteral("mailto:"), QStringLiteral("mailto:")},
        {QStringLiteral("about:blank"), QStringLiteral("about:blank")},
        {QStringLiteral("shell.chm"), QFileInfo(help).absoluteFilePath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        // The record of the last round would otherwise still be there and could be read in place
        // of the new one.
        QFile::remove(opener + QStringLiteral(".args"));
        RunProgram(c.command);
        EXPECT_EQ(ReceivedArguments(opener), QStringList{c.opened});
    }
    EXPECT_TRUE(messages.entries.isEmpty());
}

TEST(TDesktopLauncher, FailedStartsShowTheirCodesText)
{
    TLaunchFixture f;
    // locked is a script without the executable bit, garbage has the bit but no program content:
    // one gives NoPermission, the other NotExecutable, though both files exist.
    f.AddRecorder(QStringLiteral("bin/Plus/locked"), false);
    f.AddFile(QStringLiteral("bin/Plus/garbage"), "this is no program", true);
    InstalledDesktopLauncher installed(f);
    TScopedMessageRecorder messages;

    struct Case {
        QString command;
        int code;
    };
    const Case cases[] = {
        {QStringLiteral("SKIFF.EXE"), TLaunchError::FileNotFound},
        {QStringLiteral("traceroute.exe"), TLaunchError::FileNotFound},
        {f.ProgramFolder() + QStringLiteral("Plus\\nothing.exe"), TLaunchError::FileNotFound},
        {f.ProgramFolder() + QStringLiteral("NoFolder\\Traceroute.exe "),
         TLaunchError::PathNotFound},
        {f.ProgramFolder() + QStringLiteral("Plus\\locked.exe"), TLaunchError::NoPermission},
        {f.ProgramFolder() + QStringLiteral("Plus\\garbage.exe"), TLaunchError::NotExecutable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        messages.Clear();
        RunProgram(c.command, QStringLiteral("p"));
        ASSERT_EQ(messages.entries.size(), 1);
        EXPECT_EQ(messages.entries.first().kind, TMessages::Kind::Information);
        // The expected text comes from LaunchErrorText itself, so a code without a text would
        // match an empty message; the next check rules that out.
        EXPECT_EQ(messages.entries.first().text, LaunchErrorText(c.code));
        EXPECT_FALSE(messages.entries.first().text.isEmpty());
    }
    // A refused script must not have run by another way, such as through sh.
    EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("bin/Plus/locked.args"))));
}

// "网络探测" starts the route tracer without a host: it only prints how it
// is used and ends. Its terminal stays open on the user's shell, so that the
// words can be read and the tracer run again with a host.
TEST(TDesktopLauncher, TheRouteTracersTerminalStaysOpenAfterTheTracerEnds)
{
    TLaunchFixture f;
    // A terminal that runs what follows its option, as xterm -e does.
    f.AddFile(QStringLiteral("path/xterm"), "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec \"$@\"\n",
              true);
    const QString tracer = f.AddRecorder(QStringLiteral("path/traceroute"));
    // The user's shell notes that it came, and whether the tracer had ended.
    const QString came = f.Path(QStringLiteral("shell.came"));
    // The script writes to a .part file and then renames it, so the loop below cannot find a file
    // that exists but is still empty. Whether the tracer's record is there at that moment decides
    // between "after" and "before".
    const QString shell = f.AddFile(QStringLiteral("shell"),
                                    "#!/bin/sh\nif [ -f '" + QFile::encodeName(tracer) +
                                        ".args' ]; then echo after > '" + QFile::encodeName(came) +
                                        ".part'; else echo before > '" + QFile::encodeName(came) +
                                        ".part'; fi\nmv '" + QFile::encodeName(came) + ".part' '" +
                                        QFile::encodeName(came) + "'\n",
                                    true);
    const QByteArray userShell = qgetenv("SHELL");
    // Set before the launch, because a child process takes over the environment as it is when it
    // starts.
    qputenv("SHELL", QFile::encodeName(shell));
    InstalledDesktopLauncher installed(f);
    TScopedMessageRecorder messages;
    TLaunchCommands::TraceRoute();
    EXPECT_EQ(ReceivedArguments(tracer), QStringList()) << "the tracer ran without a host";
    // The shell comes up in a process the test holds no handle to, so it polls for the file every
    // 10 ms, for 30 s at most.
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(came) && !deadline.hasExpired())
        QThread::msleep(10);
    // Put back ahead of the ASSERT, which leaves the function at once on failure and would let
    // later tests run with the fixture's shell.
    qputenv("SHELL", userShell);
    ASSERT_TRUE(QFileInfo::exists(came)) << "the terminal closed with the tracer";
    EXPECT_EQ(ReadAll(came), QByteArray("after\n"));
    EXPECT_TRUE(messages.entries.isEmpty());
}

// An installed Client keeps its systems ("Projects", "Plus") in the user's
// data folder: a project's tools are looked for there before the program's
// own folder.
TEST(TDesktopLauncher, ProjectToolsComeFromTheSystemsFolderFirst)
{
    TLaunchFixture f;
    const QString beside = f.AddRecorder(QStringLiteral("bin/report"));
    const QString own = f.AddRecorder(QStringLiteral("data/report"));
    TDesktopLauncher launcher(
        TLaunchResolver(f.ProgramFolder(), {f.PathFolder()}, f.Path(QStringLiteral("data"))));
    // Installed by hand, as the helper class above takes its resolver from the fixture and this
    // test needs one that is given the data folder.
    TLauncher* previous = TLauncher::Install(&launcher);
    TScopedMessageRecorder messages;
    TLaunchCommands::Tool(QStringLiteral("report"));
    // launcher is a local object, so it must be uninstalled before the function ends; doing it
    // ahead of the checks keeps that independent of their outcome.
    TLauncher::Install(previous);
    EXPECT_EQ(ReceivedArguments(own), QStringList());
    EXPECT_FALSE(QFileInfo::exists(beside + QStringLiteral(".args")));
    EXPECT_TRUE(messages.entries.isEmpty());
}

TEST(TDesktopLauncher, StartFailureAfterTheChecksIsReported)
{
    TLaunchFixture f;
    // Executable and a script, but its interpreter does not exist.
    f.AddFile(QStringLiteral("bin/broken"), "#!/nonexistent/interpreter\n", true);
    TDesktopLauncher launcher(f.Resolver());
    // The file passes the checks on content and permission, so it is the attempt to start it that
    // fails. On Linux the system then reports a missing file, yet the caller gets NotExecutable,
    // as the script itself is there.
    EXPECT_EQ(launcher.Launch(f.ProgramFolder() + QStringLiteral("broken"), {}),
              std::optional<int>(TLaunchError::NotExecutable));
}
