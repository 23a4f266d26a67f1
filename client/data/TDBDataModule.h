#pragma once

#include "TDBColumn.h"
#include "TStatement.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TDBQuery;
class QSqlQuery;

// A foreign key of a table: its Columns name a row of ReferencedTable by
// ReferencedColumns.
struct TForeignKey {
    QStringList Columns;
    QString ReferencedTable;
    QStringList ReferencedColumns;
};

// All database work of Client goes through one module that owns the one
// connection, ADOC, and switches it to whichever connection string an
// operation names. Every failure is reported here, in an error box that names
// the statement; callers only look at the result. Values travel beside the
// statement text as parameters, bound in order to its "?" places.
//
// Opening a page of a record list:
//     TDBQuery q;
//     module.OpenQuery(catalogue.ConnectString, builder.BuildPageSelect(...), q);
//     for (q.First(); !q.Eof(); q.Next()) ... q.FieldByName(field) ...
// Writing a record's edited columns in one transaction:
//     if (module.BeginTransaction(cs)) {
//         if (module.ReadColumns(cs, table, columns) &&
//             module.UpdateRow(cs, table, edited, texts, keyField, key))
//             module.CommitTransaction();
//         else
//             module.RollbackTransaction();
//     }
class TDBDataModule {
public:
    // `programFolder` (ending in a separator) is where relative SQLite files
    // are found; empty means the folder of the running program.
    explicit TDBDataModule(const QString& programFolder = {});
    ~TDBDataModule();
    TDBDataModule(const TDBDataModule&) = delete;
    TDBDataModule& operator=(const TDBDataModule&) = delete;

    // Makes ADOC open on that connection string; true when it is.
    bool Connect(const QString& connectString);
    // Runs a statement that returns rows into `query`: open on its first row
    // on success, closed on failure. Always true.
    bool OpenQuery(const QString& connectString, const QString& statement,
                   const QStringList& params, TDBQuery& query);
    bool OpenQuery(const QString& connectString, const TStatement& statement, TDBQuery& query);
    // Runs a statement that returns rows and hands them over one at a time,
    // keeping nothing: for readers that walk a result once. `columns` gets the
    // columns' names before the first row, `row` each row's values in column
    // order. False after a failure, reported as OpenQuery reports it; rows
    // handed over before a connection was lost are then incomplete.
    bool ReadRows(const QString& connectString, const TStatement& statement,
                  const std::function<void(const QStringList& names)>& columns,
                  const std::function<void(const QList<QVariant>& values)>& row);
    // Runs a statement that returns no rows; true on success.
    bool ExecuteStatement(const QString& connectString, const QString& statement,
                          const QStringList& params);
    bool ExecuteStatement(const QString& connectString, const TStatement& statement);
    // Replaces `kinds` with "Int" or "Chr" per column of `table`, in column
    // order. The table text is used as given (with its TablePrefix).
    bool ReadFieldKinds(const QString& connectString, const QString& table, QStringList& kinds);
    // The same with each column's name and class, for writing rows.
    bool ReadColumns(const QString& connectString, const QString& table, QList<TDBColumn>& columns);
    // Inserts each row in order (one text per column, written as
    // TDBColumn::WriteValue says; blank texts of whole-number columns become
    // "0" in the caller's row), stopping at the first failure.
    bool InsertRows(const QString& connectString, const QString& table, QList<QStringList>& rows);
    // Writes `texts` into `columns` (as TDBColumn::WriteValue says) of the rows
    // whose `keyField` equals `key`, in one update; RowsAffected tells how many.
    bool UpdateRow(const QString& connectString, const QString& table,
                   const QList<TDBColumn>& columns, const QStringList& texts,
                   const QString& keyField, const QString& key);

    // Every column of `table`, unknown types included, for tools that report
    // on tables themselves: no box of its own (a failed connection still shows
    // the connection message); on failure false, with LastErrorText saying why.
    bool DescribeTable(const QString& connectString, const QString& table,
                       QList<TDBColumn>& columns);

    // The primary key's columns of `table` (empty when it has none) and its
    // foreign keys, as far as the product tells them (SQLite, PostgreSQL and
    // MySQL do; through ODBC the list stays empty). Reported as DescribeTable.
    bool DescribeKeys(const QString& connectString, const QString& table, QStringList& primaryKey,
                      QList<TForeignKey>& foreignKeys);

    // A transaction on ADOC, for work that must happen whole or not at all.
    // Switching to another connection string rolls an open one back.
    bool BeginTransaction(const QString& connectString);
    bool CommitTransaction();
    bool RollbackTransaction();
    bool InTransaction() const { return inTransaction_; }

    bool IsConnected() const;
    // The string ADOC was last opened with; empty at start.
    const QString& CurrentConnectString() const { return currentConnectString_; }
    // How many times ADOC has been opened.
    int OpenCount() const { return openCount_; }
    // Rows changed by the last successful ExecuteStatement.
    int RowsAffected() const { return rowsAffected_; }
    // The database's own text for the last failure. Never shown to users;
    // tools that help authors of project files print it.
    const QString& LastErrorText() const { return lastError_; }
    const QString& ProgramFolder() const { return programFolder_; }

private:
    enum class Failure { Read, Write, Columns };
    // The error box naming the statement, and the log line with what the box
    // leaves out.
    void report(Failure failure, const QString& statement);
    // A driver's message for the log: the passwords of the connection string
    // the operation named never appear in it, even where the driver repeats them.
    QString logSafe(const QString& text) const;
    // True for a text of one statement; otherwise false with lastError_ set.
    bool singleStatement(const QString& statement);
    // The reason for an operation that found ADOC closed.
    void noteNotConnected();
    // Runs `statement` on ADOC into `q`; false with lastError_ set on failure.
    // A null QVariant travels as NULL.
    bool run(QSqlQuery& q, const QString& statement, const QVariantList& values);
    bool readRows(const QString& connectString, const QString& statement, const QStringList& params,
                  const std::function<void(const QStringList& names)>& columns,
                  const std::function<void(const QList<QVariant>& values)>& row);
    bool execute(const QString& connectString, const QString& statement,
                 const QVariantList& values);
    // After a failed statement: a server connection that no longer answers is
    // closed, so that the next operation opens it again.
    void dropIfDead();
    void disconnect();
    // The columns of `table` as the database describes them; on failure false
    // with lastError_ set and a dead connection dropped; shows no message of
    // its own.
    bool readColumns(const QString& connectString, const QString& table, QList<TDBColumn>& columns,
                     QString& statement);
    // The same, with the columns message shown on failure.
    bool readReported(const QString& connectString, const QString& table, QList<TDBColumn>& read);
    bool readSqliteColumns(const QString& statement, QList<TDBColumn>& columns);
    // Shows the messages about a table without columns or with a column of
    // unknown type; `columns` gets the columns up to the first unknown one.
    bool acceptColumns(const QString& table, const QList<TDBColumn>& read,
                       QList<TDBColumn>& columns);

    QString programFolder_;
    QString connectionName_;
    QSqlDatabase ADOC;
    QString currentConnectString_;
    // The string the operation under way named, for the log.
    QString requestedConnectString_;
    bool inTransaction_ = false;
    int openCount_ = 0;
    int rowsAffected_ = 0;
    QString lastError_;
    bool lostConnection_ = false; // the last failed statement lost the connection
};
