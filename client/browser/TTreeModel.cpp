/*
 * Keeps a tree of texts in one flat vector and offers it to Qt views as a one-column item model. A
 * node's id is its index in nodes_ and travels in the model index as internal id; removal only
 * marks a node dead, so the other ids hold until Clear. The order of siblings lies in the child
 * lists, and each node caches its row there. Children are added one by one or gathered between
 * BeginAddChildren and EndAddChildren, while Apply carries out collected text changes and removals
 * together.
 */
#include "TTreeModel.h"

#include <algorithm>

TTreeModel::TTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TTreeModel::~TTreeModel() = default;

void TTreeModel::SetDecoration(std::function<QVariant(int, int)> decoration)
{
    decoration_ = std::move(decoration);
}

// Ids start again from 0 afterwards, so an id kept from before may name a different node. An open
// batch is dropped too and must not be ended any more.
void TTreeModel::Clear()
{
    beginResetModel();
    nodes_.clear();
    roots_.clear();
    pending_.clear();
    count_ = 0;
    inBatch_ = false;
    endResetModel();
}

// Stores the node without linking it: the caller puts the id into the parent's list and sets the
// row. Growing nodes_ may move every node, so references into it, child lists included, are stale
// after this call.
TTreeModel::NodeId TTreeModel::NewNode(NodeId parent, const QString& text, int image,
                                       int selectedImage)
{
    Node node;
    node.text = text;
    node.parent = parent;
    node.image = static_cast<qint16>(image);
    node.selectedImage = static_cast<qint16>(selectedImage);
    nodes_.push_back(std::move(node));
    ++count_;
    return static_cast<NodeId>(nodes_.size() - 1);
}

// None stands for the invisible root, whose children are the system roots. Any other id must lie
// within nodes_, as nothing is checked here.
const std::vector<TTreeModel::NodeId>& TTreeModel::ChildrenOf(NodeId parent) const
{
    return parent == None ? roots_ : nodes_[static_cast<size_t>(parent)].children;
}

std::vector<TTreeModel::NodeId>& TTreeModel::ChildrenOf(NodeId parent)
{
    return parent == None ? roots_ : nodes_[static_cast<size_t>(parent)].children;
}

void TTreeModel::Renumber(std::vector<NodeId>& list, size_t from)
{
    for (size_t i = from; i < list.size(); ++i)
        nodes_[static_cast<size_t>(list[i])].row = static_cast<qint32>(i);
}

TTreeModel::NodeId TTreeModel::AddRoot(const QString& text, int image, int selectedImage)
{
    const int row = RootCount();
    beginInsertRows({}, row, row);
    const NodeId id = NewNode(None, text, image, selectedImage);
    nodes_[static_cast<size_t>(id)].row = row;
    roots_.push_back(id);
    endInsertRows();
    return id;
}

TTreeModel::NodeId TTreeModel::AddChild(NodeId parent, const QString& text, int image,
                                        int selectedImage)
{
    // Children of the batch parent wait in pending_ and have no valid row until EndAddChildren.
    // Those of another parent are linked at once but without a signal, which suits parents that
    // are still pending themselves and so unknown to the views.
    if (inBatch_ && parent == batchParent_) {
        const NodeId id = NewNode(parent, text, image, selectedImage);
        pending_.push_back(id);
        return id;
    }
    auto& siblings = ChildrenOf(parent);
    const int row = static_cast<int>(siblings.size());
    if (!inBatch_)
        beginInsertRows(IndexOf(parent), row, row);
    const NodeId id = NewNode(parent, text, image, selectedImage);
    nodes_[static_cast<size_t>(id)].row = row;
    // Looked up again, because NewNode may have moved the list that `siblings` refers to.
    ChildrenOf(parent).push_back(id);
    if (!inBatch_)
        endInsertRows();
    return id;
}

TTreeModel::NodeId TTreeModel::InsertChild(NodeId parent, int row, const QString& text, int image,
                                           int selectedImage)
{
    Q_ASSERT(!inBatch_);
    // In a list of three, row 9 becomes 3 and appends, and row -1 becomes 0.
    row = std::clamp(row, 0, static_cast<int>(ChildrenOf(parent).size()));
    beginInsertRows(IndexOf(parent), row, row);
    const NodeId id = NewNode(parent, text, image, selectedImage);
    // Taken after NewNode: the parent's list moves when nodes_ grows.
    auto& list = ChildrenOf(parent);
    list.insert(list.begin() + row, id);
    Renumber(list, static_cast<size_t>(row));
    endInsertRows();
    return id;
}

