#pragma once

#include <QList>
#include <QString>

// A project's connection string, read as an ADO-style list of key=value pairs
// separated by ";". Keys match without regard to letter case (the last one of
// a name counts); a value may be quoted with " or ' (a doubled quote stands
// for itself) or, as in ODBC, enclosed in braces.
//
// `Provider` (or `Driver`) chooses the database: "SQLite" (also the default),
// "PostgreSQL", "MySQL" or "ODBC". A string with `DSN=`, or a `Driver` of its
// own (not one of those names), goes to ODBC as it stands.
//
// Access files (Jet and ACE providers, the Access ODBC driver) are not opened
// in place: such a string is refused, and Error() tells in Chinese how to
// import the file.
class TConnectString {
public:
    enum class Provider { SQLite, PostgreSQL, MySQL, ODBC };

    struct Pair {
        QString key;   // as written, trimmed
        QString value; // unquoted
        QString raw;   // the whole "key=value" segment, trimmed
        QChar quote;   // the character that opened a quoted value, or none
    };

    // Reads `text`; a relative SQLite file is taken from `programFolder`.
    static TConnectString Parse(const QString& text, const QString& programFolder);

    bool IsValid() const { return error_.isEmpty(); }
    // Why the string cannot be used (empty when it can).
    const QString& Error() const { return error_; }

    Provider provider() const { return provider_; }
    // The Qt driver: QSQLITE, QPSQL, QMYSQL or QODBC.
    QString DriverName() const;
    // SQLite: the database file (absolute, or ":memory:"). Servers: the
    // database name. ODBC: the connection text for the ODBC driver manager.
    const QString& DatabaseName() const { return database_; }
    const QString& HostName() const { return host_; }
    int Port() const { return port_; } // -1: the driver's default
    const QString& UserName() const { return user_; }
    const QString& Password() const { return password_; }
    // Driver options for QSqlDatabase::setConnectOptions.
    const QString& ConnectOptions() const { return options_; }

    // The Access file the string names (as resolved here), or empty.
    const QString& AccessFile() const { return accessFile_; }

    const QList<Pair>& Pairs() const { return pairs_; }
    // The value of the last pair named `key` (any letter case), or a null string.
    QString Value(const QString& key) const;

    // Whether a key or parameter name names a password: "Password", "PWD",
    // "Jet OLEDB:Database Password" and the like.
    static bool IsPasswordKey(const QString& key);
    // `text` with every password value shown as "***": the only form of a
    // connection string that is printed or shown.
    static QString Masked(const QString& text);

private:
    QString error_;
    Provider provider_ = Provider::SQLite;
    QString database_;
    QString host_;
    int port_ = -1;
    QString user_;
    QString password_;
    QString options_;
    QList<Pair> pairs_;
    QString accessFile_;
};
