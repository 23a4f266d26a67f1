/*
 * Finds the next tree node whose name holds the keyword, one match per click. ButtonFindClick
 * walks the whole tree from the top and uses SearchNextIndex to pass over what earlier clicks
 * examined, while SearchHadMatch chooses the closing message. An empty keyword skips the walk and
 * ends the run.
 */
#include "TTreeSearch.h"

#include "TMessages.h"

#include <algorithm>
#include <vector>

const QString TTreeSearch::StartCaption = QStringLiteral("立即搜索");
const QString TTreeSearch::ContinueCaption = QStringLiteral("继续搜索");
const QString TTreeSearch::FinishedText = QStringLiteral("搜索完毕");
const QString TTreeSearch::NothingFoundText =
    QStringLiteral("已经搜索完毕,没有找到与关键字相关的信息!");

void TTreeSearch::Reset()
{
    SearchKeyword.clear();
    RangeIndex = 0;
    SearchNextIndex = 0;
    SearchHadMatch = false;
}

// "张三(12)" gives "张三", so keys are not searched. The view points into the text, which must outlive
// it.
QStringView TTreeSearch::SearchName(const QString& text, bool firstNode)
{
    if (firstNode)
        return text;
    // "(" is one byte in the code page and never the trail byte of a
    // character, so counting characters finds the same place as bytes.
    const qsizetype p = text.lastIndexOf(u'(');
    return QStringView(text).left(std::max<qsizetype>(p, 0));
}

QString TTreeSearch::ButtonFindClick(const TTreeModel& tree,
                                     const std::function<void(NodeId)>& select,
                                     const std::function<void()>& openProperty)
{
    const int n = tree.Count();
    NodeId match = TTreeModel::None;
    int position = 0;
    if (!SearchKeyword.isEmpty()) {
        // Display order: each node before its children, siblings in order.
        std::vector<NodeId> stack;
        stack.reserve(64);
        // Pushed last to first, so that the first root is popped first.
        for (int row = tree.RootCount(); row-- > 0;)
            stack.push_back(tree.Root(row));
        for (; !stack.empty(); ++position) {
            const NodeId node = stack.back();
            stack.pop_back();
            if (position >= SearchNextIndex && SearchName(tree.Text(node), position == 0)
                                                   .contains(SearchKeyword, Qt::CaseInsensitive)) {
                match = node;
                // Leaves before the increment, so the position is still the match's own.
                break;
            }
            for (int row = tree.ChildCount(node); row-- > 0;)
                stack.push_back(tree.Child(node, row));
        }
    }

    if (match != TTreeModel::None) {
        // Read before the callbacks, which may replace the tree.
        const bool record = tree.Depth(match) > 0;
        select(match);
        if (record)
            openProperty();
        SearchNextIndex = position + 1;
        // With 10 nodes, a match at position 9 gives 10 and ends the run.
        if (SearchNextIndex < n) {
            SearchHadMatch = true;
            return ContinueCaption;
        }
    }
    TMessages::Instance().Information(
        match != TTreeModel::None || SearchHadMatch ? FinishedText : NothingFoundText);
    SearchNextIndex = 0;
    SearchHadMatch = false;
    return StartCaption;
}
