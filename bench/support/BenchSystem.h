#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TDBDataModule;

// What the database benchmarks share: the timing and the chain of tables the
// tree and query benchmarks run on.

// The median of `runs` timings of `work`, in milliseconds.
double MedianMs(int runs, const std::function<void()>& work);

// Writes `text` to `path` in GBK, as project files and system lists are.
void WriteGbkFile(const QString& path, const QString& text);

// A project file over a chain of tables: table t has the key K<t>, the tree
// name Name, the parent link K<t-1> (t > 0) and Amount.
QString ChainProjectText(const QString& connect, const QString& dbms, const QStringList& tables);

// Runs `run` on SQLite (the file "big.db" of the program folder) and, when
// SHELL_PG_* name a server, on PostgreSQL, each time in a fresh temporary
// program folder (ending in "/") with its own database module, and with the
// message boxes recorded: any message is printed at the end, since a figure
// over failed statements means nothing.
void RunOnEveryDatabase(const std::function<void(const QString& backend, const QString& connect,
                                                 const QString& folder, TDBDataModule& db)>& run);

// Table t of such a chain, made anew with rows keyed 1..count; row k belongs
// to parent (k - 1) / perParent + 1, and every binnedEvery-th row is in the
// recycle bin (0: none). False, with the module's LastErrorText, on failure.
bool MakeChainTable(TDBDataModule& db, const QString& connect, const QString& name, int t,
                    int count, int perParent, int binnedEvery = 0);

// After the tables were made (`made`): on a server, gathers the statistics
// its planner uses (autovacuum would soon after loading); when they were not
// made, prints why. True when the run can go on.
bool ReadyToMeasure(TDBDataModule& db, const QString& backend, const QString& connect, bool made);
