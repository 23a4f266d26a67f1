/*
 * Exercises ffdcheck's new-system command from the outside: the tests build a temporary program
 * folder, run the command and inspect what it leaves there. Northwind data is imported into SQLite
 * or a PostgreSQL database, and the resulting list, project file and columns are read back and
 * handed to check, tree, query and report. Refused calls must leave the folder and the database as
 * they were. The last tests need no command run: they give the function that extends system.ini
 * small inputs and compare bytes.
 */
#include "Gbk.h"
#include "TAccessImport.h"
#include "TINIParams.h"
#include "TProjectFiles.h"
#include "TSystemList.h"
#include "TestDatabase.h"
#include "TestFiles.h"
#include "ToolFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {

// Columns of a table in a SQLite file, looked at without the program's help.
QStringList columnsOf(const QString& file, const QString& table)
{
    QStringList names;
    {
        // The inner block ends the life of the handle and the query before removeDatabase is
        // called; Qt warns and may leak when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "columns");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            // The condition is never true, so no row is fetched, yet the result still describes
            // its columns; an empty table works too. The table name goes in unquoted, so it must
            // be a plain identifier.
            q.exec("select * from " + table + " where 1=0");
            for (int i = 0; i < q.record().count(); ++i)
                names.append(q.record().fieldName(i));
        }
    }
    QSqlDatabase::removeDatabase("columns");
    return names;
}

// Runs the statements in order and stops at the first that fails, because ok short-circuits the
// rest. There is no transaction around them, so those already run stay in effect. A database that
// does not open gives false without running anything.
bool execSqlite(const QString& file, const QStringList& statements)
{
    bool ok = true;
    {
        // Scoped like the connection in columnsOf: the handle must be gone before its name is
        // removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "exec");
        db.setDatabaseName(file);
        ok = db.open();
        for (const QString& s : statements)
            ok = ok && QSqlQuery(db).exec(s);
    }
    QSqlDatabase::removeDatabase("exec");
    return ok;
}

// A program folder whose Data/nw.db is Northwind, imported from the fixture.
class NorthwindFolder {
public:
    // Creates Data first, as SQLite makes a missing database file but not a missing directory. The
    // result is that of the import, so callers assert on it before using the tables.
    bool Make(const QString& source)
    {
        QDir(folder.Path()).mkpath("Data");
        TAccessImport import([](const QString&) {}, [](const QString&) {});
        TAccessImport::Options options;
        options.Source = source;
        options.Target = Database();
        return import.Run(options);
    }
    QString Database() const { return folder.Path("Data/nw.db"); }
    QString SystemIni() const { return folder.Path("system.ini"); }
    TTestFolder folder;
};

// A relative path with a Windows separator: it reaches the imported file only if the program
// resolves it against the temporary folder and accepts the backslash.
const QString Sqlite = "Provider=SQLite;Data Source=Data\\nw.db";

// The system's name is fixed as Northwind, which the project path and the "name in use" case below
// rely on. Callers append further options with +.
QStringList newSystem(const QString& ini, const QString& connection, const QString& tables)
{
    return {"new-system",   ini,        "--name",   "Northwind",
            "--connection", connection, "--tables", tables};
}

