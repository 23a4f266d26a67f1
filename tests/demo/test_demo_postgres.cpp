// The demo on a server: scripts/demo-postgres loads both demo systems into the
// run's PostgreSQL server, and the browser shows them as it shows the SQLite demo.
#include "Gbk.h"
#include "PostgresServer.h"
#include "TBrowserSession.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TINIParams.h"
#include "TMessages.h"
#include "TNavigationTree.h"
#include "TRecordEditor.h"
#include "TRecycleBin.h"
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
    // Makes only the name: "demo_" and a random 64-bit number in base 36. Digits and lower-case
    // letters need no quoting in SQL, and the random part keeps runs on the same server apart.
    explicit TScratchDatabase(const TPostgresServer& server)
        : server_(server),
          Name(QStringLiteral("demo_%1").arg(QRandomGenerator::global()->generate64(), 0, 36))
    {
    }
    // Connects to the database "postgres", because a server refuses to drop the database a session
    // is connected to. "if exists" covers a load that failed before creating it, and "force" ends
    // sessions that are still open on it. A failed drop is reported as a test failure, so that
    // leftovers on the server are noticed.
    ~TScratchDatabase()
    {
        const QString connection = Name + QStringLiteral("_admin");
        {
            // The inner block ends the connection object and the query before removeDatabase,
            // which must not be called while either is still alive.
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
    // A copy, so that the destructor can still log in whatever became of the object passed in.
    TPostgresServer server_;

public:
    const QString Name;
};

struct TLoad {
    // -1 stands for a script that did not end by itself, so a crash cannot pass for the success
    // code 0.
    int exitCode = -1;
    QByteArray output; // standard output and error together
};

// Runs the script through bash with the given arguments and waits up to two minutes for it.
// Running over that time fails the test through the EXPECT, but the function still returns what
// was read.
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
    // Empty pieces are kept, so a line break at the end counts as one more line, and two files can
    // be compared by index.
    return Gbk::decode(ReadAll(path)).split(u'\n');
}

// Every system of the program folder opened in turn, its tree as text; the
// list of every record with children, page by page, with its summary labels,
// and the detail of the first record of each list.
struct TShown {
    QString trees;
    QStringList views;
};

// Puts a view into one text: caption, column names, list rows, summary labels and then the detail
// grid, one per line. A row "A" with the cells "1" and "2" becomes "A|1|2". Two views can then be
// compared as strings, and a failure shows their content.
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

// Walks the tree depth first and appends the text of each view it opens. For each node it takes
// the first child and those other children that have children themselves. Of 50 children without
// any below them, only the first is opened, which gives one detail view per list and spares the
// other 49.
void showBelow(TBrowserSession& session, TTreeModel::NodeId node, QStringList& views)
{
    TBrowserView view = session.TreeViewChange(node);
    views.append(viewText(view));
    while (view.Paging.Next) {
        // NextPage moves the session on, and selecting the same node again fetches the view of
        // that page. The loop ends when a view has no next page.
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

// Each call has its own data module and session, so nothing carries over from one program folder
// to the other. A message shown on the way fails the test, because an error box could otherwise
// hide behind two equally wrong results.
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
    // Taken after the walk, so that the text includes whatever opening the nodes added to the
    // tree.
    shown.trees = TreeToText(session.Tree);
    EXPECT_EQ(messages.Texts(), QStringList()) << programFolder.toStdString();
    return shown;
}

// The demo loaded into a scratch database of the run's server, and the
// program folder that names it.
class DemoOnPostgreSQL : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on a loaded
    // database.
    void SetUp() override
    {
        ASSERT_FALSE(server.host.isEmpty()) << "SHELL_PG_HOST is not set: run through scripts/test";
        // The script gets the password in a file and not as an argument, which keeps it out of the
        // command line.
        const QString passwordFile =
            work.WriteBytes(QStringLiteral("password"), server.password.toUtf8() + '\n');
        load = loadDemo({QStringLiteral("--load-only"), folder, QStringLiteral("--host"),
                         server.host, QStringLiteral("--port"), server.port,
                         QStringLiteral("--user"), server.user, QStringLiteral("--password-file"),
                         passwordFile, QStringLiteral("--database"), database.Name});
        ASSERT_EQ(load.exitCode, 0) << load.output.toStdString();
    }

    // The order of these members matters: folder is built from work, and database from server, so
    // each must come after the one it uses.
    const TPostgresServer server = TPostgresServer::FromEnvironment();
    TTestFolder work;
    const QString folder = work.Path(QStringLiteral("program"));
    TScratchDatabase database{server};
    TLoad load;
};

