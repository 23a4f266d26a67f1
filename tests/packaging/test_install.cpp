// The programs as a user meets them: their command lines, and the Debian
// package that CPack made of this tree (the fixture entry package_build),
// unpacked into a temporary root whose programs are run. The whole program
// runs inside a network namespace of its own, since Skiff is among them.
#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Each case starts a real program through RunProgram and judges its exit code and its two output
// streams. CommandLine runs the programs found in BinDir(), while the Package cases share one
// unpacking, made before the first of them, and run or inspect what lies under Root(). That tree
// is shared state: one case takes the write permission from the demo files and another makes and
// removes a folder beside skiff, so a new case must not count on finding it untouched. Cases that
// depend on the user's folders pass a HOME inside a temporary folder.
struct TRun {
    // Stays -1 for a run that crashed. A program's own code is 0 to 255 on Linux, so the two
    // cannot be confused.
    int code = -1;
    QString out;
    QString err;
};

// Blocks until the program ends, then collects both streams whole. A program that does not start
// or is not done within waitMs fails the test at the EXPECT inside, and the caller goes on with
// whatever was read. Without a home the program sees the environment of the test itself.
TRun RunProgram(const QString& program, const QStringList& arguments, const QString& home = {},
                int waitMs = 60000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the window programs start where there is no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!home.isEmpty()) {
        env.insert("HOME", home);
        // The XDG variables take precedence over HOME, so one left set would lead the program back
        // to the real user's folders.
        env.remove("XDG_DATA_HOME");
        env.remove("XDG_CONFIG_HOME");
    }
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(waitMs)) << program.toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// ---------------------------------------------------------------------------
// --help, --version and wrong use, the same for all four programs.

struct TConventionCase {
    // Serves both as the file name in BinDir() and as the suffix of the test's name.
    const char* program;
    const char* usageStart; // what the usage begins with
    const char* name;       // the name --version gives
};

class CommandLine : public testing::TestWithParam<TConventionCase> {};

TEST_P(CommandLine, HelpVersionAndUnknownOptions)
{
    const TConventionCase c = GetParam();
    const QString program = BinDir() + c.program;

    // Help that was asked for is a success: it goes to standard output with code 0, unlike the
    // same usage text after a wrong option below.
    for (const char* help : {"--help", "-h"}) {
        const TRun run = RunProgram(program, {help});
        EXPECT_EQ(run.code, 0) << help;
        EXPECT_TRUE(run.out.startsWith(c.usageStart)) << run.out.toStdString();
        EXPECT_EQ(run.err, "");
    }

    const TRun version = RunProgram(program, {"--version"});
    EXPECT_EQ(version.code, 0);
    // Compared whole, so one line and its line break are all that may appear. For the program
    // Skiff the name given is still the lower-case "skiff".
    EXPECT_EQ(version.out, QStringLiteral("%1 %2\n").arg(c.name, SHELL_VERSION));
    EXPECT_EQ(version.err, "");

    // Wrong use gives code 2 and writes to standard error alone, so a script reading the output
    // never takes the usage for a result. The message has to repeat the offending option.
    const TRun wrong = RunProgram(program, {"--no-such-option"});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_TRUE(wrong.err.contains("--no-such-option")) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.err.contains(c.usageStart)) << wrong.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine,
                         testing::Values(TConventionCase{"ffdcheck", "usage: ffdcheck", "ffdcheck"},
                                         TConventionCase{"skiff", "usage: skiff", "skiff"},
                                         // The window program is the same program.
                                         TConventionCase{"Skiff", "usage: skiff", "skiff"},
                                         TConventionCase{"Client", "usage: Client", "Client"}),
                         [](const testing::TestParamInfo<TConventionCase>& info) {
                             // GoogleTest needs these names to be unique; "skiff" and "Skiff"
                             // differ in case only, which is enough.
                             return std::string(info.param.program);
                         });

// ---------------------------------------------------------------------------
// The package.

QString PackageFile()
{
    const QStringList debs = QDir(SHELL_PACKAGE_DIR).entryList({"*.deb"}, QDir::Files);
    // Two packages in the folder, say of two versions, give an empty name just as none does:
    // picking one could test the wrong build.
    return debs.size() == 1 ? QDir(SHELL_PACKAGE_DIR).filePath(debs.first()) : QString();
}

