/*
 * Checks the check command of ffdcheck, which compares project files with their databases and
 * prints one line for each problem. Most tests start from one sound schema and project text,
 * replace a piece of either, build a program folder from the result and compare the printed lines
 * in order. No lines go with exit code 0, problems with 1. Further tests run the check on
 * PostgreSQL, on a system without its project file, on the example copied from the README and on
 * the demo systems.
 */
#include "TINIParams.h"
#include "TestDatabase.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QStringList lines;
    QByteArray err;
};

// An empty workingDir leaves the child in the folder the test runs in. Passing another one shows
// that the result does not depend on where the tool is started.
ToolRun ffdcheck(const QStringList& args, const QString& workingDir = {})
{
    QProcess p;
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(BinDir() + "ffdcheck", args);
    EXPECT_TRUE(p.waitForFinished(60000));
    ToolRun run{p.exitCode(), {}, p.readAllStandardError()};
    // Empty pieces are dropped, the one after the last newline among them, so the number of lines
    // is the number of reported problems.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (!line.isEmpty())
            run.lines.append(line);
    return run;
}

// The sound starting point: whole-number keys, Person linked to Dept through DeptID, and RecFlag
// as the last column of both tables. Statements must end in ";\n", since runSchema splits there.
// The check cases search for pieces of this text, so a change in wording or spacing here has to be
// carried over to them.
const char* const Schema =
    "create table Dept (DeptID integer primary key, Name varchar(20), RecFlag char(1));\n"
    "create table Person (PersonID integer primary key, DeptID integer, Name varchar(20), "
    "Born date, RecFlag char(1));\n";

// Entries joined by "+" belong together by position. Person lists Name, PersonID, DeptID and Born,
// so its fourth caption is 生日 and the 1 in 0+0+0+1 marks Born as the date. RecFlag is in the
// tables but not listed. The data source is written with a backslash and relative to the program
// folder, and must lead to Data/shop.db.
const char* const Project = "[DatabaseOptions]\n"
                            "DBParamsCount=1\n"
                            "ConnectString=Provider=SQLite;Data Source=Data\\shop.db\n"
                            "TableCount=2\n"
                            "[DBParamsNameOptions]\nDBParamsname0=DBMS Name\n"
                            "[DBParamsValueOptions]\nDBParamsvalue0=SQLite\n"
                            "[TableDetailOptions]\nTableName0=Dept\nTableName1=Person\n"
                            "[TableIndexOptions]\nDept=DeptID\nPerson=PersonID\n"
                            "[TableTreeNameOptions]\nDept=Name\nPerson=Name\n"
                            "[FieldNameOptions]\nDept=Name+DeptID\n"
                            "Person=Name+PersonID+DeptID+Born\n"
                            "[FieldDetailOptions]\nDept=部门+编号\nPerson=姓名+编号+部门+生日\n"
                            "[DATEOptions]\nPerson=0+0+0+1\n";

// Runs the statements one at a time and stops at the first that fails, after recording its text
// and the database's message. The bool lets a test stop there too. The QSqlDatabase copy shares
// the caller's connection; it and the query are gone on return, so they do not hold up removing
// the connection.
bool runSchema(QSqlDatabase db, const QString& schema)
{
    for (const QString& statement : schema.split(";\n", Qt::SkipEmptyParts)) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            ADD_FAILURE() << statement.toStdString() << ": " << q.lastError().text().toStdString();
            return false;
        }
    }
    return true;
}

// A program folder with system.ini, Projects/Shop/Shop.FFD and Data/shop.db.
struct Fixture {
    TTestFolder folder;
    QString ffd;
    QString ini;

    // Writes the files first, then creates the database and closes it again, so the tool finds a
    // finished folder. Failures in here are recorded without stopping the test, since a
    // constructor cannot use the ASSERT macros.
    Fixture(const QString& schema, const QString& project)
    {
        ini = folder.WriteGbk("system.ini", u"[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\n"
                                            u"Tool0=Shop\n[ToolsNameOptions]\nShop=商店\n"_qs);
        ffd = folder.WriteGbk("Projects/Shop/Shop.FFD", project);
        // SQLite creates a missing database file but not the folder it lies in.
        QDir().mkpath(folder.Path("Data"));
        // Connection names are shared by the whole process, and adding one that exists replaces
        // the earlier connection, so each fixture draws its own.
        const QString name = "fixture-" + QString::number(QRandomGenerator::global()->generate());
        {
            // The inner block ends the life of this handle before removeDatabase is called. Qt
            // warns that the connection is still in use when a handle outlives it.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(folder.Path("Data/shop.db"));
            EXPECT_TRUE(db.open());
            runSchema(db, schema);
        }
        QSqlDatabase::removeDatabase(name);
    }
};

