/*
 * Turns a tree node into a sequence of writer commands. Build writes the head, then hands over to
 * walk, which prints the records of the subtree, or to summary, which prints aggregate figures for
 * the node and its direct children. Both draw on std::map members filled on first use, whose
 * references stay valid while further entries are added. A false return travels up to Build, where
 * cancelled_ tells a cancel from a stop; missing_ records failed statements that the report can go
 * past.
 */
#include "TReportBuilder.h"

#include "ReportsLog.h"
#include "TBrowserSession.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TINIParams.h"
#include "TMessages.h"
#include "TNavigationTree.h"
#include "TSelectBuilder.h"
#include "TSystemDate.h"

#include <algorithm>
#include <memory>
#include <vector>

const QString TReportBuilder::Separator = QString(39, QChar(0xFF0D));
const QString TReportBuilder::HeadFont = QStringLiteral("黑体");
const QString TReportBuilder::BusyText = QStringLiteral("正在创建报表...请稍候");
const QString TReportBuilder::FinishedText = QStringLiteral("创建报表完毕！");

namespace {

// Indexed by Role, as are Lists::roles and the words in RoleWord, so the order sum, average,
// maximum, minimum has to stay the same in all of them.
const char* const AggregateNames[] = {"sum", "Avg", "Max", "Min"};
const char* const ResultNames[] = {"mySum", "myAverage", "myMax", "myMin"};

// Position of a field name in a list, without regard to case; -1 when absent.
int indexOfName(const QStringList& names, const QString& name)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

bool TReportBuilder::Lists::printed(const QString& field) const
{
    const int i = indexOfName(fields, field);
    return i >= 0 && print.value(i) == u"1";
}

TReportBuilder::TReportBuilder(const TBrowserSession& session, TDBDataModule& db,
                               TReportWriter& writer)
    : session_(session), db_(db), w_(writer)
{
}

QString TReportBuilder::TitleSuffix(TReportKind kind)
{
    return kind == TReportKind::List ? QStringLiteral(" 清单") : QStringLiteral(" 汇总报表");
}

QString TReportBuilder::DateLine()
{
    return QStringLiteral("制表日期：") + TSystemDate::Format(TSystemDate::Today());
}

int TReportBuilder::ListFontSize(int depth)
{
    // Depths 1, 2 and 3 give 11, 8 and 5 points; from depth 4 on the formula would fall to 2 and
    // below, so the minimum of 5 applies.
    return qMax(5, 14 - 3 * depth);
}

QString TReportBuilder::RoleWord(int role)
{
    static const char16_t* const words[] = {u"总计", u"平均", u"最大", u"最小"};
    return QString::fromUtf16(words[role]);
}

QString TReportBuilder::Line(int role, const QString& caption, const QString& value)
{
    // Caption A and value 7 give 【A】:7 for role -1 and 【A】总计:7 for role 0, each followed by two
    // spaces.
    const QString label = role < 0 ? QStringLiteral("】:") : u'】' + RoleWord(role) + u':';
    return QStringLiteral("【") + caption + label + value + QStringLiteral("  ");
}

TStatement TReportBuilder::AggregateStatement(Role role, const QString& field, int t,
                                              const QString& conditionField,
                                              const QString& value) const
{
    TStatement s;
    s.Text =
        QStringLiteral("select %1(%2) as %3 from ")
            .arg(QLatin1String(AggregateNames[role]), field, QLatin1String(ResultNames[role])) +
        session_.QualifiedTable(t) + session_.ViewFilter();
    // The condition starts with AND, so it relies on ViewFilter() having already opened a where
    // clause. Names go into the text itself; the value travels as a parameter.
    if (!conditionField.isEmpty()) {
        s.Text += QStringLiteral(" AND ") + conditionField + QStringLiteral("=?");
        s.Params.append(value);
    }
    return s;
}

TReportBuilder::Lists& TReportBuilder::lists(int t)
{
    auto found = lists_.find(t);
    if (found != lists_.end())
        return found->second;
    const TINIParams& c = session_.Catalogue;
    Lists& l = lists_[t];
    l.fields = SplitPlusList(c.FieldNameOptions.value(t));
    l.captions = SplitPlusList(c.FieldDetailOptions.value(t));
    l.print = SplitPlusList(c.printOptions.value(t));
    l.roles[Sum] = SplitPlusList(c.SumOptions.value(t));
    l.roles[Average] = SplitPlusList(c.AverageOptions.value(t));
    l.roles[Max] = SplitPlusList(c.MaxOptions.value(t));
    l.roles[Min] = SplitPlusList(c.MinOptions.value(t));
    return l;
}

// The statement is run for its column names alone; whatever rows it returns are ignored. In
// PerLevel mode the empty list left by a failure is kept too, so figures finds no columns for the
// table and prints nothing for it instead of asking again.
QStringList TReportBuilder::columns(int t)
{
    if (Mode == Statements::PerLevel) {
        auto found = columns_.find(t);
        if (found != columns_.end())
            return found->second;
    }
    const TSelectBuilder builder(session_.Catalogue, session_.TablePrefix, session_.ViewRecFlag);
    TDBQuery q;
    db_.OpenQuery(session_.Catalogue.ConnectString,
                  builder.BuildViewSelect(t, {}, QStringLiteral("-1"), false, true), q);
    if (!q.Active())
        missing_ = true;
    const QStringList names = q.Active() ? q.FieldNames() : QStringList();
    if (Mode == Statements::PerLevel)
        columns_[t] = names;
    return names;
}

TReportBuilder::Level& TReportBuilder::level(int t)
{
    auto found = levels_.find(t);
    if (found != levels_.end())
        return found->second;
    Level& l = levels_[t];
    // Every record of the table that the instance shows, in key order: the
    // children statement without a parent.
    const TSelectBuilder builder(session_.Catalogue, session_.TablePrefix, session_.ViewRecFlag);
    db_.OpenQuery(session_.Catalogue.ConnectString, builder.BuildViewSelect(t, {}, {}, false, true),
                  l.rows);
    const int keyColumn = l.rows.FieldIndex(session_.KeyField(t));
    if (!l.rows.Active()) {
        missing_ = true;
        l.usable = true; // failed once: every record statement of the level would fail too
        return l;
    }
    // Without a key column the rows cannot be looked up, so usable stays false and walk reads the
    // records of this level one by one.
    if (keyColumn < 0)
        return l;
    l.usable = true;
    l.byKey.reserve(l.rows.RecordCount());
    int recNo = 1;
    // The first of rows sharing a key, as the record statement of a node
    // would print it (insert would keep the last).
    for (l.rows.First(); !l.rows.Eof(); l.rows.Next(), ++recNo) {
        const QString key = l.rows.AsString(keyColumn);
        if (!l.byKey.contains(key))
            l.byKey.insert(key, recNo);
    }
    return l;
}

// Runs one grouped select per table and role and keeps the outcome, failure included, so later
// children neither repeat a good statement nor retry a bad one. Table t - 1 supplies the parent
// key, so t must be at least 1; summary passes d + 1.
const TReportBuilder::Grouped* TReportBuilder::grouped(int t, Role role)
{
    const auto id = std::make_pair(t, int(role));
    auto found = grouped_.find(id);
    if (found != grouped_.end())
        return found->second.failed ? nullptr : &found->second;
    Grouped& g = grouped_[id];
    const Lists& l = lists(t);
    const QStringList cols = columns(t);
    for (qsizetype i = 0; i < cols.size(); ++i)
        if (l.roles[role].value(i) == u"1" && l.printed(cols[i]) && !l.fields.value(i).isEmpty() &&
            !g.fields.contains(l.fields[i], Qt::CaseInsensitive))
            g.fields.append(l.fields[i]);
    if (g.fields.isEmpty())
        return &g;

    const QString parent = session_.KeyField(t - 1);
    TStatement s;
    s.Text = QStringLiteral("select ") + parent + QStringLiteral(" as myParent");
    // For role Sum, parent key K and fields A and B the text begins: select K as myParent, sum(A)
    // as f0, sum(B) as f1. Columns are read back by position, so their order must stay that of
    // g.fields.
    for (qsizetype i = 0; i < g.fields.size(); ++i)
        s.Text += QStringLiteral(", %1(%2) as f%3")
                      .arg(QLatin1String(AggregateNames[role]), g.fields[i])
                      .arg(i);
    s.Text += QStringLiteral(" from ") + session_.QualifiedTable(t) + session_.ViewFilter() +
              QStringLiteral(" group by ") + parent;
    // A failure here is no failure of the report: the per-child statements
    // then run and report their own, at the place where the report stops.
    TDBQuery q;
    {
        TMessageRecorder quiet;
        TMessages* previous = TMessages::Install(&quiet);
        db_.OpenQuery(session_.Catalogue.ConnectString, s, q);
        // previous has to be back in place before quiet goes out of scope, or the installed
        // handler would be a destroyed object.
        TMessages::Install(previous);
    }
    if (!q.Active() || q.FieldCount() != g.fields.size() + 1) {
        g.failed = true;
        return nullptr;
    }
    g.byParent.reserve(q.RecordCount());
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList values;
        for (int c = 1; c < q.FieldCount(); ++c)
            values.append(q.AsString(c));
        g.byParent.insert(q.AsString(0), values);
    }
    return &g;
}