// The package unpacked once for all cases, as dpkg would lay it out under /.
class Package : public testing::Test {
protected:
    // Runs once before the first case. With no package found nothing is unpacked, and the outcome
    // is only recorded here; SetUp turns it into a failure of each case.
    static void SetUpTestSuite()
    {
        deb_ = new QString(PackageFile());
        root_ = new TTestFolder;
        if (!deb_->isEmpty())
            unpacked_ = RunProgram("dpkg-deb", {"-x", *deb_, root_->Path("root")}).code == 0;
    }
    static void TearDownTestSuite()
    {
        // The folder goes after the last case, and the unpacked tree with it, so nothing under
        // Root() may be used beyond the suite.
        delete root_;
        delete deb_;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the case's body from running, so no case goes on over a
        // missing tree.
        ASSERT_FALSE(deb_->isEmpty()) << "no single .deb in " << SHELL_PACKAGE_DIR;
        ASSERT_TRUE(unpacked_);
    }
    // Takes paths without a leading slash: "usr/bin/Skiff" stands for what would be /usr/bin/Skiff
    // once installed.
    static QString Root(const QString& path = {}) { return root_->Path("root/" + path); }
    static QString Bin(const QString& program) { return Root("usr/bin/" + program); }
    static QString Deb() { return *deb_; }
    // dpkg-deb's field of the package.
    static QString Field(const QString& name)
    {
        // Asked for a single field, dpkg-deb prints the bare value and a line break, which
        // trimmed() takes off.
        return RunProgram("dpkg-deb", {"-f", Deb(), name}).out.trimmed();
    }

private:
    static inline QString* deb_ = nullptr;
    static inline TTestFolder* root_ = nullptr;
    static inline bool unpacked_ = false;
};

TEST_F(Package, HoldsTheProgramsTheHelpPageTheDemoAndTheMenuEntries)
{
    const TRun contents = RunProgram("dpkg-deb", {"--contents", Deb()});
    ASSERT_EQ(contents.code, 0) << contents.err.toStdString();
    QStringList files; // "./usr/..." paths of files and links
    for (const QString& line : contents.out.split('\n', Qt::SkipEmptyParts)) {
        // The mode string of a folder begins with "d". Links begin with "l" and stay in the list.
        if (line.startsWith('d'))
            continue;
        // Fields 0 to 4 are mode, owner, size, date and time, parted by runs of spaces, and the
        // path is everything from field 5 on. For a link, "./usr/bin/skiff -> Skiff" is cut at the
        // arrow and leaves "./usr/bin/skiff".
        const QString path = line.section(QRegularExpression(" +"), 5).section(" -> ", 0, 0);
        files << path;
    }
    QStringList expected{
        "./usr/bin/Client",
        "./usr/bin/Skiff",
        "./usr/bin/skiff",
        "./usr/bin/ffdcheck",
        "./usr/share/shell/Help/shell.html",
        "./usr/share/shell/demo/system.ini",
        "./usr/share/shell/demo/Projects/AddressBook/AddressBook.FFD",
        "./usr/share/shell/demo/Projects/MediaArchive/MediaArchive.FFD",
        "./usr/share/shell/demo/Data/AddressBook.db",
        "./usr/share/shell/demo/Data/MediaArchive.db",
        "./usr/share/applications/shell-client.desktop",
        "./usr/share/applications/shell-skiff.desktop",
    };
    for (const char* media : {"txt", "html", "png", "gif", "avi"})
        expected << QStringLiteral("./usr/share/shell/demo/Media/sample.%1").arg(media);
    // arg(size) fills both places of %1, so 16 and "shell-client" give
    // "hicolor/16x16/apps/shell-client.png". Eight sizes of two icons add 16 paths to the 12 above
    // and the 5 media samples, 33 in all.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        for (const char* icon : {"shell-client", "shell-skiff"})
            expected << QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/%2.png")
                            .arg(size)
                            .arg(icon);
    // The archive has an order of its own; sorting both lists makes the comparison one of content
    // alone.
    files.sort();
    expected.sort();
    // Nothing more: no test program, benchmark or build helper.
    EXPECT_EQ(files, expected);
    // symLinkTarget() gives an absolute path, so this holds only for a link that stays inside the
    // unpacked root. A link to /usr/bin/Skiff would lead out of it and fail.
    EXPECT_EQ(QFile::symLinkTarget(Bin("skiff")), Bin("Skiff"));
}

