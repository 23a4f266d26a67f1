// The query window at real size: the 110 000-record system of the tree
// benchmark (1 000 x 10 x 10 records, all active), in SQLite and, when
// SHELL_PG_* name a server, in PostgreSQL. Measured in one run:
//  - a query of the last table returning its 100 000 rows, from the button to
//    the list drawn, against the same statement run and read by the database
//    module alone (goal: <= 2).
#include "PostgresServer.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TMessages.h"
#include "TQueryResult.h"
#include "UnitQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double medianMs(int runs, const std::function<void()>& work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void writeGbk(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toLocal8Bit());
}

QString projectText(const QString& connect, const QString& dbms, const QStringList& tables)
{
    QString s =
        QStringLiteral("[DatabaseOptions]\nDBParamsCount=1\nConnectString=%1\nTableCount=%2\n"
                       "[DBParamsNameOptions]\nDBParamsname0=DBMS Name\n"
                       "[DBParamsValueOptions]\nDBParamsvalue0=%3\n[TableDetailOptions]\n")
            .arg(connect)
            .arg(tables.size())
            .arg(dbms);
    for (int t = 0; t < tables.size(); ++t)
        s += QStringLiteral("TableName%1=%2\n").arg(t).arg(tables[t]);
    QString index, names, fields, captions;
    for (int t = 0; t < tables.size(); ++t) {
        index += QStringLiteral("%1=K%2\n").arg(tables[t]).arg(t);
        names += tables[t] + QStringLiteral("=Name\n");
        fields += QStringLiteral("%1=Name+K%2%3+Amount\n")
                      .arg(tables[t])
                      .arg(t)
                      .arg(t > 0 ? QStringLiteral("+K%1").arg(t - 1) : QString());
        captions += tables[t] + (t > 0 ? QStringLiteral("=名称+编号+上级+数量\n")
                                       : QStringLiteral("=名称+编号+数量\n"));
    }
    return s + QStringLiteral("[TableIndexOptions]\n") + index +
           QStringLiteral("[TableTreeNameOptions]\n") + names +
           QStringLiteral("[FieldNameOptions]\n") + fields +
           QStringLiteral("[FieldDetailOptions]\n") + captions;
}

// Table t of the chain, rows keyed 1..count, row k under parent (k - 1) / perParent + 1.
bool makeTable(TDBDataModule& db, const QString& connect, const QString& name, int t, int count,
               int perParent)
{
    db.ExecuteStatement(connect, QStringLiteral("drop table if exists ") + name, {});
    if (!db.ExecuteStatement(
            connect,
            QStringLiteral("create table %1 (K%2 integer primary key, Name "
                           "varchar(40), %3Amount integer, RecFlag varchar(1))")
                .arg(name)
                .arg(t)
                .arg(t > 0 ? QStringLiteral("K%1 integer, ").arg(t - 1) : QString()),
            {}) ||
        !db.BeginTransaction(connect))
        return false;
    for (int k = 1; k <= count;) {
        QStringList values;
        for (int i = 0; i < 1000 && k <= count; ++i, ++k) {
            const QString parent =
                t > 0 ? QStringLiteral("%1, ").arg((k - 1) / perParent + 1) : QString();
            values.append(QStringLiteral("(%1, 'r%1', %2%3, '0')").arg(k).arg(parent).arg(k % 97));
        }
        if (!db.ExecuteStatement(
                connect, QStringLiteral("insert into %1 values ").arg(name) + values.join(u','),
                {})) {
            db.RollbackTransaction();
            return false;
        }
    }
    return db.CommitTransaction();
}

void run(const QString& backend, const QString& connect)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    TDBDataModule db(folder);
    if (backend == u"SQLite")
        QFile(folder + QStringLiteral("big.db")).open(QIODevice::WriteOnly);

    const QStringList tables{"bq_level0", "bq_level1", "bq_level2"};
    const bool made = makeTable(db, connect, tables[0], 0, 1000, 1) &&
                      makeTable(db, connect, tables[1], 1, 10000, 10) &&
                      makeTable(db, connect, tables[2], 2, 100000, 10);
    if (!made) {
        std::printf("%s: could not generate the data: %s\n", qPrintable(backend),
                    qPrintable(db.LastErrorText()));
        return;
    }
    if (backend != u"SQLite")
        db.ExecuteStatement(connect, QStringLiteral("analyze"), {});
    writeGbk(folder + QStringLiteral("system.ini"),
             QStringLiteral("[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\nTool0=Tree\n"
                            "[ToolsNameOptions]\nTree=Tree\n"));
    writeGbk(folder + QStringLiteral("Projects/Tree/Tree.FFD"),
             projectText(connect, backend, tables));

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
    const double limit = medianMs(5, [&] {
        TDBQuery q;
        db.OpenQuery(connect, statement, q);
        for (q.First(); !q.Eof(); q.Next())
            for (int c = 0; c < q.FieldCount(); ++c)
                q.AsString(c);
        limitRows = q.RecordCount();
    });
    const double shown = medianMs(5, [&] {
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
    TMessageRecorder messages; // failures are counted, not shown
    TMessages::Install(&messages);
    run(QStringLiteral("SQLite"), QStringLiteral("Provider=SQLite;Data Source=big.db"));
    if (TPostgresServer::FromEnvironment().host.isEmpty()) {
        std::printf("PostgreSQL: skipped (set SHELL_PG_HOST, SHELL_PG_PORT, SHELL_PG_USER, "
                    "SHELL_PG_PASSWORD, e.g. from scripts/services)\n");
    } else {
        run(QStringLiteral("PostgreSQL"), PostgresConnectString(QStringLiteral("postgres")));
    }
    if (!messages.entries.isEmpty())
        std::printf("messages: %s\n", qPrintable(messages.Texts().join(u'\n')));
    TMessages::Install(nullptr);
    return 0;
}
