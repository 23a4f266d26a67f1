// Printed reports at real size, in SQLite and, when SHELL_PG_* name a
// server, in PostgreSQL. Measured in one run:
//  - the list report of a 10 000-record system (the command stream, built
//    with statements per level) against reading its tables with one plain
//    select each (goal: <= 3);
//  - the summary report of a root with 1 000 children of 10 children each,
//    two summed fields, against the reads it needs, run alone: table 0 and
//    the one grouped select of the children's figures (goal: <= 3);
//  - PDF writing of the list report: time per record for 10 000 records
//    against 1 000 (goal: linear, ratio <= 1.2).
// Beside them, once each, the same two reports with one statement per node
// and per child's figure, for comparison. A report that does not complete
// would be timed short: the run then fails, saying which.
#include "BenchSystem.h"
#include "TBrowserSession.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TReportBuilder.h"
#include "TReportRender.h"
#include "TSelectBuilder.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// Every field printed; in the summary's second table two of them summed: of
// Name+K1+K0+Amount, K1 and Amount (SummedFields).
const QStringList SummedFields{QStringLiteral("K1"), QStringLiteral("Amount")};

QString ReportOptions(const QStringList& tables, bool summed)
{
    QString print = QStringLiteral("[printOptions]\n"), sum = QStringLiteral("[SumOptions]\n");
    for (int t = 0; t < tables.size(); ++t) {
        print += tables[t] + (t > 0 ? QStringLiteral("=1+1+1+1\n") : QStringLiteral("=1+1+1\n"));
        if (summed && t > 0)
            sum += tables[t] + QStringLiteral("=0+1+0+1\n");
    }
    return print + sum;
}

double plainRead(TDBDataModule& db, const QString& connect, const QStringList& tables)
{
    return MedianMs(5, [&] {
        for (const QString& table : tables) {
            TDBQuery q;
            db.OpenQuery(connect, QStringLiteral("select * from ") + table, {}, q);
            for (q.First(); !q.Eof(); q.Next())
                for (int c = 0; c < q.FieldCount(); ++c)
                    q.AsString(c);
        }
    });
}

// Every row of a statement's result, each column read as text, as the report reads them.
void readAsText(TDBDataModule& db, const QString& connect, const TStatement& statement)
{
    TDBQuery q;
    db.OpenQuery(connect, statement, q);
    for (q.First(); !q.Eof(); q.Next())
        for (int c = 0; c < q.FieldCount(); ++c)
            q.AsString(c);
}

// The reads the summary report of a root must make, run alone: table 0 with
// the statement the report lists the children with, and the one grouped select
// that gives every child the sums of its own children.
double summaryReads(TDBDataModule& db, const TBrowserSession& s, const QStringList& summed)
{
    const TSelectBuilder builder(s.Catalogue, s.TablePrefix, s.ViewRecFlag);
    const TStatement children = builder.BuildViewSelect(0, {}, {}, false, true);
    TStatement figures;
    figures.Text = QStringLiteral("select ") + s.KeyField(0) + QStringLiteral(" as myParent");
    for (qsizetype i = 0; i < summed.size(); ++i)
        figures.Text += QStringLiteral(", sum(%1) as f%2").arg(summed[i]).arg(i);
    figures.Text += QStringLiteral(" from ") + s.QualifiedTable(1) + s.ViewFilter() +
                    QStringLiteral(" group by ") + s.KeyField(0);
    const QString& connect = s.Catalogue.ConnectString;
    return MedianMs(5, [&] {
        readAsText(db, connect, children);
        readAsText(db, connect, figures);
    });
}

struct Report {
    TReportStream stream;
    double ms = 0;
};

// The reports that did not complete, one line each.
QStringList incomplete;