TEST_F(Package, DependsOnWhatTheProgramsLoadAndOnNothingForBuildingOrTesting)
{
    QStringList depends;
    // Keeps the bare package name: "libfoo (>= 1.2)" becomes "libfoo". Of alternatives such as "a
    // | b" only the first is kept.
    for (const QString& entry : Field("Depends").split(',', Qt::SkipEmptyParts))
        depends << entry.trimmed().section(' ', 0, 0);
    // Loaded at run time without being linked: found only by listing them.
    for (const char* needed :
         {"libqt6sql6-sqlite", "libqt6sql6-psql", "libqt6sql6-odbc", "libqt6sql6-mysql",
          "qt6-qpa-plugins", "qt6-image-formats-plugins", "gstreamer1.0-plugins-base",
          "gstreamer1.0-plugins-good", "gstreamer1.0-libav", "fonts-wqy-zenhei", "xdg-utils"})
        EXPECT_TRUE(depends.contains(needed)) << needed;
    // Linked: found by dpkg-shlibdeps.
    for (const char* linked : {"libqt6core6", "libqt6widgets6", "libqt6sql6", "libqt6network6",
                               "libsodium23", "libc6", "libmdb3", "libxlsxwriter4"})
        EXPECT_TRUE(depends.contains(linked)) << linked;
    // Names anchored at both ends, such as ^postgresql$, forbid that one package, while the others
    // match a whole family by its beginning or its ending.
    static const QRegularExpression forBuilding(
        "-dev$|^cmake|^ninja|^g\\+\\+|^clang|googletest|^libgtest|^libbenchmark|^postgresql$|"
        "^xvfb|^dante|^microsocks|^libreoffice|^poppler|^sqlite3$|^desktop-file-utils|^dpkg-dev");
    for (const QString& d : depends)
        EXPECT_FALSE(forBuilding.match(d).hasMatch()) << d.toStdString();
    EXPECT_EQ(Field("Version"), SHELL_VERSION);
    // The package has to be made for the machine the test runs on, since the cases below run its
    // programs.
    EXPECT_EQ(Field("Architecture"), RunProgram("dpkg", {"--print-architecture"}).out.trimmed());
}

