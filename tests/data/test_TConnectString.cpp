/*
 * Pins down how a connection string is parsed into a provider, a Qt driver name and the settings
 * for that driver. Tables of strings feed three parameterised suites: strings that must be
 * accepted, strings that must be refused with a reason, and Access strings that are refused with
 * an import command. Single tests cover the list of pairs and the masking of passwords. Each parse
 * gets the program folder as its second argument, and relative file names are expected below it.
 */
#include "TConnectString.h"

#include <gtest/gtest.h>

namespace {

using P = TConnectString::Provider;

// One accepted string and the value each getter must then give. Text is UTF-8, and an empty string
// stands for a setting that is not used.
struct GoodCase {
    const char* name;
    const char* text;
    P provider;
    const char* driver;
    const char* database;
    const char* host;
    // -1 means that the string names no port; no default port of the provider is filled in.
    int port;
    const char* user;
    const char* password;
};

class GoodStrings : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodStrings, ChooseTheDriverAndItsSettings)
{
    const GoodCase& k = GetParam();
    // The folder ends in a slash and is the base for relative files: Data\通讯录.db becomes
    // /opt/shell/Data/通讯录.db, and ../x.db becomes /opt/x.db.
    const TConnectString cs = TConnectString::Parse(QString::fromUtf8(k.text), "/opt/shell/");
    // Stops here with the parser's reason, as the getters below would only add noise.
    ASSERT_TRUE(cs.IsValid()) << cs.Error().toStdString();
    EXPECT_EQ(cs.provider(), k.provider);
    EXPECT_EQ(cs.DriverName(), k.driver);
    EXPECT_EQ(cs.DatabaseName(), QString::fromUtf8(k.database));
    EXPECT_EQ(cs.HostName(), QString::fromUtf8(k.host));
    EXPECT_EQ(cs.Port(), k.port);
    EXPECT_EQ(cs.UserName(), QString::fromUtf8(k.user));
    EXPECT_EQ(cs.Password(), QString::fromUtf8(k.password));
}