// One variation of the sound texts. An empty "from" leaves its text as it is, so a case may change
// the schema, the project file, both or neither. The name becomes part of the test's name and may
// hold only letters, digits and underscores.
struct CheckCase {
    const char* name;
    const char* schemaFrom; // replaced in the schema by schemaTo
    const char* schemaTo;
    const char* projectFrom; // replaced in the project file by projectTo
    const char* projectTo;
    // Parts of lines are enough, as a message may go on: the whole-numbers one ends with the
    // column's type in brackets. An empty list means the check must find nothing and exit with 0.
    QStringList expected; // each printed line holds one of these, in order
};

// Returns the text with every occurrence of "from" replaced. Since all of them change, "from" must
// be long enough to hit one place: "Person=Name" also begins the FieldNameOptions entry, which is
// why one case includes the section heading that follows. A "from" that is not found is a failure,
// as the case would otherwise test the unchanged text.
QString replaced(const char* text, const char* from, const char* to)
{
    QString s = QString::fromUtf8(text);
    if (from && *from) {
        EXPECT_TRUE(s.contains(QString::fromUtf8(from))) << from;
        s.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    }
    return s;
}

class CheckProblems : public testing::TestWithParam<CheckCase> {};

// Runs each case twice on the same folder, by its project file and by system.ini. The first run is
// held against the expected texts, the second against the first.
TEST_P(CheckProblems, OneLineEach)
{
    const CheckCase& k = GetParam();
    Fixture f(replaced(Schema, k.schemaFrom, k.schemaTo),
              replaced(Project, k.projectFrom, k.projectTo));
    // The project file alone, run from elsewhere: its program folder is found above it.
    const ToolRun run = ffdcheck({"check", f.ffd}, QDir::tempPath());
    EXPECT_EQ(run.exitCode, k.expected.isEmpty() ? 0 : 1) << run.err.toStdString();
    // Stops here when the counts differ, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(run.lines.size(), k.expected.size()) << run.lines.join("\n").toStdString();
    for (int i = 0; i < k.expected.size(); ++i)
        EXPECT_TRUE(run.lines[i].contains(k.expected[i]))
            << run.lines[i].toStdString() << " lacks " << k.expected[i].toStdString();

    // Through system.ini: the same lines, each naming the project file.
    const ToolRun all = ffdcheck({"check", f.ini});
    // Going through system.ini must change neither the exit code nor the number of lines, only put
    // the project file's path and ": " before each.
    EXPECT_EQ(all.exitCode, run.exitCode);
    ASSERT_EQ(all.lines.size(), run.lines.size());
    for (int i = 0; i < all.lines.size(); ++i)
        EXPECT_EQ(all.lines[i], f.ffd + ": " + run.lines[i]);
}

