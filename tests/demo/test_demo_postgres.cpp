// The demo on a server: scripts/demo-postgres loads both demo systems into the
// run's PostgreSQL server, and the browser shows them as it shows the SQLite demo.
#include "Gbk.h"
#include "PostgresServer.h"
#include "TBrowserSession.h"
#include "TDBDataModule.h"
#include "TINIParams.h"
#include "TMessages.h"
#include "TestFiles.h"
#include "TreeText.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// A database name of the test's own on the run's server, dropped at the end
// (the loading makes it).
class TScratchDatabase {
public:
    explicit TScratchDatabase(const TPostgresServer& server)
        : server_(server),
          Name(QStringLiteral("demo_%1").arg(QRandomGenerator::global()->generate64(), 0, 36))
    {
    }
    ~TScratchDatabase()
    {
        const QString connection = Name + QStringLiteral("_admin");
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            admin.setHostName(server_.host);
            admin.setPort(server_.port.toInt());
            admin.setUserName(server_.user);
            admin.setPassword(server_.password);
            admin.setDatabaseName(QStringLiteral("postgres"));
            QSqlQuery drop(admin);
            if (!admin.open() ||
                !drop.exec(QStringLiteral("drop database if exists %1 with (force)").arg(Name)))
                ADD_FAILURE() << "cannot drop " << Name.toStdString();
        }
        QSqlDatabase::removeDatabase(connection);
    }

private:
    TPostgresServer server_;

public:
    const QString Name;
};

struct TLoad {
    int exitCode = -1;
    QByteArray output; // standard output and error together
};

TLoad loadDemo(const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            QStringList{QStringLiteral(SHELL_SOURCE_DIR "/scripts/demo-postgres")} + arguments);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

QStringList lines(const QString& path)
{
    return Gbk::decode(ReadAll(path)).split(u'\n');
}

// Every system of the program folder opened in turn, its tree as text; the
// list of every record with children, page by page, with its summary labels,
// and the detail of the first record of each list.
struct TShown {
    QString trees;
    QStringList views;
};

QString viewText(const TBrowserView& view)
{
    QStringList rows{view.Caption, view.Columns.join(u'|')};
    for (const TListItem& item : view.Items)
        rows.append(item.Caption + u'|' + item.SubItems.join(u'|'));
    for (const TSummaryLabel& label : view.Labels)
        rows.append(label.Text);
    for (const auto& [name, value] : view.Grid)
        rows.append(name + u'=' + value);
    return rows.join(u'\n');
}

void showBelow(TBrowserSession& session, TTreeModel::NodeId node, QStringList& views)
{
    TBrowserView view = session.TreeViewChange(node);
    views.append(viewText(view));
    while (view.Paging.Next) {
        session.NextPage();
        view = session.TreeViewChange(node);
        views.append(viewText(view));
    }
    const TTreeModel& tree = session.Tree;
    for (int row = 0; row < tree.ChildCount(node); ++row) {
        const TTreeModel::NodeId child = tree.Child(node, row);
        if (row == 0 || tree.ChildCount(child) > 0)
            showBelow(session, child, views);
    }
}

TShown showAll(const QString& programFolder, bool recycleBin)
{
    TScopedMessageRecorder messages;
    TDBDataModule db(programFolder);
    TBrowserSession session(programFolder, recycleBin, &db);
    session.ReadSystemList();
    session.AddRoots();
    TShown shown;
    for (int r = 0; r < session.Tree.RootCount(); ++r)
        showBelow(session, session.Tree.Root(r), shown.views);
    shown.trees = TreeToText(session.Tree);
    EXPECT_EQ(messages.Texts(), QStringList()) << programFolder.toStdString();
    return shown;
}

TEST(DemoOnPostgreSQL, LoadsBothSystemsAndTheBrowserShowsThemAsOnSQLite)
{
    const TPostgresServer server = TPostgresServer::FromEnvironment();
    ASSERT_FALSE(server.host.isEmpty()) << "SHELL_PG_HOST is not set: run through scripts/test";
    TTestFolder work;
    const QString passwordFile =
        work.WriteBytes(QStringLiteral("password"), server.password.toUtf8() + '\n');
    const QString folder = work.Path(QStringLiteral("program"));
    TScratchDatabase database(server);

    const TLoad load =
        loadDemo({QStringLiteral("--load-only"), folder, QStringLiteral("--host"), server.host,
                  QStringLiteral("--port"), server.port, QStringLiteral("--user"), server.user,
                  QStringLiteral("--password-file"), passwordFile, QStringLiteral("--database"),
                  database.Name});
    ASSERT_EQ(load.exitCode, 0) << load.output.toStdString();
    EXPECT_FALSE(load.output.contains(server.password.toUtf8()));

    // The demo's own files with only the connection changed.
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/system.ini")),
              ReadAll(BinDir() + QStringLiteral("system.ini")));
    for (const QString& project : {QStringLiteral("AddressBook"), QStringLiteral("MediaArchive")}) {
        SCOPED_TRACE(project.toStdString());
        const QString ffd = ProjectFilePath(folder + u'/', project);
        const QStringList demo = lines(ProjectFilePath(BinDir(), project));
        const QStringList written = lines(ffd);
        ASSERT_EQ(written.size(), demo.size());
        QStringList changed;
        for (qsizetype i = 0; i < demo.size(); ++i)
            if (written[i] != demo[i])
                changed.append(demo[i].section(u'=', 0, 0));
        EXPECT_EQ(changed, QStringList({"ConnectString", "DBParamsvalue0"}));

        TINIParams catalogue;
        ResetCatalogue(catalogue);
        LoadProject(catalogue, ffd);
        EXPECT_EQ(GetDBParam(catalogue, QStringLiteral("DBMS Name")), QStringLiteral("PostgreSQL"));
        EXPECT_TRUE(catalogue.ConnectString.startsWith(QStringLiteral("Provider=PostgreSQL;")));
        EXPECT_FALSE(catalogue.ConnectString.contains(QStringLiteral("Data/")));
    }
    EXPECT_EQ(QDir(folder + QStringLiteral("/Media")).entryList(QDir::Files),
              QDir(BinDir() + QStringLiteral("Media")).entryList(QDir::Files));

    // Both instances see on the server what they see in the SQLite demo.
    for (const bool recycleBin : {false, true}) {
        SCOPED_TRACE(recycleBin ? "recycle bin" : "normal");
        const TShown sqlite = showAll(BinDir(), recycleBin);
        const TShown postgres = showAll(folder + u'/', recycleBin);
        EXPECT_EQ(postgres.trees, sqlite.trees);
        ASSERT_EQ(postgres.views.size(), sqlite.views.size());
        for (qsizetype i = 0; i < sqlite.views.size(); ++i)
            EXPECT_EQ(postgres.views[i], sqlite.views[i]);
        // The demo's records are there, not two equally empty trees.
        const QString expected =
            recycleBin ? QStringLiteral("旧联系人(5)") : QStringLiteral("  王建国(1)\n");
        EXPECT_TRUE(postgres.trees.contains(expected)) << postgres.trees.toStdString();
        if (!recycleBin) {
            EXPECT_TRUE(postgres.trees.contains(QStringLiteral("   风光第250号(350)\n")));
        }
    }
}

} // namespace
