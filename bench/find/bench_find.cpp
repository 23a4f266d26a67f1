// Search and history at the size of the tree benchmark's system: a root over
// 1 000 x 10 x 10 records (111 001 nodes, texts "r<key>(<key>)"), held in the
// tree model as the main window holds it. The search reads nothing but node
// texts, so the tree is built in memory. Measured in one run:
//  - a search click that walks the whole tree without a match, against a
//    plain loop over the same node texts in a QStringList (goal: <= 3);
//  - recording 10 000 visits into the history: the time per visit of the
//    last thousand against the first (goal: <= 1.5, constant time per visit),
//    and against a log that moves its 999 older entries on every visit.
#include "TMessages.h"
#include "TNavigationHistory.h"
#include "TTreeModel.h"
#include "TTreeSearch.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

namespace {

double medianNs(int runs, const std::function<void()>& work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void buildTree(TTreeModel& tree)
{
    const auto text = [](int key) { return QStringLiteral("r%1(%1)").arg(key); };
    const TTreeModel::NodeId root = tree.AddRoot(QStringLiteral("Tree"), 0, 0);
    tree.BeginAddChildren(root);
    int key1 = 0, key2 = 0;
    for (int k0 = 1; k0 <= 1000; ++k0) {
        const TTreeModel::NodeId n0 = tree.AddChild(root, text(k0), 1, 2);
        for (int i = 0; i < 10; ++i) {
            const TTreeModel::NodeId n1 = tree.AddChild(n0, text(++key1), 1, 2);
            for (int j = 0; j < 10; ++j)
                tree.AddChild(n1, text(++key2), 3, 4);
        }
    }
    tree.EndAddChildren();
}

void benchSearch()
{
    TTreeModel tree;
    buildTree(tree);
    QStringList texts;
    for (TTreeModel::NodeId node : tree.PreOrder())
        texts.append(tree.Text(node));
    const QString keyword = QStringLiteral("absent");

    int hits = 0;
    const double limit = medianNs(21, [&] {
        for (const QString& text : std::as_const(texts))
            if (text.contains(keyword))
                ++hits;
    });

    TMessageRecorder messages; // the end-of-run message is recorded, not shown
    TMessages::Install(&messages);
    TTreeSearch search;
    search.EditKeyWordChange(keyword);
    int selected = 0;
    const double click = medianNs(21, [&] {
        search.ButtonFindClick(
            tree, [&](TTreeModel::NodeId) { ++selected; }, [] {});
    });
    TMessages::Install(nullptr);

    std::printf("search click over %d nodes without a match: %.2f ms, limit (loop over a "
                "QStringList) %.2f ms, ratio %.2f (goal <= 3)%s\n",
                tree.Count(), click / 1e6, limit / 1e6, click / limit,
                hits || selected || messages.entries.size() != 21 ? " [unexpected match]" : "");
}

// The log as a plain array whose entries all move down one place per visit.
struct ShiftingLog {
    std::array<TTreeModel::NodeId, TNavigationHistory::Size> entries{};
    void Record(TTreeModel::NodeId node)
    {
        std::copy(entries.begin() + 1, entries.end(), entries.begin());
        entries.back() = node;
    }
};

void benchHistory()
{
    constexpr int visits = 10000;
    constexpr int block = 1000;
    constexpr int runs = 101;
    QList<double> first, last, shifting;
    long long check = 0;
    for (int r = 0; r < runs; ++r) {
        TNavigationHistory history;
        QElapsedTimer timer;
        for (int v = 0; v < visits; ++v) {
            if (v == 0 || v == visits - block)
                timer.start();
            history.Record(v);
            if (v == block - 1)
                first.append(double(timer.nsecsElapsed()) / block);
            else if (v == visits - 1)
                last.append(double(timer.nsecsElapsed()) / block);
        }
        check += history.Entry(0);

        ShiftingLog log;
        timer.start();
        for (int v = 0; v < visits; ++v)
            log.Record(v);
        shifting.append(double(timer.nsecsElapsed()) / visits);
        check += log.entries[0];
    }
    for (QList<double>* times : {&first, &last, &shifting})
        std::sort(times->begin(), times->end());
    const double a = first[runs / 2], b = last[runs / 2], s = shifting[runs / 2];
    std::printf("history, %d visits: first thousand %.1f ns per visit, last thousand %.1f ns, "
                "ratio %.2f (goal <= 1.5); a log that moves 999 entries per visit %.1f ns, "
                "ratio %.3f%s\n",
                visits, a, b, b / a, s, b / s, check == 2LL * runs * (visits - 1000) ? "" : " [?]");
}

} // namespace

int main()
{
    benchSearch();
    benchHistory();
    return 0;
}
