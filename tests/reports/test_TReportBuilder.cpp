#include "ReportFixture.h"
#include "TReportBuilder.h"
#include "TSystemDate.h"

#include <gtest/gtest.h>

namespace {

using NodeId = TBrowserSession::NodeId;
using Statements = TReportBuilder::Statements;

class ReportBuilder : public ::testing::TestWithParam<TBackend> {};

const QString Sep = QString(39, QChar(0xFF0D));

QStringList Head(const QString& title)
{
    return {"startofdocument",
            "font(黑体)",
            "FontSize(16)",
            "CenterPara",
            "Insert(" + title + ")",
            "insertpara",
            "FontSize(12)",
            "rightPara",
            "Insert(" + TReportBuilder::DateLine() + ")",
            "tableinserttable(2,1,1,0,0,1,1)",
            "LeftPara",
            "insertpara"};
}
const QStringList End{"tabledeleterow", "endofdocument"};
QStringList SummaryCell()
{
    return {"TableInsertCELLS", "font(黑体)", "FontSize(14)"};
}
QStringList Separator()
{
    return {"linedown", "TableInsertCELLS", "Insert(" + Sep + ")", "linedown"};
}

// A record's cell in a list report: its lines, and the separator after them.
QStringList ListCell(int size, const QStringList& lines)
{
    QStringList c{"TableInsertCELLS", "font(黑体)", "FontSize(" + QString::number(size) + ")"};
    for (const QString& line : lines)
        c.append("Insert(" + line + ")");
    if (!lines.isEmpty())
        c += Separator();
    return c;
}

QStringList Inserts(const QStringList& lines)
{
    QStringList c;
    for (const QString& line : lines)
        c.append("Insert(" + line + ")");
    return c;
}

// The four figure lines of 数量.
QStringList Figures(const QString& sum, const QString& avg, const QString& max, const QString& min)
{
    return {"【数量】总计:" + sum + "  ", "【数量】平均:" + avg + "  ",
            "【数量】最大:" + max + "  ", "【数量】最小:" + min + "  "};
}

QStringList Lines(const TReportStream& stream)
{
    return StreamText(stream).split(u'\n', Qt::SkipEmptyParts);
}

// What the databases give for an average of whole numbers: SQLite a
// floating number, the server a decimal of its own scale.
QString Average(TBackend backend, const char* sqlite, const char* server)
{
    return QString::fromLatin1(backend == TBackend::SQLite ? sqlite : server);
}

struct Started {
    TBrowserFixture f;
    TBrowserSession* s;
    explicit Started(TBackend backend, bool recycleBin = false, const QString& extra = {})
        : f(backend, recycleBin)
    {
        AddReportSystem(f, QStringLiteral("Rep"), extra);
        s = &f.Start();
        s->TreeViewChange(s->Tree.Root(0));
        f.Messages.Clear();
    }
};

TEST_P(ReportBuilder, ListReportOfTheRootWalksEveryShownRecordInTreeOrder)
{
    const TScopedToday today(QDate(2024, 3, 9));
    Started st(GetParam());
    const QStringList expected =
        Head("报表 清单") + ListCell(11, {"【名称】:甲  ", "【数量】:7  "}) +
        ListCell(8, {"【名称】:甲二  ", "【数量】:1  "}) +
        ListCell(5, {"【名称】:b  ", "【数量】:4  "}) +
        ListCell(5, {"【名称】:b3  ", "【数量】:8  "}) + ListCell(8, {"【名称】:甲三  "}) +
        ListCell(11, {"【名称】:乙  ", "【数量】:5  "}) +
        ListCell(8, {"【名称】:乙一  ", "【数量】:3  "}) +
        ListCell(5, {"【名称】:c  ", "【数量】:5  "}) +
        ListCell(5, {"【名称】:c2  "})
        // 乙二 is in the tree (a state other than 0 and 1 counts as active)
        // but not among the records the instance shows; the record whose
        // printed fields are blank keeps its cell, without lines.
        + ListCell(11, {}) + End;
    TReportBuilder::Outcome outcome{};
    EXPECT_EQ(Lines(BuildStream(st.f, st.s->Tree.Root(0), TReportKind::List, Statements::PerLevel,
                                &outcome)),
              expected);
    EXPECT_EQ(outcome, TReportBuilder::Complete);
    EXPECT_TRUE(st.f.Messages.entries.isEmpty()) << st.f.Messages.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(TReportBuilder::DateLine().endsWith(TSystemDate::Format(QDate(2024, 3, 9))));
}

TEST_P(ReportBuilder, ListSizesCountFromTheNodeTheReportStartsAt)
{
    Started st(GetParam());
    const TBrowserSession& s = *st.s;
    // A record two levels down prints at the first size, its children at the second.
    const NodeId second = NodeWithText(s, QStringLiteral("甲二(12)"));
    ASSERT_NE(second, TBrowserSession::None);
    EXPECT_EQ(Lines(BuildStream(st.f, second, TReportKind::List)),
              Head("甲二(12) 清单") + ListCell(11, {"【名称】:甲二  ", "【数量】:1  "}) +
                  ListCell(8, {"【名称】:b  ", "【数量】:4  "}) +
                  ListCell(8, {"【名称】:b3  ", "【数量】:8  "}) + End);
    // A record of the last table alone: as readable as a report of a system.
    const NodeId last = NodeWithText(s, QStringLiteral("b(120)"));
    ASSERT_NE(last, TBrowserSession::None);
    EXPECT_EQ(Lines(BuildStream(st.f, last, TReportKind::List)),
              Head("b(120) 清单") + ListCell(11, {"【名称】:b  ", "【数量】:4  "}) + End);
}

TEST_P(ReportBuilder, SummaryReportsAtEachDepth)
{
    const TBackend b = GetParam();
    Started st(b);
    const TBrowserSession& s = *st.s;
    // The root: figures over every shown record of table 0, then one block per
    // record with the figures over its own children; an aggregate over no rows
    // prints an empty value.
    const QStringList root =
        Head("报表 汇总报表") + SummaryCell() +
        Inserts(Figures("12", Average(b, "6", "6.0000000000000000"), "7", "5")) + Separator() +
        QStringList{"FontSize(11)"} + QStringList{"TableInsertCELLS"} +
        Inserts({"【名称】:甲  ", "【数量】:7  "}) +
        Inserts(Figures("1", Average(b, "1", "1.00000000000000000000"), "1", "1")) + Separator() +
        QStringList{"TableInsertCELLS"} + Inserts({"【名称】:乙  ", "【数量】:5  "}) +
        Inserts(Figures("3", Average(b, "3", "3.0000000000000000"), "3", "3")) + Separator() +
        QStringList{"TableInsertCELLS"} + Inserts(Figures("", "", "", "")) + Separator() + End;
    EXPECT_EQ(Lines(BuildStream(st.f, s.Tree.Root(0), TReportKind::Summary)), root);

    // A record of the second-to-last table: the figures over its children
    // (the summed key is not printed) and no child blocks.
    const NodeId second = NodeWithText(s, QStringLiteral("甲二(12)"));
    ASSERT_NE(second, TBrowserSession::None);
    EXPECT_EQ(Lines(BuildStream(st.f, second, TReportKind::Summary)),
              Head("甲二(12) 汇总报表") + SummaryCell() +
                  Inserts(Figures("12", Average(b, "6", "6.0000000000000000"), "8", "4")) +
                  Separator() + End);

    // A record of the last table: the head and the end.
    const NodeId last = NodeWithText(s, QStringLiteral("b(120)"));
    ASSERT_NE(last, TBrowserSession::None);
    EXPECT_EQ(Lines(BuildStream(st.f, last, TReportKind::Summary)), Head("b(120) 汇总报表") + End);
    EXPECT_TRUE(st.f.Messages.entries.isEmpty()) << st.f.Messages.Texts().join(u'\n').toStdString();
}

// The statements per level must write what one statement per node and four
// per flagged field and child write: every node, both kinds, both instances,
// with NULLs, binned records and a state other than 0 and 1 in the tables.
TEST_P(ReportBuilder, StatementsPerLevelWriteWhatStatementsPerNodeWrite)
{
    for (const bool recycleBin : {false, true}) {
        Started st(GetParam(), recycleBin);
        // Two records of the last table share a key, which nothing in the
        // database forbids: both ways print the first of them.
        const QString last = st.f.Table("Rep", 2);
        ASSERT_TRUE(st.f.Exec("create table " + last + "x as select * from " + last));
        ASSERT_TRUE(st.f.Exec("drop table " + last));
        ASSERT_TRUE(st.f.Exec("alter table " + last + "x rename to " + last));
        ASSERT_TRUE(st.f.Exec("insert into " + last + " values (122, 'b3又', 12, 80, '0')"));
        ASSERT_TRUE(st.f.Exec("insert into " + last + " values (121, 'b2又', 12, 60, '1')"));
        st.s = &st.f.Start();
        st.s->TreeViewChange(st.s->Tree.Root(0));
        st.f.Messages.Clear();
        const TBrowserSession& s = *st.s;
        ASSERT_NE(NodeWithText(s, recycleBin ? "b2又(121)" : "b3又(122)"), TBrowserSession::None);
        int nodes = 0;
        for (const NodeId node : s.Tree.PreOrder()) {
            if (s.Tree.RootOf(node) != s.OpenSystemRoot)
                continue;
            ++nodes;
            for (const TReportKind kind : {TReportKind::List, TReportKind::Summary}) {
                SCOPED_TRACE(s.Tree.Text(node).toStdString() + (recycleBin ? " (bin)" : "") +
                             (kind == TReportKind::List ? " list" : " summary"));
                const TReportStream perNode = BuildStream(st.f, node, kind, Statements::PerNode);
                const TReportStream perLevel = BuildStream(st.f, node, kind, Statements::PerLevel);
                EXPECT_EQ(Lines(perLevel), Lines(perNode));
                ASSERT_FALSE(perLevel.isEmpty());
                EXPECT_EQ(perLevel.last().op, TReportCommand::EndOfDocument);
            }
        }
        EXPECT_GE(nodes, recycleBin ? 4 : 10);
        EXPECT_TRUE(st.f.Messages.entries.isEmpty())
            << st.f.Messages.Texts().join(u'\n').toStdString();
    }
}

TEST_P(ReportBuilder, AFailedAggregateStopsTheReportWhereItIsInBothWays)
{
    // Summing a text column fails on the server; SQLite fails on an integer
    // overflow instead.
    const bool sqlite = GetParam() == TBackend::SQLite;
    const QString extra = sqlite ? QString() : QStringLiteral("[SumOptions]\n%T1%=1+0+0+1\n");
    for (const Statements mode : {Statements::PerNode, Statements::PerLevel}) {
        Started st(GetParam(), false, extra);
        if (sqlite) {
            for (int k : {23, 24})
                st.f.Exec(
                    QStringLiteral("insert into %1 values (%2, 'big', 2, 9223372036854775807, '0')")
                        .arg(st.f.Table("Rep", 1))
                        .arg(k));
        }
        TReportBuilder::Outcome outcome{};
        const QStringList lines =
            Lines(BuildStream(st.f, st.s->Tree.Root(0), TReportKind::Summary, mode, &outcome));
        EXPECT_EQ(outcome, TReportBuilder::Stopped);
        EXPECT_EQ(st.f.Messages.entries.size(), 1)
            << st.f.Messages.Texts().join(u'\n').toStdString();
        ASSERT_FALSE(lines.isEmpty());
        // SQLite stops at 乙's total (甲's children are fine); the server at
        // the first child's first sum, after its field lines.
        EXPECT_EQ(lines.last(), sqlite ? "Insert(【数量】:5  )" : "Insert(【数量】:7  )");
        EXPECT_FALSE(lines.contains("tabledeleterow"));
    }
}

// A record, children or column statement that fails contributes nothing and
// the report goes on to its end, but it is not complete: records are missing.
TEST_P(ReportBuilder, AFailedRecordChildrenOrColumnStatementMarksTheReportIncomplete)
{
    for (const Statements mode : {Statements::PerNode, Statements::PerLevel})
        for (const TReportKind kind : {TReportKind::List, TReportKind::Summary}) {
            SCOPED_TRACE(std::string(mode == Statements::PerNode ? "per node " : "per level ") +
                         (kind == TReportKind::List ? "list" : "summary"));
            Started st(GetParam());
            // The tree is built; then the middle table loses a listed field.
            ASSERT_TRUE(
                st.f.Exec("alter table " + st.f.Table("Rep", 1) + " rename column Amount to Gone"));
            TReportBuilder::Outcome outcome{};
            const TReportStream stream =
                BuildStream(st.f, st.s->Tree.Root(0), kind, mode, &outcome);
            EXPECT_EQ(outcome, TReportBuilder::Incomplete);
            ASSERT_FALSE(stream.isEmpty());
            EXPECT_EQ(stream.last().op, TReportCommand::EndOfDocument);
            EXPECT_FALSE(st.f.Messages.entries.isEmpty());

            // The same report on a sound table is complete.
            Started sound(GetParam());
            BuildStream(sound.f, sound.s->Tree.Root(0), kind, mode, &outcome);
            EXPECT_EQ(outcome, TReportBuilder::Complete);
        }
}

TEST_P(ReportBuilder, APrintedFieldWithoutCaptionStopsWithAMessage)
{
    Started st(GetParam(), false, QStringLiteral("[FieldDetailOptions]\n%T1%=名称\n"));
    const NodeId first = NodeWithText(*st.s, QStringLiteral("甲(1)"));
    TReportBuilder::Outcome outcome{};
    const QStringList lines =
        Lines(BuildStream(st.f, first, TReportKind::List, Statements::PerLevel, &outcome));
    EXPECT_EQ(outcome, TReportBuilder::Stopped);
    ASSERT_EQ(st.f.Messages.entries.size(), 1);
    EXPECT_TRUE(st.f.Messages.entries[0].text.contains("Amount"));
    EXPECT_EQ(lines.last(), "Insert(【名称】:甲二  )");
}

TEST_P(ReportBuilder, ProgressCountsTheStepsAndCancels)
{
    Started st(GetParam());
    for (const TReportKind kind : {TReportKind::List, TReportKind::Summary}) {
        TReportRecorder recorder;
        TReportBuilder builder(*st.s, st.f.Db, recorder);
        QList<QPair<int, int>> seen;
        builder.Progress = [&](int done, int total) {
            seen.append({done, total});
            return true;
        };
        EXPECT_EQ(builder.Build(st.s->Tree.Root(0), kind), TReportBuilder::Complete);
        // The list counts the root and its eleven records, the summary three children.
        const int total = kind == TReportKind::List ? 12 : 3;
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.last().first, total);
        EXPECT_EQ(seen.last().second, total);
        EXPECT_EQ(seen.size(), total + 1);

        int calls = 0;
        builder.Progress = [&](int, int) { return ++calls < 3; };
        EXPECT_EQ(builder.Build(st.s->Tree.Root(0), kind), TReportBuilder::Cancelled);
        EXPECT_EQ(calls, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportBuilder,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param).toStdString(); });