// Batches do not nest, and the parent has to stay in the tree until EndAddChildren.
void TTreeModel::BeginAddChildren(NodeId parent)
{
    Q_ASSERT(!inBatch_);
    inBatch_ = true;
    batchParent_ = parent;
    pending_.clear();
}

void TTreeModel::EndAddChildren()
{
    Q_ASSERT(inBatch_);
    inBatch_ = false;
    // Qt wants a last row not below the first, which an empty batch could not give. With two
    // children present and three pending, rows 2 to 4 are announced.
    if (pending_.empty())
        return;
    auto& list = ChildrenOf(batchParent_);
    const int first = static_cast<int>(list.size());
    beginInsertRows(IndexOf(batchParent_), first, first + static_cast<int>(pending_.size()) - 1);
    list.insert(list.end(), pending_.begin(), pending_.end());
    Renumber(list, static_cast<size_t>(first));
    pending_.clear();
    pending_.shrink_to_fit();
    endInsertRows();
}

// Leaves the dead node in its parent's list; Apply erases it there afterwards.
void TTreeModel::KillSubtree(NodeId node)
{
    // Iterative: deep chains must not exhaust the stack.
    int killed = 0;
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        const NodeId n = stack.back();
        stack.pop_back();
        Node& data = nodes_[static_cast<size_t>(n)];
        // A child removed earlier in the same edit is still in its parent's list when the parent
        // goes, and must not be counted twice.
        if (!data.alive)
            continue;
        data.alive = false;
        data.text = QString();
        ++killed;
        stack.insert(stack.end(), data.children.begin(), data.children.end());
        std::vector<NodeId>().swap(data.children);
    }
    count_ -= killed;
}

