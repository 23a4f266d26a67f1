/*
 * Checks how query rows become a numbered result with column widths, how that result is shown in a
 * list model, and how it is sorted. No database is needed: a TDBQuery is opened on values given in
 * the test, and TQueryResult::Read turns it into texts. TResultOrder is first tested alone on
 * lists of cells, then through Sort, where each sort starts from the order the last one left.
 */
#include "TDBQuery.h"
#include "TQueryResult.h"
#include "TResultOrder.h"
#include "TestFiles.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Makes count rows of two columns, with values laid out row after row. Every row but the last gets
// the long text and its index, so Rows(12, ...) has 0 to 10 in Qty before the given last row. For
// a count above 0, last must hold two texts.
TDBQuery Rows(int count, const QStringList& last)
{
    QList<QVariant> values;
    for (int r = 0; r + 1 < count; ++r)
        values << QStringLiteral("a much longer text than the last row's") << r;
    if (count > 0)
        values << last[0] << last[1];
    TDBQuery q;
    q.Open({"Name", "Qty"}, values, count);
    return q;
}

TEST(QueryResult, NumbersRowsFromOneAndTheWidestOfTheFirstRowsDecidesTheWidths)
{
    TDBQuery q = Rows(12, {u"张三"_qs, "7"});
    const TQueryResult r = TQueryResult::Read({u"名称"_qs, u"数量"_qs}, q);
    EXPECT_EQ(r.Headers, (QStringList{u"编号"_qs, u"名称"_qs, u"数量"_qs}));
    ASSERT_EQ(r.RowCount, 12);
    EXPECT_EQ(r.Cell(0, 0), "1");
    EXPECT_EQ(r.Cell(11, 0), "12");
    EXPECT_EQ(r.Cell(11, 1), u"张三"_qs);
    EXPECT_EQ(r.Cell(11, 2), "7");
    // 8 per byte (or digit of the row number) and 40: "12", the long text of
    // the first rows (38 bytes), "10" (a row number in the Qty column).
    EXPECT_EQ(r.Widths, (QList<int>{56, 8 * 38 + 40, 56}));
    EXPECT_EQ(r.SumText(), u"共查询到:12条数据"_qs);
}

TEST(QueryResult, WidthsFitTheFirstHundredRowsWithinTheCap)
{
    QList<QVariant> values;
    // Row 99 is the hundredth and must still count: its 60 letters would need 8 * 60 + 40 = 520.
    // Row 100 must not: its ten digits would widen the second column from 48 to 120.
    for (int r = 0; r < 150; ++r)
        values << (r == 99    ? QString(60, u'x')
                   : r == 100 ? QString(30, u'y')
                              : u"中文"_qs)
               << (r == 100 ? QStringLiteral("1234567890") : QStringLiteral("1"));
    TDBQuery q;
    q.Open({"Name", "Qty"}, values, 150);
    const TQueryResult r = TQueryResult::Read({"N", "Q"}, q);
    // Row 100 (the 101st) is not looked at; 60 bytes would pass the cap.
    EXPECT_EQ(r.Widths, (QList<int>{8 * 3 + 40, TQueryResult::WidthCap, 8 + 40}));
}

TEST(QueryResult, WithoutRowsOnlyHeadersAndTheListKeepsItsWidths)
{
    // A query that was never opened is read as one without rows. The widths then stay empty, while
    // the header line is still there.
    TDBQuery closed;
    const TQueryResult r = TQueryResult::Read({u"名称"_qs}, closed);
    EXPECT_EQ(r.RowCount, 0);
    EXPECT_EQ(r.Headers, (QStringList{u"编号"_qs, u"名称"_qs}));
    EXPECT_TRUE(r.Widths.isEmpty());
    EXPECT_EQ(r.SumText(), u"共查询到:0条数据"_qs);
    EXPECT_EQ(r.Lines(), QStringList{u"编号\t名称"_qs});
}

TEST(QueryResult, LinesSeparateCellsByTabs)
{
    TDBQuery q = Rows(2, {"b", "2"});
    const TQueryResult r = TQueryResult::Read({"N", "Q"}, q);
    EXPECT_EQ(r.Lines(), (QStringList{u"编号\tN\tQ"_qs,
                                      "1\ta much longer text than the last row's\t0", "2\tb\t2"}));
}

TEST(QueryResultModel, ANewResultIsOneResetAndShowsCellsAndHeaders)
{
    TQueryResultModel model;
    // The spy has to exist before SetResult, since it records only the signals sent after its
    // creation.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    TDBQuery q = Rows(3, {"c", "3"});
    model.SetResult(TQueryResult::Read({"N", "Q"}, q));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "3");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "c");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"编号"_qs);
    // A cell has no children. Qt expects a table model to give 0 rows for a valid parent.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

// Cells of one column read in the given form, sorted, as texts.
QStringList SortedCells(TValueForm form, const QStringList& cells, Qt::SortOrder order)
{
    QStringList sorted;
    // Sorted returns positions in cells, not the texts, so they are looked up here for comparison.
    for (const int i : TResultOrder(form).Sorted(cells, order))
        sorted.append(cells[i]);
    return sorted;
}

