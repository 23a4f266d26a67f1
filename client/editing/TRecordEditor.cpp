/*
 * Carries a record from the selected tree node to its stored row and back into the tree.
 * PrepareProperty takes the table, key and parent key from node texts; Plan and Save rely on that
 * context, so it runs before them, and FinishProperty later compares ParentKey with the value
 * noted then. NewRecord inserts its row at once and marks it pending, so that it can be edited
 * like a stored one. The session's two flags tell FinishProperty whether to discard the record or
 * rename its node. A record at depth d belongs to table d - 1.
 */
#include "TRecordEditor.h"

#include "EditingLog.h"
#include "TBrowserSession.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TMessages.h"
#include "TNavigationTree.h"
#include "TSelectBuilder.h"

using namespace NavigationTree;

namespace {

// Keys are whole numbers; texts that are not compare as texts.
bool KeyLess(const QString& a, const QString& b)
{
    // As numbers 9 comes before 10, while as texts "10" comes before "9"; one key that is not a
    // number makes the pair compare as texts.
    bool aNumber = false, bNumber = false;
    const qlonglong x = a.toLongLong(&aNumber);
    const qlonglong y = b.toLongLong(&bNumber);
    if (aNumber && bNumber)
        return x < y;
    return a < b;
}

} // namespace

const QString TRecordEditor::RecordGoneText =
    QStringLiteral("此记录已不存在,不能保存!请刷新后再操作.");
const QString TRecordEditor::RecFlagNotLastText =
    QStringLiteral("数据表%1的最后一列不是RecFlag,不能保存!请和系统管理员联系.");
const QString TRecordEditor::KeyNotWholeText =
    QStringLiteral("关键字段的值 '%1' 不是整数,不能新建记录!");

// The two public flags are references into the session, so setting them here sets them there, and
// the session must outlive this object.
TRecordEditor::TRecordEditor(TBrowserSession& session, TDBDataModule& db)
    : NewRecordPending(session.NewRecordPending), RecordSaved(session.RecordSaved),
      session_(session), db_(db)
{
}

bool TRecordEditor::RecycleBinInstance() const
{
    return session_.RecycleBinInstance;
}

QString TRecordEditor::table(int t) const
{
    return session_.QualifiedTable(t);
}

QString TRecordEditor::keyField(int t) const
{
    return session_.KeyField(t);
}

// Gives -1 for None and for a node that has left the tree, so the callers' range checks on the
// depth reject both without a test of their own.
int TRecordEditor::depthOf(NodeId node) const
{
    return node == None || !session_.Tree.IsAlive(node) ? -1 : session_.Tree.Depth(node);
}

bool TRecordEditor::PrepareProperty(NodeId selected)
{
    const int d = depthOf(selected);
    if (d < 1)
        return false;
    const QString text = session_.Tree.Text(selected).trimmed();
    CurrentTreeName = NodeTreeName(text);
    CurrentKey = NodeKey(text);
    CurrentTableIndex = d - 1;
    // At depth 1 the parent is a root, not a record, so ParentKey keeps its former value;
    // FinishProperty compares the parent keys only above that depth.
    if (d > 1) {
        ParentKey = NodeKey(session_.Tree.Text(session_.Tree.Parent(selected)).trimmed());
        parentKeyBefore_ = ParentKey;
    }
    return true;
}

void TRecordEditor::ClearFlags()
{
    NewRecordPending = false;
    RecordSaved = false;
}

