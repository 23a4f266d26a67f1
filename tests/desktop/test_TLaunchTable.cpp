/*
 * Checks how TLaunchResolver turns a Windows-style command and a parameter string into a
 * TLaunchPlan: a program with arguments, a document with the opener that shows it, or a failure
 * with an error code. The tests of Resolve lay out files in a TLaunchFixture, whose bin, path and
 * data folders play the program folder, the search path and the systems folder, and compare plans
 * through ExpectPlan. Nothing is started here, so the files' names, permission bits and first
 * bytes are what matter. Several tests add or remove files between checks, so the order of their
 * steps counts.
 */
#include "TLaunchTable.h"

#include "LaunchFixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Kind = TLaunchPlan::Kind;

// The leading "#!" is what marks a fixture file as a program; the body is not run in these tests.
const QByteArray Script = "#!/bin/sh\nexit 0\n";

TLaunchPlan Program(const QString& program, const QStringList& arguments = {})
{
    return {Kind::Program, program, arguments, 0};
}

// The document travels as the opener's single argument, so a path or address with blanks stays
// whole.
TLaunchPlan Document(const QString& opener, const QString& document)
{
    return {Kind::Document, opener, {document}, 0};
}

// Sets the code alone; the other fields stay as a fresh plan has them.
TLaunchPlan Failed(int code)
{
    TLaunchPlan plan;
    plan.errorCode = code;
    return plan;
}

// A terminal's arguments for `program` run in it, the terminal kept open after.
QStringList KeptOpen(const QString& executeOption, const QString& program,
                     const QStringList& arguments)
{
    return QStringList{executeOption, QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                       TLaunchResolver::KeepOpenScript(), program} +
           arguments;
}

std::string Describe(const TLaunchPlan& plan)
{
    return std::to_string(static_cast<int>(plan.kind)) + " " + plan.program.toStdString() + " [" +
           plan.arguments.join(QStringLiteral("|")).toStdString() + "] code " +
           std::to_string(plan.errorCode);
}

void ExpectPlan(const TLaunchResolver& resolver, const QString& command, const QString& parameters,
                const TLaunchPlan& expected)
{
    // Names the inputs in a failure, since many checks share the one EXPECT_EQ line below.
    SCOPED_TRACE("command \"" + command.toStdString() + "\" parameters \"" +
                 parameters.toStdString() + "\"");
    const TLaunchPlan plan = resolver.Resolve(command, parameters);
    EXPECT_EQ(plan, expected) << "got " << Describe(plan) << "\nwanted " << Describe(expected);
}

} // namespace

