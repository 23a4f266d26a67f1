#pragma once

#include "PostgresServer.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A fresh real database for one test, reached by the module through its
// connection string and by the test through a connection of its own (to set
// up tables and to look at what was stored without the module's help).
class TTestDatabase {
public:
    enum class Kind { SQLite, PostgreSQL, OdbcSQLite };

    // Fails the running test (and returns nullptr) when the database cannot be
    // made: PostgreSQL needs SHELL_PG_HOST, SHELL_PG_PORT, SHELL_PG_USER and
    // SHELL_PG_PASSWORD, which scripts/test provides.
    static std::unique_ptr<TTestDatabase> Create(Kind kind);
    ~TTestDatabase();

    Kind kind() const { return kind_; }
    QString ConnectString() const { return connectString_; }
    // The "DBMS Name" a project file would give for it.
    QString DbmsName() const;
    // A binary column type and a column type of no declared kind where the product has one.
    QString BlobType() const { return kind_ == Kind::PostgreSQL ? "bytea" : "blob"; }

    // Runs a statement on the test's own connection; a failure fails the test.
    bool Exec(const QString& sql, const QStringList& params = {});
    // Every row of a select as texts (NULL as "<null>").
    QList<QStringList> Rows(const QString& sql);
    bool TableExists(const QString& table);

private:
    TTestDatabase() = default;
    Kind kind_ = Kind::SQLite;
    QString connectString_;
    QString connectionName_;
    QString pgDatabase_;
    TPostgresServer server_;
    std::unique_ptr<QTemporaryDir> folder_;
};

const char* KindName(TTestDatabase::Kind kind);

// The message texts of the database module.
extern const QString ConnectFailed;
extern const QString ReadFailed;
extern const QString WriteFailed;
extern const QString ColumnsFailed;

#include "TestFiles.h" // readable values in test failures
