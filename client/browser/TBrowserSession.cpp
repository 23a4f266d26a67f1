/*
 * Keeps the state behind browsing: the tree of systems and records, the open project's catalogue,
 * the paging position and the history. AddRoots fills the tree with one root per system; choosing
 * a node leads through TreeViewChange, which opens the node's system when it is not the open one,
 * building its subtree on the first visit. The result is a TBrowserView holding either a list of
 * child records or the details of one record, ready for the window to show. A node's depth ties it
 * to the catalogue: a root has depth 0, and records of table t have depth t + 1.
 */
#include "TBrowserSession.h"

#include "BrowserLog.h"
#include "Gbk.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TMessages.h"
#include "TNavigationTree.h"
#include "TSelectBuilder.h"
#include "TSummary.h"

#include <QHash>

#include <algorithm>

using namespace NavigationTree;

namespace {

// A parent link is matched with the keys of the level above by its text.
// Whole numbers, the usual keys, are matched by value, which needs no text.
struct MatchKey {
    bool whole = false;
    qint64 value = 0;
    QString text; // when not whole

    // Integer columns skip the text conversion; other types go through OfText, so a text "12"
    // still meets a whole 12.
    static MatchKey Of(const QVariant& v)
    {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
            return {true, v.toLongLong(), {}};
        default:
            return OfText(TDBQuery::Text(v));
        }
    }
    // The text counts as a number only if the number prints back the same: "12" becomes the value
    // 12, while "05", "+5" and the empty text stay texts. This keeps "5" and "05" apart as keys.
    static MatchKey OfText(const QString& text)
    {
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (ok && QString::number(n) == text) // one text, one number: "05" stays a text
            return {true, n, {}};
        return {false, 0, text};
    }
};

// Nodes by the keys of their records. A key that two records share gives
// both of them the children.
class KeyedNodes {
public:
    using NodeId = TTreeModel::NodeId;

    // Reserves the number index alone, since whole numbers are the usual keys.
    void Reserve(qsizetype n) { whole_.first.reserve(n); }
    void Add(const MatchKey& key, NodeId node)
    {
        if (key.whole)
            whole_.Add(key.value, node);
        else
            texts_.Add(key.text, node);
    }
    template <typename F> void ForEach(const MatchKey& key, const F& f) const
    {
        if (key.whole)
            whole_.ForEach(key.value, f);
        else
            texts_.ForEach(key.text, f);
    }

private:
    // The first node of a key sits in a plain hash and just the repeats go to the multi-hash, so
    // unique keys cost little.
    template <typename K> struct Index {
        QHash<K, NodeId> first;
        QMultiHash<K, NodeId> others; // nodes of keys met before

        void Add(const K& key, NodeId node)
        {
            // Looking up with operator[] inserts a missing key, so a grown size means that the key
            // is new and its slot must be filled.
            const qsizetype known = first.size();
            NodeId& slot = first[key];
            if (first.size() > known)
                slot = node;
            else
                others.insert(key, node);
        }
        template <typename F> void ForEach(const K& key, const F& f) const
        {
            const auto at = first.constFind(key);
            if (at == first.cend())
                return;
            f(*at);
            for (auto [other, end] = others.equal_range(key); other != end; ++other)
                f(*other);
        }
    };

    Index<qint64> whole_;
    Index<QString> texts_;
};

} // namespace

// One table read whole, its records in ascending key order.
struct TBrowserSession::Level {
    struct Record {
        QString text; // with its state prefix
        MatchKey key;
        MatchKey parent; // the parent record's key; an empty text on the first level
    };
    std::vector<Record> records;
};

// ViewRecFlag is the record state this instance shows: "1" in the recycle bin, "0" otherwise.
// Pruning and the select statements both use it.
TBrowserSession::TBrowserSession(const QString& programFolder, bool recycleBinInstance,
                                 TDBDataModule* db)
    : ProgramFolder(programFolder), RecycleBinInstance(recycleBinInstance),
      ViewRecFlag(recycleBinInstance ? QStringLiteral("1") : QStringLiteral("0")), db_(db)
{
    ResetCatalogue(Catalogue);
}

void TBrowserSession::ReadSystemList()
{
    // The file name is appended directly, so ProgramFolder must end with a separator.
    Systems.ReadSystemList(ProgramFolder + QStringLiteral("system.ini"));
}

