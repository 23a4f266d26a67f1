#include "SheetReader.h"
#include "TDBQuery.h"
#include "TQueryResult.h"
#include "TResultExport.h"
#include "TestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using F = TValueForm;

// Rows of every kind, with the texts that trouble spreadsheets: commas,
// quotes, line breaks, tabs, Chinese, a formula, and cells that do not read
// as their column's kind.
TQueryResult Mixed()
{
    const QList<QVariant> values{
        u"张三, \"老张\""_qs,
        9,
        9.5,
        u"2020-01-05"_qs,
        u"2020-01-05 08:30:00"_qs,
        u"13:05:00"_qs,
        u"两行\n第二行"_qs,
        100,
        -1.5,
        u"2019-12-31"_qs,
        u"2019-12-31 23:59:59"_qs,
        u"00:00:01"_qs,
        u"=1+1"_qs,
        -3,
        u"n/a"_qs,
        QVariant(),
        QVariant(),
        QVariant(),
        u"a\tb"_qs,
        u"12345678901234567"_qs,
        0.25,
        u"未知"_qs,
        u"2021-02-03"_qs,
        u""_qs,
    };
    TDBQuery q;
    q.Open({"Name", "Qty", "Price", "Born", "At", "T"}, values, 4);
    return TQueryResult::Read(
        {u"名称"_qs, u"数量"_qs, u"价格"_qs, u"日期"_qs, u"时刻"_qs, u"时间"_qs}, q,
        {F::Text, F::WholeNumber, F::Number, F::Date, F::DateTime, F::Time});
}

// The result's rows as shown, header first.
QList<QStringList> Shown(const TQueryResult& r)
{
    QList<QStringList> rows{r.Headers};
    for (int row = 0; row < r.RowCount; ++row) {
        QStringList cells;
        for (int c = 0; c < r.ColumnCount(); ++c)
            cells.append(r.Cell(row, c));
        rows.append(cells);
    }
    return rows;
}

TEST(ResultExport, XlsxHoldsTheRowsAsShownNumbersAndDatesAsSuchAndABoldHeader)
{
    TTestFolder folder;
    TQueryResult r = Mixed();
    // Exported as shown: the number too long to be one (text first when
    // reversed), 100, 9, -3.
    r.Sort(2, Qt::DescendingOrder);
    const QString path = folder.Path("结果.xlsx");
    QString error;
    ASSERT_TRUE(ResultExport::Save(r, path, error)) << error.toStdString();

    const TSheetRead sheet = ReadXlsx(path);
    ASSERT_TRUE(sheet.Ok) << sheet.Error.toStdString();
    // Every text as the list shows it; "" where a cell is empty. A date-time
    // given as a date alone comes back at its midnight.
    QList<QStringList> expected = Shown(r);
    for (QStringList& row : expected)
        if (row[5] == u"2021-02-03")
            row[5] = u"2021-02-03 00:00:00"_qs;
    EXPECT_EQ(sheet.Rows, expected);
    EXPECT_EQ(sheet.Bold, QList<bool>(7, true));
    const QList<QStringList> kinds{
        QStringList(7, "text"),
        // 17 digits stay text: a number would lose the last ones.
        {"number", "text", "text", "number", "text", "date", ""},
        {"number", "text", "number", "number", "date", "date", "date"},
        {"number", "text", "number", "number", "date", "date", "date"},
        {"number", "text", "number", "text", "", "", ""},
    };
    EXPECT_EQ(sheet.Kinds, kinds);
    // Widths fit the widest text of a column, a Chinese character counting two.
    ASSERT_EQ(sheet.Widths.size(), 7);
    EXPECT_GE(sheet.Widths[1], QString(u"张三, \"老张\""_qs).toUtf8().size() - 4);
    EXPECT_GE(sheet.Widths[2], 17);
    EXPECT_GE(sheet.Widths[4], 10);
    EXPECT_LE(sheet.Widths[0], 8);
}

TEST(ResultExport, CsvIsUtf8WithAByteOrderMarkAndReadsBackAsShown)
{
    TTestFolder folder;
    TQueryResult r = Mixed();
    r.Sort(1, Qt::AscendingOrder);
    const QString path = folder.Path("结果.CSV");
    QString error;
    ASSERT_TRUE(ResultExport::Save(r, path, error)) << error.toStdString();
    EXPECT_TRUE(ReadAll(path).startsWith("\xEF\xBB\xBF"));

    const TSheetRead sheet = ReadCsv(path);
    ASSERT_TRUE(sheet.Ok) << sheet.Error.toStdString();
    EXPECT_TRUE(sheet.Bom);
    // As shown, but the formula is kept as text by its apostrophe.
    QList<QStringList> expected = Shown(r);
    for (QStringList& row : expected)
        for (QString& cell : row)
            if (cell == u"=1+1")
                cell = u"'=1+1"_qs;
    EXPECT_EQ(sheet.Rows, expected);
}

TEST(ResultExport, TsvHoldsTheHeaderAndTheGivenRowsAndFormulasStayText)
{
    const TQueryResult r = Mixed();
    EXPECT_EQ(ResultExport::Tsv(r, {2, 0}),
              u"编号\t名称\t数量\t价格\t日期\t时刻\t时间\n"
              "3\t'=1+1\t-3\tn/a\t\t\t\n"
              "1\t\"张三, \"\"老张\"\"\"\t9\t9.5\t2020-01-05\t2020-01-05 08:30:00\t13:05:00\n"_qs);
    EXPECT_EQ(ResultExport::Tsv(r, {3}).split(u'\n')[1],
              u"4\t\"a\tb\"\t12345678901234567\t0.25\t未知\t2021-02-03\t"_qs);
    const struct {
        QString text, safe;
    } cells[] = {{"=SUM(A1)", "'=SUM(A1)"}, {"+86 10", "'+86 10"}, {"-abc", "'-abc"}, {"@x", "'@x"},
                 {"-1.5", "-1.5"},          {"+3", "+3"},          {"a=b", "a=b"},    {"", ""}};
    for (const auto& c : cells)
        EXPECT_EQ(ResultExport::SafeCell(c.text), c.safe) << c.text.toStdString();
}

TEST(ResultExport, OtherNamesAndUnwritableFoldersFailWithAReason)
{
    TTestFolder folder;
    const TQueryResult r = Mixed();
    EXPECT_EQ(ResultExport::KindOf("a.XLSX"), ResultExport::FileKind::Xlsx);
    EXPECT_EQ(ResultExport::KindOf("a.txt"), ResultExport::FileKind::None);
    QString error;
    EXPECT_FALSE(ResultExport::Save(r, folder.Path("a.txt"), error));
    EXPECT_TRUE(error.contains("a.txt"));
    EXPECT_FALSE(QFile::exists(folder.Path("a.txt")));
    for (const QString name : {"no/such/a.xlsx", "no/such/a.csv"}) {
        error.clear();
        EXPECT_FALSE(ResultExport::Save(r, folder.Path(name), error)) << name.toStdString();
        EXPECT_TRUE(error.contains(folder.Path(name))) << error.toStdString();
    }
}

} // namespace