TPropertyOutcome TRecordEditor::FinishProperty(NodeId node)
{
    TPropertyOutcome outcome;
    // Returns with both flags still set as they are, because the Delete command needs
    // NewRecordPending to remove the row for good.
    if (NewRecordPending && !RecordSaved) {
        outcome.DiscardProvisional = true;
        return outcome;
    }
    const int d = depthOf(node);
    // The text is renewed before any move, since copySubtree takes the node's text as it stands.
    if (RecordSaved && d >= 1)
        session_.Tree.SetText(node, RecordText(CurrentTreeName, CurrentKey));
    if (d > 1 && ParentKey != parentKeyBefore_) {
        outcome.Refresh = true;
        // The tree is built once per run: a record that now belongs to
        // another parent moves there in the tree too, or it would stand
        // under a parent it has left until the next start.
        if (RecordSaved) {
            // The old node stays in the tree here; the caller removes it after moving the
            // selection.
            outcome.OldPlace = node;
            // A node at depth 3 is a record of table 2, so its parent is looked up in table 1,
            // which is d - 2.
            const NodeId parent = findRecordNode(session_.Tree.RootOf(node), d - 2, ParentKey);
            if (parent != None)
                outcome.NewPlace = copyInKeyOrder(node, parent);
        }
    }
    ClearFlags();
    return outcome;
}

// Works in two passes: the database gives the chain of ancestor keys upwards, then the tree is
// walked down along that chain. The database is asked because the tree may still show the record's
// old place.
TRecordEditor::NodeId TRecordEditor::findRecordNode(NodeId root, int t, const QString& key)
{
    // The keys of the record's ancestors, from table t up to table 0.
    QStringList keys{key};
    // Each table holds its parent's key under the parent table's key field name. For t = 2 the
    // loop asks table 2 and then table 1, which leaves three keys with table 0's first; for t = 0
    // it asks nothing.
    for (int level = t; level > 0; --level) {
        TDBQuery query;
        db_.OpenQuery(session_.Catalogue.ConnectString,
                      QStringLiteral("select ") + keyField(level - 1) + QStringLiteral(" from ") +
                          table(level) + QStringLiteral(" where ") + keyField(level) +
                          QStringLiteral("=?"),
                      {keys.constFirst()}, query);
        if (query.IsEmpty())
            return None;
        keys.prepend(query.AsString(0));
    }
    TTreeModel& tree = session_.Tree;
    NodeId node = root;
    // One key is used per level, starting below the root, so equal keys under different parents
    // are not confused.
    for (const QString& k : std::as_const(keys)) {
        NodeId found = None;
        for (int row = 0, n = tree.ChildCount(node); row < n && found == None; ++row) {
            const NodeId child = tree.Child(node, row);
            if (NodeKey(tree.Text(child)) == k)
                found = child;
        }
        if (found == None)
            return None;
        node = found;
    }
    return node;
}

// Copies the node before its children and keeps their rows, so the order below it stays the same.
// The copies are new nodes with their own ids, and the original is left as it was.
TRecordEditor::NodeId TRecordEditor::copySubtree(NodeId node, NodeId parent, int row)
{
    TTreeModel& tree = session_.Tree;
    const NodeId copy =
        tree.InsertChild(parent, row, tree.Text(node), tree.Image(node), tree.SelectedImage(node));
    for (int r = 0, n = tree.ChildCount(node); r < n; ++r)
        copySubtree(tree.Child(node, r), copy, r);
    return copy;
}

TRecordEditor::NodeId TRecordEditor::copyInKeyOrder(NodeId node, NodeId parent)
{
    // Children stand in key order, which the record list's paging relies
    // on: the copy goes before the first sibling with a larger key.
    TTreeModel& tree = session_.Tree;
    const QString key = NodeKey(tree.Text(node));
    // Among siblings 3, 7 and 12 a key of 9 gets row 2, before 12. With no larger sibling the row
    // ends at the child count and the copy goes last.
    int row = 0;
    for (const int n = tree.ChildCount(parent); row < n; ++row)
        if (KeyLess(key, NodeKey(tree.Text(tree.Child(parent, row)))))
            break;
    return copySubtree(node, parent, row);
}