// Categories -> Products becomes a system that check passes and that tree,
// query and report read, on SQLite and on the run's server.
TEST(NewSystem, NorthwindCategoriesAndProductsBecomeASystem)
{
    REQUIRE_ACCESS_FIXTURE(source, "northwind.mdb");
    // Each pass gets its own folder and its own database, so nothing the SQLite pass adds can
    // satisfy the PostgreSQL one.
    for (const auto kind : {TTestDatabase::Kind::SQLite, TTestDatabase::Kind::PostgreSQL}) {
        SCOPED_TRACE(KindName(kind));
        NorthwindFolder nw;
        // Declared outside the branch so that the server's database object lives until the pass
        // ends; the commands further down still connect to it.
        std::unique_ptr<TTestDatabase> server;
        QString connection = Sqlite;
        if (kind == TTestDatabase::Kind::PostgreSQL) {
            server = TTestDatabase::Create(kind);
            ASSERT_TRUE(server);
            connection = server->ConnectString();
            TAccessImport import([](const QString&) {}, [](const QString&) {});
            TAccessImport::Options options;
            options.Source = source;
            options.Target = connection;
            ASSERT_TRUE(import.Run(options)) << import.Error().toStdString();
        } else {
            ASSERT_TRUE(nw.Make(source));
        }
        // An existing list keeps its bytes: comments, its own letter case, its line ends.
        const QByteArray before =
            Gbk::encode(u"; 我的系统\n[toolsoptions]\ntoolcount=1\n[ToolsRunOptions]\nTool0=Old\n"
                        u"[ToolsNameOptions]\nOld=旧系统\n"_qs);
        nw.folder.WriteBytes("system.ini", before);
        const ToolRun made =
            RunFfdcheck(newSystem(nw.SystemIni(), connection, "Categories,Products") +
                        QStringList{"--add-recflag"});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        EXPECT_TRUE(made.out.contains("table Categories: added the column RecFlag"));
        const QByteArray after = ReadAll(nw.SystemIni());
        // Just three things differ from the bytes before: toolcount goes from 1 to 2, Tool1
        // follows Tool0, and the name line joins its section. The sections are found although they
        // are spelled in another letter case.
        EXPECT_EQ(after, Gbk::encode(u"; 我的系统\n[toolsoptions]\ntoolcount=2\n[ToolsRunOptions]\n"
                                     u"Tool0=Old\nTool1=Northwind\n[ToolsNameOptions]\nOld=旧系统\n"
                                     u"Northwind=Northwind\n"_qs));

        // The project reads back exactly as it is written.
        const QString project = nw.folder.Path("Projects/Northwind/Northwind.FFD");
        TINIParams c;
        LoadProject(c, project);
        EXPECT_EQ(ProjectFileBytes(c), ReadAll(project));
        ASSERT_EQ(c.TableCount, 2);
        EXPECT_EQ(c.TableName, QStringList({"Categories", "Products"}));
        // Compared in lower case, so that the test does not depend on how each database spells
        // column names.
        EXPECT_EQ(c.TableIndexOptions.join(',').toLower(), "categoryid,productid");
        EXPECT_EQ(c.TableTreeNameOptions.join(',').toLower(), "categoryname,productname");
        EXPECT_EQ(c.FieldNameOptions[1], c.FieldDetailOptions[1]);
        // Northwind's Products has ten columns of its own; RecFlag, added as an eleventh, is not
        // offered as a field.
        EXPECT_EQ(SplitPlusList(c.FieldNameOptions[1]).size(), 10);
        EXPECT_EQ(GetDBParam(c, "DBMS Name"), KindName(kind));

        ToolRun run = RunFfdcheck({"check", nw.SystemIni()});
        EXPECT_EQ(run.exitCode, 1); // the old system has no project file
        // One line of output means one complaint, the old system's; the new one adds none.
        EXPECT_EQ(run.out.count('\n'), 1) << run.out.toStdString();
        run = RunFfdcheck({"check", project});
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
        EXPECT_EQ(run.out, "");

        run = RunFfdcheck({"tree", nw.SystemIni()});
        EXPECT_TRUE(run.out.contains("Northwind\n  Beverages(1)\n    Chai(1)\n"))
            << run.out.toStdString();
        // Counts lines indented by four spaces or more. Category lines have two, so they do not
        // match, and the 77 are the products.
        EXPECT_EQ(run.out.count("\n    "), 77); // every product under its category
        // The field is taken from the loaded project, so the query uses the spelling stored there.
        run = RunFfdcheck({"query", nw.SystemIni(), "--system", "Northwind", "--table", "Products",
                           "--field", c.TableTreeNameOptions[1], "--op", "=", "--value", "Chai"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(u"共查询到:1条数据"_qs)) << run.out.toStdString();
        const QString report = nw.folder.Path("beverages.txt");
        // Node 1 is Beverages, shown as Beverages(1) in the tree above; Chang is another of its
        // products.
        run = RunFfdcheck({"report", nw.SystemIni(), "--system", "Northwind", "--node", "1",
                           "--kind", "list", "--out", report});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(ReadAll(report)).contains("Chang"));
    }
}

