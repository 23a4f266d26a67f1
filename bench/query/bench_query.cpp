// The query window at real size: the 110 000-record system of the tree
// benchmark (1 000 x 10 x 10 records, all active), in SQLite and, when
// SHELL_PG_* name a server, in PostgreSQL. Measured in one run:
//  - a query of the last table returning its 100 000 rows, from the button to
//    the list drawn, against the same statement run and read by the database
//    module alone (goal: <= 2).
#include "BenchSystem.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TQueryResult.h"
#include "UnitQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>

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

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RunOnEveryDatabase(run);
    return 0;
}
