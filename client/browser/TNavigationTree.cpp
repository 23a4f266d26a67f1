#include "TNavigationTree.h"

#include "Gbk.h"
#include "TSelectBuilder.h"

#include <QStringBuilder>

#include <vector>

namespace NavigationTree {

QString NodeKey(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // An ASCII "(" never stands inside a double-byte character, so where one
    // follows the first character the key is found without the code page
    // (reports read the key of every node).
    const qsizetype open = trimmed.lastIndexOf(u'(');
    if (open >= 1)
        return trimmed.mid(open + 1, trimmed.size() - open - 2);
    const int p = LastCharPos(u'(', trimmed);
    // Without the last character: the closing ")".
    return Gbk::decode(Gbk::encode(QStringView(trimmed).chopped(1)).mid(p));
}

QString NodeTreeName(const QString& text)
{
    const QString trimmed = text.trimmed();
    const int p = LastCharPos(u'(', trimmed);
    return Gbk::decode(Gbk::encode(trimmed).left(std::max(0, p - 1)));
}

QString RecordText(const QString& treeName, const QString& key, QStringView state)
{
    return state % treeName % u'(' % key % u')';
}

TTreeModel::NodeId PruneTree(TTreeModel& tree, const QString& viewFlag)
{
    using NodeId = TTreeModel::NodeId;
    const bool recycleBin = viewFlag == u"1";
    const std::vector<NodeId> order = tree.PreOrder();

    // Positions are visited from the last to 1, so a node's descendants are
    // settled before the node; removals are applied in one pass at the end.
    std::vector<bool> removed;
    std::vector<int> size; // live nodes in each visited subtree
    NodeId highest = 0;
    for (NodeId n : order)
        highest = std::max(highest, n);
    removed.assign(static_cast<size_t>(highest) + 1, false);
    size.assign(static_cast<size_t>(highest) + 1, 0);

    TTreeModel::Edit edit;
    int remaining = tree.Count();
    for (size_t pos = order.size(); pos-- > 1;) {
        if (remaining < 2)
            break;
        const NodeId node = order[pos];
        int subtree = 1;
        int liveChildren = 0;
        for (int row = 0, n = tree.ChildCount(node); row < n; ++row) {
            const NodeId child = tree.Child(node, row);
            if (!removed[static_cast<size_t>(child)]) {
                subtree += size[static_cast<size_t>(child)];
                ++liveChildren;
            }
        }
        size[static_cast<size_t>(node)] = subtree;

        const QString& stored = tree.Text(node);
        const QString text = stored.trimmed();
        const bool binned = text.startsWith(BinnedPrefix);
        const bool active = text.startsWith(ActivePrefix);
        if (!binned && !active)
            continue;
        const bool remove = recycleBin ? (active && liveChildren == 0) : binned;
        if (remove) {
            removed[static_cast<size_t>(node)] = true;
            remaining -= subtree;
            edit.Remove(node);
        } else if (text.size() == stored.size()) {
            edit.DropFront(node, ActivePrefix.size()); // the usual text: no copy
        } else {
            edit.SetText(node, text.mid(ActivePrefix.size()));
        }
    }
    tree.Apply(edit);

    if (tree.Count() < 2)
        return TTreeModel::None;
    const NodeId first = tree.Root(0);
    return tree.ChildCount(first) ? tree.Child(first, 0) : tree.Root(1);
}

} // namespace NavigationTree