// Wrong use: a clear reason, exit status 2, and nothing written: neither
// file, nor any column in the database.
TEST(NewSystem, RefusesWrongUseAndWritesNothing)
{
    REQUIRE_ACCESS_FIXTURE(source, "northwind.mdb");
    NorthwindFolder nw;
    ASSERT_TRUE(nw.Make(source));
    // Two tables made to be refused: in Flagged a column follows RecFlag, and in Tags the id 1
    // occurs twice, so it cannot serve as a key.
    ASSERT_TRUE(execSqlite(nw.Database(),
                           {"create table Flagged (ID integer primary key, RecFlag varchar(1), "
                            "Name text)",
                            "create table Tags (id integer, Name text)",
                            "insert into Tags values (1, 'a'), (1, 'b')"}));
    // Already lists Northwind, which the "name in use" case needs.
    const QByteArray list =
        "[ToolsOptions]\r\nToolCount=1\r\n[ToolsRunOptions]\r\nTool0=Northwind\r\n";
    nw.folder.WriteBytes("system.ini", list);
    // Never created here. Nearly all cases name it as their list, so its absence at the end shows
    // that none of them wrote one.
    const QString other = nw.folder.Path("other.ini");
    auto args = [&](const QString& tables, const QStringList& more = {}) {
        return newSystem(other, Sqlite, tables) + more;
    };
    const QStringList recflag{"--add-recflag"};
    // The reason is a fragment that must occur in the error output, not the whole message. Most
    // cases pass --add-recflag, so that the missing column is not what stops them and the intended
    // rule is reached.
    struct Case {
        const char* what;
        QStringList args;
        const char* reason;
    } cases[] = {
        {"unknown table", args("Categories,Nowhere", recflag), "table Nowhere cannot be read"},
        {"chain without a link", args("Categories,Shippers", recflag),
         "table Shippers lacks its link to Categories"},
        {"link of another name", args("Shippers,Orders", recflag),
         "links to Shippers by the column ShipVia"},
        {"no whole-number key", args("Customers", recflag), "--key Customers=COLUMN"},
        {"key of text", args("Products", recflag + QStringList{"--key", "Products=ProductName"}),
         "not of whole numbers"},
        {"key not unique", args("Products", recflag + QStringList{"--key", "Products=CategoryID"}),
         "not unique"},
        {"id not unique", args("Tags", recflag), "--key Tags=COLUMN"},
        {"no RecFlag", args("Categories,Products"), "--add-recflag adds it"},
        {"RecFlag not last", args("Flagged", recflag), "RecFlag is not its last column"},
        {"name in use", newSystem(nw.SystemIni(), Sqlite, "Categories") + recflag,
         "already has a system named Northwind"},
        {"name that needs quotes", args("Order Details", recflag), "cannot stand unquoted"},
        {"option for another table",
         args("Categories", recflag + QStringList{"--key", "Products=ProductID"}),
         "not in --tables"},
        {"unknown name field",
         args("Categories", recflag + QStringList{"--name-field", "Categories=Nom"}),
         "no such column"},
        {"Access string",
         newSystem(other, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb", "Categories"),
         "ffdcheck import-access"},
        {"no tables", {"new-system", other, "--name", "X", "--connection", Sqlite}, "--tables"},
        {"bad --key", args("Categories", {"--key", "Categories"}), "TABLE=COLUMN"},
    };
    // The cases share one folder and database, and the state is checked once after the loop: a
    // write by any of them would show there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = RunFfdcheck(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(ReadAll(nw.SystemIni()), list);
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_FALSE(QFileInfo::exists(nw.folder.Path("Projects")));
    // Flagged is left out because it was created with a RecFlag.
    for (const char* table : {"Categories", "Products", "Shippers", "Orders", "Customers", "Tags"})
        EXPECT_FALSE(columnsOf(nw.Database(), table).contains("RecFlag")) << table;
}

// The key rules: the given column, else a one-column primary key, else a unique "id".
TEST(NewSystem, KeyFromOptionPrimaryKeyOrId)
{
    TTestFolder folder;
    QDir(folder.Path()).mkpath("Data");
    const QString db = folder.Path("Data/k.db");
    // Both tables already end in RecFlag, so the commands here need no --add-recflag. Shelf has a
    // primary key; Book has none, only an Id without repeats.
    ASSERT_TRUE(execSqlite(db, {"create table Shelf (Code integer primary key, Label text, "
                                "Room integer, RecFlag varchar(1))",
                                "create table Book (Id integer, Code integer, Born date, Title "
                                "varchar(20), RecFlag varchar(1))",
                                "insert into Shelf values (7, 'A', 1, '0')",
                                "insert into Book values (1, 7, '2001-02-03', 'X', '0')"}));
    const QString ini = folder.Path("system.ini");
    auto make = [&](const QString& name, const QStringList& more) {
        return RunFfdcheck(QStringList{"new-system", ini, "--name", name, "--connection",
                                       "Provider=SQLite;Data Source=Data/k.db", "--tables",
                                       "Shelf,Book"} +
                           more);
    };
    ToolRun run = make("Shelves", {});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    TINIParams c;
    LoadProject(c, folder.Path("Projects/Shelves/Shelves.FFD"));
    // Code comes from Shelf's primary key, Id from the fallback, which matches "id" in any letter
    // case.
    EXPECT_EQ(c.TableIndexOptions, QStringList({"Code", "Id"}));
    EXPECT_EQ(c.TableTreeNameOptions, QStringList({"Label", "Title"}));
    // One entry for each table, one digit for each field. Book's fields are Id, Code, Born and
    // Title, so the date in third place gives 0+0+1+0; RecFlag is not counted. Shelf has no date
    // and an empty entry.
    EXPECT_EQ(c.DATEOptions, QStringList({"", "0+0+1+0"}));
    EXPECT_EQ(RunFfdcheck({"check", ini}).out, "");

    // The key is given for "shelf" in lower case and still applies to Shelf, as the reason
    // expected below shows.
    run = make("Rooms", {"--key", "shelf=Room", "--name-field", "Book=Title"});
    ASSERT_EQ(run.exitCode, 2); // Book links to Shelf by Code, not by Room
    EXPECT_TRUE(run.err.contains("lacks its link to Shelf")) << run.err.toStdString();
    // Read again from disk: the refused Rooms must not have been added.
    TSystemList systems;
    systems.ReadSystemList(ini);
    EXPECT_EQ(systems.SystemProjects, QStringList({"Shelves"}));
}

// The README's worked example, run as a reader would copy it: into a program
// folder holding the demo's system.ini instead of build/bin, with the
// fixture found where the tests find it.
TEST(NewSystem, ReadmeExampleWorksAsWritten)
{
    REQUIRE_ACCESS_FIXTURE(source, "northwind.mdb");
    QFile readme(SHELL_README);
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // Takes the text after the heading, then what follows the first sh fence, up to the closing
    // fence. If the heading or fence is renamed the block comes out empty and the count of
    // commands below fails.
    const QString block =
        text.section("## Your own data", 1).section("```sh\n", 1).section("```", 0, 0);
    TTestFolder folder;
    QDir(folder.Path()).mkpath("Data");
    folder.WriteBytes("system.ini", ReadAll(SHELL_DEMO "/system.ini"));
    QStringList commands;
    // Joins lines continued with a backslash before splitting, so a command spread over several
    // lines is run as one. The second replacement also redirects paths under build/bin/ in the
    // arguments, not just the program.
    for (const QString& line : QString(block).replace("\\\n", " ").split('\n'))
        if (line.startsWith("build/bin/ffdcheck "))
            commands.append(QString(line)
                                .replace("../shared/fixtures/access/northwind.mdb", source)
                                .replace("build/bin/", folder.Path() + '/'));
    ASSERT_EQ(commands.size(), 3) << block.toStdString();
    // Order matters: the commands share the folder, and later ones build on what earlier ones
    // wrote.
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        // The first word is the program's path, which RunFfdcheck does not take; the rest are its
        // arguments.
        const ToolRun run = RunFfdcheck(QProcess::splitCommand(command).mid(1));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        if (command.contains(" check ")) {
            EXPECT_EQ(run.out, "");
        } else if (command.contains(" import-access ")) {
            EXPECT_TRUE(run.out.contains("Products: 77 rows")) << run.out.toStdString();
        }
    }
    TSystemList systems;
    systems.ReadSystemList(folder.Path("system.ini"));
    // New systems go to the end of the list, after those of the demo.
    EXPECT_EQ(systems.SystemProjects.last(), "Northwind");
}