// One change can bring several lines. Without DeptID in its list, Person has 3 fields while its
// captions and DATEOptions still have 4 entries, so the missing link is followed by two length
// problems. A key of numeric(9,0) passes because it has no decimals, while numeric(10,2) does not.
// In the password case the value {s3;cret} holds a semicolon inside its braces and must be masked
// as a whole, not cut at the semicolon.
INSTANTIATE_TEST_SUITE_P(
    ffdcheck, CheckProblems,
    testing::Values(
        CheckCase{"Clean", "", "", "", "", {}},
        CheckCase{"WholeNumberDecimalKeyIsFine",
                  "PersonID integer primary key",
                  "PersonID numeric(9,0)",
                  "",
                  "",
                  {}},
        CheckCase{"MissingTable",
                  "",
                  "",
                  "TableName1=Person",
                  "TableName1=People",
                  {"table People: cannot be read"}},
        CheckCase{"MissingListedField",
                  "",
                  "",
                  "Person=Name+PersonID+DeptID+Born\n",
                  "Person=Name+PersonID+DeptID+Born+Phone\n",
                  {"table Person: listed field \"Phone\" does not exist"}},
        CheckCase{"NoRecFlag",
                  "Born date, RecFlag char(1)",
                  "Born date",
                  "",
                  "",
                  {"table Person: has no RecFlag column"}},
        CheckCase{"RecFlagNotLast",
                  "Born date, RecFlag char(1)",
                  "RecFlag char(1), Born date",
                  "",
                  "",
                  {"table Person: RecFlag is not the last column"}},
        CheckCase{"TextKey",
                  "PersonID integer primary key",
                  "PersonID varchar(10)",
                  "",
                  "",
                  {"table Person: key field \"PersonID\" is not of whole numbers"}},
        CheckCase{"FractionKey",
                  "DeptID integer primary key",
                  "DeptID numeric(10,2)",
                  "",
                  "",
                  {"table Dept: key field \"DeptID\" is not of whole numbers"}},
        CheckCase{"MissingParentLink",
                  "DeptID integer, Name",
                  "Name",
                  "Person=Name+PersonID+DeptID+Born\n",
                  "Person=Name+PersonID+Born\n",
                  {"table Person: parent-link column \"DeptID\" is missing",
                   "table Person: FieldDetailOptions has 4 entries, more than the 3 listed",
                   "table Person: DATEOptions has 4 entries, more than the 3 listed"}},
        CheckCase{"TreeNameNotListed",
                  "",
                  "",
                  "Person=Name\n[FieldNameOptions]",
                  "Person=Born2\n[FieldNameOptions]",
                  {"table Person: tree-name field \"Born2\" is not among the listed fields"}},
        CheckCase{"KeyNotListed",
                  "",
                  "",
                  "Person=Name+PersonID+DeptID+Born\n",
                  "Person=Name+DeptID+Born\n",
                  {"table Person: key field \"PersonID\" is not among the listed fields",
                   "table Person: FieldDetailOptions has 4 entries, more than the 3 listed",
                   "table Person: DATEOptions has 4 entries, more than the 3 listed"}},
        CheckCase{"CaptionsLonger",
                  "",
                  "",
                  "Person=姓名+编号+部门+生日\n",
                  "Person=姓名+编号+部门+生日+电话\n",
                  {"table Person: FieldDetailOptions has 5 entries, more than the 4 listed "
                   "fields"}},
        CheckCase{"RoleListLonger",
                  "",
                  "",
                  "[DATEOptions]\n",
                  "[MailOptions]\nPerson=0+0+0+0+1\n[DATEOptions]\n",
                  {"table Person: MailOptions has 5 entries, more than the 4 listed fields"}},
        CheckCase{"ColumnOfNoType",
                  "Born date, RecFlag",
                  "Born, RecFlag",
                  "",
                  "",
                  {"table Person: column \"Born\" has no known type"}},
        CheckCase{"WrongDatabaseFile",
                  "",
                  "",
                  "Data\\shop.db",
                  "Data\\none.db",
                  {"cannot connect with \"Provider=SQLite;Data Source=Data\\none.db\""}},
        CheckCase{
            "UnknownProvider", "", "", "Provider=SQLite", "Provider=Jet", {"cannot connect with"}},
        // The password never reaches the output.
        CheckCase{"PasswordsHidden",
                  "",
                  "",
                  "Data\\shop.db",
                  "Data\\none.db;Password=s3cret;PWD={s3;cret}",
                  {"cannot connect with \"Provider=SQLite;Data Source=Data\\none.db;Password=***;"
                   "PWD=***\""}},
        CheckCase{"SeveralProblemsInOrder",
                  "Name varchar(20), RecFlag char(1));\ncreate",
                  "RecFlag char(1), Name varchar(20));\ncreate",
                  "Dept=Name+DeptID\n",
                  "Dept=Name+DeptID+Boss\n",
                  {"table Dept: listed field \"Boss\" does not exist",
                   "table Dept: RecFlag is not the last column"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Repeats the key check on a server database, where the type is reported under PostgreSQL's own
// name: varchar(9) comes back as "character varying". The whole line is compared here, so any
// further problem would fail the test.
TEST(ffdcheck, ChecksAProjectOnPostgreSQL)
{
    const std::unique_ptr<TTestDatabase> db =
        TTestDatabase::Create(TTestDatabase::Kind::PostgreSQL);
    // Without a database there is nothing to check, and the pointer is used right below.
    ASSERT_TRUE(db);
    // The people's key is text here; the rest is as in SQLite.
    const QString schema =
        QString(Schema).replace("PersonID integer primary key", "PersonID varchar(9) primary key");
    for (const QString& statement : schema.split(";\n", Qt::SkipEmptyParts))
        ASSERT_TRUE(db->Exec(statement));
    // Only the connect string is exchanged. The rest of the project, its DBMS Name included, stays
    // as for SQLite.
    const QString cs = db->ConnectString();
    TTestFolder folder;
    const QString ffd = folder.WriteGbk(
        "Shop.FFD", QString(Project).replace("Provider=SQLite;Data Source=Data\\shop.db", cs));
    const ToolRun run = ffdcheck({"check", ffd});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines, QStringList{"table Person: key field \"PersonID\" is not of whole numbers "
                                     "(character varying)"});
}

// A listed system without a project file counts as a problem found, with exit code 1, and not as
// wrong use. The message gives the system's display name 没有, not its folder name Gone.
TEST(ffdcheck, MissingProjectOfASystem)
{
    TTestFolder folder;
    const QString ini =
        folder.WriteGbk("system.ini", u"[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\n"
                                      u"Tool0=Gone\n[ToolsNameOptions]\nGone=没有\n"_qs);
    const ToolRun run = ffdcheck({"check", ini});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.lines.size(), 1);
    EXPECT_TRUE(run.lines[0].contains(u"the project file of system \"没有\" is missing"_qs));
}

// The ```ini block below the README's "## Project files": what a reader copies.
QString readmeProjectExample()
{
    // SHELL_README is the path of the README, set by the build. Each way of not finding the
    // example returns an empty string, which the calling test reports together with that path.
    QFile file(QStringLiteral(SHELL_README));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // The newlines on both sides make the whole line match, so a longer heading or a mention
    // within a sentence is passed over.
    const qsizetype heading = text.indexOf(QStringLiteral("\n## Project files\n"));
    if (heading < 0)
        return {};
    const QString fence = QStringLiteral("```ini\n");
    const qsizetype begin = text.indexOf(fence, heading);
    // Searched from behind the opening fence. When that fence was not found, begin is -1 and this
    // result means nothing, so both are tested before either is used.
    const qsizetype end = text.indexOf(QStringLiteral("\n```"), begin + fence.size());
    if (begin < 0 || end < 0)
        return {};
    // The added 1 keeps the newline that ends the last line. With begin at 100, a fence of 7
    // characters and the closing match at 150, this takes 44 characters, from 107 to 150.
    return text.mid(begin + fence.size(), end + 1 - begin - fence.size());
}

TEST(ffdcheck, ReadmeProjectExampleWorksWhenCopied)
{
    const QString example = readmeProjectExample();
    ASSERT_TRUE(example.contains(QStringLiteral("[DatabaseOptions]"))) << SHELL_README;

    // The program folder a reader would make: the example as the project file,
    // beside the database it names with the tables and columns it lists.
    TTestFolder folder;
    // Places system.ini at the top of the folder, so that the tool can find the program folder
    // above the project file.
    folder.WriteGbk(QStringLiteral("system.ini"),
                    u"[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\nTool0=AddressBook\n"
                    u"[ToolsNameOptions]\nAddressBook=通讯录\n"_qs);
    const QString ffd =
        folder.WriteGbk(QStringLiteral("Projects/AddressBook/AddressBook.FFD"), example);
    QDir().mkpath(folder.Path(QStringLiteral("Data")));
    const QString name = "readme-" + QString::number(QRandomGenerator::global()->generate());
    {
        // In a block of its own, so that the handle is gone when removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder.Path(QStringLiteral("Data/AddressBook.db")));
        ASSERT_TRUE(db.open());
        // These tables follow the README's example. When its tables or listed fields change, this
        // schema has to change with them, each table keeping RecFlag as its last column.
        ASSERT_TRUE(runSchema(
            db,
            QStringLiteral(
                "create table ContactGroup (GroupID integer primary key, GroupName varchar(40), "
                "RecFlag char(1));\n"
                "create table Contact (ContactID integer primary key, GroupID integer, "
                "Name varchar(40), Email varchar(80), RecFlag char(1));\n")));
    }
    QSqlDatabase::removeDatabase(name);

    // Given the project file alone, the tool must still find Data/AddressBook.db from the program
    // folder.
    const ToolRun run = ffdcheck({QStringLiteral("check"), ffd});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines, QStringList());

    // A comment after a value would become part of it: "DBMS Name" must be
    // read as named, or the record lists take the wrong paging dialect.
    TINIParams catalogue;
    // The check prints problems, not the values it read, so the file is loaded once more in the
    // test's own process to look at them.
    ResetCatalogue(catalogue);
    LoadProject(catalogue, ffd);
    EXPECT_EQ(GetDBParam(catalogue, QStringLiteral("DBMS Name")), QStringLiteral("SQLite"));
    EXPECT_EQ(catalogue.TableName, QStringList({"ContactGroup", "Contact"}));
    // Tables and keys pair up by index: GroupID belongs to ContactGroup and ContactID to Contact.
    EXPECT_EQ(catalogue.TableIndexOptions, QStringList({"GroupID", "ContactID"}));
}

// Checks the demo systems together through system.ini, then one of them by its project file alone.
// Both ways must find no problem, and the printed lines are shown when one does.
TEST(ffdcheck, DemoSystemsCheckClean)
{
    const ToolRun run = ffdcheck({"check", BinDir() + "system.ini"});
    EXPECT_EQ(run.exitCode, 0) << run.lines.join("\n").toStdString();
    EXPECT_TRUE(run.lines.isEmpty());
    const ToolRun one = ffdcheck({"check", BinDir() + "Projects/MediaArchive/MediaArchive.FFD"});
    EXPECT_EQ(one.exitCode, 0) << one.lines.join("\n").toStdString();
}

} // namespace
