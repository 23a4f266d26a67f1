/*
 * Prepares the tables and project text for the database benchmarks and takes their timings.
 * RunOnEveryDatabase hands its callback a folder and a database module; inside it, tables come
 * from MakeChainTable, whose result goes to ReadyToMeasure before MedianMs times anything.
 * ChainProjectText and MakeChainTable must agree on the columns K<t>, K<t-1>, Name and Amount,
 * since one describes what the other creates.
 */
#include "BenchSystem.h"

#include "Gbk.h"
#include "PostgresServer.h"
#include "TDBDataModule.h"
#include "TMessages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

double MedianMs(int runs, const std::function<void()>& work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With an even number of runs this is the upper of the two middle timings: 4 runs give index
    // 2. At least one run is needed, as an empty list has no element to return.
    return times[times.size() / 2];
}

void WriteGbkFile(const QString& path, const QString& text)
{
    // QFile::open does not create missing folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(Gbk::encode(text));
}

QString ChainProjectText(const QString& connect, const QString& dbms, const QStringList& tables)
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
        // For tables A and B the second line is "B=Name+K1+K0+Amount"; the captions below must
        // keep this order, with the parent caption third.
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

bool MakeChainTable(TDBDataModule& db, const QString& connect, const QString& name, int t,
                    int count, int perParent, int binnedEvery)
{
    db.ExecuteStatement(connect, QStringLiteral("drop table if exists ") + name, {});
    // The table is created before the transaction begins, so the rollback below covers only the
    // inserts.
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
    // The inner loop advances k, so each pass sends one statement of up to 1000 rows: a count of
    // 2500 gives 1000, 1000 and 500.
    for (int k = 1; k <= count;) {
        QStringList values;
        for (int i = 0; i < 1000 && k <= count; ++i, ++k) {
            // Integer division groups the rows: with perParent 10, rows 1 to 10 get parent 1 and
            // row 11 gets parent 2. perParent must not be zero when t > 0.
            const QString parent =
                t > 0 ? QStringLiteral("%1, ").arg((k - 1) / perParent + 1) : QString();
            const bool binned = binnedEvery > 0 && k % binnedEvery == 0;
            // The insert names no columns, so the values must follow the order of the create
            // statement. Row 5 under parent 1 becomes (5, 'r5', 1, 5, '0').
            values.append(QStringLiteral("(%1, 'r%1', %2%3, '%4')")
                              .arg(k)
                              .arg(parent)
                              .arg(k % 97)
                              .arg(binned ? 1 : 0));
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

void RunOnEveryDatabase(const std::function<void(const QString& backend, const QString& connect,
                                                 const QString& folder, TDBDataModule& db)>& run)
{
    TScopedMessageRecorder messages; // failures are counted, not shown
    const auto inFolder = [&](const QString& backend, const QString& connect) {
        // Declared before the module, so the module is destroyed first and the folder removed
        // after it.
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        TDBDataModule db(folder);
        // SQLite accepts an empty file as a new, empty database.
        if (backend == u"SQLite")
            QFile(folder + QStringLiteral("big.db")).open(QIODevice::WriteOnly);
        run(backend, connect, folder, db);
    };
    inFolder(QStringLiteral("SQLite"), QStringLiteral("Provider=SQLite;Data Source=big.db"));
    if (TPostgresServer::FromEnvironment().host.isEmpty()) {
        std::printf("PostgreSQL: skipped (set SHELL_PG_HOST, SHELL_PG_PORT, SHELL_PG_USER, "
                    "SHELL_PG_PASSWORD, e.g. from scripts/services)\n");
    } else {
        inFolder(QStringLiteral("PostgreSQL"), PostgresConnectString(QStringLiteral("postgres")));
    }
    if (!messages.entries.isEmpty())
        std::printf("messages: %s\n", qPrintable(messages.Texts().join(u'\n')));
}

bool ReadyToMeasure(TDBDataModule& db, const QString& backend, const QString& connect, bool made)
{
    if (!made) {
        std::printf("%s: could not generate the data: %s\n", qPrintable(backend),
                    qPrintable(db.LastErrorText()));
        return false;
    }
    // The result is not checked: a failed analyze still lets the run go on.
    if (backend != u"SQLite")
        db.ExecuteStatement(connect, QStringLiteral("analyze"), {});
    return true;
}
