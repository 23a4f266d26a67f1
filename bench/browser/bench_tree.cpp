// The navigation tree at real size. A three-level system of 1 000 x 10 x 10
// records (111 000 nodes) and a node with 100 000 children, in SQLite and, when
// SHELL_PG_* name a server, in PostgreSQL. Measured in one run:
//  - opening the system (LoadSystem and PruneTree, tree built) against reading
//    all rows of its three tables with one plain select each (goal: <= 3);
//  - memory the tree holds per node (goal: <= 300 bytes);
//  - listing the last page of the big node against its first page (goal: <= 1.5).
#include "PostgresServer.h"
#include "TBrowserSession.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TMessages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double medianMs(int runs, const std::function<void()>& work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void writeGbk(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toLocal8Bit());
}

QString projectText(const QString& connect, const QString& dbms, const QStringList& tables)
{
    QString s =
        QStringLiteral("[DatabaseOptions]\nDBParamsCount=1\nConnectString=%1\nTableCount=%2\n"
                       "[DBParamsNameOptions]\nDBParamsname0=DBMS Name\n"
                       "[DBParamsValueOptions]\nDBParamsvalue0=%3\n[TableDetailOptions]\n")
            .arg(connect)
            .arg(tables.size())
            .arg(dbms);
    for (int t = 0; t < tables.size(); ++t)
        s += QStringLiteral("TableName%1=%2\n").arg(t).arg(tables[t]);
    QString index, names, fields, captions;
    for (int t = 0; t < tables.size(); ++t) {
        index += QStringLiteral("%1=K%2\n").arg(tables[t]).arg(t);
        names += tables[t] + QStringLiteral("=Name\n");
        fields += QStringLiteral("%1=Name+K%2%3+Amount\n")
                      .arg(tables[t])
                      .arg(t)
                      .arg(t > 0 ? QStringLiteral("+K%1").arg(t - 1) : QString());
        captions += tables[t] + QStringLiteral("=Name+Key+Parent+Amount\n");
    }
    return s + QStringLiteral("[TableIndexOptions]\n") + index +
           QStringLiteral("[TableTreeNameOptions]\n") + names +
           QStringLiteral("[FieldNameOptions]\n") + fields +
           QStringLiteral("[FieldDetailOptions]\n") + captions;
}

class Generator {
public:
    Generator(TDBDataModule& db, const QString& connect) : db_(db), connect_(connect) {}

    bool Table(const QString& name, int t)
    {
        db_.ExecuteStatement(connect_, QStringLiteral("drop table if exists ") + name, {});
        return db_.ExecuteStatement(
            connect_,
            QStringLiteral("create table %1 (K%2 integer primary key, Name varchar(40), %3Amount "
                           "integer, RecFlag varchar(1))")
                .arg(name)
                .arg(t)
                .arg(t > 0 ? QStringLiteral("K%1 integer, ").arg(t - 1) : QString()),
            {});
    }

    // Rows keyed 1..count; row k belongs to parent (k - 1) / perParent + 1.
    bool Rows(const QString& name, int count, int perParent, bool child)
    {
        if (!db_.BeginTransaction(connect_))
            return false;
        for (int k = 1; k <= count;) {
            QStringList values;
            for (int i = 0; i < 1000 && k <= count; ++i, ++k) {
                const QString parent =
                    child ? QStringLiteral("%1, ").arg((k - 1) / perParent + 1) : QString();
                values.append(QStringLiteral("(%1, 'r%1', %2%3, '%4')")
                                  .arg(k)
                                  .arg(parent)
                                  .arg(k % 97)
                                  .arg(k % 50 == 0 ? 1 : 0));
            }
            if (!db_.ExecuteStatement(
                    connect_,
                    QStringLiteral("insert into %1 values ").arg(name) + values.join(u','), {})) {
                db_.RollbackTransaction();
                return false;
            }
        }
        return db_.CommitTransaction();
    }

private:
    TDBDataModule& db_;
    QString connect_;
};