// The roots, SystemNames and BuiltFlags share one order, and a system's index is valid in all
// three. The remembered node ids belong to the cleared tree and are dropped with it.
void TBrowserSession::AddRoots()
{
    Tree.Clear();
    BuiltFlags.clear();
    OpenSystemRoot = None;
    LastListedNode = None;
    const int image = RecycleBinInstance ? RecycleBinRootImage : RootImage;
    for (const QString& name : std::as_const(Systems.SystemNames)) {
        Tree.AddRoot(RecycleBinInstance ? name + RecycleBinSuffix : name, image, image);
        BuiltFlags.append(QStringLiteral("0"));
    }
}

// Accepts any node of a system and works from its root. Opening the project is repeated on each
// visit, because the catalogue holds one project at a time, but the nodes are built just once per
// AddRoots. A name that is not in the system list opens nothing, yet the host is still told that
// loading ended.
void TBrowserSession::LoadSystem(NodeId node)
{
    OpenSystemRoot = Tree.RootOf(node);
    QString name = Tree.Text(OpenSystemRoot);
    // Undoes the suffix that AddRoots put on the root's text; with it the name would not be found
    // in the list.
    if (RecycleBinInstance && name.endsWith(RecycleBinSuffix))
        name.chop(RecycleBinSuffix.size());
    const qsizetype i = Systems.FindSystem(name);
    if (i >= 0) {
        OpenProject(Systems.SystemProjects.value(i));
        if (BuiltFlags.value(i) == u"0") {
            if (host_)
                host_->BuildStarting();
            BuildSystemTree();
            BuiltFlags[i] = QStringLiteral("1");
            if (host_)
                host_->BuildFinished();
        }
    }
    LastListedNode = OpenSystemRoot;
    if (host_)
        host_->SystemLoaded();
}

// Drops the paging, history and pending-record state of the previous project before loading the
// new catalogue. The host is called while the old catalogue is still in place. The table prefix is
// derived from the catalogue and so must come last.
void TBrowserSession::OpenProject(const QString& projectName)
{
    Paging.SetFresh(true);
    // Page numbers start at 0, so -2 lies below them all and the next page listed counts as a
    // later one.
    ShownPage = -2;
    NavigationHistory.Reset();
    Navigating = false;
    NewRecordPending = false;
    RecordSaved = false;
    if (host_)
        host_->ProjectOpened();
    ResetCatalogue(Catalogue);
    LoadProject(Catalogue, ProjectFilePath(ProgramFolder, projectName));
    TablePrefix = TablePrefixFor(Catalogue);
}

// Reads table t into level. False means that the key or tree name field is missing from the listed
// fields, which stops the build; a failed query instead returns true with an empty level.
bool TBrowserSession::readLevel(int t, Level& level)
{
    const QString table = Catalogue.TableName.value(t);
    const QStringList fields = SplitPlusList(Catalogue.FieldNameOptions.value(t));
    const QString keyField = KeyField(t);
    const QString nameField = Catalogue.TableTreeNameOptions.value(t);
    for (const QString& needed : {keyField, nameField}) {
        if (!fields.contains(needed, Qt::CaseInsensitive)) {
            qCInfo(lcBrowser).noquote()
                << "table" << table << "lists the fields" << fields.join(u'+')
                << "without its key field" << keyField << "or its tree name field" << nameField;
            TMessages::Instance().Error(
                QStringLiteral("表 %1 的字段 \"%2\" 不在列出的字段中，无法建立浏览树。")
                    .arg(table, needed));
            return false;
        }
    }

    // One query per level instead of one per parent and one per record: the
    // parent link and the state come along with the listed fields, unless
    // they are listed already.
    const QString parentField = t > 0 ? KeyField(t - 1) : QString();
    // With the listed fields A and B and a parent key P, the statement selects A, B, P and the
    // state field. Had P been listed already, in whatever letter case, it would not be added
    // twice.
    QStringList columns = fields;
    for (const QString& extra : {parentField, RecFlagField})
        if (!extra.isEmpty() && !columns.contains(extra, Qt::CaseInsensitive))
            columns.append(extra);
    TStatement statement;
    statement.Text = QStringLiteral("Select  ") + columns.join(u',') + QStringLiteral(" from ") +
                     QualifiedTable(t) + QStringLiteral(" order by ") + keyField +
                     QStringLiteral(" ASC");
    // The rows are read as they come, without a copy of the whole result.
    int keyColumn = -1, nameColumn = -1, flagColumn = -1, parentColumn = -1;
    // Stores the column positions that the row handler below depends on, so it has to run before
    // the first row.
    const auto header = [&](const QStringList& names) {
        keyColumn = TDBQuery::FieldIndex(names, keyField);
        nameColumn = TDBQuery::FieldIndex(names, nameField);
        flagColumn = TDBQuery::FieldIndex(names, RecFlagField);
        parentColumn = t > 0 ? TDBQuery::FieldIndex(names, parentField) : -1;
    };
    const auto row = [&](const QList<QVariant>& values) {
        const auto text = [&](int column) {
            return column >= 0 ? TDBQuery::Text(values[column]) : QString();
        };
        const QString key = text(keyColumn);
        const QString& state = text(flagColumn) == u"1" ? BinnedPrefix : ActivePrefix;
        // On the first level there is no parent column, and the default MatchKey equals the one
        // under which BuildSystemTree files the root.
        level.records.push_back(
            {RecordText(text(nameColumn), key, state), MatchKey::OfText(key),
             parentColumn >= 0 ? MatchKey::Of(values[parentColumn]) : MatchKey()});
    };
    // A level that fails to read adds no node; the failure has been reported.
    if (!db_->ReadRows(Catalogue.ConnectString, statement, header, row))
        level.records.clear();
    return true;
}