void run(const QString& backend, const QString& connect, const QString& folder, TDBDataModule& db)
{
    const QStringList list{"br_list0", "br_list1"};
    const QStringList small{"br_small0", "br_small1"};
    const QStringList summary{"br_sum0", "br_sum1"};
    const bool made = MakeChainTable(db, connect, list[0], 0, 100, 1) &&
                      MakeChainTable(db, connect, list[1], 1, 9900, 99) &&
                      MakeChainTable(db, connect, small[0], 0, 10, 1) &&
                      MakeChainTable(db, connect, small[1], 1, 990, 99) &&
                      MakeChainTable(db, connect, summary[0], 0, 1000, 1) &&
                      MakeChainTable(db, connect, summary[1], 1, 10000, 10);
    if (!ReadyToMeasure(db, backend, connect, made))
        return;
    WriteGbkFile(folder + QStringLiteral("system.ini"),
                 QStringLiteral("[ToolsOptions]\nToolCount=3\n[ToolsRunOptions]\nTool0=List\n"
                                "Tool1=Small\nTool2=Sum\n"
                                "[ToolsNameOptions]\nList=List\nSmall=Small\nSum=Sum\n"));
    const auto project = [&](const QString& name, const QStringList& tables, bool summed) {
        WriteGbkFile(folder + QStringLiteral("Projects/%1/%1.FFD").arg(name),
                     ChainProjectText(connect, backend, tables) + ReportOptions(tables, summed));
    };
    project(QStringLiteral("List"), list, false);
    project(QStringLiteral("Small"), small, false);
    project(QStringLiteral("Sum"), summary, true);

    // One session per system, its tree built as when the user presses Ctrl+P.
    const auto open = [&](int system) {
        auto s = std::make_unique<TBrowserSession>(folder, false, &db);
        s->ReadSystemList();
        s->AddRoots();
        s->TreeViewChange(s->Tree.Root(system));
        // The report walks the open system; make its root the first.
        return s;
    };
    std::unique_ptr<TBrowserSession> lists = open(0);
    std::unique_ptr<TBrowserSession> smalls = open(1);
    std::unique_ptr<TBrowserSession> sums = open(2);
    const auto rootOf = [](TBrowserSession& s) { return s.OpenSystemRoot; };

    using Statements = TReportBuilder::Statements;
    // The walks take the node; build from each session's open root.
    const auto buildAt = [&](TBrowserSession& s, TReportKind kind, TReportBuilder::Statements mode,
                             int runs) {
        Report r;
        TReportBuilder::Outcome outcome = TReportBuilder::Complete;
        r.ms = MedianMs(runs, [&] {
            TReportRecorder recorder;
            TReportBuilder builder(s, db, recorder);
            builder.Mode = mode;
            const TReportBuilder::Outcome o = builder.Build(rootOf(s), kind);
            if (o != TReportBuilder::Complete)
                outcome = o;
            r.stream = std::move(recorder.Stream);
        });
        if (outcome != TReportBuilder::Complete)
            incomplete.append(
                QStringLiteral("%1: the %2 report of %3%4 %5")
                    .arg(backend, kind == TReportKind::List ? u"list" : u"summary",
                         s.Tree.Text(rootOf(s)),
                         mode == Statements::PerNode ? u", one statement per node," : u"",
                         outcome == TReportBuilder::Stopped ? u"stopped early" : u"was cancelled"));
        return r;
    };
    const double listRead = plainRead(db, connect, list);
    const Report listReport = buildAt(*lists, TReportKind::List, Statements::PerLevel, 5);
    const Report listPerNode = buildAt(*lists, TReportKind::List, Statements::PerNode, 1);
    std::printf("%s: list report of 10 000 records %.1f ms, limit (2 plain selects) %.1f ms, "
                "ratio %.2f (goal <= 3); one statement per node %.1f ms (%.0f times slower)%s\n",
                qPrintable(backend), listReport.ms, listRead, listReport.ms / listRead,
                listPerNode.ms, listPerNode.ms / listReport.ms,
                listPerNode.stream == listReport.stream ? "" : " DIFFERENT STREAMS");

    const double sumRead = summaryReads(db, *sums, SummedFields);
    const Report sumReport = buildAt(*sums, TReportKind::Summary, Statements::PerLevel, 5);
    const Report sumPerChild = buildAt(*sums, TReportKind::Summary, Statements::PerNode, 1);
    std::printf("%s: summary report of 1 000 x 10 records, 2 summed fields %.1f ms, limit (table "
                "0 and the grouped select, read alone) %.1f ms, ratio %.2f (goal <= 3); "
                "statements per child %.1f ms (%.0f times slower)%s\n",
                qPrintable(backend), sumReport.ms, sumRead, sumReport.ms / sumRead, sumPerChild.ms,
                sumPerChild.ms / sumReport.ms,
                sumPerChild.stream == sumReport.stream ? "" : " DIFFERENT STREAMS");

    if (backend == u"SQLite") {
        // PDF writing does not touch the database: measured once.
        const Report smallReport = buildAt(*smalls, TReportKind::List, Statements::PerLevel, 1);
        const TReportDocument big = TReportDocument::From(listReport.stream);
        const TReportDocument little = TReportDocument::From(smallReport.stream);
        qsizetype bytes = 0;
        const double bigMs = MedianMs(3, [&] { bytes = ReportRender::Pdf(big, "List").size(); });
        const double littleMs = MedianMs(3, [&] { ReportRender::Pdf(little, "Small"); });
        const double perBig = bigMs / 10000, perLittle = littleMs / 1000;
        std::printf("PDF of the list report: 10 000 records %.0f ms (%.3f ms a record, %.1f MB), "
                    "1 000 records %.0f ms (%.3f ms a record), ratio %.2f (goal <= 1.2)\n",
                    bigMs, perBig, bytes / 1e6, littleMs, perLittle, perBig / perLittle);
    }

    if (backend != u"SQLite")
        for (const QString& table : list + small + summary)
            db.ExecuteStatement(connect, QStringLiteral("drop table ") + table, {});
}

} // namespace

int main(int argc, char** argv)
{
    // PDF writing lays out pages with the system's fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RunOnEveryDatabase(run);
    for (const QString& line : incomplete)
        std::printf("FAILED: %s: its time measures less than the whole report\n", qPrintable(line));
    return incomplete.isEmpty() ? 0 : 1;
}