TEST(TLaunchResolver, ParametersSplitAtBlanksAndNeverReachAShell)
{
    struct Case {
        QString parameters;
        QStringList arguments;
    };
    // Only blanks outside quotes split, and a run of them counts once: "a  b\tc" gives three
    // arguments, three spaces give none. Characters a shell would act on stay plain text, so "x;"
    // keeps its semicolon. Backslashes inside quotes survive, as Windows paths need.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("   "), {}},
        {QStringLiteral("R"), {QStringLiteral("R")}},
        {QStringLiteral("13800138000"), {QStringLiteral("13800138000")}},
        {QStringLiteral("a  b\tc"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("x; rm -rf ~"),
         {QStringLiteral("x;"), QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("~")}},
        {QStringLiteral("$(reboot) `id` a|b >c"),
         {QStringLiteral("$(reboot)"), QStringLiteral("`id`"), QStringLiteral("a|b"),
          QStringLiteral(">c")}},
        // A caller that quotes keeps the blanks inside one argument.
        {QStringLiteral("\"C:\\My Files\\a.txt\" -v"),
         {QStringLiteral("C:\\My Files\\a.txt"), QStringLiteral("-v")}},
        {QStringLiteral("张三 李四"), {QStringLiteral("张三"), QStringLiteral("李四")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters.toStdString());
        EXPECT_EQ(TLaunchResolver::SplitParameters(c.parameters), c.arguments);
    }
}

TEST(TLaunchResolver, WindowsNamesMapToTheirCounterparts)
{
    TLaunchFixture f;
    const QString skiff = f.AddFile(QStringLiteral("bin/Skiff"), Script, true);
    const QString help = f.AddFile(QStringLiteral("bin/Help/shell.html"), "<html/>", false);
    const QString opener = f.AddFile(QStringLiteral("path/xdg-open"), Script, true);
    // mousepad comes after gedit in the list of editors.
    f.AddFile(QStringLiteral("path/mousepad"), Script, true);
    // Added after mousepad, so a pass shows that the order of the list decides and not the order
    // in which the files appeared.
    const QString gedit = f.AddFile(QStringLiteral("path/gedit"), Script, true);
    const QString xterm = f.AddFile(QStringLiteral("path/xterm"), Script, true);
    const QString traceroute = f.AddFile(QStringLiteral("path/traceroute"), Script, true);
    // Built once and kept while gnome-terminal and x-terminal-emulator are added below, so the
    // later checks hold only if Resolve searches the folders at each call.
    const TLaunchResolver resolver = f.Resolver();

    ExpectPlan(resolver, QStringLiteral("SKIFF.EXE"), {}, Program(skiff));
    ExpectPlan(resolver, QStringLiteral("skiff.exe"), QStringLiteral("a b"),
               Program(skiff, {QStringLiteral("a"), QStringLiteral("b")}));
    // The editor listed first of those present, with the file to edit.
    ExpectPlan(resolver, QStringLiteral("notepad.exe"), QStringLiteral("a.txt"),
               Program(gedit, {QStringLiteral("a.txt")}));
    ExpectPlan(resolver, QStringLiteral("NOTEPAD.EXE"), {}, Program(gedit));
    // A terminal; the prompt takes no parameters here.
    ExpectPlan(resolver, QStringLiteral("command.com"), QStringLiteral("/c dir"), Program(xterm));
    // traceroute inside a terminal that stays open, its parameters as its
    // own arguments.
    ExpectPlan(resolver, QStringLiteral("traceroute.exe"), QStringLiteral("192.0.2.1 -n"),
               Program(xterm, KeptOpen(QStringLiteral("-e"), traceroute,
                                       {QStringLiteral("192.0.2.1"), QStringLiteral("-n")})));
    ExpectPlan(resolver, QStringLiteral("shell.chm"), {},
               Document(opener, QFileInfo(help).absoluteFilePath()));
    ExpectPlan(resolver, QStringLiteral("Shell.CHM"), {},
               Document(opener, QFileInfo(help).absoluteFilePath()));

    // The first terminal of the preference list wins, with its own option.
    const QString gnome = f.AddFile(QStringLiteral("path/gnome-terminal"), Script, true);
    // xterm takes the command after -e but gnome-terminal after --, so the option has to follow
    // the terminal chosen.
    ExpectPlan(
        resolver, QStringLiteral("traceroute.exe"), QStringLiteral("host"),
        Program(gnome, KeptOpen(QStringLiteral("--"), traceroute, {QStringLiteral("host")})));
    const QString debian = f.AddFile(QStringLiteral("path/x-terminal-emulator"), Script, true);
    ExpectPlan(resolver, QStringLiteral("command.com"), {}, Program(debian));
}

TEST(TLaunchResolver, AnInstalledProgramFindsTheHelpPageInItsDataFolder)
{
    // bin/ beside share/shell/, as `cmake --install` lays them out.
    TLaunchFixture f;
    const QString opener = f.AddFile(QStringLiteral("path/xdg-open"), Script, true);
    const QString installed =
        f.AddFile(QStringLiteral("share/shell/Help/shell.html"), "<html/>", false);
    ExpectPlan(f.Resolver(), QStringLiteral("shell.chm"), {},
               Document(opener, QFileInfo(installed).absoluteFilePath()));
    // One beside the program comes first.
    const QString beside = f.AddFile(QStringLiteral("bin/Help/shell.html"), "<html/>", false);
    // The page in share is still there, so this shows precedence and not mere fallback.
    ExpectPlan(f.Resolver(), QStringLiteral("shell.chm"), {},
               Document(opener, QFileInfo(beside).absoluteFilePath()));
}

TEST(TLaunchResolver, MissingCounterpartsAreMissingFiles)
{
    TLaunchFixture f;
    f.AddFile(QStringLiteral("path/xdg-open"), Script, true);
    const TLaunchResolver resolver = f.Resolver();
    // With xdg-open present, shell.chm fails for want of the page, not of an opener. ".exe", the
    // empty command and the blank one leave no name to look up and must end in the same code.
    for (const QString& command : {QStringLiteral("SKIFF.EXE"), QStringLiteral("notepad.exe"),
                                   QStringLiteral("command.com"), QStringLiteral("traceroute.exe"),
                                   QStringLiteral("shell.chm"), QStringLiteral("nosuchtool.exe"),
                                   QStringLiteral(".exe"), QString(), QStringLiteral("   ")})
        ExpectPlan(resolver, command, {}, Failed(TLaunchError::FileNotFound));

    // traceroute without a terminal, and a terminal without a route tracer.
    f.AddFile(QStringLiteral("path/traceroute"), Script, true);
    // The tracer exists but nothing can show its output, so the plan fails instead of running it
    // unseen.
    ExpectPlan(resolver, QStringLiteral("traceroute.exe"), {}, Failed(TLaunchError::FileNotFound));
    QFile::remove(f.Path(QStringLiteral("path/traceroute")));
    const QString xterm = f.AddFile(QStringLiteral("path/xterm"), Script, true);
    ExpectPlan(resolver, QStringLiteral("traceroute.exe"), {}, Failed(TLaunchError::FileNotFound));
    // tracepath stands in when traceroute is not there.
    const QString tracepath = f.AddFile(QStringLiteral("path/tracepath"), Script, true);
    ExpectPlan(resolver, QStringLiteral("traceroute.exe"), QStringLiteral("host"),
               Program(xterm, KeptOpen(QStringLiteral("-e"), tracepath, {QStringLiteral("host")})));
}

TEST(TLaunchResolver, AddressesOpenWithTheDesktop)
{
    TLaunchFixture f;
    const QString opener = f.AddFile(QStringLiteral("path/xdg-open"), Script, true);
    const TLaunchResolver resolver = f.Resolver();
    // The parameters are dropped for an address, and the address itself is passed on unchanged:
    // the blank and the ";" in the http case must neither split nor cut it.
    for (const QString& address :
         {QStringLiteral("mailto:"), QStringLiteral("mailto:someone@example.com"),
          QStringLiteral("about:blank"), QStringLiteral("http://example.com/a b?c=d;e"),
          QStringLiteral("https://example.com/")})
        ExpectPlan(resolver, address, QStringLiteral("ignored"), Document(opener, address));

    QFile::remove(opener);
    ExpectPlan(resolver, QStringLiteral("mailto:"), {}, Failed(TLaunchError::FileNotFound));
}

TEST(TLaunchResolver, ProjectToolsAreLookedUpWithoutTheEnding)
{
    TLaunchFixture f;
    const QString onPath = f.AddFile(QStringLiteral("path/calc"), Script, true);
    const TLaunchResolver resolver = f.Resolver();
    ExpectPlan(resolver, QStringLiteral("calc.exe"), {}, Program(onPath));
    // Beside the program comes first.
    const QString beside = f.AddFile(QStringLiteral("bin/calc"), Script, true);
    ExpectPlan(resolver, QStringLiteral("calc.exe"), {}, Program(beside));
    ExpectPlan(resolver, QStringLiteral("CALC.EXE"), {}, Program(beside));
    // Only the ending ".exe" is dropped.
    ExpectPlan(resolver, QStringLiteral("calc.com"), {}, Failed(TLaunchError::FileNotFound));

    // An installed Client: its systems' folder (the user's data folder,
    // beside "Projects" and "Plus") comes before the program's own.
    const TLaunchResolver installed(f.ProgramFolder(), {f.PathFolder()}, f.Path("data"));
    // The data folder holds no calc yet, so the search falls through to the one in bin; the next
    // check adds one and sees it win.
    ExpectPlan(installed, QStringLiteral("calc.exe"), {}, Program(beside));
    const QString own = f.AddFile(QStringLiteral("data/Calc"), Script, true);
    ExpectPlan(installed, QStringLiteral("calc.exe"), QStringLiteral("1"),
               Program(own, {QStringLiteral("1")}));
    QFile::remove(beside);
    QFile::remove(own);
    // With both nearer files gone, the one on the search path is left, which completes the order:
    // systems folder, program folder, search path.
    ExpectPlan(installed, QStringLiteral("calc.exe"), {}, Program(onPath));
}

TEST(TLaunchResolver, WindowsPathsOfThePropertyButtons)
{
    TLaunchFixture f;
    const QString bin = f.ProgramFolder();
    const QString sms = f.AddFile(QStringLiteral("bin/Plus/SMS/SMS"), Script, true);
    const QString calc = f.AddFile(QStringLiteral("bin/Plus/CALC/CALC.EXE"), Script, true);
    f.AddFile(QStringLiteral("path/xdg-open"), Script, true);
    const TLaunchResolver resolver = f.Resolver();

    // The first command mixes "/" and "\"; this form has backslashes throughout, even at the root,
    // and must reach the same file.
    QString windowsBin = bin;
    windowsBin.replace(u'/', u'\\');
    // "PLUS" finds the folder "Plus"; the command's final blank and the
    // missing ending do not matter.
    ExpectPlan(resolver, bin + QStringLiteral("PLUS\\SMS\\SMS.EXE "), QStringLiteral("13800138000"),
               Program(sms, {QStringLiteral("13800138000")}));
    ExpectPlan(resolver, windowsBin + QStringLiteral("PLUS\\SMS\\SMS.EXE "), {}, Program(sms));
    // A file that does carry the ending runs as it is.
    ExpectPlan(resolver, bin + QStringLiteral("Plus\\CALC\\CALC.EXE"), QStringLiteral("12.5"),
               Program(calc, {QStringLiteral("12.5")}));

    struct Case {
        QString command;
        int code;
    };
    // The code depends on where the path breaks. Plus/SMS exists but holds no MMS, so that is
    // FileNotFound; in the last case SMS/SMS is a file and cannot be a folder on the way, so it is
    // PathNotFound. A drive letter or an unknown first folder also counts as a missing path.
    const Case failures[] = {
        {bin + QStringLiteral("Plus\\Traceroute\\Traceroute.exe "), TLaunchError::PathNotFound},
        {QStringLiteral("\\Tencent\\QQ.EXE "), TLaunchError::PathNotFound},
        {QStringLiteral("C:\\Program Files\\ICQ\\ICQ.EXE "), TLaunchError::PathNotFound},
        {bin + QStringLiteral("Plus\\SMS\\MMS.EXE"), TLaunchError::FileNotFound},
        {bin + QStringLiteral("Plus\\SMS\\SMS\\deeper.exe"), TLaunchError::PathNotFound},
    };
    for (const Case& c : failures)
        ExpectPlan(resolver, c.command, QStringLiteral("x"), Failed(c.code));
}

TEST(TLaunchResolver, FilesRunOrOpenAsExecWouldTakeThem)
{
    TLaunchFixture f;
    const QString opener = f.AddFile(QStringLiteral("path/xdg-open"), Script, true);
    const TLaunchResolver resolver = f.Resolver();
    // Split in two because "E" is a hex digit: in one literal the escape would run on as \x7fE and
    // no longer fit a char.
    const QByteArray elf = QByteArrayLiteral("\x7f"
                                             "ELF\x02\x01\x01");
    struct Case {
        const char* name;
        QString file;
        QByteArray content;
        bool executable;
        QString command; // relative to the fixture; empty: the file itself
        Kind kind;
        int code;
    };
    // Content says whether a file is a program, the permission bit whether it may run. A script
    // without the bit fails rather than opening as text, and plain text with the bit still opens
    // as a document. Asking with ".exe" means a program was wanted, so a/text.exe, found as
    // a/text, gives NoPermission and a/fake.exe gives NotExecutable instead of a document.
    const Case cases[] = {
        {"script", QStringLiteral("a/run.sh"), Script, true, {}, Kind::Program, 0},
        {"binary", QStringLiteral("a/tool"), elf, true, {}, Kind::Program, 0},
        {"script without permission",
         QStringLiteral("a/locked.sh"),
         Script,
         false,
         {},
         Kind::Failed,
         TLaunchError::NoPermission},
        {"binary without permission",
         QStringLiteral("a/lockedbin"),
         elf,
         false,
         {},
         Kind::Failed,
         TLaunchError::NoPermission},
        {"program name without permission", QStringLiteral("a/text"), "plain", false,
         QStringLiteral("a/text.exe"), Kind::Failed, TLaunchError::NoPermission},
        {"program name that is no program", QStringLiteral("a/fake"), "plain text", true,
         QStringLiteral("a/fake.exe"), Kind::Failed, TLaunchError::NotExecutable},
        {"document", QStringLiteral("a/notes.txt"), "plain text", false, {}, Kind::Document, 0},
        {"document marked executable",
         QStringLiteral("a/notes2.txt"),
         "plain",
         true,
         {},
         Kind::Document,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file =
            QFileInfo(f.AddFile(c.file, c.content, c.executable)).absoluteFilePath();
        const QString command = c.command.isEmpty() ? file : f.Path(c.command);
        TLaunchPlan expected = Failed(c.code);
        // Only a program plan carries the parameter "p"; a document plan leaves it out.
        if (c.kind == Kind::Program)
            expected = Program(file, {QStringLiteral("p")});
        else if (c.kind == Kind::Document)
            expected = Document(opener, file);
        ExpectPlan(resolver, command, QStringLiteral("p"), expected);
    }
    // A folder opens in the file manager, unless a program was meant.
    ExpectPlan(resolver, f.Path(QStringLiteral("a")), {},
               Document(opener, QFileInfo(f.Path(QStringLiteral("a"))).absoluteFilePath()));
    // Adding b.exe/x creates b.exe as a folder: the ending asks for a program, so it is refused
    // instead of shown.
    f.AddFile(QStringLiteral("b.exe/x"), "x", false);
    ExpectPlan(resolver, f.Path(QStringLiteral("b.exe")), {}, Failed(TLaunchError::NoPermission));
}

TEST(TLaunchResolver, EmptySearchPathFindsNothing)
{
    TLaunchFixture f;
    // The resolver is given no systems folder here, and the empty list must not be filled in from
    // the PATH of the environment.
    const TLaunchResolver resolver(f.ProgramFolder(), {});
    // sh is on every PATH, but not on this empty one.
    ExpectPlan(resolver, QStringLiteral("sh.exe"), {}, Failed(TLaunchError::FileNotFound));
    // The opener is looked up on the same list, so even an address fails here.
    ExpectPlan(resolver, QStringLiteral("about:blank"), {}, Failed(TLaunchError::FileNotFound));
}