// Goes through the tables from the top down and hangs each record under the nodes whose key
// matches its parent link. A record whose parent is not found gets no node, and neither do its
// descendants. With three tables, those of t = 2 get the leaf pictures.
void TBrowserSession::BuildSystemTree()
{
    const int n = Catalogue.TableCount;
    // The nodes of the level above by their records' keys.
    KeyedNodes parents;
    parents.Add(MatchKey(), OpenSystemRoot);
    Tree.BeginAddChildren(OpenSystemRoot);
    for (int t = 0; t < n; ++t) {
        Level level;
        // Leaving the loop keeps the levels built so far and still reaches EndAddChildren, which
        // must pair with the call above.
        if (!readLevel(t, level))
            break;
        const bool last = t == n - 1;
        const int image = last ? LeafImage : RecordImage;
        const int selected = last ? LeafSelectedImage : RecordSelectedImage;
        KeyedNodes nodes;
        nodes.Reserve(qsizetype(level.records.size()));
        // Rows come in key order, so each parent's children are appended in it.
        for (const Level::Record& record : level.records)
            parents.ForEach(record.parent, [&](NodeId parent) {
                nodes.Add(record.key, Tree.AddChild(parent, record.text, image, selected));
            });
        // The nodes just added become the possible parents for the next table.
        parents = std::move(nodes);
    }
    Tree.EndAddChildren();
}

// Prunes by the shown record state and moves LastListedNode to the node the call returns, or to
// the open root if there is none. The result tells whether there was one.
bool TBrowserSession::PruneTree()
{
    const NodeId first = NavigationTree::PruneTree(Tree, ViewRecFlag);
    LastListedNode = first == None ? OpenSystemRoot : first;
    return first != None;
}

// To be called once nodes have been removed, so that Back and Forward cannot lead to a dead id.
void TBrowserSession::ForgetRemovedNodes()
{
    NavigationHistory.Purge([this](NodeId node) { return !Tree.IsAlive(node); });
}

// Turns a selection into what the window shows. With three tables, a node at depth 3 is a
// last-level record and gives details, while depths 0 to 2 give the list of its children. A
// missing or dead node gives a default view and changes no state.
TBrowserView TBrowserSession::TreeViewChange(NodeId selected)
{
    TBrowserView view;
    if (selected == None || !Tree.IsAlive(selected))
        return view;
    if (Tree.RootOf(selected) != OpenSystemRoot) {
        LoadSystem(selected);
        PruneTree();
    }
    // A step through the history must not be recorded as a new visit.
    if (!Navigating)
        NavigationHistory.Record(selected);

    const QString text = Tree.Text(selected);
    view.Caption = text;
    // The limit counts GBK bytes, two per Chinese character: a title of seven such characters (14
    // bytes) is cut to six and "...".
    view.Title =
        Gbk::byteLength(text) > 12 ? Gbk::leftBytes(text, 12) + QStringLiteral("...") : text;

    // Read after a possible LoadSystem above, which replaces the catalogue and with it the table
    // count.
    const int n = TableCount();
    const int d = Tree.Depth(selected);
    if (n > 0 && d == n) {
        view.Shown = TBrowserView::Detail;
        detailDisplay(selected, view);
        ShownPage = Paging.GetCurrentPage();
    } else if (n > 0 && d < n) {
        view.Shown = TBrowserView::List;
        if (listDisplay(selected, d, view))
            ShownPage = Paging.GetCurrentPage();
    }
    // Asked for last, since Back and Forward depend on the visit recorded above.
    view.Commands = CommandStates(selected);
    return view;
}

