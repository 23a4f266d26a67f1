#pragma once

#include "TTreeModel.h"

#include <QString>
#include <QStringView>

#include <functional>

// The search over the navigation tree without its panel: the run state and
// the walk of one click of "立即搜索" / "继续搜索". The walk looks only at node
// texts, in the tree's display order, every node counting whether expanded or
// not; a run goes on from a position, not from a node, so nodes added or
// removed between two clicks shift what the next click examines.
//
//     TTreeSearch search;
//     search.EditKeyWordChange(box text);
//     button caption = search.ButtonFindClick(tree, select, openProperty);
class TTreeSearch {
public:
    using NodeId = TTreeModel::NodeId;

    TTreeSearch() { Reset(); }

    // Search state.
    QString SearchKeyword;
    int RangeIndex = 0; // the range box offers one item, "全部"
    int SearchNextIndex = 0;
    bool SearchHadMatch = false;

    // At start-up and whenever a project opens. The button's caption stays.
    void Reset();
    void EditKeyWordChange(const QString& text) { SearchKeyword = text.trimmed(); }
    void ComboBoxFindRangeChange(int index) { RangeIndex = index; }

    // One click: walks from SearchNextIndex to the first node whose name
    // holds the keyword (letters in either case), selects it with `select` and, for a record (depth
    // above 0), runs `openProperty`, which returns once the property window
    // has closed. Either may open another project and so reset this state;
    // the run position is set after the match all the same. A click that
    // reaches the last node ends the run with one of the two messages.
    // Returns the button's caption.
    QString ButtonFindClick(const TTreeModel& tree, const std::function<void(NodeId)>& select,
                            const std::function<void()>& openProperty);

    // What the keyword is looked for in: the first node's whole text; for
    // every other node the part before the last "(", empty when there is
    // none or it stands first.
    static QStringView SearchName(const QString& text, bool firstNode);

    static const QString StartCaption;
    static const QString ContinueCaption;
    // The run ended after a match.
    static const QString FinishedText;
    // The run ended without any.
    static const QString NothingFoundText;
};
