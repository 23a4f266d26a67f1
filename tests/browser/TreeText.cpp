/*
 * Turns indented text into a tree and a tree back into text, so that tests compare whole trees as
 * strings.
 */
#include "TreeText.h"

#include <QStringList>

#include <vector>

void BuildTree(TTreeModel& tree, const QString& text)
{
    std::vector<TTreeModel::NodeId> path;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        qsizetype depth = 0;
        while (depth < line.size() && line[depth] == u' ')
            ++depth;
        // Leaves just this line's ancestors, the parent last. A line may therefore be at most one
        // level deeper than the line before.
        path.resize(static_cast<size_t>(depth));
        const QString caption = line.mid(depth);
        const TTreeModel::NodeId node =
            depth == 0 ? tree.AddRoot(caption, 0, 0) : tree.AddChild(path.back(), caption, 1, 2);
        path.push_back(node);
    }
}

QString TreeToText(const TTreeModel& tree)
{
    QString out;
    for (TTreeModel::NodeId node : tree.PreOrder())
        out += QString(tree.Depth(node), u' ') + tree.Text(node) + u'\n';
    return out;
}
