#pragma once

#include "TMessages.h"

#include <QString>
#include <QStringList>

class TBrowserSession;

// Messages of the program's classes as lines on standard error (UTF-8), each
// after the context the command sets (which system it was working on).
class TStderrMessages : public TMessages {
public:
    void Show(Kind kind, const QString& text, const QString& caption) override;
    bool Ask(const QString& text, const QString& caption) override;

    QString Context;
    int Errors = 0; // error boxes shown
    int Shown = 0;  // boxes of any kind
};

// Every system's tree as the session built it, one node a line, its text as
// the tree shows it after two blanks per depth.
QStringList TreeLines(const TBrowserSession& session);

// ffdcheck tree: builds every listed system's tree as Client does and prints
// it. 0, or 1 when a system's database failed (reported on standard error).
int RunTree(const QString& systemIni, bool recycleBin);

// ffdcheck query: the query window's query without the window. `options`
// holds the names after "--" with their values ("recycle-bin" without one).
// 0 after a query, 1 when its statement failed, 2 on wrong use.
struct TQueryOptions {
    QString System;
    QString Table;
    QString Field;
    QString Op = QStringLiteral(">");
    QString Value;
    // A .xlsx or .csv file that takes the rows instead of standard output.
    QString Out;
    bool RecycleBin = false;
};
int RunQuery(const QString& systemIni, const TQueryOptions& options);

// ffdcheck report: the print command's report of one node without a window,
// written to `Out` as .pdf, .odt or .txt. `Node` is the path of record keys
// from the system's root ("3/17"; empty: the root). 0 when written, 1 when a
// statement failed or the file could not be written (nothing is left under
// its name), 2 on wrong use.
struct TReportOptions {
    QString System;
    QString Node;
    QString Kind;
    QString Out;
    bool RecycleBin = false;
};
int RunReport(const QString& systemIni, const TReportOptions& options);
