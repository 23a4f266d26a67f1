// The one way the programs write a user's file: whole or not at all, where a
// link points, the old file kept when the write fails.
#include "TSafeFile.h"
#include "TSmallFileSystem.h"
#include "TUnwritable.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Its text shares no prefix with the new content, so a target that was only partly overwritten
// matches neither.
const QByteArray Old("the old content\n");

// What a case leaves on disk before the write.
struct TPlace {
    // Takes just the paths; a case that needs a mount or a lock sets `guard` and `problem` on the
    // finished object.
    TPlace(const QString& path, const QString& lands, const QString& link = {})
        : path(path), lands(lands), link(link)
    {
    }
    QString path;                // what the write is asked to write
    QString lands;               // the file that holds the content afterwards (or the old one)
    QString link;                // a link that must still be a link afterwards
    std::shared_ptr<void> guard; // a mount held while the case runs
    QString problem;             // why the case cannot run here
};

// One row of the table. `make` is a function because the paths exist only once Check has made its
// folder, and because each row runs twice, for Write and for Copy, on a fresh folder each time.
struct TTargetCase {
    const char* what;
    std::function<TPlace(const TTestFolder&)> make;
    bool written;       // the write succeeds
    bool oldThere;      // a file with Old stood at `lands`
    qint64 size = 4096; // bytes written
};

// The mask can be read only by setting it, so it is set to 0 and put back at once. Between the two
// calls the whole process has mask 0; no other thread may create files then.
mode_t Umask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Hidden is needed because Check looks for names with a leading dot. "." and ".." are left out, as
// they would match that search in every folder.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

const TTargetCase TargetCases[] = {
    {"new file",
     [](const TTestFolder& f) {
         QDir().mkpath(f.Path("out"));
         return TPlace{f.Path("out/new.txt"), f.Path("out/new.txt")};
     },
     true, false},
    {"existing file",
     [](const TTestFolder& f) {
         const QString path = f.WriteBytes("out/old.txt", Old);
         // Mode 0640 differs from the 0644 a new file gets under the common mask 022, so a
         // replacement that forgot the old mode would show.
         QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
         return TPlace{path, path};
     },
     true, true},
    {"relative path",
     [](const TTestFolder& f) {
         const QString path = f.WriteBytes("out/rel.txt", Old);
         // The relative name resolves against the working folder, which is process-wide; the
         // fixture's TearDown puts it back.
         QDir::setCurrent(f.Path());
         return TPlace{"out/rel.txt", path};
     },
     true, true},
    {"through a link",
     [](const TTestFolder& f) {
         const QString file = f.WriteBytes("real/data.txt", Old);
         QDir().mkpath(f.Path("out"));
         QFile::link(file, f.Path("out/link.txt"));
         return TPlace{f.Path("out/link.txt"), file, f.Path("out/link.txt")};
     },
     true, true},
    {"through relative links in a chain",
     [](const TTestFolder& f) {
         const QString file = f.WriteBytes("real/data.txt", Old);
         QDir().mkpath(f.Path("out/sub"));
         ::symlink("../../real/data.txt", QFile::encodeName(f.Path("out/sub/second")).constData());
         ::symlink("sub/second", QFile::encodeName(f.Path("out/first")).constData());
         // A relative link is read from the folder that holds it: out/first leads to
         // out/sub/second, and from out/sub the path ../../real/data.txt leads to real/data.txt.
         // Resolving either one from the working folder would miss the file.
         return TPlace{f.Path("out/first"), file, f.Path("out/first")};
     },
     true, true},
    {"link to a file yet to be made",
     [](const TTestFolder& f) {
         QDir().mkpath(f.Path("real"));
         QDir().mkpath(f.Path("out"));
         // The link dangles here. The write has to create real/later.txt and leave the link alone,
         // not put a file in the link's place.
         QFile::link(f.Path("real/later.txt"), f.Path("out/link.txt"));
         return TPlace{f.Path("out/link.txt"), f.Path("real/later.txt"), f.Path("out/link.txt")};
     },
     true, false},
    {"full small file system",
     [](const TTestFolder& f) {
         QDir().mkpath(f.Path("small"));
         auto mount = std::make_shared<TSmallFileSystem>(f.Path("small"), 64 * 1024);
         TPlace place(f.Path("small/old.txt"), f.Path("small/old.txt"));
         // Without this the mount would end with the lambda's local pointer, before the write
         // takes place.
         place.guard = mount;
         place.problem = mount->Problem();
         // The old file goes in after the mount, since a file written to the folder earlier would
         // be hidden by it. The 1 MiB of new content is sixteen times the 64 KiB there, so the
         // write must run out of room.
         if (place.problem.isEmpty())
             f.WriteBytes("small/old.txt", Old);
         return place;
     },
     false, true, 1 << 20},
    {"read-only folder",
     [](const TTestFolder& f) {
         const QString path = f.WriteBytes("locked/old.txt", Old);
         // The lock comes after the old file is written; the other way round the set-up itself
         // would be refused.
         auto lock = std::make_shared<TUnwritable>(f.Path("locked"));
         TPlace place(path, path);
         place.guard = lock;
         place.problem = lock->Problem();
         return place;
     },
     false, true},
    {"missing folder",
     [](const TTestFolder& f) {
         return TPlace{f.Path("nowhere/new.txt"), f.Path("nowhere/new.txt")};
     },
     false, false},
    {"a folder in the way",
     [](const TTestFolder& f) {
         QDir().mkpath(f.Path("out/taken"));
         return TPlace{f.Path("out/taken"), f.Path("out/taken")};
     },
     false, false},
};