// The depth of the selected node is also the index of the new record's table: a root takes records
// of table 0, a record at depth 1 takes those of table 1. Nodes of the deepest table can have no
// children.
TRecordEditor::NodeId TRecordEditor::NewRecord(NodeId selected)
{
    const TINIParams& c = session_.Catalogue;
    const int n = c.TableCount;
    const int d = depthOf(selected);
    if (n <= 0 || d < 0 || d >= n)
        return None;
    // Set before the database is touched; each failure below has to take it back, or the next
    // FinishProperty would ask for a discard.
    NewRecordPending = true;

    // The largest key over all rows, binned ones too, so that no key comes
    // back; read as one value rather than with every row of the table.
    const QString& cs = c.ConnectString;
    const QString target = table(d);
    TDBQuery largest;
    db_.OpenQuery(cs,
                  QStringLiteral("select max(") + keyField(d) + QStringLiteral(") from ") + target,
                  {}, largest);
    // The condition 1=0 fetches no rows, only the column names, whose number and order shape the
    // row to insert.
    TDBQuery columns;
    if (largest.Active())
        db_.OpenQuery(cs, QStringLiteral("select * from ") + target + QStringLiteral(" where 1=0"),
                      {}, columns);
    if (!largest.Active() || !columns.Active()) {
        NewRecordPending = false;
        return None;
    }
    // A table without a largest key starts at 0; otherwise a largest key of 41 gives 42.
    QString newKey = QStringLiteral("0");
    const QString last = largest.IsEmpty() ? QString() : largest.AsString(0).trimmed();
    if (!last.isEmpty()) {
        bool whole = false;
        const qlonglong value = last.toLongLong(&whole);
        if (!whole) {
            qCInfo(lcEditing).noquote() << "no new record in" << target << "-- the largest"
                                        << keyField(d) << "is no whole number:" << last;
            TMessages::Instance().Error(KeyNotWholeText.arg(last));
            NewRecordPending = false;
            return None;
        }
        newKey = QString::number(value + 1);
    }

    // One text per column in table order; the columns other than the key and the parent key stay
    // null strings.
    QStringList row(columns.FieldCount());
    const int k = columns.FieldIndex(keyField(d));
    if (k >= 0)
        row[k] = newKey;
    // A record of table 0 has no parent record, so only deeper ones are given a parent key, taken
    // from the selected node's text.
    if (d > 0) {
        const int p = columns.FieldIndex(keyField(d - 1));
        if (p >= 0)
            row[p] = NodeKey(session_.Tree.Text(selected));
    }
    QList<QStringList> rows{row};
    if (!db_.InsertRows(cs, target, rows)) {
        NewRecordPending = false;
        return None;
    }
    const bool leaf = d + 1 == n;
    // With 7 nodes in the tree and the new key 12 the text becomes 记录8(12). PrepareProperty later
    // reads the key back out of it.
    return session_.Tree.AddChild(
        selected, QStringLiteral("记录%1(%2)").arg(session_.Tree.Count() + 1).arg(newKey),
        leaf ? LeafImage : RecordImage, leaf ? LeafSelectedImage : RecordSelectedImage);
}

// Lists the records of the table one level up, in key order; table 0 has no parent table and gives
// an empty list.
QStringList TRecordEditor::ReadParentList()
{
    QStringList list;
    const int t = CurrentTableIndex;
    if (t <= 0)
        return list;
    const TINIParams& c = session_.Catalogue;
    const QString key = keyField(t - 1);
    const QString name = c.TableTreeNameOptions.value(t - 1);
    TDBQuery query;
    db_.OpenQuery(c.ConnectString,
                  QStringLiteral("select ") + key + u',' + name + QStringLiteral(" from ") +
                      table(t - 1) + session_.ViewFilter() + QStringLiteral(" order by ") + key,
                  {}, query);
    const int keyColumn = query.FieldIndex(key);
    const int nameColumn = query.FieldIndex(name);
    for (query.First(); !query.Eof(); query.Next())
        list.append(query.AsString(keyColumn) + u'=' + query.AsString(nameColumn));
    return list;
}

