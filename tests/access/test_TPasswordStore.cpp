/*
 * Runs the login password store on real settings files in a folder of each test's own. The tests
 * check what a read gives for an absent, a hand-written or an unreachable file, what a write
 * leaves on disk, and how a typed password compares with a stored string. They work around the
 * store on one side, writing raw bytes before a read or inspecting bytes and permissions after a
 * write. A stored string may be the not-set marker, an Argon2 hash, clear text or empty, and the
 * store must tell these apart.
 */
#include "TPasswordStore.h"

#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Goes through QSettings alone, so that a check does not rest on the store's own reading. The part
// before the slash is the INI group and the rest is the key, matching the hand-written "[.334]"
// and ".443=" lines.
QString StoredInFile(const QString& path)
{
    const QSettings settings(path, QSettings::IniFormat);
    return settings.value(QStringLiteral(".334/.443")).toString();
}

// The login's settings file as an earlier installation (or a hand) left it.
QString WriteStore(const TTestFolder& folder, const QByteArray& content)
{
    return folder.WriteBytes(QStringLiteral("store/login.ini"), content);
}

// Serves as a mask: permissions ANDed with it are empty exactly when group and others have no
// access. The owner's own bits drop out, so the tests leave them open.
QFileDevice::Permissions OtherThanOwner()
{
    return QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
}

} // namespace

TEST(TPasswordStore, MarkerIsThirtyEightLetterJ)
{
    // The marker is written into files, so a changed constant would no longer equal the entries
    // already on disk.
    EXPECT_EQ(TPasswordStore::NotSetMarker, QString(38, u'j'));
}

TEST(TPasswordStore, MissingEntryIsCreatedWithTheMarkerInAPrivateFile)
{
    TTestFolder folder;
    // The file sits in a nested folder so that the folder holding it can be checked for privacy
    // too.
    const QString path = folder.Path(QStringLiteral("config/Shell/login.ini"));
    TPasswordStore store(path);

    // WritePassword is not called here, so the file checked below can come only from constructing
    // the store and this read.
    EXPECT_EQ(store.ReadStoredValue(), TPasswordStore::NotSetMarker);

    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(StoredInFile(path), TPasswordStore::NotSetMarker);
    EXPECT_EQ(QFile::permissions(path) & OtherThanOwner(), QFileDevice::Permissions());
    EXPECT_EQ(QFile::permissions(QFileInfo(path).path()) & OtherThanOwner(),
              QFileDevice::Permissions());
    // The file as written reads back as the same state.
    EXPECT_EQ(TPasswordStore(path).ReadStoredValue(), TPasswordStore::NotSetMarker);
}

