// A page of a record list must cost the same wherever it lies in the table.
// Generates a table of 1 000 000 records (every 20th in the recycle bin) in
// SQLite and in PostgreSQL, then times the first, a middle and the last page
// as BuildPageSelect gives them, through the database module, against a plain
// select of one page by primary-key range in the same run.
//
//     bench_paging [rows]
//
// PostgreSQL comes from SHELL_PG_HOST, SHELL_PG_PORT, SHELL_PG_USER and
// SHELL_PG_PASSWORD; without them the benchmark starts a server of its own
// with scripts/services and stops it at the end.
#include "PostgresServer.h"
#include "TBrowControl.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TINIParams.h"
#include "TSelectBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The checks below expect BuildPageSelect to return exactly this many rows, so the two sizes must
// stay equal.
constexpr int PageSize = 100;
constexpr double Goal = 1.5;

// Three runs go untimed; of the 41 timed ones the sorted middle, index 20, is returned.
double medianMs(const std::function<void()>& work, int runs = 41)
{
    for (int i = 0; i < 3; ++i)
        work(); // warm the caches first
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Reports the failing statement with the module's error text and returns false, so that callers
// can chain statements with || and stop at the first failure.
bool exec(TDBDataModule& module, const QString& cs, const QString& sql)
{
    if (module.ExecuteStatement(cs, sql, {}))
        return true;
    std::fprintf(stderr, "bench_paging: %s: %s\n", qPrintable(sql),
                 qPrintable(module.LastErrorText()));
    return false;
}

// Medians in milliseconds, one for each kind of page.
struct Result {
    double plain, first, middle, last;
};

// Fills table Rec with `rows` records and times its pages.
bool measure(const QString& name, const QString& cs, const QString& dbms, int rows, Result& result)
{
    TDBDataModule module;
    const QString n = QString::number(rows);
    QElapsedTimer timer;
    timer.start();
    if (!exec(module, cs, "drop table if exists Rec") ||
        !exec(module, cs,
              "create table Rec (RecID integer primary key, ParentID integer, Name varchar(40), "
              "Amount double precision, RecFlag char(1))"))
        return false;
    // Keys run from 1 to `rows` without gaps. Keys divisible by 20 get RecFlag '1', so of 1 000
    // 000 records 950 000 stay active.
    const QString values = "select g, g / 1000, 'record ' || g, g * 0.5, case when g % 20 = 0 "
                           "then '1' else '0' end from ";
    // Both row sources are called s with a column g, which lets the two databases share the same
    // select list.
    const QString fill =
        dbms == "PostgreSQL"
            ? "insert into Rec " + values + "generate_series(1, " + n + ") as s(g)"
            : "with recursive s(g) as (select 1 union all select g + 1 from s where g < " + n +
                  ") insert into Rec " + values + "s";
    if (!exec(module, cs, fill))
        return false;
    // The planner gets statistics for the freshly filled table before any page is timed.
    if (dbms == "PostgreSQL" && !exec(module, cs, "analyze Rec"))
        return false;
    std::printf("%s: %d records made in %.1f s\n", qPrintable(name), rows,
                timer.nsecsElapsed() / 1e9);

    // A catalogue of one table, just enough for the select builder. Its lists are matched by
    // position, so each holds one entry, for table 0 or for the one parameter.
    TINIParams c;
    c.TableCount = 1;
    c.TableName = QStringList{"Rec"};
    c.TableIndexOptions = QStringList{"RecID"};
    c.FieldNameOptions = QStringList{"RecID+ParentID+Name+Amount"};
    c.DBParamsNameOptions = QStringList{"DBMS Name"};
    c.DBParamsValueOptions = QStringList{dbms};
    TBrowControl paging;
    paging.SetFresh(true);
    const TSelectBuilder builder(c, "", "0", &paging);

    // The bound of the last page: the key of the 100th active record from the end.
    TDBQuery q;
    // With 1 000 000 records the bound is 999895: from there to the end lie 106 keys, six of them
    // divisible by 20, which leaves 100 active ones.
    module.OpenQuery(cs,
                     "select RecID from Rec where RecFlag='0' order by RecID desc limit " +
                         QString::number(PageSize),
                     {}, q);
    if (q.RecordCount() != PageSize)
        return false;
    // The keys come in descending order, so the last row holds the smallest, where the last page
    // begins.
    q.Last();
    const QString lastBound = q.FieldByName("RecID");

    bool ok = true;
    // Returns the work to be timed for one bound. The closure keeps its own copy of the bound
    // because the parameter ends with this call. Building the statement is part of the measured
    // time, and one page of the wrong size in any run clears `ok` for good.
    auto page = [&](const QString& bound) {
        return [&, bound] {
            TDBQuery p;
            module.OpenQuery(cs, builder.BuildPageSelect(0, "", bound, false, true, true), p);
            ok = ok && p.RecordCount() == PageSize;
        };
    };
    // The floor: one page of rows by a primary-key range, without filter or limit.
    auto plain = [&] {
        // Keys 1 to 100 all exist and the recycle bin is not filtered out here, so the range gives
        // exactly one page.
        TDBQuery p;
        module.OpenQuery(cs,
                         "select RecID,ParentID,Name,Amount from Rec where RecID>=? and "
                         "RecID<=? order by RecID ASC",
                         {"1", QString::number(PageSize)}, p);
        ok = ok && p.RecordCount() == PageSize;
    };
    result.plain = medianMs(plain);
    result.first = medianMs(page("1"));
    result.middle = medianMs(page(QString::number(rows / 2)));
    result.last = medianMs(page(lastBound));
    exec(module, cs, "drop table Rec");
    if (!ok)
        std::fprintf(stderr, "bench_paging: a page of %s did not hold %d records\n",
                     qPrintable(name), PageSize);
    return ok;
}

// Runs the services script with its output passed through to the console. It counts as failed if
// it does not finish within 180 000 ms, three minutes, or exits with a code other than 0.
bool services(const QString& action, const QString& dir)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(SHELL_SOURCE_DIR "/scripts/services"), {action, dir});
    return p.waitForFinished(180000) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0 and is turned away by the check below.
    const int rows = argc > 1 ? QString(argv[1]).toInt() : 1000000;
    // At least ten pages keep the three measured pages apart: with 1000 records they start near
    // keys 1, 500 and 895.
    if (rows < 10 * PageSize) {
        std::fprintf(stderr, "usage: bench_paging [rows >= %d]\n", 10 * PageSize);
        return 2;
    }

    QTemporaryDir dir;
    const QString file = dir.filePath("paging.db");
    // SQLite takes an empty file as a new, empty database.
    QFile(file).open(QIODevice::WriteOnly);

    QMap<QString, QString> env;
    for (const char* key : {"SHELL_PG_HOST", "SHELL_PG_PORT", "SHELL_PG_USER", "SHELL_PG_PASSWORD"})
        env[key] = qEnvironmentVariable(key);
    // Declared outside the branch so that the directory outlives the server, which is stopped
    // before main returns.
    QTemporaryDir serverDir;
    bool ownServer = false;
    if (env["SHELL_PG_HOST"].isEmpty()) {
        // QTemporaryDir creates its directory for the owner alone; this also lets group and others
        // read and enter it.
        QFile::setPermissions(serverDir.path(), QFile::Permissions(0x7755));
        if (!services("start", serverDir.path()))
            return 1;
        ownServer = true;
        QFile f(serverDir.filePath("env"));
        f.open(QIODevice::ReadOnly);
        // Takes lines of the form "export NAME=value", with or without "export ". The split is at
        // the first "=", so a value may contain more of them; lines without a name before it are
        // skipped.
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QByteArray l = line.startsWith("export ") ? line.mid(7) : line;
            const qsizetype eq = l.indexOf('=');
            if (eq > 0)
                env[QString::fromUtf8(l.left(eq))] = QString::fromUtf8(l.mid(eq + 1));
        }
    }

    struct Run {
        const char* name;
        QString cs;
        const char* dbms;
        Result result{};
    } runs[] = {
        {"SQLite", "Provider=SQLite;Data Source=" + file, "SQLite"},
        {"PostgreSQL",
         PostgresConnectString({env["SHELL_PG_HOST"], env["SHELL_PG_PORT"], env["SHELL_PG_USER"],
                                env["SHELL_PG_PASSWORD"]},
                               "postgres"),
         "PostgreSQL"},
    };
    bool ok = true;
    for (Run& r : runs)
        ok = measure(r.name, r.cs, r.dbms, rows, r.result) && ok;
    // A server named by the environment is left running; only one started here is stopped.
    if (ownServer)
        services("stop", serverDir.path());

    std::printf("\n%d records, pages of %d, median of 41 runs, ms\n", rows, PageSize);
    std::printf("%-11s %8s %8s %8s %8s %12s %12s %12s\n", "database", "plain", "first", "middle",
                "last", "first/plain", "middle/first", "last/first");
    bool withinGoal = true;
    for (const Run& r : runs) {
        const Result& x = r.result;
        std::printf("%-11s %8.3f %8.3f %8.3f %8.3f %12.2f %12.2f %12.2f\n", r.name, x.plain,
                    x.first, x.middle, x.last, x.first / x.plain, x.middle / x.first,
                    x.last / x.first);
        withinGoal = withinGoal && x.last / x.first <= Goal;
    }
    std::printf("goal: last/first <= %.1f: %s\n", Goal, withinGoal ? "met" : "NOT met");
    // The exit code tells whether the measurements succeeded; a missed goal is only printed.
    return ok ? 0 : 1;
}