TEST(ResultOrder, NumbersByValueDatesByMomentTextInPinyinEmptyLast)
{
    using F = TValueForm;
    // A text that is no number, such as n/a, goes after the numbers but before empty cells. A date
    // without a time counts as midnight, so 2020-01-05 comes before 09:30 of that day.
    const struct {
        F form;
        QStringList cells;
        QStringList ascending;
    } cases[] = {
        {F::WholeNumber, {"10", "9", "", "-3", "100", "2"}, {"-3", "2", "9", "10", "100", ""}},
        {F::Number,
         {"9.5", "10.25", "-1.5", "1e1", "0.5", "", "n/a"},
         {"-1.5", "0.5", "9.5", "1e1", "10.25", "n/a", ""}},
        {F::Date,
         {"2020-11-05", "2019-12-31", "", "2021-02-03", "2020-01-05"},
         {"2019-12-31", "2020-01-05", "2020-11-05", "2021-02-03", ""}},
        {F::DateTime,
         {"2020-01-05 10:00:00", "2020-01-05 09:30:00", "2020-01-04 23:59:59", "2020-01-05"},
         {"2020-01-04 23:59:59", "2020-01-05", "2020-01-05 09:30:00", "2020-01-05 10:00:00"}},
        {F::Time, {"13:05:00", "08:30:00", "23:00:00"}, {"08:30:00", "13:05:00", "23:00:00"}},
        // Pinyin: a, bei, li, wang, zhang (code points put 北 first and 阿 last).
        {F::Text,
         {u"张三"_qs, u"李四"_qs, u"王五"_qs, u"北京"_qs, u"阿明"_qs, ""},
         {u"阿明"_qs, u"北京"_qs, u"李四"_qs, u"王五"_qs, u"张三"_qs, ""}},
        // Digits in a text column are text.
        {F::Text, {"9", "10", "100"}, {"10", "100", "9"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SortedCells(c.form, c.cells, Qt::AscendingOrder), c.ascending)
            << c.cells.join(',').toStdString();
        // Reversed, empty cells still last (a text among numbers comes first).
        QStringList descending = c.ascending;
        // Takes the empty cells out and remembers how many there were, so that they can go back to
        // the end after the reversal. Reversing gives the right expectation only while no two
        // cells of a case are equal in value, because equal ones keep their order in both
        // directions.
        const qsizetype empty = descending.removeAll(QString());
        std::reverse(descending.begin(), descending.end());
        descending.append(QStringList(empty, QString()));
        EXPECT_EQ(SortedCells(c.form, c.cells, Qt::DescendingOrder), descending)
            << c.cells.join(',').toStdString();
    }
}

TEST(QueryResult, SortingKeepsNumberingAsShownAndNumberRestoresTheQueryOrder)
{
    QList<QVariant> values{u"张三"_qs, 3, u"李四"_qs, 1, u"阿明"_qs, 3, u"王五"_qs, 2};
    TDBQuery q;
    q.Open({"Name", "Qty"}, values, 4);
    TQueryResult r = TQueryResult::Read({"N", "Q"}, q, {TValueForm::Text, TValueForm::WholeNumber});
    // A column of -1 means not sorted yet. ClickOrder tells which order a click would bring:
    // ascending for a new column, the opposite for the one already sorted.
    EXPECT_EQ(r.SortColumn, -1);
    EXPECT_EQ(r.ClickOrder(1), Qt::AscendingOrder);

    r.Sort(1, Qt::AscendingOrder);
    // Cell 0 is numbered anew from 1 after each sort and does not travel with its row.
    EXPECT_EQ(r.Lines().mid(1), QStringList({u"1\t阿明\t3"_qs, u"2\t李四\t1"_qs, u"3\t王五\t2"_qs,
                                             u"4\t张三\t3"_qs}));
    EXPECT_EQ(r.ClickOrder(1), Qt::DescendingOrder);
    EXPECT_EQ(r.ClickOrder(2), Qt::AscendingOrder);

    // Equal values keep the order before, either way: 阿明 before 张三 by the name.
    r.Sort(2, r.ClickOrder(2));
    EXPECT_EQ(r.Lines().mid(1), QStringList({u"1\t李四\t1"_qs, u"2\t王五\t2"_qs, u"3\t阿明\t3"_qs,
                                             u"4\t张三\t3"_qs}));
    r.Sort(2, r.ClickOrder(2));
    EXPECT_EQ(r.SortOrder, Qt::DescendingOrder);
    EXPECT_EQ(r.Lines().mid(1), QStringList({u"1\t阿明\t3"_qs, u"2\t张三\t3"_qs, u"3\t王五\t2"_qs,
                                             u"4\t李四\t1"_qs}));

    // "编号": the query's order, then its reverse.
    r.Sort(0, r.ClickOrder(0));
    EXPECT_EQ(r.Lines().mid(1), QStringList({u"1\t张三\t3"_qs, u"2\t李四\t1"_qs, u"3\t阿明\t3"_qs,
                                             u"4\t王五\t2"_qs}));
    r.Sort(0, r.ClickOrder(0));
    EXPECT_EQ(r.Lines().mid(1), QStringList({u"1\t王五\t2"_qs, u"2\t阿明\t3"_qs, u"3\t李四\t1"_qs,
                                             u"4\t张三\t3"_qs}));
    // For each shown row, Origins holds its position in the query's order, counted from 0: 王五 is
    // shown first and was row 3. This is what lets column 0 restore that order after other sorts.
    EXPECT_EQ(r.Origins, (QList<int>{3, 2, 1, 0}));
}

} // namespace