TEST(TPasswordStore, ExistingEntriesReadAsStored)
{
    struct Case {
        const char* name;
        QByteArray content;
        QString expected;
    };
    const QString marker = TPasswordStore::NotSetMarker;
    // The hash row needs its quotes: QSettings splits an unquoted value at commas, and
    // "m=65536,t=2,p=1" would come back as a list instead of one string.
    const Case cases[] = {
        {"marker", "[.334]\n.443=" + marker.toLatin1() + "\n", marker},
        {"clear text", "[.334]\n.443=Secret 1\n", QStringLiteral("Secret 1")},
        {"hash", "[.334]\n.443=\"$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g\"\n",
         QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g")},
        // The key exists without the value: an empty value, not a new marker.
        {"key without value", "[.334]\nother=1\n", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestFolder folder;
        const QString path = WriteStore(folder, c.content);
        TPasswordStore store(path);
        EXPECT_EQ(store.ReadStoredValue(), c.expected);
        EXPECT_EQ(ReadAll(path), c.content) << "reading must not rewrite the file";
    }
}

TEST(TPasswordStore, WritesASaltedArgon2idHashAndNeverThePassword)
{
    TTestFolder folder;
    const QString path = folder.Path(QStringLiteral("login.ini"));
    TPasswordStore store(path);

    ASSERT_TRUE(store.WritePassword(QStringLiteral("密码 Abc1")));
    const QString first = store.ReadStoredValue();
    EXPECT_TRUE(first.startsWith(QStringLiteral("$argon2id$"))) << first.toStdString();
    EXPECT_TRUE(TPasswordStore::IsHash(first));
    // A settings file may hold non-ASCII characters in escaped form, so the ASCII tail is searched
    // for as well as the whole UTF-8 text.
    EXPECT_FALSE(ReadAll(path).contains("Abc1"));
    EXPECT_FALSE(ReadAll(path).contains(QStringLiteral("密码 Abc1").toUtf8()));

    // A new salt each time: the same password gives another string.
    ASSERT_TRUE(store.WritePassword(QStringLiteral("密码 Abc1")));
    EXPECT_NE(store.ReadStoredValue(), first);
    EXPECT_EQ(QFile::permissions(path) & OtherThanOwner(), QFileDevice::Permissions());
}

TEST(TPasswordStore, WritingMakesAReadableFilePrivate)
{
    TTestFolder folder;
    const QString path = WriteStore(folder, "[.334]\n.443=old\n");
    // Group and others get read access explicitly, because a strict umask could have made the file
    // private already and the test would then show nothing.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TPasswordStore store(path);
    ASSERT_TRUE(store.WritePassword(QStringLiteral("new")));
    EXPECT_EQ(QFile::permissions(path) & OtherThanOwner(), QFileDevice::Permissions());
    EXPECT_TRUE(TPasswordStore::Verify(QStringLiteral("new"), store.ReadStoredValue()));
}

TEST(TPasswordStore, VerifyComparesExactly)
{
    const QString hash = TPasswordStore::Hash(QStringLiteral("Pass word"));
    // An empty hash would let the refusing rows below pass for the wrong reason, since an empty
    // stored value matches nothing.
    ASSERT_FALSE(hash.isEmpty());
    struct Case {
        QString typed;
        QString stored;
        bool matches;
    };
    // Case, a trailing space and a mere prefix each make a mismatch, for hashes and clear text
    // alike. The marker does not match even itself, so typing 38 letters j does not open a store
    // without a password, and an empty stored value refuses even empty input.
    const Case cases[] = {
        {QStringLiteral("Pass word"), hash, true},
        {QStringLiteral("pass word"), hash, false},
        {QStringLiteral("Pass word "), hash, false},
        {QStringLiteral("Pass"), hash, false},
        {hash, hash, false}, // the hash string itself is no password
        {QStringLiteral("clear"), QStringLiteral("clear"), true},
        {QStringLiteral("Clear"), QStringLiteral("clear"), false},
        {QStringLiteral("clear "), QStringLiteral("clear"), false},
        {TPasswordStore::NotSetMarker, TPasswordStore::NotSetMarker, false},
        {QStringLiteral("x"), QString(), false},
        {QString(), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " against " + c.stored.toStdString());
        EXPECT_EQ(TPasswordStore::Verify(c.typed, c.stored), c.matches);
    }
}

TEST(TPasswordStore, TellsHashesFromClearText)
{
    struct Case {
        QString stored;
        bool hash;
        bool clearText;
    };
    // The prefix alone does not make a hash: "$argon2id$" and a string whose last field is empty
    // both count as clear text. The marker is neither, so IsClearText is not simply the opposite
    // of IsHash.
    const Case cases[] = {
        {TPasswordStore::Hash(QStringLiteral("a")), true, false},
        {QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g"), true, false},
        {QStringLiteral("$argon2i$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaGhhc2g"), true, false},
        {QStringLiteral("$argon2id$"), false, true},
        {QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$"), false, true},
        {QStringLiteral("$2y$10$abcdefghijklmnopqrstuv"), false, true},
        {QStringLiteral("secret"), false, true},
        {TPasswordStore::NotSetMarker, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(TPasswordStore::IsHash(c.stored), c.hash);
        EXPECT_EQ(TPasswordStore::IsClearText(c.stored), c.clearText);
    }
}

TEST(TPasswordStore, UnwritableStoreReportsTheFault)
{
    TTestFolder folder;
    // A file stands where the store's folder would have to be.
    const QString blocker = folder.WriteBytes(QStringLiteral("blocker"), "x");
    // The path leads through a regular file, so the folder cannot be created whatever rights the
    // test runs with; permission bits would not stop root.
    TPasswordStore store(blocker + QStringLiteral("/login.ini"));
    EXPECT_FALSE(store.WritePassword(QStringLiteral("pw")));
    EXPECT_FALSE(store.LastError().isEmpty());
    // Reading still answers: nothing is stored, so the marker.
    EXPECT_EQ(store.ReadStoredValue(), TPasswordStore::NotSetMarker);
}
