#include "TDBQuery.h"
#include "TQueryResult.h"
#include "TestFiles.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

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

TEST(QueryResult, NumbersRowsFromOneAndTheLastRowDecidesTheWidths)
{
    TDBQuery q = Rows(12, {u"张三"_qs, "7"});
    const TQueryResult r = TQueryResult::Read({u"名称"_qs, u"数量"_qs}, q);
    EXPECT_EQ(r.Headers, (QStringList{u"编号"_qs, u"名称"_qs, u"数量"_qs}));
    ASSERT_EQ(r.RowCount, 12);
    EXPECT_EQ(r.Cell(0, 0), "1");
    EXPECT_EQ(r.Cell(11, 0), "12");
    EXPECT_EQ(r.Cell(11, 1), u"张三"_qs);
    EXPECT_EQ(r.Cell(11, 2), "7");
    // 8 per byte (or digit of the row number) and 40: "12", "张三" (4 bytes), "7".
    EXPECT_EQ(r.Widths, (QList<int>{56, 72, 48}));
    EXPECT_EQ(r.SumText(), u"共查询到:12条数据"_qs);
}

TEST(QueryResult, WithoutRowsOnlyHeadersAndTheListKeepsItsWidths)
{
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
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    TDBQuery q = Rows(3, {"c", "3"});
    model.SetResult(TQueryResult::Read({"N", "Q"}, q));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "3");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "c");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"编号"_qs);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

} // namespace