class SafeWrite : public testing::TestWithParam<TTargetCase> {
protected:
    // Runs after skipped and failed cases too, so a changed working folder does not reach the next
    // test.
    void TearDown() override { QDir::setCurrent(start_); }
    QString start_ = QDir::currentPath();
};

// Write and Copy, each over the whole table.
enum class Way { Write, Copy };

// Prepares the place, writes by one of the two ways, then compares the file, its mode, the link
// and the folder with the row. It returns void because GTEST_SKIP and ASSERT_EQ leave by a plain
// return.
void Check(const TTargetCase& c, Way way)
{
    // Declared before `place`, so it is destroyed after it: the mount or lock held by the guard is
    // released while the folder still exists.
    TTestFolder folder;
    const TPlace place = c.make(folder);
    if (!place.problem.isEmpty())
        GTEST_SKIP() << place.problem.toStdString();
    // Read before the write, as the replacement would hide the old mode. It means something only
    // where `oldThere` is true.
    const QFileDevice::Permissions before = QFileInfo(place.lands).permissions();
    QByteArray content(c.size, 'x');
    // The prefix makes the content four bytes longer than `size`: 4100 for the default 4096.
    content.prepend("new ");
    QString error;
    bool ok = false;
    if (way == Way::Write) {
        ok = TSafeFile::Write(place.path, content, error);
    } else {
        const QString source = folder.WriteBytes("source/file.bin", content);
        ok = TSafeFile::Copy(source, place.path, error);
        EXPECT_EQ(ReadAll(source), content) << "the source stays";
    }
    EXPECT_EQ(ok, c.written) << error.toStdString();
    // The error text must be empty exactly when the write succeeded, so a failure without a reason
    // is caught as well.
    EXPECT_EQ(error.isEmpty(), c.written) << error.toStdString();
    if (c.written) {
        EXPECT_EQ(ReadAll(place.lands), content);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(place.lands).constData(), &st), 0);
        if (c.oldThere) {
            EXPECT_EQ(QFileInfo(place.lands).permissions(), before)
                << "a replaced file keeps its mode";
        } else {
            // With mask 022 this expects 0644. A temporary file made with 0600 and merely renamed
            // would fail here.
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~Umask()) << "a new file gets the usual mode";
        }
    } else if (c.oldThere) {
        EXPECT_EQ(ReadAll(place.lands), Old) << "a failed write keeps the old file";
    } else {
        // Holds for a missing file and for the folder in the way, since a folder is not a regular
        // file.
        EXPECT_FALSE(QFileInfo(place.lands).isFile());
    }
    if (!place.link.isEmpty()) {
        EXPECT_TRUE(QFileInfo(place.link).isSymLink()) << "the link stays a link";
    }
    // Nothing is left beside the file: no temporary, whatever happened.
    const QString lands = QFileInfo(place.lands).absolutePath();
    // In the missing folder case there is nothing to list, and the write must not have made the
    // folder's file either.
    const QStringList left = QFileInfo(lands).isDir() ? Entries(lands) : QStringList();
    for (const QString& name : left)
        EXPECT_FALSE(name.startsWith(u'.'))
            << name.toStdString() << " left in " << lands.toStdString();
}

TEST_P(SafeWrite, WritesWholeWhereTheNameLeadsOrKeepsTheOldFile)
{
    Check(GetParam(), Way::Write);
}

TEST_P(SafeWrite, CopiesTheSameWay)
{
    Check(GetParam(), Way::Copy);
}

INSTANTIATE_TEST_SUITE_P(Targets, SafeWrite, testing::ValuesIn(TargetCases),
                         [](const testing::TestParamInfo<TTargetCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names: "new file" becomes "new_file".
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Names one file in three ways: by its own path, through a link and by a path with "..". A copy
// that emptied the target before reading would destroy its own source, so each must succeed and
// change nothing.
TEST(SafeCopy, OntoItselfThroughALinkKeepsTheFile)
{
    TTestFolder folder;
    const QString file = folder.WriteBytes("media/clip.avi", Old);
    QFile::link(file, folder.Path("media/also.avi"));
    for (const QString& to :
         {file, folder.Path("media/also.avi"), folder.Path("media/../media/clip.avi")}) {
        QString error;
        EXPECT_TRUE(TSafeFile::Copy(file, to, error)) << error.toStdString();
        EXPECT_EQ(ReadAll(file), Old) << to.toStdString();
    }
    EXPECT_TRUE(QFileInfo(folder.Path("media/also.avi")).isSymLink());
}

TEST(SafeCopy, RefusesWhatIsNoRegularFileAtOnce)
{
    TTestFolder folder;
    const QString pipe = folder.Path("pipe");
    // Opening a pipe for reading waits until a writer comes, and none does here; reading /dev/zero
    // never ends. A copy that opened or read first and checked the type later would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString target = folder.WriteBytes("out.bin", Old);
    for (const QString& from :
         {pipe, folder.Path(), folder.Path("missing"), QString("/dev/zero")}) {
        QString error;
        EXPECT_FALSE(TSafeFile::Copy(from, target, error)) << from.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadAll(target), Old);
    }
}

} // namespace