// Texts are moved out of `edit`, so it can be applied only once. New texts go in before the cuts,
// so a node with both has its new text shortened.
void TTreeModel::Apply(Edit& edit)
{
    if (edit.removed_.empty() && edit.texts_.empty() && edit.cuts_.empty())
        return;
    const auto applyTexts = [&](const auto& changed) {
        for (auto& [node, text] : edit.texts_) {
            if (IsAlive(node)) {
                nodes_[static_cast<size_t>(node)].text = std::move(text);
                changed(node);
            }
        }
        for (const auto& [node, count] : edit.cuts_) {
            if (IsAlive(node)) {
                nodes_[static_cast<size_t>(node)].text.remove(0, count);
                changed(node);
            }
        }
    };
    // Without removals the rows stay as they are, and a dataChanged per node is enough.
    if (edit.removed_.empty()) {
        applyTexts([this](NodeId node) {
            const QModelIndex index = IndexOf(node);
            emit dataChanged(index, index, {Qt::DisplayRole});
        });
        return;
    }

    emit layoutAboutToBeChanged();
    // Read after the signal above, since views and proxies may create persistent indexes in
    // response to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<NodeId> beforeNodes;
    beforeNodes.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        beforeNodes.push_back(NodeOf(index));

    applyTexts([](NodeId) {});
    std::vector<NodeId> parents;
    std::vector<bool> seen(nodes_.size() + 1, false); // slot 0 stands for the invisible root
    for (NodeId node : edit.removed_) {
        if (!IsAlive(node))
            continue;
        // Has to be read before the kill: for a dead node Parent answers None, which would mean
        // the root list.
        const NodeId parent = Parent(node);
        KillSubtree(node);
        const size_t slot = static_cast<size_t>(parent + 1);
        if (!seen[slot]) {
            seen[slot] = true;
            parents.push_back(parent);
        }
    }
    // Each list is compacted once, however many of its children went. A parent killed later in the
    // loop above has an empty list already.
    for (NodeId parent : parents) {
        if (parent != None && !IsAlive(parent))
            continue;
        auto& list = ChildrenOf(parent);
        std::erase_if(list, [this](NodeId n) { return !nodes_[static_cast<size_t>(n)].alive; });
        Renumber(list, 0);
    }

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const NodeId node = beforeNodes[static_cast<size_t>(i)];
        // Needs the rows renumbered above. Indexes of dead nodes become invalid, so a selection
        // does not slip to a neighbour.
        after.append(IsAlive(node)
                         ? createIndex(RowOf(node), before[i].column(), static_cast<quintptr>(node))
                         : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

bool TTreeModel::IsAlive(NodeId node) const
{
    return node >= 0 && static_cast<size_t>(node) < nodes_.size() &&
           nodes_[static_cast<size_t>(node)].alive;
}

// The reference points into nodes_ and goes stale when a node is added. A killed node reads as
// empty text.
const QString& TTreeModel::Text(NodeId node) const
{
    return nodes_[static_cast<size_t>(node)].text;
}

void TTreeModel::SetText(NodeId node, const QString& text)
{
    nodes_[static_cast<size_t>(node)].text = text;
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index, {Qt::DisplayRole});
}

int TTreeModel::Image(NodeId node) const
{
    return nodes_[static_cast<size_t>(node)].image;
}

int TTreeModel::SelectedImage(NodeId node) const
{
    return nodes_[static_cast<size_t>(node)].selectedImage;
}

// None means either a root or a dead node; ask IsAlive where the difference matters.
TTreeModel::NodeId TTreeModel::Parent(NodeId node) const
{
    return IsAlive(node) ? nodes_[static_cast<size_t>(node)].parent : None;
}

int TTreeModel::Depth(NodeId node) const
{
    int depth = 0;
    for (NodeId n = Parent(node); n != None; n = Parent(n))
        ++depth;
    return depth;
}

TTreeModel::NodeId TTreeModel::RootOf(NodeId node) const
{
    // Without this test a dead id would come back as its own root.
    if (!IsAlive(node))
        return None;
    while (Parent(node) != None)
        node = Parent(node);
    return node;
}

int TTreeModel::ChildCount(NodeId node) const
{
    if (node != None && !IsAlive(node))
        return 0;
    return static_cast<int>(ChildrenOf(node).size());
}

TTreeModel::NodeId TTreeModel::Child(NodeId node, int row) const
{
    const auto& list = ChildrenOf(node);
    return row >= 0 && static_cast<size_t>(row) < list.size() ? list[static_cast<size_t>(row)]
                                                              : None;
}

TTreeModel::NodeId TTreeModel::LastChild(NodeId node) const
{
    const int n = ChildCount(node);
    return n ? Child(node, n - 1) : None;
}

// Cached rather than searched for, so each change of a child list has to be followed by Renumber.
int TTreeModel::RowOf(NodeId node) const
{
    return nodes_[static_cast<size_t>(node)].row;
}

std::vector<TTreeModel::NodeId> TTreeModel::PreOrder() const
{
    std::vector<NodeId> order;
    order.reserve(static_cast<size_t>(count_));
    // Pushed in reverse so that the first sibling is popped first: root A with children B and C,
    // then root D, gives A, B, C, D.
    std::vector<NodeId> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        const NodeId n = stack.back();
        stack.pop_back();
        order.push_back(n);
        const auto& children = nodes_[static_cast<size_t>(n)].children;
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return order;
}

TTreeModel::NodeId TTreeModel::FindFirstContaining(const QString& part) const
{
    // Every text contains the empty string, so the first root would match.
    if (part.isEmpty())
        return None;
    std::vector<NodeId> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        const NodeId n = stack.back();
        stack.pop_back();
        const Node& node = nodes_[static_cast<size_t>(n)];
        if (node.text.contains(part))
            return n;
        stack.insert(stack.end(), node.children.rbegin(), node.children.rend());
    }
    return None;
}

// A dead node and None both give the invalid index, which Qt reads as the invisible root; parent()
// relies on this for the system roots.
QModelIndex TTreeModel::IndexOf(NodeId node) const
{
    if (!IsAlive(node))
        return {};
    return createIndex(RowOf(node), 0, static_cast<quintptr>(node));
}

TTreeModel::NodeId TTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this ? static_cast<NodeId>(index.internalId())
                                                    : None;
}

QModelIndex TTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const NodeId node = Child(NodeOf(parent), row);
    return node == None ? QModelIndex() : createIndex(row, 0, static_cast<quintptr>(node));
}

QModelIndex TTreeModel::parent(const QModelIndex& child) const
{
    return IndexOf(Parent(NodeOf(child)));
}

int TTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return ChildCount(NodeOf(parent));
}

int TTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// May disagree with rowCount: a root without records answers true here and 0 there.
bool TTreeModel::hasChildren(const QModelIndex& parent) const
{
    const NodeId node = NodeOf(parent);
    // A system's root offers to expand before its records are read.
    if (node != None && Parent(node) == None)
        return true;
    return ChildCount(node) > 0;
}

QVariant TTreeModel::data(const QModelIndex& index, int role) const
{
    const NodeId node = NodeOf(index);
    // An index held past the removal of its node gives no data instead of old text.
    if (!IsAlive(node))
        return {};
    const Node& n = nodes_[static_cast<size_t>(node)];
    switch (role) {
    case Qt::DisplayRole:
        return n.text;
    case Qt::DecorationRole:
        return decoration_ ? decoration_(n.image, n.selectedImage) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags TTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