// Inside quotes a doubled quote is one quote and a semicolon is plain text, so "p;w=""x""" reads
// as p;w="x". When a key comes twice, the last one wins, in any case. For ODBC the source name is
// passed without its key, while a string with its own Driver goes through unchanged. A quoted
// value is rewritten in ODBC's braces: Password="a;b" becomes Password={a;b}.
INSTANTIATE_TEST_SUITE_P(
    ConnectString, GoodStrings,
    testing::Values(
        GoodCase{"SQLiteRelativeWithBackslashes", "Provider=SQLite;Data Source=Data\\通讯录.db",
                 P::SQLite, "QSQLITE", "/opt/shell/Data/通讯录.db", "", -1, "", ""},
        GoodCase{"SQLiteIsTheDefault", " data source = /srv/a b.db ; ", P::SQLite, "QSQLITE",
                 "/srv/a b.db", "", -1, "", ""},
        GoodCase{"SQLiteDotDot", "Provider=sqlite;Database=../x.db", P::SQLite, "QSQLITE",
                 "/opt/x.db", "", -1, "", ""},
        GoodCase{"SQLiteInMemory", "Provider=SQLite;Data Source=:memory:", P::SQLite, "QSQLITE",
                 ":memory:", "", -1, "", ""},
        GoodCase{"PostgreSQL",
                 "Provider=PostgreSQL;Data Source=127.0.0.1;Port=5433;Initial Catalog=shop;"
                 "User ID=clerk;Password=\"p;w=\"\"x\"\"\"",
                 P::PostgreSQL, "QPSQL", "shop", "127.0.0.1", 5433, "clerk", "p;w=\"x\""},
        GoodCase{"PostgreSQLOtherKeyNames",
                 "PROVIDER=postgresql;server=db.local;database=d;uid=u;pwd='it''s';x=y",
                 P::PostgreSQL, "QPSQL", "d", "db.local", -1, "u", "it's"},
        GoodCase{"LastOfAKeyCounts", "Provider=PostgreSQL;Database=a;database=b", P::PostgreSQL,
                 "QPSQL", "b", "", -1, "", ""},
        GoodCase{"MySQL", "Provider=MySQL;Server=h;Database=d;User=u;Password=", P::MySQL, "QMYSQL",
                 "d", "h", -1, "u", ""},
        GoodCase{"DsnGoesToOdbc", "DSN=Sales;UID=u;PWD=p", P::ODBC, "QODBC", "Sales;UID=u;PWD=p",
                 "", -1, "", ""},
        GoodCase{"OwnDriverGoesToOdbcUnchanged", "Driver={SQLite3};Database=/tmp/a.db", P::ODBC,
                 "QODBC", "Driver={SQLite3};Database=/tmp/a.db", "", -1, "", ""},
        GoodCase{"BracedDriverValue", "Driver={SQLite3};Database={/tmp/a;b.db}", P::ODBC, "QODBC",
                 "Driver={SQLite3};Database={/tmp/a;b.db}", "", -1, "", ""},
        GoodCase{"OdbcProviderDataSourceIsTheDsn", "Provider=ODBC;Data Source=Sales", P::ODBC,
                 "QODBC", "Sales", "", -1, "", ""},
        GoodCase{"AdoOdbcProvider", "Provider=MSDASQL;DSN=Sales;Password=\"a;b\"", P::ODBC, "QODBC",
                 "Sales;Password={a;b}", "", -1, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    const char* text;
};

class BrokenStrings : public testing::TestWithParam<BadCase> {};

// Checks only that some reason is given; its wording is free to change.
TEST_P(BrokenStrings, AreRefusedWithAReason)
{
    const TConnectString cs = TConnectString::Parse(QString::fromUtf8(GetParam().text), "/p/");
    EXPECT_FALSE(cs.IsValid());
    EXPECT_FALSE(cs.Error().isEmpty());
}

// SegmentWithoutEquals is the unbraced twin of the accepted BracedDriverValue: its file name
// breaks at the semicolon and leaves "b.db" with no key. OnlyBlanks has empty segments, which are
// allowed after a real pair but do not make a connection alone. 70000 lies above 65535, the
// highest port.
INSTANTIATE_TEST_SUITE_P(
    ConnectString, BrokenStrings,
    testing::Values(BadCase{"Empty", ""}, BadCase{"OnlyBlanks", "  ;  ; "},
                    BadCase{"UnknownProvider",
                            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb"},
                    BadCase{"NoEquals", "Data Source"},
                    BadCase{"SegmentWithoutEquals", "Driver={SQLite3};Database=/tmp/a;b.db"},
                    BadCase{"NoKey", "=a.db"}, BadCase{"UnclosedQuote", "Data Source=\"a.db"},
                    BadCase{"UnclosedBrace", "Driver={SQLite3;Database=a"},
                    BadCase{"TextAfterQuote", "Data Source=\"a\"b"},
                    BadCase{"SQLiteWithoutFile", "Provider=SQLite;Password=x"},
                    BadCase{"PortNotANumber", "Provider=PostgreSQL;Data Source=h;Port=5x"},
                    BadCase{"PortOutOfRange", "Provider=PostgreSQL;Data Source=h;Port=70000"},
                    BadCase{"OdbcWithoutSource", "Provider=ODBC;UID=u"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectString, KeepsEveryPairAndLooksUpAnyCase)
{
    const TConnectString cs =
        TConnectString::Parse("Provider=SQLite; Data Source = a.db ;X='1'", "/p/");
    ASSERT_TRUE(cs.IsValid());
    // Must stop the test on a wrong count, because the lines below index into the list. X counts
    // as a pair although no provider uses it.
    ASSERT_EQ(cs.Pairs().size(), 3);
    // Blanks around a key go, while the blank inside it and its case stay as written.
    EXPECT_EQ(cs.Pairs()[1].key, "Data Source");
    EXPECT_EQ(cs.Pairs()[1].value, "a.db");
    EXPECT_EQ(cs.Value("DATA SOURCE"), "a.db");
    EXPECT_EQ(cs.Value("x"), "1");
    // Null and not just empty, so a caller can tell a missing key from one written with no value.
    EXPECT_TRUE(cs.Value("none").isNull());
}

// What is printed or shown of a connection string: every password "***",
// the rest as written; a string that does not read hides all after the first
// password.
TEST(ConnectString, MaskedHidesEveryPassword)
{
    // The semicolon in {s3;cret} must not end the password early. Where the quote is never closed,
    // nobody can tell where the password ends, so X=1 goes too. In the last string the password
    // itself reads well, but the segment "broken" does not, and all after the password is cut.
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"Provider=SQLite;Data Source=a.db", "Provider=SQLite;Data Source=a.db"},
        {"Provider=PostgreSQL;Password=s3cret;User ID=u",
         "Provider=PostgreSQL;Password=***;User ID=u"},
        {"DSN=x; pwd = {s3;cret} ;UID=u", "DSN=x;pwd=***;UID=u"},
        {"Driver={X};PWD='it''s3cret'", "Driver={X};PWD=***"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=s3cret",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=***"},
        {"Provider=MySQL;Passwd=s3cret", "Provider=MySQL;Passwd=***"},
        {"Password=\"s3;cret;X=1", "Password=***"},
        {"Host=h;password=s3cret;Port=x;broken", "Host=h;password=***"},
    };
    for (const auto& c : cases) {
        const QString masked = TConnectString::Masked(c.text);
        EXPECT_EQ(masked, QString::fromUtf8(c.masked)) << c.text;
        // Each password in the table contains "s3" and nothing else does, so this catches a leaked
        // piece even if the expected text were wrong.
        EXPECT_FALSE(masked.contains("s3")) << c.text;
    }
    EXPECT_TRUE(TConnectString::IsPasswordKey("PWD"));
    EXPECT_TRUE(TConnectString::IsPasswordKey("Password"));
    EXPECT_FALSE(TConnectString::IsPasswordKey("User ID"));
}

// An Access string and the full path of the file that the import command must name.
struct AccessCase {
    const char* name;
    const char* text;
    const char* file;
};

class AccessStrings : public testing::TestWithParam<AccessCase> {};

// Access files are imported, not opened: the reason gives the command that
// imports this very file, and the string that then reaches its copy.
TEST_P(AccessStrings, AreRefusedWithTheImportCommand)
{
    const TConnectString cs =
        TConnectString::Parse(QString::fromUtf8(GetParam().text), "/opt/shell/");
    EXPECT_FALSE(cs.IsValid());
    const QString file = QString::fromUtf8(GetParam().file);
    EXPECT_EQ(cs.AccessFile(), file);
    // Drops the part after the last dot and puts "db" there: /srv/a b.mdb gives /srv/a b.db.
    const QString db = file.section('.', 0, -2) + ".db";
    EXPECT_EQ(cs.Error(),
              u"此系统的数据库是 Access 文件 "_qs + file +
                  u"，须先导入才能打开。请运行：\nffdcheck import-access \""_qs + file +
                  "\" --to \"" + db +
                  u"\"\n再把项目文件中的 ConnectString 改为：Provider=SQLite;Data Source="_qs + db);
}

// A path on a Windows drive or share cannot be reached, so only its file name is kept and sought
// in Data below the program folder: \\srv\s\b.mdb becomes /opt/shell/Data/b.mdb. A relative path
// keeps its folders, and an absolute Unix path stays as it is. With the ODBC driver the file comes
// from DBQ.
INSTANTIATE_TEST_SUITE_P(
    ConnectString, AccessStrings,
    testing::Values(
        AccessCase{"JetOnAWindowsDrive",
                   "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\data\\x.mdb",
                   "/opt/shell/Data/x.mdb"},
        AccessCase{
            "AceRelative",
            "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=Data\\学生.accdb;Persist Security "
            "Info=False",
            "/opt/shell/Data/学生.accdb"},
        AccessCase{"JetOnAShare", "provider=microsoft.jet.oledb.3.51;data source=\\\\srv\\s\\b.mdb",
                   "/opt/shell/Data/b.mdb"},
        AccessCase{"AccessOdbcDriver",
                   "Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=/srv/a b.mdb;UID=admin",
                   "/srv/a b.mdb"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