// Selects the one record by the key held in its node's text. Names, captions, values and viewer
// flags are parallel lists joined by index; a missing entry reads as empty, and a record not found
// shows its captions with empty values.
void TBrowserSession::detailDisplay(NodeId node, TBrowserView& view)
{
    const int t = TableCount() - 1;
    view.ActiveTab = Catalogue.SystemType;
    // The next list shown after the details starts again at its first page.
    Paging.SetFresh(true);

    TSelectBuilder builder(Catalogue, TablePrefix, ViewRecFlag, &Paging);
    TDBQuery query;
    db_->OpenQuery(Catalogue.ConnectString,
                   builder.BuildViewSelect(t, QString(), NodeKey(Tree.Text(node)), false, true),
                   query);
    const QStringList names = SplitPlusList(Catalogue.FieldNameOptions.value(t));
    const QStringList captions = SplitPlusList(Catalogue.FieldDetailOptions.value(t));
    QStringList values;
    for (qsizetype i = 0; i < captions.size(); ++i)
        values.append(query.IsEmpty() ? QString() : query.FieldByName(names.value(i)));

    view.Labels = Summary::ShowRecordSummary(captions, values);
    for (qsizetype i = 0; i < captions.size(); ++i)
        view.Grid.append({captions[i], values[i]});
    view.DataStat = QStringLiteral("共计 %1 个属性").arg(captions.size());

    // A field without the file role loads no viewer, whatever its viewer flags say.
    const QStringList file = SplitPlusList(Catalogue.FILEOptions.value(t));
    // Pairs each flag list of the catalogue with its viewer. For a field flagged for several
    // viewers, this order is also the order of its loads.
    const std::pair<QStringList TINIParams::*, TViewerLoad::Kind> viewers[] = {
        {&TINIParams::MediaOptions, TViewerLoad::Media},
        {&TINIParams::FlashOptions, TViewerLoad::Flash},
        {&TINIParams::PicOptions, TViewerLoad::Picture},
        {&TINIParams::WebOptions, TViewerLoad::Web},
        {&TINIParams::NotePadOptions, TViewerLoad::Notepad}};
    QList<QStringList> flags;
    for (const auto& viewer : viewers)
        flags.append(SplitPlusList((Catalogue.*viewer.first).value(t)));
    for (qsizetype i = 0; i < captions.size(); ++i) {
        if (file.value(i) != u"1")
            continue;
        for (size_t k = 0; k < std::size(viewers); ++k)
            if (flags[qsizetype(k)].value(i) == u"1")
                view.Loads.append({viewers[k].second, values[i]});
    }
}

