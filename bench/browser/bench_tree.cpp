// The navigation tree at real size. A three-level system of 1 000 x 10 x 10
// records (111 000 nodes) and a node with 100 000 children, in SQLite and, when
// SHELL_PG_* name a server, in PostgreSQL. Measured in one run:
//  - opening the system (LoadSystem and PruneTree, tree built) against reading
//    all rows of its three tables with one plain select each (goal: <= 1.5);
//  - memory the tree holds per node (goal: <= 300 bytes);
//  - listing the last page of the big node against its first page (goal: <= 1.5).
#include "BenchSystem.h"
#include "TBrowserSession.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"

#include <malloc.h>

#include <cstdio>

namespace {

void run(const QString& backend, const QString& connect, const QString& folder, TDBDataModule& db)
{
    const QStringList tree{"bt_level0", "bt_level1", "bt_level2"};
    const QStringList wide{"bt_wide0", "bt_wide1"};
    const bool made = MakeChainTable(db, connect, tree[0], 0, 1000, 1, 50) &&
                      MakeChainTable(db, connect, tree[1], 1, 10000, 10, 50) &&
                      MakeChainTable(db, connect, tree[2], 2, 100000, 10, 50) &&
                      MakeChainTable(db, connect, wide[0], 0, 1, 1, 50) &&
                      MakeChainTable(db, connect, wide[1], 1, 100000, 100000, 50);
    if (!ReadyToMeasure(db, backend, connect, made))
        return;
    WriteGbkFile(
        folder + QStringLiteral("system.ini"),
        QStringLiteral("[ToolsOptions]\nToolCount=2\n[ToolsRunOptions]\nTool0=Tree\nTool1=Wide\n"
                       "[ToolsNameOptions]\nTree=Tree\nWide=Wide\n"));
    WriteGbkFile(folder + QStringLiteral("Projects/Tree/Tree.FFD"),
                 ChainProjectText(connect, backend, tree));
    WriteGbkFile(folder + QStringLiteral("Projects/Wide/Wide.FFD"),
                 ChainProjectText(connect, backend, wide));

    const double limit = MedianMs(3, [&] {
        for (const QString& table : tree) {
            TDBQuery q;
            db.OpenQuery(connect, QStringLiteral("select * from ") + table, {}, q);
            for (q.First(); !q.Eof(); q.Next())
                q.AsString(0);
        }
    });

    int nodes = 0;
    size_t held = 0;
    const double open = MedianMs(3, [&] {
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
    const double first = MedianMs(9, [&] {
        session.FirstPage();
        session.TreeViewChange(big);
    });
    const double last = MedianMs(9, [&] {
        session.LastPage();
        session.TreeViewChange(big);
    });

    std::printf("%s: open system of %d nodes %.1f ms, limit (3 plain selects) %.1f ms, ratio %.2f "
                "(goal <= 1.5)\n",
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
    RunOnEveryDatabase(run);
    return 0;
}
