/*
 * Exercises TLogin against a real file in a test folder: registration at the first login, the
 * check of later ones, replacing a clear-text password by its hash, and changing the password.
 * Each test builds its own Fixture, brings the file into a starting state where it needs one, and
 * compares outcomes and what is left in the file. Write failures are forced through the process's
 * file size limit, not through a mock.
 */
#include "TLogin.h"

#include "TestFiles.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using Outcome = TLogin::Outcome;

// Members are initialised in the order written, and each is built from the one above it, so the
// order must stay.
struct Fixture {
    TTestFolder folder;
    QString path = folder.Path(QStringLiteral("login.ini"));
    TPasswordStore store{path};
    TLogin login{store};

    QString Stored() { return store.ReadStoredValue(); }
    // Puts the value under its section and key directly, bypassing the store, so the file can hold
    // a password that is not hashed.
    void StoreClearText(const QByteArray& password)
    {
        folder.WriteBytes(QStringLiteral("login.ini"), "[.334]\n.443=" + password + "\n");
    }
};

// Every write to a file fails while this lives, even for root: the file
// size limit is zero (and the signal it would raise is ignored).
class NoFileWrites {
public:
    NoFileWrites()
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The signal is ignored before the limit drops, as its default action would end the
        // process. Only the soft limit is lowered, so it can be raised again without privileges.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileWrites()
    {
        // The limit goes back first, so no write can meet the restored handler while still
        // forbidden.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

} // namespace

TEST(TLogin, FirstLoginRegistersThePasswordAndLaterOnesNeedIt)
{
    Fixture f;
    EXPECT_EQ(f.login.TryLogin(QStringLiteral("Abc 123")), Outcome::Accepted);
    EXPECT_TRUE(TPasswordStore::IsHash(f.Stored()));

    struct Attempt {
        QString typed;
        Outcome outcome;
    };
    // The near misses differ in case, in a missing space and in one extra character, so the match
    // must be exact.
    const Attempt attempts[] = {
        {QStringLiteral("Abc 123"), Outcome::Accepted},
        {QStringLiteral("abc 123"), Outcome::WrongPassword},
        {QStringLiteral("Abc123"), Outcome::WrongPassword},
        {QStringLiteral("Abc 1234"), Outcome::WrongPassword},
        {QString(), Outcome::EmptyPassword},
    };
    const QString registered = f.Stored();
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.typed.toStdString());
        // A fresh store on the same file: the next start of the program.
        TPasswordStore store(f.path);
        TLogin login(store);
        EXPECT_EQ(login.TryLogin(a.typed), a.outcome);
        EXPECT_EQ(store.ReadStoredValue(), registered) << "a login of a hash never rewrites it";
    }
}

TEST(TLogin, MarkerBehavesLikeAMissingEntry)
{
    Fixture f;
    f.StoreClearText(TPasswordStore::NotSetMarker.toLatin1());
    EXPECT_EQ(f.login.TryLogin(QStringLiteral("first")), Outcome::Accepted);
    EXPECT_TRUE(TPasswordStore::Verify(QStringLiteral("first"), f.Stored()));
    // Refused because the marker is gone: the first password was registered in its place.
    EXPECT_EQ(f.login.TryLogin(QStringLiteral("second")), Outcome::WrongPassword);
}

TEST(TLogin, EmptyPasswordIsNeverAcceptedNorStored)
{
    Fixture f;
    EXPECT_EQ(f.login.TryLogin(QString()), Outcome::EmptyPassword);
    EXPECT_EQ(f.login.CheckCurrent(QString()), Outcome::EmptyPassword);
    EXPECT_EQ(f.login.SetNewPassword(QString()), Outcome::EmptyPassword);
    EXPECT_FALSE(QFileInfo::exists(f.path)) << "nothing was read or written";
}