// Lists the children of a node at depth d, which are records of table d, one page at a time. The
// caller sets the wanted page in Paging; comparing it with ShownPage gives the reading direction,
// and ForwardKey and BackwardKey bound the query. False means that the node has no children to
// list.
bool TBrowserSession::listDisplay(NodeId node, int d, TBrowserView& view)
{
    const QString key = d == 0 ? QString() : NodeKey(Tree.Text(node));
    const int previous = Tree.Depth(LastListedNode);
    const bool sameNode = node == LastListedNode;
    LastListedNode = node;
    // A newly listed node starts at its own first page: another node's page
    // number and bound keys would list the wrong rows.
    if (previous != d || !sameNode)
        Paging.SetFresh(true);

    const int children = Tree.ChildCount(node);
    if (Paging.IsFresh() || Paging.GetCurrentPage() == 0) {
        ShownPage = -2;
        if (children == 0) {
            Paging.SetFresh(true);
            return false;
        }
        // The first page counts as later than ShownPage (-2), so it is read upwards with the first
        // child's key as its bound.
        ForwardKey = NodeKey(Tree.Text(Tree.FirstChild(node)));
        Paging.SetFresh(false);
        Paging.SetPageCount(children / Paging.GetPageSize() + 1);
        ChildCount = children;
        Paging.SetCurrentPage(0);
    } else if (Paging.GetPageCount() == Paging.GetCurrentPage() + 1) {
        // Makes the last page count as an earlier one, read downwards from the last child. With 3
        // pages the current one is 2 and ShownPage becomes 3, so it is reached without passing
        // through the pages between.
        ShownPage = Paging.GetPageCount();
        if (children == 0) {
            Paging.SetFresh(true);
            return false;
        }
        BackwardKey = NodeKey(Tree.Text(Tree.LastChild(node)));
    }

    const int pageCount = Paging.GetPageCount();
    const int current = Paging.GetCurrentPage();
    TPagingBar& bar = view.Paging;
    bar.Visible = pageCount != 0 && pageCount != 1;
    if (bar.Visible) {
        bar.First = bar.Prior = current != 0;
        bar.Next = bar.Last = current + 1 != pageCount;
        const auto hint = [](int page) { return QStringLiteral("第%1页").arg(page); };
        // Hints count from 1 but current counts from 0: at current = 1, the second page, Prior
        // says page 1 and Next page 3.
        bar.FirstHint = hint(1);
        bar.PriorHint = hint(current);
        bar.NextHint = hint(current + 2);
        bar.LastHint = hint(pageCount);
    } else {
        // A list without a paging bar is set up anew each time it is shown.
        Paging.SetFresh(true);
    }

    // Later pages run upwards from the last row shown, earlier ones downwards
    // from the first; the page shown last is listed again from its first row.
    TSelectBuilder builder(Catalogue, TablePrefix, ViewRecFlag, &Paging);
    const bool earlier = Paging.GetCurrentPage() < ShownPage;
    const bool later = ShownPage < Paging.GetCurrentPage();
    const TStatement statement =
        earlier
            ? builder.BuildPageSelect(d, key, BackwardKey, false, false, false)
            : builder.BuildPageSelect(d, key, later ? ForwardKey : BackwardKey, false, true, true);
    TDBQuery query;
    db_->OpenQuery(Catalogue.ConnectString, statement, query);

    view.Columns = SplitPlusList(Catalogue.FieldDetailOptions.value(d));
    view.Labels = Summary::ShowListSummary(*db_, Catalogue, QualifiedTable(d), ViewFilter(), d, key,
                                           query.RecordCount());
    fillRows(query, d, !earlier, view);
    return true;
}

// Fills the items in ascending key order, whichever way the query ran, and stores the page's
// lowest key in BackwardKey and its highest in ForwardKey for the next page change. The statement
// must have been built before, as the old bounds are overwritten here.
void TBrowserSession::fillRows(TDBQuery& query, int d, bool ascending, TBrowserView& view)
{
    view.StatusText =
        QStringLiteral("共有  %1 个成员,请在相关条目上单击右键或双击查看/修改其属性...")
            .arg(ChildCount);
    const int keyColumn = query.FieldIndex(Catalogue.TableIndexOptions.value(d));
    const int nameColumn = query.FieldIndex(Catalogue.TableTreeNameOptions.value(d));
    const int image = d < TableCount() - 1 ? RecordImage : LeafImage;
    const int rows = query.RecordCount();
    BackwardKey.clear();
    ForwardKey.clear();
    if (rows == 0)
        return;

    // Rows come in the order of the statement; the list shows ascending keys.
    const int firstRow = ascending ? 1 : rows;
    // Record numbers start at 1. For descending rows with keys 30, 29, 28, firstRow is 3 and
    // lastRow 1, giving BackwardKey 28 and ForwardKey 30.
    const int lastRow = ascending ? rows : 1;
    query.SetRecNo(firstRow);
    BackwardKey = query.AsString(keyColumn);
    query.SetRecNo(lastRow);
    ForwardKey = query.AsString(keyColumn);

    view.Items.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        query.SetRecNo(ascending ? r + 1 : rows - r);
        TListItem item{query.AsString(nameColumn), image, {}};
        // Field 0 is left out of the sub-items, so SubItems[c - 1] belongs to column c.
        for (int c = 1; c < query.FieldCount(); ++c)
            item.SubItems.append(query.AsString(c));
        view.Items.append(std::move(item));
    }

    // Widths follow the item added last, from text lengths alone.
    const TListItem& last = view.Items.constLast();
    // Eight pixels per GBK byte plus 40: two Chinese characters take 4 bytes and give 72.
    const auto width = [](const QString& text) { return int(Gbk::byteLength(text)) * 8 + 40; };
    view.ColumnWidths.append(width(last.Caption));
    for (qsizetype c = 1; c < view.Columns.size() && c - 1 < last.SubItems.size(); ++c)
        view.ColumnWidths.append(width(last.SubItems[c - 1]));
}

