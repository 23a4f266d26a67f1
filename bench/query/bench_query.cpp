// The query window at real size: the 110 000-record system of the tree
// benchmark (1 000 x 10 x 10 records, all active), in SQLite and, when
// SHELL_PG_* name a server, in PostgreSQL. Measured in one run:
//  - a query of the last table returning its 100 000 rows, from the button to
//    the list drawn, against the same statement run and read by the database
//    module alone (goal: <= 2).
//  - sorting a 100 000-row result by a text column (a header's click), against
//    sorting the same strings with the same collator alone (goal: <= 1.5);
//  - exporting that result to .xlsx, against writing the same cells with
//    libxlsxwriter alone (goal: <= 1.5).
#include "BenchSystem.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TQueryResult.h"
#include "TResultExport.h"
#include "TResultOrder.h"
#include "UnitQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeView>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

namespace {

void run(const QString& backend, const QString& connect, const QString& folder, TDBDataModule& db)
{
    const QStringList tables{"bq_level0", "bq_level1", "bq_level2"};
    const bool made = MakeChainTable(db, connect, tables[0], 0, 1000, 1) &&
                      MakeChainTable(db, connect, tables[1], 1, 10000, 10) &&
                      MakeChainTable(db, connect, tables[2], 2, 100000, 10);
    if (!ReadyToMeasure(db, backend, connect, made))
        return;
    WriteGbkFile(folder + QStringLiteral("system.ini"),
                 QStringLiteral("[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\nTool0=Tree\n"
                                "[ToolsNameOptions]\nTree=Tree\n"));
    WriteGbkFile(folder + QStringLiteral("Projects/Tree/Tree.FFD"),
                 ChainProjectText(connect, backend, tables));

    TSystemList systems;
    systems.ReadSystemList(folder + QStringLiteral("system.ini"));
    TFormQuery form(folder, systems, QStringLiteral("0"), db);
    form.ComboBoxTable->setCurrentIndex(2);
    form.ComboBoxField->setCurrentText(QStringLiteral("数量"));
    form.ComboBoxCondi->setCurrentText(QStringLiteral(">="));
    form.EditValue->setText(QStringLiteral("0"));
    form.show();
    QApplication::processEvents();

    // The statement the button runs, as the module alone runs and reads it.
    const TStatement statement =
        form.Query().BuildStatement(3, QStringLiteral(">="), QStringLiteral("0"));
    int limitRows = 0;
    const double limit = MedianMs(5, [&] {
        TDBQuery q;
        db.OpenQuery(connect, statement, q);
        for (q.First(); !q.Eof(); q.Next())
            for (int c = 0; c < q.FieldCount(); ++c)
                q.AsString(c);
        limitRows = q.RecordCount();
    });
    const double shown = MedianMs(5, [&] {
        form.SpeedButton1Click();
        form.ListviewDetail->viewport()->repaint();
    });
    std::printf("%s: query of %d rows shown in the list %.1f ms, limit (the module runs and reads "
                "it, %d rows) %.1f ms, ratio %.2f (goal <= 2)\n",
                qPrintable(backend), form.Result().rowCount(), shown, limitRows, limit,
                shown / limit);

    if (backend != u"SQLite")
        for (const QString& table : tables)
            db.ExecuteStatement(connect, QStringLiteral("drop table ") + table, {});
}

// A result of `rows` rows as a query of names, numbers and dates gives it:
// Chinese names of two or three characters, in no order.
TQueryResult NamesResult(int rows)
{
    static const QString given =
        QStringLiteral("张王李赵刘陈杨黄周吴徐孙马朱胡林郭何高罗郑梁谢宋唐许"
                       "明华建国英秀兰军平伟芳娜敏静丽强磊洋艳勇杰涛超");
    QRandomGenerator random(26);
    QList<QVariant> values;
    values.reserve(qsizetype(rows) * 4);
    for (int r = 0; r < rows; ++r) {
        QString name;
        for (int c = 0, n = 2 + int(random.bounded(2)); c < n; ++c)
            name += given[int(random.bounded(int(given.size())))];
        values << name << int(random.bounded(100000)) << random.bounded(1000.0)
               << QDate(2000, 1, 1).addDays(random.bounded(9000)).toString(Qt::ISODate);
    }
    TDBQuery q;
    q.Open({"Name", "Qty", "Price", "Born"}, values, rows);
    return TQueryResult::Read(
        {QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("价格"),
         QStringLiteral("日期")},
        q, {TValueForm::Text, TValueForm::WholeNumber, TValueForm::Number, TValueForm::Date});
}

void sortAndExport()
{
    const int rows = 100000;
    const TQueryResult result = NamesResult(rows);

    QStringList names;
    for (int r = 0; r < rows; ++r)
        names.append(result.Cell(r, 1));
    const double sortLimit = MedianMs(5, [&] {
        QStringList strings = names;
        const QCollator collator = TResultOrder::TextCollator();
        std::sort(strings.begin(), strings.end(), collator);
    });
    const double sorted = MedianMs(5, [&] {
        TQueryResultModel model;
        model.SetResult(result);
        model.sort(1, Qt::AscendingOrder);
    });
    std::printf("sort of %d rows by a text column %.1f ms, limit (std::sort of the same strings "
                "with the same collator) %.1f ms, ratio %.2f (goal <= 1.5)\n",
                rows, sorted, sortLimit, sorted / sortLimit);

    const QTemporaryDir folder;
    const QString ours = folder.filePath(QStringLiteral("ours.xlsx"));
    const QByteArray alone = QFile::encodeName(folder.filePath(QStringLiteral("alone.xlsx")));
    // The cells as the export writes them, made before the clock starts.
    struct Row {
        QByteArray name;
        double qty, price;
        lxw_datetime born;
    };
    QList<Row> cells;
    for (int r = 0; r < rows; ++r) {
        const QDate d = QDate::fromString(result.Cell(r, 4), Qt::ISODate);
        cells.append({result.Cell(r, 1).toUtf8(), result.Cell(r, 2).toDouble(),
                      result.Cell(r, 3).toDouble(),
                      lxw_datetime{d.year(), d.month(), d.day(), 0, 0, 0}});
    }
    const double exportLimit = MedianMs(3, [&] {
        lxw_workbook* book = workbook_new(alone.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_format* date = workbook_add_format(book);
        format_set_num_format(date, "yyyy-mm-dd");
        int c = 0;
        for (const QString& header : result.Headers)
            worksheet_write_string(sheet, 0, lxw_col_t(c++), header.toUtf8().constData(), bold);
        for (int r = 0; r < rows; ++r) {
            Row& row = cells[r];
            const lxw_row_t at = lxw_row_t(r + 1);
            worksheet_write_number(sheet, at, 0, r + 1, nullptr);
            worksheet_write_string(sheet, at, 1, row.name.constData(), nullptr);
            worksheet_write_number(sheet, at, 2, row.qty, nullptr);
            worksheet_write_number(sheet, at, 3, row.price, nullptr);
            worksheet_write_datetime(sheet, at, 4, &row.born, date);
        }
        for (c = 0; c < 5; ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 12, nullptr);
        workbook_close(book);
    });
    bool written = true;
    const double exported = MedianMs(3, [&] {
        QString error;
        written = ResultExport::Save(result, ours, error) && written;
    });
    std::printf("export of %d rows to .xlsx %.1f ms, limit (libxlsxwriter alone writes the same "
                "cells) %.1f ms, ratio %.2f (goal <= 1.5)%s\n",
                rows, exported, exportLimit, exported / exportLimit,
                written ? "" : " -- THE EXPORT FAILED");
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RunOnEveryDatabase(run);
    sortAndExport();
    return 0;
}