TEST_F(DemoOnPostgreSQL, LoadsBothSystemsAndTheBrowserShowsThemAsOnSQLite)
{
    // The output holds the error stream too, so this covers both ways the script could print the
    // password.
    EXPECT_FALSE(load.output.contains(server.password.toUtf8()));

    // The demo's own files with only the connection changed.
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/system.ini")),
              ReadAll(BinDir() + QStringLiteral("system.ini")));
    for (const QString& project : {QStringLiteral("AddressBook"), QStringLiteral("MediaArchive")}) {
        SCOPED_TRACE(project.toStdString());
        const QString ffd = ProjectFilePath(folder + u'/', project);
        const QStringList demo = lines(ProjectFilePath(BinDir(), project));
        const QStringList written = lines(ffd);
        // The loop below reads both lists by the same index, so unequal lengths must stop the test
        // first.
        ASSERT_EQ(written.size(), demo.size());
        QStringList changed;
        // Collects the key of each differing line, the part before the first "=". The list must
        // match exactly, so a third changed line or another order fails.
        for (qsizetype i = 0; i < demo.size(); ++i)
            if (written[i] != demo[i])
                changed.append(demo[i].section(u'=', 0, 0));
        EXPECT_EQ(changed, QStringList({"ConnectString", "DBParamsvalue0"}));

        TINIParams catalogue;
        ResetCatalogue(catalogue);
        // Reads the written project back as a catalogue, which shows that the changed lines still
        // parse and not just that they differ.
        LoadProject(catalogue, ffd);
        EXPECT_EQ(GetDBParam(catalogue, QStringLiteral("DBMS Name")), QStringLiteral("PostgreSQL"));
        EXPECT_TRUE(catalogue.ConnectString.startsWith(QStringLiteral("Provider=PostgreSQL;")));
        EXPECT_FALSE(catalogue.ConnectString.contains(QStringLiteral("Data/")));
    }
    // Compares the names of the media files, not their content.
    EXPECT_EQ(QDir(folder + QStringLiteral("/Media")).entryList(QDir::Files),
              QDir(BinDir() + QStringLiteral("Media")).entryList(QDir::Files));

    // Both instances see on the server what they see in the SQLite demo.
    for (const bool recycleBin : {false, true}) {
        SCOPED_TRACE(recycleBin ? "recycle bin" : "normal");
        // The same walk over both program folders, so the remaining difference between the two
        // results is the database behind them.
        const TShown sqlite = showAll(BinDir(), recycleBin);
        const TShown postgres = showAll(folder + u'/', recycleBin);
        EXPECT_EQ(postgres.trees, sqlite.trees);
        // The views are compared one by one below, so a missing one must end the test before the
        // index runs out of range.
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

// Every table of both demo systems takes the record commands on the server:
// New and the property window's save in the normal instance, Delete into the
// bin, and in the bin Restore and the permanent delete.
TEST_F(DemoOnPostgreSQL, EveryTableTakesTheRecordCommands)
{
    using NodeId = TBrowserSession::NodeId;
    const QString programFolder = folder + u'/';
    TScopedMessageRecorder messages;
    TDBDataModule db(programFolder);
    TBrowserSession normal(programFolder, false, &db);
    normal.ReadSystemList();
    normal.AddRoots();
    // Finds the parent for a new record: the first node in tree order that lies at the given depth
    // below this root. Table t asks for depth t, so table 0 takes depth 0 and table 2 takes depth
    // 2.
    const auto firstAtDepth = [](const TTreeModel& tree, NodeId root, int depth) {
        for (NodeId node : tree.PreOrder())
            if (tree.RootOf(node) == root && tree.Depth(node) == depth)
                return node;
        return TBrowserSession::None;
    };
    // Per system and table: the keys of the record to restore and of the one to delete for good.
    QList<QList<QPair<QString, QString>>> made;
    for (int r = 0; r < normal.Tree.RootCount(); ++r) {
        const NodeId root = normal.Tree.Root(r);
        // The root is selected before TableCount() is asked, so that the count is that of this
        // system.
        normal.TreeViewChange(root);
        made.append(QList<QPair<QString, QString>>());
        for (int t = 0; t < normal.TableCount(); ++t) {
            QStringList keys;
            for (const char* name : {"留下", "删掉"}) {
                SCOPED_TRACE(
                    QStringLiteral("system %1 table %2 %3").arg(r).arg(t).arg(name).toStdString());
                TRecordEditor editor(normal, db);
                // The parent is looked up anew for each record, since the Delete at the end of the
                // previous turn changed the tree.
                const NodeId node = editor.NewRecord(firstAtDepth(normal.Tree, root, t));
                ASSERT_NE(node, TBrowserSession::None)
                    << messages.Texts().join(u'\n').toStdString();
                ASSERT_TRUE(editor.PrepareProperty(node));
                const TPropertyPlan plan = editor.Plan(387);
                // Starts from the values the plan proposes and replaces just the one that gives
                // the node its name. Save fetches each text through the callback, which returns an
                // empty string for an editor it does not know.
                QHash<QString, QString> texts;
                for (const TFieldEditor& field : plan.Fields)
                    texts[field.Name] = field.Value;
                texts[plan.TreeNameEditor] = QString::fromUtf8(name);
                ASSERT_TRUE(editor.Save(plan.FieldEditors, plan.TreeNameEditor,
                                        [&texts](const QString& e) { return texts.value(e); }))
                    << messages.Texts().join(u'\n').toStdString();
                editor.FinishProperty(node);
                // A node's text is its name followed by its key in brackets: "留下(7)" has the name
                // "留下" and the key "7".
                EXPECT_EQ(NavigationTree::NodeTreeName(normal.Tree.Text(node)),
                          QString::fromUtf8(name));
                // The key has to be read before Delete takes the node out of this tree.
                keys.append(NavigationTree::NodeKey(normal.Tree.Text(node)));
                // Answers yes to the question that Delete asks. It is set again before each
                // deletion.
                messages.answers = {true};
                ASSERT_NE(TRecycleBin(normal, db).Delete(node), TBrowserSession::None);
            }
            // The order of the names above decides the meaning: keys[0] is to be restored and
            // keys[1] to be deleted for good. The pair ends up at made[r][t].
            made.last().append({keys[0], keys[1]});
        }
    }

    // Opened after the deletions, so that its trees are read with the deleted records already in
    // the bin.
    TBrowserSession bin(programFolder, true, &db);
    bin.ReadSystemList();
    bin.AddRoots();
    // Compares the whole text with the key, because each table had records of the same two names
    // deleted.
    const auto nodeOf = [&bin](NodeId root, const QString& text) {
        for (NodeId node : bin.Tree.PreOrder())
            if (bin.Tree.RootOf(node) == root && bin.Tree.Text(node) == text)
                return node;
        return TBrowserSession::None;
    };
    for (int r = 0; r < bin.Tree.RootCount(); ++r) {
        const NodeId root = bin.Tree.Root(r);
        bin.TreeViewChange(root);
        for (int t = 0; t < bin.TableCount(); ++t) {
            SCOPED_TRACE(QStringLiteral("system %1 table %2").arg(r).arg(t).toStdString());
            // Relies on this session listing the systems and tables in the same order as the
            // normal one, which holds as both read the same program folder.
            const auto& [kept, gone] = made[r][t];
            const NodeId restore = nodeOf(root, QStringLiteral("留下(%1)").arg(kept));
            ASSERT_NE(restore, TBrowserSession::None) << TreeToText(bin.Tree).toStdString();
            EXPECT_NE(TRecycleBin(bin, db).Restore(restore), TBrowserSession::None);
            const NodeId remove = nodeOf(root, QStringLiteral("删掉(%1)").arg(gone));
            ASSERT_NE(remove, TBrowserSession::None);
            // Deleting from the bin asks a question too, and in this session a yes removes the
            // record for good.
            messages.answers = {true};
            EXPECT_NE(TRecycleBin(bin, db).Delete(remove), TBrowserSession::None);

            TDBQuery stored;
            // "%1" stands twice in the pattern and both places get the key field, while the two
            // keys are bound as values. With kept 7 and gone 8 the query asks for both and must
            // find one row, 7 with the flag 0.
            db.OpenQuery(bin.Catalogue.ConnectString,
                         QStringLiteral("select %1, RecFlag from %2 where %1 in (?, ?)")
                             .arg(bin.KeyField(t), bin.QualifiedTable(t)),
                         {kept, gone}, stored);
            ASSERT_EQ(stored.RecordCount(), 1);
            // Tells which of the two survived, as the count alone would also fit if the wrong one
            // had been deleted.
            EXPECT_EQ(stored.AsString(0), kept);
            EXPECT_EQ(stored.AsString(1), "0");
        }
    }
    // Only the questions were asked: no statement failed.
    for (const QString& text : messages.Texts())
        EXPECT_TRUE(text == TRecycleBin::ToRecycleBinQuestion ||
                    text == TRecycleBin::DeleteQuestion)
            << text.toStdString();
}

} // namespace