bool TReportBuilder::progress(int done, int total)
{
    if (Progress && !Progress(done, total))
        cancelled_ = true;
    return !cancelled_;
}

TReportBuilder::Outcome TReportBuilder::Build(NodeId node, TReportKind kind)
{
    // Only the flags start afresh; the cached lists, rows and grouped figures and the entries in
    // Figures carry over from an earlier Build on the same builder.
    cancelled_ = false;
    missing_ = false;
    const TTreeModel& tree = session_.Tree;
    if (node == TTreeModel::None || !tree.IsAlive(node))
        return Cancelled;

    w_.StartOfDocument();
    w_.Font(HeadFont);
    w_.FontSize(16);
    w_.CenterPara();
    w_.Insert(tree.Text(node) + TitleSuffix(kind));
    w_.InsertPara();
    w_.FontSize(12);
    w_.RightPara();
    w_.Insert(DateLine());
    w_.TableInsertTable({2, 1, 1, 0, 0, 1, 1});
    w_.LeftPara();
    w_.InsertPara();

    const bool done = kind == TReportKind::List ? walk(node) : summary(node);
    // Both walks return false for a cancel as well as for a failure, so cancelled_ has to be
    // checked first. A stopped report leaves out the two closing commands below.
    if (cancelled_)
        return Cancelled;
    if (!done)
        return Stopped;
    w_.TableDeleteRow();
    w_.EndOfDocument();
    return missing_ ? Incomplete : Complete;
}

