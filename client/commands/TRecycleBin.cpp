#include "TRecycleBin.h"

#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TMessages.h"
#include "TNavigationTree.h"

using NodeId = TRecycleBin::NodeId;

namespace {

const QString Active = QStringLiteral("0");
const QString Binned = QStringLiteral("1");

} // namespace

const QString TRecycleBin::HasChildrenText = QStringLiteral("存在子记录,请先删除子记录!");
const QString TRecycleBin::ToRecycleBinQuestion = QStringLiteral("你确定把这条数据放到回收站吗?");
const QString TRecycleBin::NotDeletedText = QStringLiteral("此记录非删除记录，不能删除！");
const QString TRecycleBin::DeleteQuestion = QStringLiteral("你确定删除吗?");

TRecycleBin::TRecycleBin(TBrowserSession& session, TDBDataModule& db) : session_(session), db_(db)
{
}

bool TRecycleBin::target(int depth, Target& t) const
{
    if (depth < 1 || depth > session_.TableCount())
        return false;
    t.table = session_.QualifiedTable(depth - 1);
    t.keyField = session_.KeyField(depth - 1);
    return true;
}

bool TRecycleBin::execute(const QString& statement, const QStringList& params)
{
    return db_.ExecuteStatement(session_.Catalogue.ConnectString, statement, params);
}

bool TRecycleBin::readFlag(const Target& t, const QString& key, QString& flag)
{
    TDBQuery query;
    db_.OpenQuery(session_.Catalogue.ConnectString,
                  QStringLiteral("select ") + TBrowserSession::RecFlagField +
                      QStringLiteral(" from ") + t.table + QStringLiteral(" where ") + t.keyField +
                      QStringLiteral("=?"),
                  {key}, query);
    if (!query.Active())
        return false;
    flag = query.IsEmpty() ? QString() : query.AsString(0);
    return true;
}

bool TRecycleBin::hasStoredChildren(int depth, const QString& key, bool activeOnly, bool& children)
{
    children = false;
    if (depth >= session_.TableCount())
        return true; // records of the last table have no children
    QString statement = QStringLiteral("select count(*) from ") + session_.QualifiedTable(depth) +
                        QStringLiteral(" where ") + session_.KeyField(depth - 1) +
                        QStringLiteral("=?");
    QStringList params{key};
    if (activeOnly) {
        // Every flag but "1" is active, as the tree reads it.
        statement += QStringLiteral(" and (") + TBrowserSession::RecFlagField +
                     QStringLiteral(" is null or ") + TBrowserSession::RecFlagField +
                     QStringLiteral("<>?)");
        params.append(Binned);
    }
    TDBQuery query;
    db_.OpenQuery(session_.Catalogue.ConnectString, statement, params, query);
    if (!query.Active())
        return false;
    children = query.AsString(0).toLongLong() > 0;
    return true;
}

bool TRecycleBin::MoveToRecycleBin(int depth, const QString& key)
{
    Target t;
    return target(depth, t) &&
           execute(QStringLiteral("update ") + t.table + QStringLiteral(" set ") +
                       TBrowserSession::RecFlagField + QStringLiteral("=? where ") + t.keyField +
                       QStringLiteral("=?"),
                   {Binned, key});
}

bool TRecycleBin::RestoreFromRecycleBin(int depth, const QString& key)
{
    Target t;
    QString flag;
    if (!target(depth, t) || !readFlag(t, key, flag))
        return false;
    if (flag != Binned)
        return true;
    return execute(QStringLiteral("update ") + t.table + QStringLiteral(" set ") +
                       TBrowserSession::RecFlagField + QStringLiteral("=? where ") + t.keyField +
                       QStringLiteral("=?"),
                   {Active, key});
}

bool TRecycleBin::DeleteRecordPermanently(int depth, const QString& key)
{
    Target t;
    return target(depth, t) &&
           execute(QStringLiteral("delete from ") + t.table + QStringLiteral(" where ") +
                       t.keyField + QStringLiteral("=?"),
                   {key});
}

NodeId TRecycleBin::Delete(NodeId node)
{
    const int d = session_.Tree.Depth(node);
    if (session_.TableCount() == 0 || d == 0)
        return TBrowserSession::None;
    TMessages& messages = TMessages::Instance();
    // Children first, bottom up: a record never leaves its children behind.
    if (session_.Tree.ChildCount(node) > 0) {
        messages.Error(HasChildrenText);
        return TBrowserSession::None;
    }
    const QString key = NavigationTree::NodeKey(session_.Tree.Text(node));

    // The provisional row of a new record that was never saved goes at once.
    if (session_.NewRecordPending)
        return DeleteRecordPermanently(d, key) ? RemoveRecordNode(session_, node)
                                               : TBrowserSession::None;

    bool children = false;
    if (!session_.RecycleBinInstance) {
        // The tree was built when the system was opened: another instance or
        // program may have added an active child since, which a binned parent
        // would hide.
        if (!hasStoredChildren(d, key, true, children))
            return TBrowserSession::None;
        if (children) {
            messages.Error(HasChildrenText);
            return TBrowserSession::None;
        }
        if (!messages.Question(ToRecycleBinQuestion) || !MoveToRecycleBin(d, key))
            return TBrowserSession::None;
        return RemoveRecordNode(session_, node);
    }

    // The bin also shows active records as the ancestors of binned ones;
    // those are not its to delete. A flag that could not be read decides
    // nothing either: the module has said why.
    Target t;
    QString flag;
    if (!target(d, t) || !readFlag(t, key, flag))
        return TBrowserSession::None;
    if (flag == Active) {
        messages.Error(NotDeletedText);
        return TBrowserSession::None;
    }
    // The bin shows only the children that lead to binned records: active
    // ones below would be left pointing at a record that is gone.
    if (!hasStoredChildren(d, key, false, children))
        return TBrowserSession::None;
    if (children) {
        messages.Error(HasChildrenText);
        return TBrowserSession::None;
    }
    if (!messages.Question(DeleteQuestion) || !DeleteRecordPermanently(d, key))
        return TBrowserSession::None;
    return RemoveRecordNode(session_, node);
}

NodeId TRecycleBin::Restore(NodeId node)
{
    const int d = session_.Tree.Depth(node);
    if (!session_.RecycleBinInstance || d == 0)
        return TBrowserSession::None;
    if (!RestoreFromRecycleBin(d, NavigationTree::NodeKey(session_.Tree.Text(node))))
        return TBrowserSession::None;
    // Binned records below keep the node in the bin.
    if (session_.Tree.ChildCount(node) > 0)
        return TBrowserSession::None;
    return RemoveRecordNode(session_, node);
}

TBrowserSession::NodeId RemoveRecordNode(TBrowserSession& session, TBrowserSession::NodeId node)
{
    TTreeModel& tree = session.Tree;
    const NodeId parent = tree.Parent(node);
    if (parent == TTreeModel::None)
        return TBrowserSession::None;
    const int row = tree.RowOf(node);
    NodeId next = tree.Child(parent, row - 1);
    if (next == TTreeModel::None)
        next = tree.Child(parent, row + 1);
    if (next == TTreeModel::None)
        next = parent;
    // Removed as an edit, not row by row: a view's current node that goes
    // becomes no node at all instead of jumping to a neighbour while the
    // removed node is still half there. The caller selects `next` afterwards.
    TTreeModel::Edit edit;
    edit.Remove(node);
    tree.Apply(edit);
    session.ForgetRemovedNodes();
    return next;
}