struct ListCase {
    const char* name;
    const char* before;
    const char* after;
};

class SystemListAppend : public testing::TestWithParam<ListCase> {};

// Appending keeps every byte there and lands where the reader looks.
TEST_P(SystemListAppend, KeepsTheBytesAndReadsBack)
{
    // The starting texts are plain ASCII and so are the same bytes in GBK. The expected text
    // contains Chinese and is converted before comparing.
    const QByteArray after = WithSystemAdded(GetParam().before, "New", u"新系统"_qs);
    EXPECT_EQ(after, Gbk::encode(QString::fromUtf8(GetParam().after)));
}

// The cases fix where lines go and how numbers are read. An empty list gets all three sections
// with CRLF; one with LF keeps LF, even when its last line was not ended. A new key goes after the
// section's last key, before blank lines and comments. A count of 0x1 reads as 1, so the key is
// Tool1 and the count becomes 2. With a count of 0, an existing Tool0 is overwritten. The case
// names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    NewSystem, SystemListAppend,
    testing::Values(
        ListCase{"Empty", "",
                 "[ToolsOptions]\r\nToolCount=1\r\n[ToolsRunOptions]\r\nTool0=New\r\n"
                 "[ToolsNameOptions]\r\nNew=新系统\r\n"},
        ListCase{"NoLastLineEnd", "[ToolsOptions]\nToolCount=0",
                 "[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\nTool0=New\n"
                 "[ToolsNameOptions]\nNew=新系统\n"},
        ListCase{"BlankLinesAndComments",
                 "[ToolsRunOptions]\r\nTool0=A\r\n\r\n; next\r\n[ToolsNameOptions]\r\nA=a\r\n\r\n"
                 "[ToolsOptions]\r\nToolCount=0x1\r\n",
                 "[ToolsRunOptions]\r\nTool0=A\r\nTool1=New\r\n\r\n; next\r\n[ToolsNameOptions]\r\n"
                 "A=a\r\nNew=新系统\r\n\r\n[ToolsOptions]\r\nToolCount=2\r\n"},
        ListCase{"StaleKeyBeyondTheCountIsReplaced",
                 "[ToolsOptions]\nToolCount=0\n[ToolsRunOptions]\nTool0=Gone\n",
                 "[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\nTool0=New\n"
                 "[ToolsNameOptions]\nNew=新系统\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