void TReportBuilder::separator()
{
    w_.LineDown();
    w_.TableInsertCells();
    w_.Insert(Separator);
    w_.LineDown();
}

bool TReportBuilder::captionMissing(int t, int i)
{
    // With 3 fields and 2 captions, i = 2 is the first position to fail. The user is told here, so
    // a caller has only to return false, which Build turns into Stopped.
    if (i < lists(t).captions.size())
        return false;
    qCInfo(lcReports).noquote() << "table" << session_.Catalogue.TableName.value(t) << "lists"
                                << lists(t).fields.size() << "fields but"
                                << lists(t).captions.size() << "captions; the report stops at"
                                << lists(t).fields.value(i);
    TMessages::Instance().Error(
        QStringLiteral("表 %1 的字段 \"%2\" 没有标题，报表到此为止。")
            .arg(session_.Catalogue.TableName.value(t), lists(t).fields.value(i)));
    return true;
}

bool TReportBuilder::fieldLines(int t, const TDBQuery& row, bool& any)
{
    Lists& l = lists(t);
    // The mapping from columns to list positions is rebuilt when the column names differ from the
    // last ones seen; rows of one result share it.
    if (l.columnNames != row.FieldNames()) {
        l.columnNames = row.FieldNames();
        l.columnFields.clear();
        for (const QString& name : l.columnNames)
            l.columnFields.append(indexOfName(l.fields, name));
    }
    any = false;
    for (int c = 0; c < row.FieldCount(); ++c) {
        const int i = l.columnFields[c];
        if (i < 0 || l.print.value(i) != u"1")
            continue;
        const QString text = row.AsString(c);
        // Blank values are passed over before the caption check, so a missing caption stops the
        // report only at a record with something to print in that field.
        if (text.trimmed().isEmpty())
            continue;
        if (captionMissing(t, i))
            return false;
        w_.Insert(Line(-1, l.captions[i], text));
        any = true;
    }
    return true;
}

bool TReportBuilder::walk(NodeId root)
{
    const TTreeModel& tree = session_.Tree;
    const TSelectBuilder builder(session_.Catalogue, session_.TablePrefix, session_.ViewRecFlag);
    const int rootDepth = tree.Depth(root);
    // Sizes count from the first level printed, so a report of one record
    // reads as well as a report of its system.
    const int firstLevel = std::max(rootDepth, 1);
    // The subtree in tree order, without recursion: a tree may be deep.
    std::vector<NodeId> order;
    std::vector<NodeId> stack{root};
    while (!stack.empty()) {
        const NodeId n = stack.back();
        stack.pop_back();
        order.push_back(n);
        // Children are pushed last to first so that they come off the stack first to last: a root
        // with children A and B, where A holds C, gives root, A, C, B.
        for (int r = tree.ChildCount(n) - 1; r >= 0; --r)
            stack.push_back(tree.Child(n, r));
    }
    const int total = int(order.size());
    for (int done = 0; done < total; ++done) {
        if (!progress(done, total))
            return false;
        const NodeId node = order[size_t(done)];
        const int d = done == 0 ? rootDepth : tree.Depth(node);
        // Depth 0 is the system node, which has no record; a node at depth d belongs to table d -
        // 1.
        if (d == 0)
            continue;
        const int t = d - 1;
        const QString key = NavigationTree::NodeKey(tree.Text(node));

        std::unique_ptr<TDBQuery> own;
        TDBQuery* row = nullptr;
        Level* l = Mode == Statements::PerLevel ? &level(t) : nullptr;
        if (l && l->usable) {
            const auto found = l->byKey.constFind(key);
            // A node whose key is not among the rows is skipped; if the level's select had failed,
            // missing_ is already set.
            if (found == l->byKey.cend())
                continue;
            l->rows.SetRecNo(*found);
            row = &l->rows;
        } else {
            own = std::make_unique<TDBQuery>();
            db_.OpenQuery(session_.Catalogue.ConnectString,
                          builder.BuildViewSelect(t, {}, key, false, true), *own);
            if (!own->Active())
                missing_ = true;
            if (own->IsEmpty())
                continue;
            row = own.get();
        }
        w_.TableInsertCells();
        w_.Font(HeadFont);
        // A report starting at depth 2 prints that level at 11 points and depth 3 at 8.
        w_.FontSize(ListFontSize(d - firstLevel + 1));
        bool any = false;
        if (!fieldLines(t, *row, any))
            return false;
        if (any)
            separator();
    }
    return progress(total, total);
}