// Gathers everything BuildPropertyPlan needs, so that the plan itself is made without the
// database. The record is the one PrepareProperty chose.
TPropertyPlan TRecordEditor::Plan(int designWidth)
{
    TPropertyInput in;
    in.Catalogue = &session_.Catalogue;
    in.Table = CurrentTableIndex;
    in.ProgramFolder = session_.ProgramFolder;
    in.ProgramsFolder = ProgramsFolder();
    in.DesignWidth = designWidth;
    in.ParentList = ReadParentList();

    TSelectBuilder builder(session_.Catalogue, session_.TablePrefix, session_.ViewRecFlag);
    TDBQuery record;
    db_.OpenQuery(session_.Catalogue.ConnectString,
                  builder.BuildSelect(CurrentTableIndex, QString(), CurrentKey, false, true),
                  record);
    // Without a row, Values stays unset, which is how the plan tells a missing record from one
    // with empty fields.
    if (!record.IsEmpty()) {
        in.FieldNames = record.FieldNames();
        QStringList values;
        for (int i = 0; i < record.FieldCount(); ++i)
            values.append(record.AsString(i));
        in.Values = values;
    }
    return BuildPropertyPlan(in);
}

bool TRecordEditor::Save(const QStringList& fieldEditors, const QString& treeNameEditor,
                         const std::function<QString(const QString&)>& textOf)
{
    const QString& cs = session_.Catalogue.ConnectString;
    const int t = CurrentTableIndex;
    const QString target = table(t);
    const QString key = keyField(t);
    // The columns are read inside the transaction as well, so from here on every way out must
    // commit or roll back.
    if (!db_.BeginTransaction(cs))
        return false;

    // One update in place: a delete and insert would set off the schema's
    // foreign-key actions on the record's children. Only the columns with an
    // editor are written, and the RecFlag column, the last, becomes "0"; the
    // key stays, and the other columns keep their stored values exactly.
    QList<TDBColumn> columns;
    // An empty column list counts as failure, because constLast below needs at least one entry.
    bool done = db_.ReadColumns(cs, target, columns) && !columns.isEmpty();
    // Whatever column is last takes the "0": a column added after RecFlag
    // would be overwritten by every save.
    if (done &&
        columns.constLast().Name.compare(TBrowserSession::RecFlagField, Qt::CaseInsensitive) != 0) {
        QStringList names;
        for (const TDBColumn& column : std::as_const(columns))
            names.append(column.Name);
        qCInfo(lcEditing).noquote() << "not saved: the last column of" << target << "is"
                                    << names.constLast() << "-- the columns:" << names.join(u',');
        TMessages::Instance().Error(RecFlagNotLastText.arg(target));
        done = false;
    }
    if (done) {
        QList<TDBColumn> written;
        QStringList texts;
        // Stops before the last column, which is added after the loop. With ID as key and the
        // columns ID, NAME, AGE and RecFlag, of which only NAME has an editor, NAME and RecFlag
        // are written.
        for (qsizetype c = 0; c + 1 < columns.size(); ++c) {
            const QString editor = EditorOf(fieldEditors, columns[c].Name);
            if (editor.isEmpty() || columns[c].Name.compare(key, Qt::CaseInsensitive) == 0)
                continue;
            written.append(columns[c]);
            texts.append(textOf(editor));
        }
        written.append(columns.constLast());
        texts.append(QStringLiteral("0"));
        done = db_.UpdateRow(cs, target, written, texts, key, CurrentKey);
        // An update that matches no row is no error to the database, so the row count is what
        // shows that the record has gone.
        if (done && db_.RowsAffected() == 0) {
            qCInfo(lcEditing).noquote()
                << "not saved: no row of" << target << "has" << key << "=" << CurrentKey;
            TMessages::Instance().Error(RecordGoneText);
            done = false;
        }
    }
    if (!done) {
        db_.RollbackTransaction();
        return false;
    }
    if (!db_.CommitTransaction())
        return false;
    // The name and the flag change only after the commit, so FinishProperty cannot rename a node
    // after a save that failed. Without a tree name editor the old name stays.
    if (!treeNameEditor.isEmpty())
        CurrentTreeName = textOf(treeNameEditor);
    RecordSaved = true;
    return true;
}