// A selected node at depth d is a record of table d - 1 and its children belong to table d, so
// deleting asks the authority of d - 1 and adding that of d. Without an authority entry the
// visibility is left unset.
TCommandStates TBrowserSession::CommandStates(NodeId selected) const
{
    TCommandStates states;
    const int d = Tree.Depth(selected);
    const int n = TableCount();
    const auto authority = [this](int t) -> std::optional<bool> {
        if (t < 0 || t >= Catalogue.TableAuthorityOptions.size())
            return std::nullopt;
        return Catalogue.TableAuthorityOptions[t] != u"0";
    };
    states.NavUp = d != 0;
    states.NavBack = NavigationHistory.CanBack();
    states.NavForward = NavigationHistory.CanForward();
    states.Del = states.Property = d != 0;
    if (d > 0)
        states.DelVisible = authority(d - 1);
    // A last-level record has no table below it to add to; in the recycle bin the command is off
    // just at the roots.
    states.New = RecycleBinInstance ? d != 0 : d != n;
    if (d < n)
        states.NewVisible = authority(d);
    return states;
}

// Root must be a system's root. Records of a table lie table + 1 levels below it, so table 0 takes
// one pass and looks at the root's direct children. If several records share the key, the first in
// tree order is returned.
TBrowserSession::NodeId TBrowserSession::FindRecord(NodeId root, int table,
                                                    const QString& key) const
{
    if (root == None || table < 0 || key.isEmpty())
        return None;
    // Level by level down to the table's depth: only those nodes can match.
    std::vector<NodeId> level{root};
    for (int depth = 0; depth <= table && !level.empty(); ++depth) {
        std::vector<NodeId> next;
        for (const NodeId node : level)
            for (int r = 0; r < Tree.ChildCount(node); ++r)
                next.push_back(Tree.Child(node, r));
        level = std::move(next);
    }
    for (const NodeId node : level)
        if (NavigationTree::NodeKey(Tree.Text(node)) == key)
            return node;
    return None;
}

TBrowserSession::NodeId TBrowserSession::NodeOfListItem(const QString& caption) const
{
    return caption.isEmpty() ? None : Tree.FindFirstContaining(caption);
}

QList<QPair<QString, QString>> TBrowserSession::Tools() const
{
    QList<QPair<QString, QString>> tools;
    // Pairs hold the run entry first and the name second; ToolCount sets the length, and an entry
    // missing from either list reads as empty.
    for (int j = 0; j < Catalogue.ToolCount; ++j)
        tools.append({Catalogue.ToolsRunOptions.value(j), Catalogue.ToolsNameOptions.value(j)});
    return tools;
}

// Compares encoded GBK bytes, not Unicode values. Digits compare as text, so "10" comes before
// "9", and a missing cell counts as empty and sorts first.
bool TBrowserSession::ListViewBackCompare(const TListItem& a, const TListItem& b, int column)
{
    const auto text = [column](const TListItem& item) {
        return Gbk::encode(column == 0 ? item.Caption : item.SubItems.value(column - 1));
    };
    return text(a) < text(b);
}

void TBrowserSession::SortItems(QList<TListItem>& items, int column)
{
    SortColumn = column;
    // The stable sort keeps equal cells in their previous order: sorting by column 2 and then by
    // column 1 leaves ties in column 1 ordered by column 2.
    std::stable_sort(items.begin(), items.end(), [column](const TListItem& a, const TListItem& b) {
        return ListViewBackCompare(a, b, column);
    });
}
