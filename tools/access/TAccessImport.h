#pragma once

#include "TAccessFile.h"

#include <QString>

#include <functional>

// Copies every user table of an Access database, rows, primary keys and
// enforced relationships, into SQLite or PostgreSQL, so that Client can
// open it. Nothing is half made: a SQLite file is written under another name
// and renamed when whole; on a server each table comes in one transaction.
//
//     TAccessImport import(
//         [](const QString& line) { /* one line per table */ },
//         [](const QString& line) { /* progress on long tables */ });
//     TAccessImport::Options options{source, target};
//     if (!import.Run(options)) ... import.Error() ...
class TAccessImport {
public:
    enum class Dialect { SQLite, PostgreSQL };

    struct Options {
        QString Source; // the .mdb or .accdb file
        QString Target; // a SQLite file, or a connection string (SQLite or PostgreSQL)
        bool Overwrite = false;
        QString PasswordFile;  // PostgreSQL: the password is its first line
        int ProgressMs = 2000; // at most this long between progress lines on a table
    };
    enum class Failure { None, Usage, Source, Target };

    using Report = std::function<void(const QString&)>;
    TAccessImport(Report report, Report progress);

    bool Run(const Options& options);
    // After a false Run: what went wrong and why.
    Failure failure() const { return failure_; }
    const QString& Error() const { return error_; }
    // After a true Run: how many relationships became foreign keys.
    int ForeignKeys() const { return foreignKeys_; }

    // The column type a target declares for an Access column.
    static QString ColumnType(const TAccessFile::Column& column, Dialect dialect);

private:
    struct Target;
    bool fail(Failure failure, const QString& why);
    bool readTarget(const Options& options, Target& target);
    bool copyTables(TAccessFile& source, Target& target, const Options& options);
    bool copyTable(TAccessFile& source, const TAccessTable& table, Target& target,
                   const Options& options);
    QString createStatement(const TAccessFile& source, const TAccessTable& table,
                            Dialect dialect) const;

    Report report_;
    Report progress_;
    Failure failure_ = Failure::None;
    QString error_;
    int foreignKeys_ = 0;
};
