#pragma once

#include "TPropertyPlan.h"
#include "TTreeModel.h"

#include <QString>
#include <QStringList>

#include <functional>

class TBrowserSession;
class TDBDataModule;

// What the main window does once the property window has closed.
struct TPropertyOutcome {
    // A provisional record was not saved: run the Delete command (which
    // removes it for good while NewRecordPending is set), then ClearFlags.
    bool DiscardProvisional = false;
    // The record's parent key changed: run the refresh command.
    bool Refresh = false;
    // The saved record now belongs to another parent: OldPlace is its node
    // under the old parent, to be removed (with RemoveRecordNode) once the
    // selection has moved to NewPlace, its copy under the new parent (None
    // when that parent is not in the tree).
    TTreeModel::NodeId OldPlace = TTreeModel::None;
    TTreeModel::NodeId NewPlace = TTreeModel::None;
};

// The record commands without their windows: the Property command, the New
// command of the normal instance and the save of the property window, with
// the selection context they share. Works on the session's tree, catalogue
// and flags; every statement goes through the database module, which
// reports its own failures.
class TRecordEditor {
public:
    using NodeId = TTreeModel::NodeId;
    static constexpr NodeId None = TTreeModel::None;

    TRecordEditor(TBrowserSession& session, TDBDataModule& db);

    // Selection context.
    int CurrentTableIndex = 0;
    QString CurrentKey;
    QString CurrentTreeName;
    QString ParentKey;
    // Kept by the session, which clears them whenever a project opens.
    bool& NewRecordPending;
    bool& RecordSaved;

    // Property command before its window: reads the record and its parent
    // from the node texts. False when there is nothing to open (no node, or
    // a root).
    bool PrepareProperty(NodeId selected);
    // Property command after its window, for the node it was opened on:
    // renames the node of a saved record and moves it under its new parent;
    // clears both flags unless the provisional record is to be discarded.
    TPropertyOutcome FinishProperty(NodeId node);
    void ClearFlags();

    // New command of the normal instance: inserts a provisional record under
    // the selected node and adds its node, which the caller selects before
    // running the Property command. None when nothing was added.
    NodeId NewRecord(NodeId selected);

    // What the property window shows: the parent list, the record, and the
    // editors built from them. `designWidth` is the window's width as designed.
    QStringList ReadParentList();
    TPropertyPlan Plan(int designWidth);

    // The save of the OK button: updates the stored row whose key is
    // CurrentKey, in one transaction: its columns with an editor take their
    // editors' texts (`textOf` gives an editor's text by its name), its RecFlag
    // becomes "0", and everything else stays as stored. True when the row was
    // written; the stored row is untouched otherwise.
    bool Save(const QStringList& fieldEditors, const QString& treeNameEditor,
              const std::function<QString(const QString& editor)>& textOf);

    bool RecycleBinInstance() const;

    // The stored row went away before its save (another instance removed it).
    static const QString RecordGoneText;
    // The table's last column is not RecFlag (%1: the table), so a save
    // would write its "0" into another column: nothing is written.
    static const QString RecFlagNotLastText;
    // The largest stored key is no whole number, so no new key follows it.
    static const QString KeyNotWholeText;

private:
    QString table(int t) const;
    QString keyField(int t) const;
    int depthOf(NodeId node) const;
    // The node of table t's record `key` in the tree of `root`, found along
    // its ancestors' keys; None when it is not in the tree.
    NodeId findRecordNode(NodeId root, int t, const QString& key);
    // Copies `node` with everything below it under `parent`, at its place in
    // key order; returns the copy.
    NodeId copyInKeyOrder(NodeId node, NodeId parent);
    NodeId copySubtree(NodeId node, NodeId parent, int row);

    TBrowserSession& session_;
    TDBDataModule& db_;
    // The parent key when the Property command opened its window.
    QString parentKeyBefore_;
};
