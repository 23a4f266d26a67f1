#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <functional>
#include <vector>

// The navigation tree's nodes, held once and shown by a QTreeView through this
// model. Nodes are addressed by stable ids; a removed node's id is never reused
// while the model lives. Built to carry a million nodes: no operation walks the
// whole tree unless it has to, and removing many nodes costs one pass.
class TTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using NodeId = qint32;
    static constexpr NodeId None = -1;

    explicit TTreeModel(QObject* parent = nullptr);
    ~TTreeModel() override;

    // Builds the icon shown for a node from its image and selected image.
    void SetDecoration(std::function<QVariant(int image, int selectedImage)> decoration);

    // Structure.
    void Clear();
    NodeId AddRoot(const QString& text, int image, int selectedImage);
    // Appends a child as the last child of `parent`.
    NodeId AddChild(NodeId parent, const QString& text, int image, int selectedImage);
    // Inserts a child of `parent` at `row` (clamped to its children); the
    // siblings from there on move one row down and keep their ids. Not
    // within a batch.
    NodeId InsertChild(NodeId parent, int row, const QString& text, int image, int selectedImage);
    // Between these two calls, children appended to `parent` are published to
    // views in one insertion when the batch ends; nodes below them need no
    // signal, since no view has seen their parents yet.
    void BeginAddChildren(NodeId parent);
    void EndAddChildren();

    // Applies removals and text changes decided by a walk in one pass over the
    // affected parents, keeping views' selections on the nodes that stay.
    class Edit {
    public:
        void Remove(NodeId node) { removed_.push_back(node); }
        void SetText(NodeId node, QString text) { texts_.emplace_back(node, std::move(text)); }
        // Removes the first `count` characters of the node's text, in place.
        void DropFront(NodeId node, qsizetype count) { cuts_.emplace_back(node, count); }

    private:
        friend class TTreeModel;
        std::vector<NodeId> removed_;
        std::vector<std::pair<NodeId, QString>> texts_;
        std::vector<std::pair<NodeId, qsizetype>> cuts_;
    };
    void Apply(Edit& edit);

    // Reading.
    bool IsAlive(NodeId node) const;
    const QString& Text(NodeId node) const;
    void SetText(NodeId node, const QString& text);
    int Image(NodeId node) const;
    int SelectedImage(NodeId node) const;
    NodeId Parent(NodeId node) const;
    // 0 for a root, for None and for a removed node.
    int Depth(NodeId node) const;
    NodeId RootOf(NodeId node) const;
    int ChildCount(NodeId node) const;
    NodeId Child(NodeId node, int row) const;
    NodeId FirstChild(NodeId node) const { return ChildCount(node) ? Child(node, 0) : None; }
    NodeId LastChild(NodeId node) const;
    int RowOf(NodeId node) const;
    int RootCount() const { return static_cast<int>(roots_.size()); }
    NodeId Root(int row) const { return roots_[static_cast<size_t>(row)]; }
    // Nodes in the whole tree.
    int Count() const { return count_; }
    // Every live node, each before its children, siblings in order.
    std::vector<NodeId> PreOrder() const;
    // The first node in tree order whose text contains `part` (never for an empty part).
    NodeId FindFirstContaining(const QString& part) const;

    QModelIndex IndexOf(NodeId node) const;
    NodeId NodeOf(const QModelIndex& index) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node {
        QString text;
        NodeId parent = None;
        qint32 row = 0;
        qint16 image = 0;
        qint16 selectedImage = 0;
        bool alive = true;
        std::vector<NodeId> children;
    };

    NodeId NewNode(NodeId parent, const QString& text, int image, int selectedImage);
    const std::vector<NodeId>& ChildrenOf(NodeId parent) const;
    std::vector<NodeId>& ChildrenOf(NodeId parent);
    void KillSubtree(NodeId node);
    void Renumber(std::vector<NodeId>& list, size_t from);

    std::vector<Node> nodes_;
    std::vector<NodeId> roots_;
    int count_ = 0;
    NodeId batchParent_ = None;
    bool inBatch_ = false;
    std::vector<NodeId> pending_;
    std::function<QVariant(int, int)> decoration_;
};
