#pragma once

#include "TTreeModel.h"

#include <array>
#include <functional>

// The log of visited tree nodes behind Back and Forward: 1 000 entries, index 0
// the oldest and 999 the newest, blank entries at the old end. A visit is
// appended as the newest entry whatever the cursor; the entries Forward could
// still reach stay, now before it.
//
// The entries lie in a ring, so a visit costs the same however full the log
// is: the oldest entry is overwritten instead of every entry moving down.
//
//     history.Record(node);           // a selection by the user
//     const NodeId back = history.Back();
//     if (back != TTreeModel::None) ... select `back` without recording it ...
class TNavigationHistory {
public:
    using NodeId = TTreeModel::NodeId;
    static constexpr int Size = 1000;
    static constexpr int Newest = Size - 1;

    TNavigationHistory() { Reset(); }

    // Every entry blank, the cursor on the newest.
    void Reset();
    // Appends `node` as the newest entry; the oldest falls out. The cursor
    // goes to the newest entry.
    void Record(NodeId node);

    // The entry Back and Forward last reached.
    int HistoryCursor() const { return cursor_; }
    // The node of entry `index` (0 oldest, 999 newest); None for a blank one.
    NodeId Entry(int index) const;

    // Back: the entry before the cursor is filled. Forward: the cursor is not
    // on the newest entry.
    bool CanBack() const { return cursor_ > 0 && Entry(cursor_ - 1) != TTreeModel::None; }
    bool CanForward() const { return cursor_ != Newest; }
    // Move the cursor one entry and return its node; None, and no move, when
    // the command cannot go.
    NodeId Back();
    NodeId Forward();

    // Drops every entry whose node `gone` names; the entries older than a
    // dropped one move up to close the gap, blanks come in at the old end. The
    // cursor stays on its entry, or on the nearest older one that is left when
    // its own was dropped.
    void Purge(const std::function<bool(NodeId)>& gone);

private:
    NodeId& at(int index) { return ring_[static_cast<size_t>((newest_ + 1 + index) % Size)]; }

    std::array<NodeId, Size> ring_;
    int newest_ = Newest; // slot of entry 999
    int cursor_ = Newest;
};
