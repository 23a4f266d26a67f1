// Where the programs keep their files: beside the program for a portable
// folder, the user's folders for an installed copy.
#include "TProgramFolders.h"
#include "TUnwritable.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The user's folders point into the test's own folder while it runs.
class TScopedHome {
public:
    explicit TScopedHome(const QString& home) : saved_(qgetenv("HOME"))
    {
        qputenv("HOME", home.toLocal8Bit());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            savedXdg_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
    }
    ~TScopedHome()
    {
        qputenv("HOME", saved_);
        for (const Saved& s : savedXdg_)
            if (s.set)
                qputenv(s.name, s.value);
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QByteArray saved_;
    QList<Saved> savedXdg_;
};

// An installed tree: PREFIX/bin, and the demo below PREFIX/share/shell, read-only as a
// package leaves it.
struct TInstalled {
    TTestFolder folder;
    TScopedHome home{folder.Path("home")};
    QString bin = folder.Path("usr/bin");
    QString demo = folder.Path("usr/share/shell/demo");
    QString user = folder.Path("home/.local/share/Shell/");

    TInstalled()
    {
        QDir().mkpath(bin);
        for (const auto& [name, text] : Files) {
            const QString path = folder.WriteBytes("usr/share/shell/demo/" + name, text);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    static inline const QList<std::pair<QString, QByteArray>> Files{
        {"system.ini", "[ToolsOptions]\nToolCount=1\n"},
        {"Projects/Shop/Shop.FFD", "[DatabaseOptions]\nTableCount=1\n"},
        {"Data/Shop.db", QByteArray("SQLite format 3\0", 16)},
        {"Media/sample.txt", "text"},
    };
};

TEST(ClientFolder, APortableFolderIsTheOneBesideTheProgram)
{
    TTestFolder folder;
    TScopedHome home(folder.Path("home"));
    folder.WriteBytes("portable/system.ini", "[ToolsOptions]\nToolCount=0\n");
    // An installed demo next to it changes nothing.
    folder.WriteBytes("share/shell/demo/system.ini", "[ToolsOptions]\nToolCount=1\n");
    const QString portable = folder.Path("portable");
    EXPECT_EQ(TProgramFolders::ClientFolder(portable), portable + '/');
    EXPECT_EQ(TProgramFolders::PrepareClientFolder(portable), portable + '/');
    EXPECT_FALSE(QFileInfo::exists(folder.Path("home/.local/share/Shell")));
}

TEST(ClientFolder, AnInstalledProgramFillsTheUsersFolderOnItsFirstStartOnly)
{
    TInstalled t;
    EXPECT_EQ(TProgramFolders::UserDataFolder(), t.user);
    EXPECT_EQ(TProgramFolders::ClientFolder(t.bin), t.user);
    EXPECT_FALSE(QFileInfo::exists(t.user));

    // First start: the demo is copied, and the user may edit the copy. Its
    // mode says so; asking the system would say yes to root for any file.
    EXPECT_EQ(TProgramFolders::PrepareClientFolder(t.bin), t.user);
    for (const auto& [name, bytes] : TInstalled::Files) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ReadAll(t.user + name), bytes);
        EXPECT_TRUE(QFile::permissions(t.user + name) & QFile::WriteOwner);
    }

