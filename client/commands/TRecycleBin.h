#pragma once

#include "TBrowserSession.h"

#include <QString>

class TDBDataModule;

// The commands that change RecFlag or remove rows, without widgets: Delete in
// both instances, Restore in the recycle-bin instance, and the record
// operations they run on the open project. Questions and messages go through
// TMessages; database failures are reported by the database module.
//
// A node leaves the tree only after its statement has succeeded: a refused
// statement leaves both the stored record and its node as they were, so the
// tree never hides a record that is still there.
//
//     TRecycleBin bin(session, db);
//     const NodeId next = bin.Delete(selected);
//     if (next != TBrowserSession::None) ... select `next` ...
class TRecycleBin {
public:
    using NodeId = TBrowserSession::NodeId;

    TRecycleBin(TBrowserSession& session, TDBDataModule& db);

    // The Delete command on `node`: to the bin in the normal instance, for
    // good in the recycle-bin instance, and without a question for the
    // provisional record of the New command (`NewRecordPending`). Returns the
    // node to select in place of the removed one, or None when the tree stayed
    // as it was.
    NodeId Delete(NodeId node);
    // The restore of the recycle-bin instance: the record becomes active; its
    // node goes unless binned records still hang below it. Returns as Delete.
    NodeId Restore(NodeId node);

    // Record operations on the record of a node at `depth` (a record of table
    // depth - 1) whose key field holds `key`. True when every statement ran;
    // false for a depth outside the catalogue, without any statement.
    bool MoveToRecycleBin(int depth, const QString& key);
    // Writes "0" only when the stored RecFlag is exactly "1".
    bool RestoreFromRecycleBin(int depth, const QString& key);
    bool DeleteRecordPermanently(int depth, const QString& key);

    static const QString HasChildrenText;
    static const QString ToRecycleBinQuestion;
    static const QString NotDeletedText;
    static const QString DeleteQuestion;

private:
    struct Target {
        QString table;
        QString keyField;
    };
    bool target(int depth, Target& t) const;
    // The stored RecFlag as text (empty when no row has the key); false when
    // the query failed.
    bool readFlag(const Target& t, const QString& key, QString& flag);
    // Whether any stored row of the table below points at the record: any
    // row, or with `activeOnly` those not in the bin; false when the query
    // failed.
    bool hasStoredChildren(int depth, const QString& key, bool activeOnly, bool& children);
    bool execute(const QString& statement, const QStringList& params);

    TBrowserSession& session_;
    TDBDataModule& db_;
};

// Removes a record node with everything below it and returns the node to
// select in its place: the sibling before it, else the one after it, else its
// parent. Root nodes never go (None). Every record node that leaves the tree
// goes through here, so whatever keeps nodes (the navigation history, the
// search position) lets go of them in this one place; node ids are never
// reused, so a kept id of a removed node is never taken for another node.
TBrowserSession::NodeId RemoveRecordNode(TBrowserSession& session, TBrowserSession::NodeId node);
