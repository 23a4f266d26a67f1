/*
 * Builds a throwaway database per test and gives direct SQL access to it that bypasses the module
 * under test. Create picks random names, opens a Qt connection registered under connectionName_
 * and composes the connection string; Exec, Rows and TableExists look that connection up again by
 * name. The destructor undoes this in reverse, closing the connection before the server database
 * is dropped or the temporary folder goes.
 */
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

// A namespace-scope const has internal linkage unless an earlier declaration says extern, so these
// four link into other files only because TestDatabase.h is included above.
const QString ConnectFailed = u"不能连接数据库，请检查你的数据设置是否正确"_qs;
const QString ReadFailed = u"取得数据发生错误,请和系统管理员联系.发生错误语句为:"_qs;
const QString WriteFailed = u"修改数据发生错误,请和系统管理员联系.发生错误语句为:"_qs;
const QString ColumnsFailed = u"取得字段发生错误,请和系统管理员联系.发生错误语句为:"_qs;

namespace {

QString uniqueName(const char* stem)
{
    // Base 36 yields only digits and lower-case letters, at most 13 for 64 bits, so the name can
    // stand unquoted in SQL without PostgreSQL folding it into another one.
    return QStringLiteral("%1_%2")
        .arg(QLatin1String(stem))
        .arg(QRandomGenerator::global()->generate64(), 0, 36);
}

QString quoted(const QString& value)
{
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
    return u'"' + QString(value).replace(u"\""_qs, u"\"\""_qs) + u'"';
}

} // namespace

const char* KindName(TTestDatabase::Kind kind)
{
    switch (kind) {
    case TTestDatabase::Kind::SQLite:
        return "SQLite";
    case TTestDatabase::Kind::PostgreSQL:
        return "PostgreSQL";
    case TTestDatabase::Kind::OdbcSQLite:
        return "OdbcSQLite";
    }
    return "?";
}

std::unique_ptr<TTestDatabase> TTestDatabase::Create(Kind kind)
{
    std::unique_ptr<TTestDatabase> db(new TTestDatabase);
    db->kind_ = kind;
    db->connectionName_ = uniqueName("test");
    if (kind == Kind::PostgreSQL) {
        db->server_ = TPostgresServer::FromEnvironment();
        if (db->server_.host.isEmpty() || db->server_.port.isEmpty()) {
            ADD_FAILURE() << "SHELL_PG_HOST/SHELL_PG_PORT/SHELL_PG_USER/SHELL_PG_PASSWORD are not "
                             "set: run the tests through scripts/test, or start a server with "
                             "scripts/services and source its env file";
            return nullptr;
        }
        // Set before the database exists, so the destructor also cleans up after a failure further
        // down; its "if exists" covers a create that never succeeded.
        db->pgDatabase_ = uniqueName("shell");
        {
            // A new database can only be created from a session on an existing one, hence the
            // short-lived connection to "postgres". The block makes admin and q die before
            // removeDatabase, which needs every handle on the connection gone.
            QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", db->connectionName_ + "a");
            admin.setHostName(db->server_.host);
            admin.setPort(db->server_.port.toInt());
            admin.setUserName(db->server_.user);
            admin.setPassword(db->server_.password);
            admin.setDatabaseName("postgres");
            if (!admin.open()) {
                ADD_FAILURE() << "PostgreSQL: " << admin.lastError().text().toStdString();
                return nullptr;
            }
            QSqlQuery q(admin);
            if (!q.exec("create database " + db->pgDatabase_ + " encoding 'UTF8'")) {
                ADD_FAILURE() << q.lastError().text().toStdString();
                return nullptr;
            }
        }
        QSqlDatabase::removeDatabase(db->connectionName_ + "a");
        QSqlDatabase own = QSqlDatabase::addDatabase("QPSQL", db->connectionName_);
        own.setHostName(db->server_.host);
        own.setPort(db->server_.port.toInt());
        own.setUserName(db->server_.user);
        own.setPassword(db->server_.password);
        own.setDatabaseName(db->pgDatabase_);
        if (!own.open()) {
            ADD_FAILURE() << own.lastError().text().toStdString();
            return nullptr;
        }
        db->connectString_ = PostgresConnectString(db->server_, db->pgDatabase_);
        return db;
    }

    db->folder_ = std::make_unique<QTemporaryDir>();
    const QString file = db->folder_->filePath("test.db");
    QSqlDatabase own = QSqlDatabase::addDatabase("QSQLITE", db->connectionName_);
    own.setDatabaseName(file);
    if (!own.open()) {
        ADD_FAILURE() << own.lastError().text().toStdString();
        return nullptr;
    }
    // Both file kinds are opened above through QSQLITE; they differ only in the string given to
    // the module. The Provider form quotes the path, the Driver form takes it bare.
    db->connectString_ = kind == Kind::SQLite ? "Provider=SQLite;Data Source=" + quoted(file)
                                              : "Driver={SQLite3};Database=" + file;
    return db;
}

TTestDatabase::~TTestDatabase()
{
    if (QSqlDatabase::contains(connectionName_)) {
        // The false keeps the lookup from opening a closed connection. The handle is a temporary
        // that ends with this statement, so none is left when the name is removed.
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
    }
    if (!pgDatabase_.isEmpty()) {
        {
            // If Create returned early, its admin connection may still be registered under this
            // name; addDatabase then replaces it. The drop is forced because sessions can still be
            // open, such as the "imported" connection a test leaves behind.
            QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", connectionName_ + "a");
            admin.setHostName(server_.host);
            admin.setPort(server_.port.toInt());
            admin.setUserName(server_.user);
            admin.setPassword(server_.password);
            admin.setDatabaseName("postgres");
            if (admin.open())
                QSqlQuery(admin).exec("drop database if exists " + pgDatabase_ + " with (force)");
        }
        QSqlDatabase::removeDatabase(connectionName_ + "a");
    }
}

QString TTestDatabase::DbmsName() const
{
    return kind_ == Kind::PostgreSQL ? "PostgreSQL" : "SQLite";
}

bool TTestDatabase::Exec(const QString& sql, const QStringList& params)
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    bool ok;
    if (params.isEmpty()) { // PostgreSQL prepares no DDL
        ok = q.exec(sql);
    } else {
        // Values are bound by position, as text. A failed prepare skips exec, so lastError still
        // tells why the prepare failed.
        ok = q.prepare(sql);
        for (const QString& p : params)
            q.addBindValue(p);
        ok = ok && q.exec();
    }
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return ok;
}

QList<QStringList> TTestDatabase::Rows(const QString& sql)
{
    QList<QStringList> rows;
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    if (!q.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return rows;
    }
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        rows.append(row);
    }
    return rows;
}

bool TTestDatabase::TableExists(const QString& table)
{
    // Case is ignored because PostgreSQL stores an unquoted name in lower case: a table created as
    // Sheet1 is listed as sheet1.
    return QSqlDatabase::database(connectionName_).tables().contains(table, Qt::CaseInsensitive);
}