// Goes column by column and, within a column, through the roles in order. With perChild set, value
// is the child's key and the figure comes from the grouped result; for the node itself, in PerNode
// mode, or after a failed grouped select, each figure has its own statement. If that statement
// fails the report stops.
bool TReportBuilder::figures(int t, const QString& conditionField, const QString& value,
                             bool perChild, const QString& record)
{
    const Lists& l = lists(t);
    const QStringList cols = columns(t);
    for (int i = 0; i < cols.size(); ++i) {
        for (int r = Sum; r <= Min; ++r) {
            const Role role = Role(r);
            if (l.roles[role].value(i) != u"1" || !l.printed(cols[i]))
                continue;
            const QString field = l.fields.value(i);
            QString figure;
            const Grouped* g =
                perChild && Mode == Statements::PerLevel ? grouped(t, role) : nullptr;
            if (g) {
                const int f = indexOfName(g->fields, field);
                // A child with no rows in table t has no entry in byParent, and value() then
                // yields an empty text, which is still printed.
                figure = g->byParent.value(value).value(f);
            } else {
                TDBQuery q;
                db_.OpenQuery(session_.Catalogue.ConnectString,
                              AggregateStatement(role, field, t, conditionField, value), q);
                if (!q.Active() || q.FieldCount() < 1)
                    return false;
                figure = q.AsString(0);
            }
            if (captionMissing(t, i))
                return false;
            w_.Insert(Line(role, l.captions[i], figure));
            Figures.append({record, l.captions[i], RoleWord(role), figure});
        }
    }
    return true;
}

// The children of a node at depth d are rows of table d. With three tables, d = 0 prints figures
// over table 0, then each of its rows with figures from table 1; d = 2 prints figures over table 2
// and ends; d = 3 has no table below it and prints none.
bool TReportBuilder::summary(NodeId node)
{
    const TTreeModel& tree = session_.Tree;
    const int n = session_.TableCount();
    const int d = tree.Depth(node);
    if (d < 0 || d >= n)
        return true;
    const QString key = d > 0 ? NavigationTree::NodeKey(tree.Text(node)) : QString();
    w_.TableInsertCells();
    w_.Font(HeadFont);
    w_.FontSize(14);
    if (!figures(d, d > 0 ? session_.KeyField(d - 1) : QString(), key, false, tree.Text(node)))
        return false;
    separator();
    if (d >= n - 1)
        return true;

    const TSelectBuilder builder(session_.Catalogue, session_.TablePrefix, session_.ViewRecFlag);
    TDBQuery children;
    db_.OpenQuery(session_.Catalogue.ConnectString,
                  builder.BuildViewSelect(d, key, {}, false, true), children);
    // The node's own figures are already written, so a failed children statement marks the report
    // Incomplete rather than stopping it.
    if (!children.Active())
        missing_ = true;
    if (children.IsEmpty())
        return true;
    w_.FontSize(11);
    const QString keyField = session_.KeyField(d);
    const int keyColumn = children.FieldIndex(keyField);
    const int nameColumn = children.FieldIndex(session_.Catalogue.TableTreeNameOptions.value(d));
    const int total = children.RecordCount();
    int done = 0;
    for (children.First(); !children.Eof(); children.Next(), ++done) {
        if (!progress(done, total))
            return false;
        w_.TableInsertCells();
        bool any = false;
        if (!fieldLines(d, children, any))
            return false;
        const QString childKey = keyColumn >= 0 ? children.AsString(keyColumn) : QString();
        const QString childName =
            (nameColumn >= 0 ? children.AsString(nameColumn) : QString()) + u'(' + childKey + u')';
        // Goes one table deeper, with table d's key field as the link from the child to its rows.
        if (!figures(d + 1, keyField, childKey, true, childName))
            return false;
        separator();
    }
    return progress(total, total);
}
