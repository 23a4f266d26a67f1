#pragma once

#include "TBrowControl.h"
#include "TBrowserView.h"
#include "TINIParams.h"
#include "TNavigationHistory.h"
#include "TSystemList.h"
#include "TTreeModel.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDBDataModule;

// What the main window must do around the work of the session that needs the
// screen: the reading-data window while a tree is built.
class TBrowserHost {
public:
    virtual ~TBrowserHost() = default;
    virtual void BuildStarting() {}
    virtual void BuildFinished() {}
    // A system was made the open one (its project's tools may differ).
    virtual void SystemLoaded() {}
    // A project was opened: what the window keeps per project starts afresh.
    virtual void ProjectOpened() {}
};

// The record browser without its widgets: the systems, the open project, the
// navigation tree and the paging of the record list. The main window owns one
// and renders the views it returns; tests drive it directly.
class TBrowserSession {
public:
    using NodeId = TTreeModel::NodeId;
    static constexpr NodeId None = TTreeModel::None;

    // `programFolder` ends in a separator. The database module comes later
    // (the main window exists before it) and must be set before a system loads.
    TBrowserSession(const QString& programFolder, bool recycleBinInstance,
                    TDBDataModule* db = nullptr);
    void SetDatabase(TDBDataModule* db) { db_ = db; }

    void SetHost(TBrowserHost* host) { host_ = host; }

    // Start-up: the system list, then one root per system ("(回收站)" appended
    // in the recycle-bin instance), each shown with an expand button.
    void ReadSystemList();
    void AddRoots();

    // Makes the node's system the open one, building its tree the first time.
    void LoadSystem(NodeId node);
    void OpenProject(const QString& projectName);
    void BuildSystemTree();
    // Removes the state prefixes and what the instance does not show; false
    // when fewer than two nodes remain, and the record list is to be emptied.
    bool PruneTree();
    // Lets go of the nodes that have left the tree: run after every removal.
    void ForgetRemovedNodes();

    // The selection handling: loads the system when the selection moved into
    // another one, records the visit unless Navigating, then describes the
    // list or detail pane of the node.
    TBrowserView TreeViewChange(NodeId selected);
    TCommandStates CommandStates(NodeId selected) const;

    // Paging buttons; the caller shows the selected node again.
    void FirstPage() { Paging.SetCurrentPage(0); }
    void PriorPage() { Paging.SetCurrentPage(Paging.GetCurrentPage() - 1); }
    void NextPage() { Paging.SetCurrentPage(Paging.GetCurrentPage() + 1); }
    void LastPage() { Paging.SetCurrentPage(Paging.GetPageCount() - 1); }
    void SetPageSize(int size) { Paging.SetPageSize(size); }

    // The node of the record of table `table` whose key is `key`, below the
    // system root `root` (whose tree must be built); None when the tree does
    // not hold it.
    NodeId FindRecord(NodeId root, int table, const QString& key) const;

    // The first node in tree order whose text contains the list item's
    // caption; None for an empty caption.
    NodeId NodeOfListItem(const QString& caption) const;

    // List sorting: column 0 compares the captions, column c the sub-items
    // c - 1, as byte strings in the code page, always ascending.
    static bool ListViewBackCompare(const TListItem& a, const TListItem& b, int column);
    void SortItems(QList<TListItem>& items, int column);

    // Project tools for the "工具" menu: run names and captions.
    QList<QPair<QString, QString>> Tools() const;

    int TableCount() const { return Catalogue.TableCount; }

    // The state column of every table: "1" while a record is in the recycle bin.
    static inline const QString RecFlagField = QStringLiteral("RecFlag");
    // Table t as statements name it, with the open project's prefix, and its key field.
    QString QualifiedTable(int t) const { return TablePrefix + Catalogue.TableName.value(t); }
    QString KeyField(int t) const { return Catalogue.TableIndexOptions.value(t); }
    // The condition keeping the records this instance shows, " WHERE" included.
    QString ViewFilter() const
    {
        return QStringLiteral(" WHERE ") + RecFlagField + QStringLiteral("='") + ViewRecFlag +
               u'\'';
    }

    // Instance state.
    const QString ProgramFolder;
    const bool RecycleBinInstance;
    const QString ViewRecFlag;

    TSystemList Systems;
    TINIParams Catalogue;
    QString TablePrefix;

    TTreeModel Tree;
    NodeId OpenSystemRoot = None;
    QStringList BuiltFlags;
    // None stands for the free-standing placeholder of depth 0.
    NodeId LastListedNode = None;

    // Record list.
    TBrowControl Paging;
    int ShownPage = -2;
    QString ForwardKey;
    QString BackwardKey;
    int ChildCount = 0;
    int SortColumn = 0;

    // Navigation history, restarted with every project. Navigating is set
    // while a command selects a node that is not to be recorded.
    TNavigationHistory NavigationHistory;
    bool Navigating = false;
    bool NewRecordPending = false;
    bool RecordSaved = false;

private:
    struct Level;
    // False when the node has no children: the view stays an empty list.
    bool listDisplay(NodeId node, int depth, TBrowserView& view);
    void detailDisplay(NodeId node, TBrowserView& view);
    void fillRows(class TDBQuery& query, int depth, bool ascending, TBrowserView& view);
    // Reads table t whole with one query, in key order (empty when the read
    // failed, which the module reports); false when its fields do not fit.
    bool readLevel(int t, Level& level);

    TDBDataModule* db_;
    TBrowserHost* host_ = nullptr;
};
