/*
 * Checks which messages are recorded, and what state is left, when a connection cannot be made or
 * its server goes down. Calls go through TDBDataModule, which takes a connection string with each
 * statement, while a TScopedMessageRecorder collects what is reported. The parameterised test runs
 * one sequence of calls over many unusable strings. The later tests look at a missing SQLite file
 * and at a PostgreSQL server that is paused and resumed, inside and outside a transaction.
 */
#include "TestDatabase.h"

#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Entry = TMessageRecorder::Entry;

Entry error(const QString& text)
{
    return {TMessages::Kind::Error, text, {}};
}

// Connection strings that cannot give a connection, for whatever reason.
struct BrokenCase {
    const char* name;
    QString text; // "%PG%" stands for the test server's host and port
};

// Fills in the server details at run time, since they come from the environment. %PG% expands to
// two settings, Data Source and Port; text without placeholders comes back unchanged.
QString withServer(QString text)
{
    const TPostgresServer s = TPostgresServer::FromEnvironment();
    return text.replace("%PG%", "Data Source=" + s.host + ";Port=" + s.port)
        .replace("%USER%", s.user)
        .replace("%PASSWORD%", s.password);
}

class BrokenConnection : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenConnection, ConnectionMessageThenTheStatementsOwn)
{
    // Cases without %PG% need no test server, so the check is limited to those that have it.
    if (GetParam().text.contains("%PG%")) {
        ASSERT_FALSE(TPostgresServer::FromEnvironment().host.isEmpty())
            << "SHELL_PG_* are not set: run through scripts/test";
    }
    const QString cs = withServer(GetParam().text);
    auto good = TTestDatabase::Create(TTestDatabase::Kind::SQLite);
    ASSERT_TRUE(good);
    TScopedMessageRecorder messages;
    // This folder does not exist, so the case with a relative Data Source has no file to find in
    // it.
    TDBDataModule module("/nonexistent/");

    ASSERT_TRUE(module.Connect(good->ConnectString()));
    // A failed Connect drops the earlier connection but keeps its string, so CurrentConnectString
    // does not tell whether the module is connected; IsConnected does.
    EXPECT_FALSE(module.Connect(cs));
    EXPECT_FALSE(module.IsConnected());
    EXPECT_EQ(module.CurrentConnectString(), good->ConnectString()); // keeps its old value
    EXPECT_EQ(messages.entries, QList<Entry>{error(ConnectFailed)});

    messages.Clear();
    TDBQuery q;
    // OpenQuery returns true even though nothing was opened. Success has to be read from
    // q.Active().
    EXPECT_TRUE(module.OpenQuery(cs, "select 1", {}, q));
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(messages.entries,
              (QList<Entry>{error(ConnectFailed), error(ReadFailed + "select 1\n")}));

    messages.Clear();
    // The message holds the statement with its question mark, without the bound value 1.
    EXPECT_FALSE(module.ExecuteStatement(cs, "delete from T where ID=?", {"1"}));
    EXPECT_EQ(messages.entries, (QList<Entry>{error(ConnectFailed),
                                              error(WriteFailed + "delete from T where ID=?\n")}));

    messages.Clear();
    // Filled beforehand to show that a failed call leaves the caller's list as it was.
    QStringList kinds{"Int"};
    EXPECT_FALSE(module.ReadFieldKinds(cs, "T", kinds));
    EXPECT_EQ(kinds, QStringList{"Int"});
    EXPECT_EQ(messages.entries,
              (QList<Entry>{error(ConnectFailed),
                            error(ColumnsFailed + "select * from T where 1=0 \n")}));

