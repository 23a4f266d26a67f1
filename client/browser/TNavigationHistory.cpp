#include "TNavigationHistory.h"

void TNavigationHistory::Reset()
{
    ring_.fill(TTreeModel::None);
    newest_ = Newest;
    cursor_ = Newest;
}

void TNavigationHistory::Record(NodeId node)
{
    newest_ = (newest_ + 1) % Size;
    ring_[static_cast<size_t>(newest_)] = node;
    cursor_ = Newest;
}

TNavigationHistory::NodeId TNavigationHistory::Entry(int index) const
{
    if (index < 0 || index >= Size)
        return TTreeModel::None;
    return ring_[static_cast<size_t>((newest_ + 1 + index) % Size)];
}

TNavigationHistory::NodeId TNavigationHistory::Back()
{
    if (!CanBack())
        return TTreeModel::None;
    return Entry(--cursor_);
}

TNavigationHistory::NodeId TNavigationHistory::Forward()
{
    if (!CanForward())
        return TTreeModel::None;
    return Entry(++cursor_);
}

void TNavigationHistory::Purge(const std::function<bool(NodeId)>& gone)
{
    // Walk from the newest entry down, writing the entries that stay from the
    // newest place down.
    int write = Newest;
    int cursor = -1;
    for (int read = Newest; read >= 0; --read) {
        const NodeId node = at(read);
        if (node != TTreeModel::None && !gone(node)) {
            at(write) = node;
            if (read <= cursor_ && cursor < 0)
                cursor = write;
            --write;
        }
    }
    // With nothing left at or below it the cursor rests on the blank just
    // below the oldest entry that is left (the newest, when none is).
    cursor_ = cursor >= 0 ? cursor : write;
    for (; write >= 0; --write)
        at(write) = TTreeModel::None;
}
