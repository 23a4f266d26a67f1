/*
 * Runs the ffdcheck program as a child process and checks its exit code, standard output and
 * standard error. A test writes a small project file or system list into its own folder, passes
 * the path as an argument and parses the JSON that comes back. Exit code 0 means success; wrong
 * use gives 2, with the reason on standard error and nothing on standard output. The last test
 * reads the demo systems in BinDir(), the folder the program is also started from, so they must be
 * in place before it runs.
 */
#include "TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun ffdcheck(const QStringList& args)
{
    QProcess p;
    p.start(BinDir() + "ffdcheck", args);
    // An ASSERT macro cannot stand in a function that returns a value, so a run that fails to
    // start or outlasts 30 seconds is recorded here and the caller's own checks still follow.
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(ffdcheck, PrintsTheCatalogueAsJsonInDeclarationOrder)
{
    TTestFolder folder;
    const QString file = folder.WriteGbk(
        "p.FFD", u"[DatabaseOptions]\nDBParamsCount=2\nTableCount=1\nConnectString=x=\"1\"\n"
                 u"[DBParamsNameOptions]\nDBParamsname0=User ID\nDBParamsname1=DBMS Name\n"
                 u"[DBParamsValueOptions]\nDBParamsvalue0=sa\nDBParamsvalue1=Oracle\n"
                 u"[TableDetailOptions]\nTableName0=人员\n[FieldNameOptions]\n人员=编号+姓名\n"_qs);
    const ToolRun run = ffdcheck({"catalogue", file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(o["TableName"].toArray(), QJsonArray{u"人员"_qs});
    EXPECT_EQ(o["FieldNameOptions"].toArray(), QJsonArray{u"编号+姓名"_qs});
    // The project file has no section for this list; its one table gets the default "1".
    EXPECT_EQ(o["TableAuthorityOptions"].toArray(), QJsonArray{"1"});
    EXPECT_EQ(o["ConnectString"].toString(), "x=\"1\"");
    // Made from the paired parameters above: User ID is sa and DBMS Name is Oracle, which gives
    // "sa.".
    EXPECT_EQ(o["TablePrefix"].toString(), "sa.");
    EXPECT_EQ(o["RootNodeName"].toString(), u"根结点"_qs);
    // The fallback of true makes a missing or non-boolean value fail instead of passing as false.
    EXPECT_EQ(o["ParamSetuped"].toBool(true), false);
    EXPECT_EQ(o.size(), 40); // 39 members and the prefix
    // Keys come in the order of the catalogue's members.
    EXPECT_LT(run.out.indexOf("\"ParamSetuped\""), run.out.indexOf("\"SystemType\""));
    // QJsonObject keeps its keys sorted, so the printed order can be seen only in the raw output.
    // Three pairs are sampled, not the whole sequence.
    EXPECT_LT(run.out.indexOf("\"NotePadOptions\""), run.out.indexOf("\"ToolCount\""));
    EXPECT_LT(run.out.indexOf("\"ToolsNameOptions\""), run.out.indexOf("\"TablePrefix\""));
}

TEST(ffdcheck, TheCataloguePrintsNoPassword)
{
    TTestFolder folder;
    const QString file = folder.WriteGbk(
        "p.FFD", u"[DatabaseOptions]\nDBParamsCount=2\nTableCount=0\n"
                 u"ConnectString=Provider=PostgreSQL;Data Source=h;Password=s3cret;User ID=u\n"
                 u"[DBParamsNameOptions]\nDBParamsname0=Password\nDBParamsname1=DBMS Name\n"
                 u"[DBParamsValueOptions]\nDBParamsvalue0=s3cret\nDBParamsvalue1=Oracle\n"_qs);
    const ToolRun run = ffdcheck({"catalogue", file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("s3cret")) << run.out.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(o["ConnectString"].toString(),
              "Provider=PostgreSQL;Data Source=h;Password=***;User ID=u");
    // Names and values pair up by index: entry 0 is named Password and is masked, entry 1 is
    // printed as it stands.
    EXPECT_EQ(o["DBParamsValueOptions"].toArray(), QJsonArray({"***", "Oracle"}));
}

TEST(ffdcheck, PrintsTheSystemList)
{
    TTestFolder folder;
    const QString file = folder.WriteGbk(
        "system.ini", u"[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\nTool0=Book\n"
                      u"[ToolsNameOptions]\nBook=通讯录\n"_qs);
    const ToolRun run = ffdcheck({"systems", file});
    ASSERT_EQ(run.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(o["SystemCount"].toInt(), 1);
    EXPECT_EQ(o["SystemProjects"].toArray(), QJsonArray{"Book"});
    EXPECT_EQ(o["SystemNames"].toArray(), QJsonArray{u"通讯录"_qs});
}

TEST(ffdcheck, UsageErrorsExitWithTwoAndSayWhy)
{
    TTestFolder folder;
    // The unknown command is given a file that exists, so that the command is the only thing to
    // refuse.
    const QList<QStringList> bad = {{},
                                    {"catalogue"},
                                    {"frobnicate", folder.WriteGbk("x.FFD", "")},
                                    {"catalogue", folder.Path("missing.FFD")},
                                    {"systems", "a", "b"},
                                    {"check"},
                                    {"check", "/nonexistent/x.FFD"},
                                    {"check", BinDir() + "system.ini", "extra"}};
    for (const QStringList& args : bad) {
        const ToolRun run = ffdcheck(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("usage:")) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(ffdcheck, DemoSystemsLoad)
{
    const ToolRun run = ffdcheck({"systems", BinDir() + "system.ini"});
    ASSERT_EQ(run.exitCode, 0);
    const QJsonObject systems = QJsonDocument::fromJson(run.out).object();
    // The loop below would pass without checking anything on an empty list, so the count is
    // asserted first.
    ASSERT_EQ(systems["SystemCount"].toInt(), 2);
    for (const QJsonValue& project : systems["SystemProjects"].toArray()) {
        const QString name = project.toString();
        const ToolRun c =
            ffdcheck({"catalogue", BinDir() + "Projects/" + name + "/" + name + ".FFD"});
        ASSERT_EQ(c.exitCode, 0) << name.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(c.out).object();
        EXPECT_GE(o["TableCount"].toInt(), 2) << name.toStdString();
        EXPECT_TRUE(o["ConnectString"].toString().contains("SQLite")) << name.toStdString();
    }
}

} // namespace