void run(const QString& backend, const QString& connect)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    TDBDataModule db(folder);
    if (backend == u"SQLite")
        QFile(folder + QStringLiteral("big.db")).open(QIODevice::WriteOnly);

    const QStringList tree{"bt_level0", "bt_level1", "bt_level2"};
    const QStringList wide{"bt_wide0", "bt_wide1"};
    Generator gen(db, connect);
    const bool made = gen.Table(tree[0], 0) && gen.Table(tree[1], 1) && gen.Table(tree[2], 2) &&
                      gen.Table(wide[0], 0) && gen.Table(wide[1], 1) &&
                      gen.Rows(tree[0], 1000, 1, false) && gen.Rows(tree[1], 10000, 10, true) &&
                      gen.Rows(tree[2], 100000, 10, true) && gen.Rows(wide[0], 1, 1, false) &&
                      gen.Rows(wide[1], 100000, 100000, true);
    // A server plans with statistics; autovacuum would gather them soon after loading.
    if (made && backend != u"SQLite")
        db.ExecuteStatement(connect, QStringLiteral("analyze"), {});
    if (!made) {
        std::printf("%s: could not generate the data: %s\n", qPrintable(backend),
                    qPrintable(db.LastErrorText()));
        return;
    }
    writeGbk(
        folder + QStringLiteral("system.ini"),
        QStringLiteral("[ToolsOptions]\nToolCount=2\n[ToolsRunOptions]\nTool0=Tree\nTool1=Wide\n"
                       "[ToolsNameOptions]\nTree=Tree\nWide=Wide\n"));
    writeGbk(folder + QStringLiteral("Projects/Tree/Tree.FFD"),
             projectText(connect, backend, tree));
    writeGbk(folder + QStringLiteral("Projects/Wide/Wide.FFD"),
             projectText(connect, backend, wide));

    const double limit = medianMs(3, [&] {
        for (const QString& table : tree) {
            TDBQuery q;
            db.OpenQuery(connect, QStringLiteral("select * from ") + table, {}, q);
            for (q.First(); !q.Eof(); q.Next())
                q.AsString(0);
        }
    });

    int nodes = 0;
    size_t held = 0;
    const double open = medianMs(3, [&] {
        const size_t before = mallinfo2().uordblks;
        auto session = std::make_unique<TBrowserSession>(folder, false, &db);
        session->ReadSystemList();
        session->AddRoots();
        session->LoadSystem(session->Tree.Root(0));
        session->PruneTree();
        nodes = session->Tree.Count();
        held = mallinfo2().uordblks - before;
    });

    TBrowserSession session(folder, false, &db);
    session.ReadSystemList();
    session.AddRoots();
    session.TreeViewChange(session.Tree.Root(1));
    const TBrowserSession::NodeId big = session.Tree.Child(session.Tree.Root(1), 0);
    session.TreeViewChange(big);
    const double first = medianMs(9, [&] {
        session.FirstPage();
        session.TreeViewChange(big);
    });
    const double last = medianMs(9, [&] {
        session.LastPage();
        session.TreeViewChange(big);
    });

    std::printf("%s: open system of %d nodes %.1f ms, limit (3 plain selects) %.1f ms, ratio %.2f "
                "(goal <= 3)\n",
                qPrintable(backend), nodes, open, limit, open / limit);
    std::printf("%s: memory held by the tree %.0f bytes per node (goal <= 300)\n",
                qPrintable(backend), double(held) / nodes);
    std::printf("%s: page of a node with %d children: first %.2f ms, last %.2f ms, ratio %.2f "
                "(goal <= 1.5)\n",
                qPrintable(backend), session.Tree.ChildCount(big), first, last, last / first);

    if (backend != u"SQLite")
        for (const QString& table : tree + wide)
            db.ExecuteStatement(connect, QStringLiteral("drop table ") + table, {});
}

} // namespace

int main()
{
    TMessageRecorder messages; // failures are counted, not shown
    TMessages::Install(&messages);
    run(QStringLiteral("SQLite"), QStringLiteral("Provider=SQLite;Data Source=big.db"));
    if (TPostgresServer::FromEnvironment().host.isEmpty()) {
        std::printf("PostgreSQL: skipped (set SHELL_PG_HOST, SHELL_PG_PORT, SHELL_PG_USER, "
                    "SHELL_PG_PASSWORD, e.g. from scripts/services)\n");
    } else {
        run(QStringLiteral("PostgreSQL"), PostgresConnectString(QStringLiteral("postgres")));
    }
    if (!messages.entries.isEmpty())
        std::printf("messages: %s\n", qPrintable(messages.Texts().join(u'\n')));
    TMessages::Install(nullptr);
    return 0;
}