    // Still usable on a good string.
    messages.Clear();
    module.OpenQuery(good->ConnectString(), "select 2", {}, q);
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.AsString(0), "2");
    EXPECT_TRUE(messages.entries.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenConnection,
    testing::Values(
        BrokenCase{"Empty", ""}, BrokenCase{"Garbage", "this is not a connection string"},
        BrokenCase{"UnknownProvider", "Provider=SQLOLEDB;Data Source=srv;Initial Catalog=a"},
        BrokenCase{"UnclosedQuote", "Provider=SQLite;Data Source=\"/tmp/a.db"},
        BrokenCase{"MissingSQLiteFile", "Provider=SQLite;Data Source=/nonexistent/dir/a.db"},
        BrokenCase{"MissingRelativeFile", "Data Source=Data\\none.db"},
        BrokenCase{"NothingListens", "Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;"
                                     "Initial Catalog=x;User ID=u;Password=p"},
        BrokenCase{"WrongPassword", "Provider=PostgreSQL;%PG%;Initial Catalog=postgres;"
                                    "User ID=%USER%;Password=\"not it\""},
        BrokenCase{"NoSuchDatabase", "Provider=PostgreSQL;%PG%;Initial Catalog=nowhere_db;"
                                     "User ID=%USER%;Password=\"%PASSWORD%\""},
        BrokenCase{"NoSuchDsn", "DSN=NoSuchSource"},
        BrokenCase{"NoSuchOdbcDriver", "Driver={No Such Driver};Database=/tmp/x.db"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Faults, MissingSQLiteFileIsNotCreated)
{
    QTemporaryDir dir;
    TScopedMessageRecorder messages;
    TDBDataModule module(dir.path() + "/");
    // SQLite by default creates a database file that is missing when opened, so a mistyped path
    // could pass as an empty database. The test requires a failure and no new file.
    EXPECT_FALSE(module.Connect("Data Source=missing.db"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.db")));
}

TEST(Faults, ServerThatGoesDownAndComesBack)
{
    TOwnPostgres server;
    ASSERT_TRUE(server.Ok());
    const QString cs = server.ConnectString();
    TScopedMessageRecorder messages;
    TDBDataModule module;
    ASSERT_TRUE(module.ExecuteStatement(cs, "create table T (ID integer, RecFlag varchar(1))", {}));
    ASSERT_TRUE(module.ExecuteStatement(cs, "insert into T values (?, ?)", {"1", "0"}));
    TDBQuery q;
    const QString select = "select ID from T where RecFlag=?";

    // The first call after the pause finds the broken connection and reports just the read
    // failure. Later calls try to connect again first, which puts ConnectFailed ahead of their own
    // message.
    ASSERT_TRUE(server.Pause());
    // The connection still looks open: the statement fails and says so.
    module.OpenQuery(cs, select, {"0"}, q);
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(messages.entries, QList<Entry>{error(ReadFailed + select + "\n")});
    // From then on: the connection message, then the statement's own.
    messages.Clear();
    module.OpenQuery(cs, select, {"0"}, q);
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(messages.entries,
              (QList<Entry>{error(ConnectFailed), error(ReadFailed + select + "\n")}));
    messages.Clear();
    EXPECT_FALSE(module.ExecuteStatement(cs, "update T set RecFlag=?", {"1"}));
    EXPECT_EQ(messages.entries, (QList<Entry>{error(ConnectFailed),
                                              error(WriteFailed + "update T set RecFlag=?\n")}));

    // The same module recovers without an explicit Connect: the next statement reconnects, and the
    // row inserted before the pause is still there.
    ASSERT_TRUE(server.Resume());
    messages.Clear();
    module.OpenQuery(cs, select, {"0"}, q);
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.AsString(0), "1");
    EXPECT_TRUE(module.ExecuteStatement(cs, "update T set RecFlag=?", {"1"}));
    EXPECT_TRUE(messages.entries.isEmpty());
}

TEST(Faults, ServerDownInsideATransaction)
{
    TOwnPostgres server;
    ASSERT_TRUE(server.Ok());
    const QString cs = server.ConnectString();
    TScopedMessageRecorder messages;
    TDBDataModule module;
    // The table is created before the transaction begins. PostgreSQL rolls back create table too,
    // so inside it the table would be gone and the final count would fail.
    ASSERT_TRUE(module.ExecuteStatement(cs, "create table T (ID integer, RecFlag varchar(1))", {}));
    ASSERT_TRUE(module.BeginTransaction(cs));
    ASSERT_TRUE(module.ExecuteStatement(cs, "insert into T values (?, ?)", {"1", "0"}));
    ASSERT_TRUE(server.Pause());
    EXPECT_FALSE(module.ExecuteStatement(cs, "insert into T values (?, ?)", {"2", "0"}));
    // The failed statement has already ended the transaction, so there is nothing left to commit
    // and CommitTransaction returns false.
    EXPECT_FALSE(module.InTransaction());
    EXPECT_FALSE(module.CommitTransaction());
    ASSERT_TRUE(server.Resume());
    // Drops the messages of the failed calls, so that the last check covers just the query after
    // the server is back.
    messages.Clear();
    TDBQuery q;
    module.OpenQuery(cs, "select count(*) from T", {}, q);
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.AsString(0), "0"); // nothing of the broken transaction was kept
    EXPECT_TRUE(messages.entries.isEmpty());
}

} // namespace