    // Second start: the user's files are read as they are, not filled again.
    t.folder.WriteBytes("home/.local/share/Shell/system.ini", "[ToolsOptions]\nToolCount=2\n");
    QFile::remove(t.user + "Media/sample.txt");
    EXPECT_EQ(TProgramFolders::PrepareClientFolder(t.bin), t.user);
    EXPECT_EQ(ReadAll(t.user + "system.ini"), "[ToolsOptions]\nToolCount=2\n");
    EXPECT_FALSE(QFileInfo::exists(t.user + "Media/sample.txt"));
}

TEST(ClientFolder, ACopyCutShortIsFinishedOnTheNextStartKeepingTheUsersFiles)
{
    // A copy cut short before "system.ini", which comes last, or a user's
    // folder that held files of its own: what is there stays (an edited
    // database above all), what is missing is copied.
    TInstalled t;
    t.folder.WriteBytes("home/.local/share/Shell/Data/Shop.db", "the user's edited database");
    EXPECT_EQ(TProgramFolders::PrepareClientFolder(t.bin), t.user);
    for (const auto& [name, bytes] : TInstalled::Files) {
        if (name == "Data/Shop.db")
            continue;
        EXPECT_EQ(ReadAll(t.user + name), bytes) << name.toStdString();
    }
    EXPECT_EQ(ReadAll(t.user + "Data/Shop.db"), "the user's edited database");
}

TEST(ClientFolder, WithoutAnInstalledDemoTheUsersFolderStaysEmpty)
{
    TTestFolder folder;
    TScopedHome home(folder.Path("home"));
    QDir().mkpath(folder.Path("bin"));
    EXPECT_EQ(TProgramFolders::PrepareClientFolder(folder.Path("bin")),
              folder.Path("home/.local/share/Shell/"));
    EXPECT_FALSE(QFileInfo::exists(folder.Path("home/.local/share/Shell/system.ini")));
}

// Files handed to other programs lie where only the user can read them.
TEST(PrivateFolder, IsTheUsersAloneAndNeverALink)
{
    TTestFolder folder;
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.Path("cache")));
    // Made owner-only, also when it was there for all to read.
    const QString made = TProgramFolders::PrivateFolder("reports");
    QDir().mkpath(folder.Path("cache/Shell/open"));
    QFile::setPermissions(folder.Path("cache/Shell/open"), QFile::Permissions(0x7755));
    const QString tightened = TProgramFolders::PrivateFolder("open");
    // A link put in its place is refused.
    QDir().mkpath(folder.Path("elsewhere"));
    QFile::link(folder.Path("elsewhere"), folder.Path("cache/Shell/linked"));
    const QString linked = TProgramFolders::PrivateFolder("linked");
    qputenv("XDG_CACHE_HOME", saved);

    EXPECT_EQ(made, folder.Path("cache/Shell/reports/"));
    EXPECT_EQ(tightened, folder.Path("cache/Shell/open/"));
    for (const QString& f : {made, tightened})
        EXPECT_EQ(QFileInfo(f).permissions() & 0x0077, 0) << f.toStdString();
    EXPECT_TRUE(linked.isEmpty());
}

TEST(InstalledDataFolder, IsShareShellBesideTheProgramsFolder)
{
    EXPECT_EQ(TProgramFolders::InstalledDataFolder("/opt/x/bin"), "/opt/x/share/shell");
    EXPECT_EQ(TProgramFolders::InstalledDataFolder("/usr/bin/"), "/usr/share/shell");
}

struct TReceivedCase {
    const char* what;
    bool myFilesThere; // "MyFiles" exists beside the program
    bool unwritable;   // the program's folder cannot be written
    bool besideProgram;
};

class ReceivedFilesFolder : public testing::TestWithParam<TReceivedCase> {};

TEST_P(ReceivedFilesFolder, IsBesideTheProgramOnlyWhenItCanBeWrittenThere)
{
    const TReceivedCase c = GetParam();
    TTestFolder folder;
    TScopedHome home(folder.Path("home"));
    const QString bin = folder.Path("bin");
    QDir().mkpath(bin);
    if (c.myFilesThere)
        QDir().mkpath(bin + "/MyFiles");
    std::optional<TUnwritable> unwritable;
    if (c.unwritable) {
        unwritable.emplace(bin);
        if (!unwritable->Problem().isEmpty())
            GTEST_SKIP() << "no way to make a folder unwritable here: "
                         << unwritable->Problem().toStdString();
    }
    const QString expected =
        c.besideProgram ? bin + "/MyFiles" : folder.Path("home/Downloads/MyFiles");
    EXPECT_EQ(TProgramFolders::ReceivedFilesFolder(bin), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReceivedFilesFolder,
    testing::Values(TReceivedCase{"portable, MyFiles to be made", false, false, true},
                    TReceivedCase{"portable, MyFiles there", true, false, true},
                    TReceivedCase{"installed", false, true, false},
                    TReceivedCase{"installed, MyFiles there but read-only", true, true, false}),
    [](const testing::TestParamInfo<TReceivedCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(ReceivedFilesFolder, AFileNamedMyFilesBesideTheProgramIsNoFolder)
{
    TTestFolder folder;
    TScopedHome home(folder.Path("home"));
    folder.WriteBytes("bin/MyFiles", "not a folder");
    EXPECT_EQ(TProgramFolders::ReceivedFilesFolder(folder.Path("bin")),
              folder.Path("home/Downloads/MyFiles"));
}

} // namespace
