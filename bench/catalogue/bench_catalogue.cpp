// Loading a project must stay linear in its number of tables. Generates
// projects of 1 000 and 10 000 tables with every per-table section filled,
// and measures LoadProject against the floor beside it: reading the same file
// and decoding its text (goal: at most 5 times for 10 000 tables).
#include "Gbk.h"
#include "TINIParams.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The project text grows in step with `tables`: one line per table in the name list and one in
// each section of PerTableSections. Table t is 表格t in both places, so the key of a section line
// matches the name listed for it.
QString project(int tables)
{
    QString s = "[GerenalOptions]\nParamSetuped=1\n[DatabaseOptions]\nDBParamsCount=2\n"
                "ConnectString=Provider=SQLite;Data Source=Data/big.db\nTableCount=" +
                QString::number(tables) +
                "\n[DBParamsNameOptions]\nDBParamsname0=User ID\nDBParamsname1=DBMS Name\n"
                "[DBParamsValueOptions]\nDBParamsvalue0=owner\nDBParamsvalue1=SQLite\n";
    s += "[TableDetailOptions]\n";
    for (int t = 0; t < tables; ++t)
        s += QString("TableName%1=表格%1\n").arg(t);
    // Walking PerTableSections itself means a section added there is also generated here, with the
    // flag line of the last branch unless it gets a branch of its own.
    for (const TPerTableSection& section : PerTableSections) {
        s += QString("[%1]\n").arg(section.section);
        for (int t = 0; t < tables; ++t) {
            const QString name = QString("表格%1").arg(t);
            // Field lists hold six names joined by "+", and the fallback line holds six values,
            // one per field.
            if (QLatin1String(section.section) == "FieldNameOptions")
                s += name + "=编号+名称+上级+日期+金额+备注\n";
            else if (QLatin1String(section.section) == "FieldDetailOptions")
                s += name + "=编号+名称+上级+日期+金额+备注\n";
            else if (QLatin1String(section.section) == "TableIndexOptions")
                s += name + "=编号\n";
            else if (QLatin1String(section.section) == "TableTreeNameOptions")
                s += name + "=名称\n";
            else
                s += name + "=0+0+0+1+1+0\n";
        }
    }
    return s;
}

// Sorting seven runs and taking index 3 keeps one slow run from moving the result.
double medianMs(const std::function<void()>& work)
{
    QList<double> runs;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        runs.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main()
{
    QTemporaryDir dir;
    double perTable[2] = {};
    const int sizes[2] = {1000, 10000};
    std::printf("%-8s %12s %14s %10s %14s\n", "tables", "load ms", "read+decode ms", "ratio (<= 5)",
                "us per table");
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QString("p%1.FFD").arg(sizes[i]));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Gbk::encode(project(sizes[i]))) < 0)
            return 1;
        file.close();

        TINIParams catalogue;
        // All seven runs fill the same catalogue, so each resets it first; the reset is part of
        // the measured time.
        const double load = medianMs([&] {
            ResetCatalogue(catalogue);
            LoadProject(catalogue, path);
        });
        // A load that stopped short would look fast, so the table counts are checked before its
        // time is used.
        if (catalogue.TableCount != sizes[i] || catalogue.SumOptions.size() != sizes[i])
            return 1;
        // The file is opened again in each run, and testing the decoded text stops the benchmark
        // if the read gave nothing.
        const double floor = medianMs([&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            const QString text = Gbk::decode(f.readAll());
            if (text.isEmpty())
                std::abort();
        });
        // Milliseconds times 1000, divided by the tables: 20 ms for 1000 tables is 20 us each.
        perTable[i] = load * 1000 / sizes[i];
        std::printf("%-8d %12.2f %14.2f %10.2f %14.2f\n", sizes[i], load, floor, load / floor,
                    perTable[i]);
    }
    // Were the load quadratic, ten times the tables would cost about ten times as much per table,
    // and this would print about 10.
    std::printf("per-table cost, 10000 against 1000 tables: %.2f (linear: about 1)\n",
                perTable[1] / perTable[0]);
    return 0;
}