TEST(TLogin, KeyWithoutValueMatchesNoPassword)
{
    Fixture f;
    // The file and section exist but .443 does not. Unlike the missing file of the first test,
    // this must not register whatever is typed.
    f.folder.WriteBytes(QStringLiteral("login.ini"), "[.334]\nother=1\n");
    EXPECT_EQ(f.login.TryLogin(QStringLiteral("anything")), Outcome::WrongPassword);
    EXPECT_EQ(f.login.CheckCurrent(QStringLiteral("anything")), Outcome::WrongPassword);
    EXPECT_EQ(f.Stored(), QString());
}

TEST(TLogin, ClearTextOfAnEarlierInstallationIsReplacedByItsHash)
{
    Fixture f;
    f.StoreClearText("old pass");
    EXPECT_EQ(f.login.TryLogin(QStringLiteral("Old pass")), Outcome::WrongPassword);
    EXPECT_EQ(f.Stored(), QStringLiteral("old pass")) << "a failed login changes nothing";

    EXPECT_EQ(f.login.TryLogin(QStringLiteral("old pass")), Outcome::Accepted);
    const QString stored = f.Stored();
    EXPECT_TRUE(TPasswordStore::IsHash(stored)) << stored.toStdString();
    // Searches the whole file, not just the entry, for a remaining copy.
    EXPECT_FALSE(ReadAll(f.path).contains("old pass"));
    EXPECT_EQ(f.login.TryLogin(QStringLiteral("old pass")), Outcome::Accepted);
}

TEST(TLogin, ClearTextThatCannotBeReplacedStillLogsIn)
{
    Fixture f;
    f.StoreClearText("old pass");
    {
        NoFileWrites guard;
        // The right password still lets the user in; the separate outcome tells that the hash was
        // not written.
        EXPECT_EQ(f.login.TryLogin(QStringLiteral("old pass")), Outcome::AcceptedNotUpgraded);
        EXPECT_FALSE(f.store.LastError().isEmpty());
    }
    EXPECT_EQ(f.Stored(), QStringLiteral("old pass"));
}

TEST(TLogin, FirstLoginThatCannotBeStoredIsRefused)
{
    Fixture f;
    f.StoreClearText(TPasswordStore::NotSetMarker.toLatin1());
    {
        NoFileWrites guard;
        // Accepted would be wrong here, as the password would be unknown at the next start; the
        // marker stays, so registration can be tried again.
        EXPECT_EQ(f.login.TryLogin(QStringLiteral("first")), Outcome::StoreFailed);
    }
    EXPECT_EQ(f.Stored(), TPasswordStore::NotSetMarker);
}

TEST(TLogin, ChangeNeedsTheCurrentPassword)
{
    Fixture f;
    // Before any registration nothing matches, not even the marker itself.
    EXPECT_EQ(f.login.CheckCurrent(QStringLiteral("x")), Outcome::WrongPassword);
    EXPECT_EQ(f.login.CheckCurrent(TPasswordStore::NotSetMarker), Outcome::WrongPassword);

    ASSERT_EQ(f.login.TryLogin(QStringLiteral("one")), Outcome::Accepted);
    EXPECT_EQ(f.login.CheckCurrent(QStringLiteral("One")), Outcome::WrongPassword);
    EXPECT_EQ(f.login.CheckCurrent(QStringLiteral("one")), Outcome::Accepted);
    // SetNewPassword receives only the new password; checking the current one is a separate call
    // made before it.
    EXPECT_EQ(f.login.SetNewPassword(QStringLiteral("two")), Outcome::Accepted);
    EXPECT_EQ(f.login.TryLogin(QStringLiteral("one")), Outcome::WrongPassword);
    EXPECT_EQ(f.login.TryLogin(QStringLiteral("two")), Outcome::Accepted);
}

TEST(TLogin, ClearTextCountsAsCurrentForAChange)
{
    Fixture f;
    f.StoreClearText("legacy");
    EXPECT_EQ(f.login.CheckCurrent(QStringLiteral("legacy")), Outcome::Accepted);
    EXPECT_EQ(f.login.SetNewPassword(QStringLiteral("fresh")), Outcome::Accepted);
    EXPECT_TRUE(TPasswordStore::Verify(QStringLiteral("fresh"), f.Stored()));
    EXPECT_FALSE(ReadAll(f.path).contains("legacy"));
}
