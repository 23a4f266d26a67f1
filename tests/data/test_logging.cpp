// The data log: a failed statement or connection writes one line of
// "shell.data" with what the error box leaves out, never a password, and
// nothing below warnings unless the rules turn it on.
#include "TLogCapture.h"
#include "TestDatabase.h"
#include "TestFiles.h" // readable values in test failures

#include "DataLog.h"
#include "TConnectString.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TMessages.h"

#include <gtest/gtest.h>

namespace {

// The same category name must be used by the data log, or each lookup in a capture below finds
// nothing.
const QString Category = "shell.data";

// A real database whose connection string carries a password: the server's
// own for PostgreSQL, one the driver ignores for SQLite.
struct TLoggedDatabase {
    std::unique_ptr<TTestDatabase> db;
    QString connectString;
    QString password;
};

// Leaves db null when no database could be made, so a caller must assert on it before touching
// connectString or password, which are then empty.
TLoggedDatabase Open(TTestDatabase::Kind kind)
{
    TLoggedDatabase d;
    d.db = TTestDatabase::Create(kind);
    if (!d.db)
        return d;
    if (kind == TTestDatabase::Kind::PostgreSQL) {
        d.password = TPostgresServer::FromEnvironment().password;
        d.connectString = d.db->ConnectString();
    } else {
        d.password = "Sq1iteSecretWord";
        // Without the added part an SQLite string would hold nothing to mask, and the search for a
        // leaked password would prove nothing.
        d.connectString = d.db->ConnectString() + ";Password=" + d.password;
    }
    return d;
}

// No line of the capture holds the password.
void ExpectNoPassword(const TLogCapture& log, const QString& password)
{
    // An empty text is contained in any string, so without this check a missing password would
    // look like a leak on the first line searched.
    ASSERT_FALSE(password.isEmpty());
    for (const TLogCapture::Line& line : log.Lines())
        EXPECT_FALSE(line.text.contains(password)) << line.text.toStdString();
}

class DataLog : public testing::TestWithParam<TTestDatabase::Kind> {};

TEST_P(DataLog, AFailedStatementLogsItWithTheDatabasesWordsAndNoPassword)
{
    const TLoggedDatabase d = Open(GetParam());
    ASSERT_TRUE(d.db);
    // T exists, so the select below fails on its column Nope, while the insert fails on its
    // missing table.
    ASSERT_TRUE(d.db->Exec("create table T (ID integer primary key, Name varchar(20))"));
    TScopedMessageRecorder messages;
    TDBDataModule module;
    ASSERT_TRUE(module.Connect(d.connectString));

    const struct {
        QString statement;
        bool write;
        QString what;
    } cases[] = {
        {"select Nope from T", false, "reading failed:"},
        {"insert into Nowhere values (?)", true, "writing failed:"},
    };
    for (const auto& c : cases) {
        // A fresh capture per statement, begun after Connect, keeps the one line counted below
        // from being mixed with those of the connection or of the other case.
        TLogCapture log;
        if (c.write) {
            // The write is given "1" for its one placeholder, so the missing table is what it
            // fails on, not a missing value.
            EXPECT_FALSE(module.ExecuteStatement(d.connectString, c.statement, {"1"}));
        } else {
            TDBQuery q;
            module.OpenQuery(d.connectString, c.statement, {}, q);
            EXPECT_FALSE(q.Active());
        }
        ASSERT_FALSE(module.LastErrorText().isEmpty());
        const QStringList lines = log.Texts(Category, QtInfoMsg);
        ASSERT_EQ(lines.size(), 1) << log.Dump().toStdString();
        EXPECT_TRUE(lines[0].startsWith(c.what)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.statement)) << lines[0].toStdString();
        // An error text may run over several lines. simplified() turns line breaks and runs of
        // spaces into single spaces, the form it has inside one log line.
        EXPECT_TRUE(lines[0].contains(module.LastErrorText().simplified()))
            << lines[0].toStdString();
        // Finding the mask shows that the connection string is in the line with its password
        // replaced. The absence of the password alone would also hold if the string were left out.
        EXPECT_TRUE(lines[0].contains("Password=***")) << lines[0].toStdString();
        ExpectNoPassword(log, d.password);
    }
    // One message for each failed statement: the log line comes in addition to the error box and
    // does not add a second one.
    EXPECT_EQ(messages.entries.size(), 2);
}

TEST_P(DataLog, AFailedConnectionLogsTheMaskedStringAndWhy)
{
    const TLoggedDatabase d = Open(GetParam());
    ASSERT_TRUE(d.db);
    // The server refuses a wrong password; SQLite finds no file.
    const QString wrong = "Wr0ngPassw0rd";
    // Either way the string holds the wrong password, so that is the one the log could leak. For
    // SQLite the folder is missing too, so the driver cannot simply create the file.
    QString cs = d.connectString;
    if (GetParam() == TTestDatabase::Kind::PostgreSQL)
        cs.replace(d.password, wrong);
    else
        cs = "Provider=SQLite;Data Source=/nonexistent/a.db;Password=" + wrong;
    TScopedMessageRecorder messages;
    TDBDataModule module;
    TLogCapture log;
    EXPECT_FALSE(module.Connect(cs));
    const QStringList lines = log.Texts(Category, QtInfoMsg);
    ASSERT_EQ(lines.size(), 1) << log.Dump().toStdString();
    EXPECT_TRUE(lines[0].startsWith("cannot connect to")) << lines[0].toStdString();
    // The masked form is worked out from the very string given to Connect, so the rest of the
    // string has to be logged unchanged.
    EXPECT_TRUE(lines[0].contains(TConnectString::Masked(cs))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(module.LastErrorText().simplified())) << lines[0].toStdString();
    ExpectNoPassword(log, wrong);
    // The real password is looked for as well, although for PostgreSQL it was replaced in the
    // string before connecting.
    ExpectNoPassword(log, d.password);
}

TEST_P(DataLog, WithoutRulesNothingBelowWarningsIsWritten)
{
    // Rules from the environment would replace the defaults that this test is about, so it is
    // skipped instead of failing for them.
    if (TLogCapture::RulesFromEnvironment())
        GTEST_SKIP() << "QT_LOGGING_RULES or QT_LOGGING_CONF is set";
    EXPECT_TRUE(lcData().isWarningEnabled());
    EXPECT_FALSE(lcData().isInfoEnabled());
    EXPECT_FALSE(lcData().isDebugEnabled());
    const TLoggedDatabase d = Open(GetParam());
    ASSERT_TRUE(d.db);
    TScopedMessageRecorder messages;
    TDBDataModule module;
    TLogCapture log(TLogCapture::Rules::Default);
    TDBQuery q;
    module.OpenQuery(d.connectString, "select Nope from Nowhere", {}, q);
    EXPECT_FALSE(q.Active());
    // The failure did happen and was reported once, so the empty log below is not due to a
    // statement that never ran.
    EXPECT_EQ(messages.entries.size(), 1);
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Dump().toStdString();
}

// Runs the tests above once per kind of database. The lambda's text becomes the end of the test
// name, so it has to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Log, DataLog,
                         testing::Values(TTestDatabase::Kind::SQLite,
                                         TTestDatabase::Kind::PostgreSQL),
                         [](const auto& info) { return std::string(KindName(info.param)); });

} // namespace