TEST(ReportTexts, LinesSizesAndSeparator)
{
    EXPECT_EQ(TReportBuilder::Line(-1, "名称", " x "), "【名称】: x   ");
    EXPECT_EQ(TReportBuilder::Line(TReportBuilder::Sum, "数量", ""), "【数量】总计:  ");
    EXPECT_EQ(TReportBuilder::Line(TReportBuilder::Average, "数量", "1"), "【数量】平均:1  ");
    EXPECT_EQ(TReportBuilder::Line(TReportBuilder::Max, "数量", "1"), "【数量】最大:1  ");
    EXPECT_EQ(TReportBuilder::Line(TReportBuilder::Min, "数量", "1"), "【数量】最小:1  ");
    const int sizes[][2] = {{1, 11}, {2, 8}, {3, 5}, {4, 5}, {6, 5}};
    for (const auto& [depth, size] : sizes)
        EXPECT_EQ(TReportBuilder::ListFontSize(depth), size) << depth;
    EXPECT_EQ(TReportBuilder::Separator.size(), 39);
    EXPECT_EQ(TReportBuilder::Separator.count(QChar(0xFF0D)), 39);
    EXPECT_EQ(TReportBuilder::TitleSuffix(TReportKind::List), " 清单");
    EXPECT_EQ(TReportBuilder::TitleSuffix(TReportKind::Summary), " 汇总报表");
}

} // namespace