TEST_F(Package, MenuEntriesAreValidAndNameInstalledProgramsAndIcons)
{
    struct Entry {
        const char* file;
        const char* exec;
        const char* icon;
        const char* chineseName;
    };
    for (const Entry& e : {Entry{"shell-client", "Client", "shell-client", "澄川管理专家"},
                           Entry{"shell-skiff", "Skiff", "shell-skiff", "文件传输机"}}) {
        SCOPED_TRACE(e.file);
        const QString path = Root("usr/share/applications/") + e.file + ".desktop";
        const TRun check = RunProgram("desktop-file-validate", {path});
        EXPECT_EQ(check.code, 0);
        // The validator may print a remark and still return 0, so its output has to be empty as
        // well.
        EXPECT_EQ(check.out + check.err, "");
        const QStringList lines = QString::fromUtf8(ReadAll(path)).split('\n');
        // The list is searched for a whole line: "Exec=Client" with an argument after it would not
        // count.
        EXPECT_TRUE(lines.contains(QStringLiteral("Exec=%1").arg(e.exec)));
        EXPECT_TRUE(lines.contains(QStringLiteral("Name[zh_CN]=%1").arg(e.chineseName)));
        EXPECT_TRUE(lines.contains(QStringLiteral("Icon=%1").arg(e.icon)));
        EXPECT_TRUE(QFileInfo(Bin(e.exec)).isExecutable());
        for (int size : {16, 32, 48, 256}) {
            // A missing or unreadable file gives a null image of size 0x0, so the size check below
            // covers that too.
            const QImage icon(
                Root("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(e.icon));
            EXPECT_EQ(icon.size(), QSize(size, size));
            EXPECT_TRUE(icon.hasAlphaChannel());
        }
    }
}

TEST_F(Package, InstalledProgramsRunFromTheUnpackedRoot)
{
    // dpkg-deb -x only unpacks and looks at no dependencies, so these programs run against the
    // libraries of this machine.
    const TRun version = RunProgram(Bin("ffdcheck"), {"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, QStringLiteral("ffdcheck %1\n").arg(SHELL_VERSION));

    const TRun catalogue = RunProgram(
        Bin("ffdcheck"),
        {"catalogue", Root("usr/share/shell/demo/Projects/AddressBook/AddressBook.FFD")});
    EXPECT_EQ(catalogue.code, 0) << catalogue.err.toStdString();
    // Output that is not JSON gives an empty object, whose TableCount reads as 0 and fails below;
    // the raw output is then printed.
    const QJsonObject json = QJsonDocument::fromJson(catalogue.out.toUtf8()).object();
    EXPECT_EQ(json.value("TableCount").toInt(), 2) << catalogue.out.toStdString();
    EXPECT_TRUE(catalogue.out.contains("ContactGroup"));

    const TRun help = RunProgram(Bin("skiff"), {"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith("usage: skiff")) << help.out.toStdString();

    const TRun client = RunProgram(Bin("Client"), {"--version"});
    EXPECT_EQ(client.code, 0) << client.err.toStdString();
    EXPECT_EQ(client.out, QStringLiteral("Client %1\n").arg(SHELL_VERSION));
}

// ---------------------------------------------------------------------------
// Where the installed programs keep their files, with a HOME of the test's own.

TEST_F(Package, InstalledClientFillsTheUsersFolderFromTheDemoOnItsFirstStart)
{
    TTestFolder home;
    const QString user = home.Path(".local/share/Shell/");
    // Read-only, as a system's tree may be to the user: the copy must become
    // writable all the same.
    const QString demo = Root("usr/share/shell/demo/");
    // The modes are not put back: cases that run later in the same process find the demo files
    // read-only.
    for (QDirIterator it(demo, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // RunProgram does not fit here, because it waits for the program to end and Client stays at
    // its login.
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.Path());
    env.remove("XDG_DATA_HOME");
    env.remove("XDG_CONFIG_HOME");
    // Chromium's sandbox refuses to run as root, and the test may be run by root.
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    client.setProcessEnvironment(env);
    // It waits at its splash window and login, with the files in place by then.
    client.start(Bin("Client"), {});
    ASSERT_TRUE(client.waitForStarted());
    QDeadlineTimer deadline(20000);
    // Looks every 50 ms, for at most 20 seconds. "system.ini" is taken as the sign that the copy
    // is complete, so it has to be the last file Client writes: the kill below could otherwise cut
    // another one short.
    while (!QFileInfo::exists(user + "system.ini") && !deadline.hasExpired() &&
           client.state() == QProcess::Running)
        QThread::msleep(50);
    client.kill();
    client.waitForFinished();
    // Walks the demo and not the user's folder, so each demo file must have an equal copy, while
    // further files made by Client do no harm.
    QDirIterator it(demo, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString file = QDir(demo).relativeFilePath(it.next());
        EXPECT_EQ(ReadAll(user + file), ReadAll(demo + file)) << file.toStdString();
        ++files;
    }
    // "system.ini", two projects, two databases and five media samples make 10. Without the count,
    // an empty demo folder would pass with nothing compared.
    EXPECT_EQ(files, 10);
    // By its mode: asking the system would say yes to root for any file.
    EXPECT_TRUE(QFile::permissions(user + "Data/AddressBook.db") & QFile::WriteOwner);
}

TEST_F(Package, InstalledFfdcheckTakesALooseProjectsPathsFromTheFolderClientReads)
{
    TTestFolder t;
    // Neither a database nor a "system.ini" lies beside this copy, so the project's own folder
    // cannot supply what the check needs.
    const QString project = t.Path("loose/AddressBook.FFD");
    QDir().mkpath(t.Path("loose"));
    ASSERT_TRUE(
        QFile::copy(Root("usr/share/shell/demo/Projects/AddressBook/AddressBook.FFD"), project));

    // Installed: the user's data folder, empty before Client's first start.
    const QString home = t.Path("home");
    const TRun before = RunProgram(Bin("ffdcheck"), {"check", project}, home);
    EXPECT_EQ(before.code, 1);
    EXPECT_TRUE(before.out.contains("cannot connect")) << before.out.toStdString();
    const QString user = home + "/.local/share/Shell/Data";
    QDir().mkpath(user);
    ASSERT_TRUE(
        QFile::copy(Root("usr/share/shell/demo/Data/AddressBook.db"), user + "/AddressBook.db"));
    // Only the database file was added since the run before, so the change from code 1 to 0 shows
    // which folder the project's path is taken from.
    const TRun after = RunProgram(Bin("ffdcheck"), {"check", project}, home);
    EXPECT_EQ(after.code, 0) << after.out.toStdString() << after.err.toStdString();

    // Portable: a copy of ffdcheck with "system.ini" and the database beside it.
    const QString portable = t.Path("portable/");
    QDir().mkpath(portable + "Data");
    // QFile::copy carries the permissions over, so the copy can be executed.
    ASSERT_TRUE(QFile::copy(Bin("ffdcheck"), portable + "ffdcheck"));
    ASSERT_TRUE(QFile::copy(Root("usr/share/shell/demo/system.ini"), portable + "system.ini"));
    ASSERT_TRUE(QFile::copy(Root("usr/share/shell/demo/Data/AddressBook.db"),
                            portable + "Data/AddressBook.db"));
    // The home named here has no database, so success can only come from the files beside the
    // program.
    const TRun besideIt =
        RunProgram(portable + "ffdcheck", {"check", project}, t.Path("empty-home"));
    EXPECT_EQ(besideIt.code, 0) << besideIt.out.toStdString() << besideIt.err.toStdString();
}

// `skiff receive` says where files go on its first line; it gives up after a second.
QString ReceiveFolderLine(const QString& skiff, const QString& home, bool readOnlyProgramFolder)
{
    QStringList command{skiff, "receive", "--timeout", "1"};
    // QProcess takes the program apart from its arguments; what is left in the list is "receive
    // --timeout 1".
    QString program = command.takeFirst();
    if (readOnlyProgramFolder) {
        const QString folder = QFileInfo(skiff).absolutePath();
        if (::geteuid() != 0) {
            // Read and search permission are enough to start skiff from the folder, but no file
            // can be made in it.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        } else {
            // Modes do not stop root: a read-only bind mount in a mount namespace
            // of this run's own does.
            command = QStringList{"-m",
                                  "sh",
                                  "-c",
                                  "mount --bind \"$1\" \"$1\" && "
                                  "mount -o remount,bind,ro \"$1\" && exec \"$2\" receive "
                                  "--timeout 1",
                                  "sh",
                                  folder,
                                  skiff};
            // The shell gets "sh" as $0, the folder as $1 and skiff as $2. Binding the folder onto
            // itself makes it a mount point, which can then be made read-only without touching the
            // file system around it. exec lets skiff's exit code come back as the result, and the
            // mount disappears with the namespace.
            program = "unshare";
        }
    }
    const TRun run = RunProgram(program, command, home);
    // Gives the folder its write permission back, without which its contents could not be deleted
    // at the end. It does so in the writable run too, where it only sets the owner's usual modes.
    if (::geteuid() != 0)
        QFile::setPermissions(QFileInfo(skiff).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(run.code, 1) << run.err.toStdString(); // no file came
    return run.out.section('\n', 0, 0);
}

TEST_F(Package, InstalledSkiffReceivesBesideItselfOnlyWhenItCanWriteThere)
{
    TTestFolder home;
    // The unpacked root can be written: a portable copy.
    EXPECT_EQ(ReceiveFolderLine(Bin("skiff"), home.Path(), false),
              QStringLiteral("==接收文件在%1目录下==").arg(Bin("MyFiles")));
    // A folder left over from the writable run would make the last check of this case fail.
    QDir(Bin("MyFiles")).removeRecursively();

    // As installed, where the program's folder cannot be written.
    const QString line = ReceiveFolderLine(Bin("skiff"), home.Path(), true);
    // An empty line as root may mean that unshare was refused and skiff never ran. The trial with
    // "true" tells that apart: where namespaces do work, an empty line still fails below.
    if (line.isEmpty() && ::geteuid() == 0 && RunProgram("unshare", {"-m", "true"}).code != 0)
        GTEST_SKIP() << "no mount namespace here to make the program's folder read-only";
    EXPECT_EQ(line, QStringLiteral("==接收文件在%1目录下==").arg(home.Path("Downloads/MyFiles")));
    EXPECT_TRUE(QFileInfo(home.Path("Downloads/MyFiles")).isDir());
    // The fallback must leave no trace beside the program.
    EXPECT_FALSE(QFileInfo::exists(Bin("MyFiles")));
}

} // namespace
