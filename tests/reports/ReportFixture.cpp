/*
 * Helpers for report tests: one fills a three-level system with records and report options, one
 * finds a tree node by its text, and one builds a report into a recorder and hands back what was
 * recorded. The system has to be added first, and the fixture's session must exist before a stream
 * is built, because the builder works on it.
 */
#include "ReportFixture.h"

#include <gtest/gtest.h>

void AddReportSystem(TBrowserFixture& f, const QString& project, const QString& extra)
{
    // Each entry holds one flag per field, by position: 1+0+1 switches on the first and third. The
    // third table also sums its second field, which the other two do not.
    const QString flags =
        extra + QStringLiteral("[printOptions]\n%T0%=1+0+1\n%T1%=1+0+0+1\n%T2%=1+0+0+1\n"
                               "[SumOptions]\n%T0%=0+0+1\n%T1%=0+0+0+1\n%T2%=0+1+0+1\n"
                               "[AverageOptions]\n%T0%=0+0+1\n%T1%=0+0+0+1\n%T2%=0+0+0+1\n"
                               "[MaxOptions]\n%T0%=0+0+1\n%T1%=0+0+0+1\n%T2%=0+0+0+1\n"
                               "[MinOptions]\n%T0%=0+0+1\n%T1%=0+0+0+1\n%T2%=0+0+0+1\n");
    // A row gives level, key, text, parent key and amount: {1, 12, 甲二, 1, 1} is a second-level
    // record under key 1 with amount 1. Keys are deliberately out of sequence, so insertion order
    // and key order can be told apart.
    f.AddSystem(QStringLiteral("报表"), project, 3,
                {
                    {0, 2, QStringLiteral("乙"), 0, 5},
                    {0, 1, QStringLiteral("甲"), 0, 7},
                    {0, 4, QStringLiteral("丁"), 0, 9, QStringLiteral("1")},
                    {1, 12, QStringLiteral("甲二"), 1, 1},
                    {1, 11, QStringLiteral("甲一"), 1, 2, QStringLiteral("1")},
                    {1, 21, QStringLiteral("乙一"), 2, 3},
                    {1, 22, QStringLiteral("乙二"), 2, 4, QStringLiteral("9")},
                    {2, 120, QStringLiteral("b"), 12, 4},
                    {2, 121, QStringLiteral("b2"), 12, 6, QStringLiteral("1")},
                    {2, 122, QStringLiteral("b3"), 12, 8},
                    {2, 110, QStringLiteral("a"), 11, 3},
                    {2, 210, QStringLiteral("c"), 21, 5},
                },
                flags);
    // A record whose printed fields are blank, and children with NULL amounts.
    f.Exec(QStringLiteral("insert into %1 values (3, '  ', NULL, '0')").arg(f.Table(project, 0)));
    // This NULL amount stands under 甲, beside children that have amounts.
    f.Exec(QStringLiteral("insert into %1 values (13, '甲三', 1, NULL, '0')")
               .arg(f.Table(project, 1)));
    // Under key 21 this leaves one amount of 5 and one NULL, so totals there meet both.
    f.Exec(QStringLiteral("insert into %1 values (211, 'c2', 21, NULL, '0')")
               .arg(f.Table(project, 2)));
}

// Returns the first match in pre-order, so of several nodes with the same text the topmost wins,
// and None when there is no match.
TBrowserSession::NodeId NodeWithText(const TBrowserSession& s, const QString& text)
{
    for (const TBrowserSession::NodeId node : s.Tree.PreOrder())
        if (s.Tree.Text(node) == text)
            return node;
    return TBrowserSession::None;
}

// The outcome pointer may be null when the caller needs only the stream. The stream is returned
// whatever the outcome, so a caller who cares whether the build succeeded has to ask for it.
TReportStream BuildStream(TBrowserFixture& f, TBrowserSession::NodeId node, TReportKind kind,
                          TReportBuilder::Statements mode, TReportBuilder::Outcome* outcome)
{
    TReportRecorder recorder;
    TReportBuilder builder(*f.Session, f.Db, recorder);
    builder.Mode = mode;
    const TReportBuilder::Outcome o = builder.Build(node, kind);
    if (outcome)
        *outcome = o;
    return recorder.Stream;
}
