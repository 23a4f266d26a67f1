/*
 * Runs SQL through one Qt connection that is opened, reused or replaced according to the
 * connection string each operation names. An operation first passes through Connect, then builds a
 * query on ADOC and hands it to run, which checks, prepares, binds and executes the text. A
 * failure leaves its reason in lastError_, then dropIfDead closes a connection that no longer
 * answers, and report, where the operation shows a box, names the statement. Table descriptions
 * come from a select that returns no rows, read in a way that depends on the driver, and they
 * drive the placeholders and values of inserted rows. The transaction flag belongs to the open
 * connection, so closing it rolls back and clears the flag.
 */
#include "TDBDataModule.h"

#include "DataLog.h"
#include "TConnectString.h"
#include "TDBQuery.h"
#include "TMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <atomic>
#include <libpq-fe.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace {

const QString ConnectFailedText = QStringLiteral("不能连接数据库，请检查你的数据设置是否正确");
// This text and the two after it end in a colon because report puts the failed statement straight
// behind them.
const QString ReadFailedText =
    QStringLiteral("取得数据发生错误,请和系统管理员联系.发生错误语句为:");
const QString WriteFailedText =
    QStringLiteral("修改数据发生错误,请和系统管理员联系.发生错误语句为:");
const QString ColumnsFailedText =
    QStringLiteral("取得字段发生错误,请和系统管理员联系.发生错误语句为:");
const QString IncompleteRowText = QStringLiteral("你的数据值列表不完整,请检查!");

QString defaultProgramFolder()
{
    // applicationDirPath needs an application object; without one the current directory serves.
    // The slash is added because neither call ends its path with one, and relative names are
    // joined to this folder.
    const QString dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return dir + u'/';
}

// Parameters go to the database as texts; a null text would travel as NULL.
QVariantList boundTexts(const QStringList& params)
{
    QVariantList values;
    values.reserve(params.size());
    for (const QString& p : params)
        values.append(p.isNull() ? QStringLiteral("") : p);
    return values;
}

// The library handle behind a Qt driver, by the type name Qt gives it (the
// PostgreSQL driver names the struct behind PGconn).
template <typename Handle>
Handle* driverHandle(const QSqlDatabase& db, const char* typeName, const char* otherName = "")
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    // The variant holds the pointer itself, so data() is the address of a pointer and is
    // dereferenced once to get the handle. The cast below has no check of its own; it is valid
    // only because the type name matched.
    const QVariant v = db.driver()->handle();
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), typeName) != 0 && qstrcmp(v.typeName(), otherName) != 0))
        return nullptr;
    return *static_cast<Handle* const*>(v.data());
}

// Type codes mean different things in each driver, so the driver name picks the table that
// translates them. A driver without such a table is judged by the value type Qt chose for the
// field.
TDBColumn columnOf(const QString& driver, const QSqlField& field)
{
    TDBColumn c;
    c.Name = field.name();
    c.DeclaredType = QString::fromLatin1(field.metaType().name());
    if (driver == u"QPSQL") {
        c.Class = ClassOfPostgresType(field.typeID());
        c.DeclaredType = PostgresTypeName(field.typeID());
    } else if (driver == u"QODBC") {
        c.Class = ClassOfOdbcType(field.typeID());
    } else if (driver == u"QMYSQL") {
        // MySQL uses the same type codes for text and for blobs; the byte-array value type is what
        // tells the two apart.
        c.Class = ClassOfMysqlType(field.typeID(), field.metaType().id() == QMetaType::QByteArray);
    } else {
        c.Class = ClassOfField(field);
    }
    // Both drivers give the digits after the point as the field's precision.
    if (c.Class == TColumnClass::Decimal && (driver == u"QPSQL" || driver == u"QODBC"))
        c.Scale = field.precision();
    return c;
}

// ODBC drivers describe a column by a type code of their choosing (SQLite's
// reports NUMERIC as a double, BLOB as bytes); its declared type name says what
// the table holds, as on the other drivers. The code decides where the name
// tells nothing.
void classifyOdbcColumn(const QSqlQuery& q, int column, TDBColumn& c)
{
    // The handle belongs to the executed statement, so the query must have run and still be alive
    // here. Any early return below leaves the column as its type code described it.
    const QVariant v = q.result() ? q.result()->handle() : QVariant();
    // Qt hands the statement handle over as SQLHANDLE, which is a void*.
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), "SQLHANDLE") != 0 && qstrcmp(v.typeName(), "void*") != 0))
        return;
    SQLHSTMT stmt = *static_cast<const SQLHANDLE*>(v.data());
    // A longer type name is cut to fit and still ends in a zero; ODBC reports that as success with
    // information, which SQL_SUCCEEDED accepts.
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    // ODBC counts result columns from 1 and Qt from 0, so column 0 is asked for as 1.
    if (!SQL_SUCCEEDED(SQLColAttribute(stmt, SQLUSMALLINT(column + 1), SQL_DESC_TYPE_NAME, name,
                                       sizeof name, &length, nullptr)))
        return;
    const QString declared = QString::fromUtf8(reinterpret_cast<const char*>(name)).trimmed();
    if (declared.isEmpty())
        return;
    int scale = -1;
    const TColumnClass byName = ClassOfDeclaredType(declared, &scale);
    c.DeclaredType = declared;
    // The declared name is kept for messages even here, but the class stays the one derived from
    // the type code.
    if (byName == TColumnClass::Other)
        return;
    c.Class = byName;
    if (byName == TColumnClass::Decimal) {
        // The driver is asked for the digits only when the declared name gave none. If neither
        // knows, Scale ends as -1, meaning unknown.
        SQLLEN digits = -1;
        if (scale < 0 &&
            SQL_SUCCEEDED(SQLColAttribute(stmt, SQLUSMALLINT(column + 1), SQL_DESC_SCALE, nullptr,
                                          0, nullptr, &digits)))
            scale = int(digits);
        c.Scale = scale;
    }
}

} // namespace

TDBDataModule::TDBDataModule(const QString& programFolder)
    : programFolder_(programFolder.isEmpty() ? defaultProgramFolder() : programFolder)
{
    // Qt keeps connections in a registry by name, and adding one under a name in use replaces the
    // earlier one. The counter gives modules separate names, ADOC-1, ADOC-2 and so on; being
    // atomic, it also does so when modules are built on different threads.
    static std::atomic<int> counter{0};
    connectionName_ = QStringLiteral("ADOC-%1").arg(++counter);
}

TDBDataModule::~TDBDataModule()
{
    disconnect();
}

bool TDBDataModule::IsConnected() const
{
    return ADOC.isValid() && ADOC.isOpen();
}

// Does nothing when there is no connection, so callers need not check first. currentConnectString_
// keeps its old value, which is why Connect also asks IsConnected before it trusts that string.
void TDBDataModule::disconnect()
{
    if (!ADOC.isValid())
        return;
    // The rollback comes before close, while there is still a session to send it to.
    if (inTransaction_ && ADOC.isOpen())
        ADOC.rollback();
    inTransaction_ = false;
    ADOC.close();
    // The member must let go of the connection before removeDatabase; otherwise Qt warns that the
    // connection is still in use and queries on it stop working. A QSqlQuery still alive at this
    // point would cause the same trouble.
    ADOC = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

bool TDBDataModule::Connect(const QString& connectString)
{
    // Stored even when the connection is reused or fails to open, since report and logSafe take
    // from it the string to mask and the passwords to remove.
    requestedConnectString_ = connectString;
    // Reuse keeps an open transaction going, which lets several operations with the same string
    // share one. Any other string falls through to disconnect, so the old connection is gone even
    // if the new one then fails to open.
    if (IsConnected() && connectString == currentConnectString_)
        return true;
    disconnect();

    const TConnectString parsed = TConnectString::Parse(connectString, programFolder_);
    bool ok = parsed.IsValid();
    lastError_ = parsed.Error();
    if (ok && !QSqlDatabase::isDriverAvailable(parsed.DriverName())) {
        ok = false;
        lastError_ = QStringLiteral("the driver %1 is not installed").arg(parsed.DriverName());
    }
    // The SQLite library would make an empty database where a path is wrong;
    // a missing file is a failed connection, as with any other database.
    if (ok && parsed.provider() == TConnectString::Provider::SQLite &&
        parsed.DatabaseName() != u":memory:" && !QFileInfo(parsed.DatabaseName()).isFile()) {
        // The path :memory: is exempt from this check, as it names a database that has no file.
        ok = false;
        lastError_ = QStringLiteral("no database file %1").arg(parsed.DatabaseName());
    }
    if (ok) {
        // connectionName_ is free again at this point because disconnect removed the previous
        // entry.
        ADOC = QSqlDatabase::addDatabase(parsed.DriverName(), connectionName_);
        ADOC.setDatabaseName(parsed.DatabaseName());
        ADOC.setHostName(parsed.HostName());
        if (parsed.Port() > 0)
            ADOC.setPort(parsed.Port());
        ADOC.setUserName(parsed.UserName());
        ADOC.setPassword(parsed.Password());
        ADOC.setConnectOptions(parsed.ConnectOptions());
        ok = ADOC.open();
        if (!ok) {
            // The text is copied before disconnect, which replaces ADOC with an invalid object
            // that no longer has the error.
            lastError_ = ADOC.lastError().text();
            disconnect();
        }
    }
    if (!ok) {
        qCInfo(lcData).noquote() << "cannot connect to" << TConnectString::Masked(connectString)
                                 << "--" << logSafe(lastError_);
        // An Access file cannot be opened at all: say how to import it instead.
        TMessages::Instance().Error(parsed.AccessFile().isEmpty() ? ConnectFailedText
                                                                  : parsed.Error());
        return false;
    }
    // Reached only after a successful open, so a failed attempt changes neither the current string
    // nor the count, and a reused connection is not counted again.
    currentConnectString_ = connectString;
    ++openCount_;
    qCDebug(lcData).noquote() << "connected to" << TConnectString::Masked(connectString);
    return true;
}

QString TDBDataModule::logSafe(const QString& text) const
{
    // One line each: drivers put their own name on a line of its own.
    QString safe = text.simplified();
    const TConnectString parsed = TConnectString::Parse(requestedConnectString_, programFolder_);
    for (const TConnectString::Pair& p : parsed.Pairs()) {
        // Empty values are skipped because replacing an empty text would insert the stars between
        // the characters of the whole message.
        if (TConnectString::IsPasswordKey(p.key) && !p.value.isEmpty())
            safe.replace(p.value, QStringLiteral("***"));
    }
    return safe;
}

// The box gets the statement alone, while the database's own text goes to the log through logSafe.
// lastError_ must therefore be set before the call. After a failed connection the user sees this
// box as well as the one from Connect.
void TDBDataModule::report(Failure failure, const QString& statement)
{
    const QString& text = failure == Failure::Read    ? ReadFailedText
                          : failure == Failure::Write ? WriteFailedText
                                                      : ColumnsFailedText;
    const char* what = failure == Failure::Read    ? "reading"
                       : failure == Failure::Write ? "writing"
                                                   : "reading the columns";
    qCInfo(lcData).noquote() << what << "failed:" << statement << "--" << logSafe(lastError_)
                             << "-- on" << TConnectString::Masked(requestedConnectString_);
    TMessages::Instance().Error(text + statement + u'\n');
}

void TDBDataModule::dropIfDead()
{
    // The flag is read and cleared in one go, so a lost connection noted for one statement cannot
    // count against a later failure.
    const bool lost = lostConnection_;
    lostConnection_ = false;
    // A database file does not go away between statements (and the SQLite
    // driver calls any failed step a connection error).
    if (!ADOC.isValid() || ADOC.driverName() == u"QSQLITE")
        return;
    // For PostgreSQL the client library knows the state of the connection itself, so its status
    // decides. With other drivers the handle comes back null and the error type of the failed
    // statement, or of the connection, decides instead.
    if (PGconn* conn = driverHandle<PGconn>(ADOC, "pg_conn*", "PGconn*")) {
        if (PQstatus(conn) == CONNECTION_BAD)
            disconnect();
    } else if (lost || ADOC.lastError().type() == QSqlError::ConnectionError) {
        disconnect();
    }
}

// Both callers ask this before the text reaches the database, so a refused text has executed
// nothing, not even its first statement.
bool TDBDataModule::singleStatement(const QString& statement)
{
    if (IsSingleStatement(statement))
        return true;
    lastError_ = QStringLiteral("more than one statement in the text");
    return false;
}

void TDBDataModule::noteNotConnected()
{
    // Connect has said why where it could.
    if (lastError_.isEmpty())
        lastError_ = QStringLiteral("not connected");
}

// Expects ADOC to be open. It shows no box and closes nothing; the caller does both after a false
// result. Both error fields are reset first, so what they hold afterwards concerns this statement.
bool TDBDataModule::run(QSqlQuery& q, const QString& statement, const QVariantList& values)
{
    lastError_.clear();
    lostConnection_ = false;
    if (!singleStatement(statement))
        return false;
    // This has to be set before the statement executes. The rows can then be walked only with
    // next(), which spares the driver from caching the whole result.
    q.setForwardOnly(true);
    // Numbers too precise for a double are delivered as text, so a decimal keeps its digits
    // instead of being rounded on the way.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    qCDebug(lcData).noquote() << "running" << statement << "with" << values.size() << "parameters";
    bool ok;
    // Without values the text goes to the driver directly, with no prepare step. Otherwise values
    // are bound by position: the first goes to the first question mark, the second to the second.
    if (values.isEmpty()) {
        ok = q.exec(statement);
    } else {
        ok = q.prepare(statement);
        if (ok) {
            for (const QVariant& v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
    }
    if (!ok) {
        lastError_ = q.lastError().text();
        // Looked at by dropIfDead once the query is gone: the connection must
        // not be removed under a live query.
        lostConnection_ = q.lastError().type() == QSqlError::ConnectionError;
    }
    return ok;
}

bool TDBDataModule::OpenQuery(const QString& connectString, const QString& statement,
                              const QStringList& params, TDBQuery& query)
{
    // Closing first means that a failed read leaves the query closed and not still showing an
    // earlier result.
    query.Close();
    QStringList names;
    QList<QVariant> values;
    int rows = 0;
    // The cells are collected in one flat list, row after row: two rows of three columns give six
    // values, the second row starting at index 3. Rows are counted separately because the length
    // of the list alone does not give their number.
    const bool ok = readRows(
        connectString, statement, params, [&](const QStringList& columns) { names = columns; },
        [&](const QList<QVariant>& row) {
            ++rows;
            values.append(row);
        });
    // When the connection is lost partway, the rows already collected are thrown away with the
    // local list.
    if (ok)
        query.Open(std::move(names), std::move(values), rows);
    return true;
}

bool TDBDataModule::OpenQuery(const QString& connectString, const TStatement& statement,
                              TDBQuery& query)
{
    return OpenQuery(connectString, statement.Text, statement.Params, query);
}

bool TDBDataModule::ReadRows(const QString& connectString, const TStatement& statement,
                             const std::function<void(const QStringList& names)>& columns,
                             const std::function<void(const QList<QVariant>& values)>& row)
{
    return readRows(connectString, statement.Text, statement.Params, columns, row);
}

bool TDBDataModule::readRows(const QString& connectString, const QString& statement,
                             const QStringList& params,
                             const std::function<void(const QStringList& names)>& columns,
                             const std::function<void(const QList<QVariant>& values)>& row)
{
    Connect(connectString); // a failed connection makes the query fail below, with its own message
    bool ok = false;
    if (IsConnected()) {
        // The query lives only inside this block, so it is destroyed before dropIfDead below may
        // remove the connection under it.
        QSqlQuery q(ADOC);
        ok = run(q, statement, boundTexts(params));
        if (ok) {
            const QSqlRecord record = q.record();
            QStringList names;
            for (int i = 0; i < record.count(); ++i)
                names.append(record.fieldName(i));
            // Called for an empty result too, so the receiver learns the column names even when no
            // row follows.
            columns(names);
            // One buffer is refilled for each row and passed by reference; a receiver that wants
            // to keep a row must copy it.
            QList<QVariant> values(names.size());
            while (q.next()) {
                for (int i = 0; i < names.size(); ++i)
                    values[i] = q.value(i);
                row(values);
            }
            // A connection lost in the middle of the rows ends them early.
            if (q.lastError().isValid()) {
                ok = false;
                lastError_ = q.lastError().text();
            }
        }
    } else {
        noteNotConnected();
    }
    if (!ok) {
        dropIfDead();
        report(Failure::Read, statement);
    }
    return ok;
}

// Turns the texts into bound values, with null texts made empty. Writers that need to send NULL
// call execute directly with their own variants.
bool TDBDataModule::ExecuteStatement(const QString& connectString, const QString& statement,
                                     const QStringList& params)
{
    return execute(connectString, statement, boundTexts(params));
}

bool TDBDataModule::execute(const QString& connectString, const QString& statement,
                            const QVariantList& values)
{
    Connect(connectString);
    bool ok = false;
    // Reset before the attempt, so after a failure the count reads 0 and not that of an earlier
    // statement. On success Qt may give -1 where the driver cannot tell the number.
    rowsAffected_ = 0;
    if (IsConnected()) {
        QSqlQuery q(ADOC);
        ok = run(q, statement, values);
        if (ok)
            rowsAffected_ = q.numRowsAffected();
    }
    if (!ok) {
        dropIfDead();
        report(Failure::Write, statement);
    }
    return ok;
}

bool TDBDataModule::ExecuteStatement(const QString& connectString, const TStatement& statement)
{
    return ExecuteStatement(connectString, statement.Text, statement.Params);
}

// The statement is only prepared, never stepped, so no row is read. Names and declared types are
// copied into QStrings before finalize, because the library's pointers end with the statement.
bool TDBDataModule::readSqliteColumns(const QString& statement, QList<TDBColumn>& columns)
{
    // The Qt driver gives a column's storage class only; a DATE column would
    // read as text. The library itself keeps the type each column was declared with.
    sqlite3* db = driverHandle<sqlite3>(ADOC, "sqlite3*");
    if (!db) {
        lastError_ = QStringLiteral("no SQLite handle");
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = statement.toUtf8();
    // The length is in bytes of the UTF-8 text, not in characters. On failure the error text is
    // copied first; finalizing a null statement does nothing.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return false;
    }
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
        TDBColumn c;
        c.Name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        // The library returns null for a column declared without a type, and that becomes an empty
        // declared type.
        const char* declared = sqlite3_column_decltype(stmt, i);
        c.DeclaredType = declared ? QString::fromUtf8(declared) : QString();
        c.Class = ClassOfDeclaredType(c.DeclaredType, &c.Scale);
        columns.append(c);
    }
    sqlite3_finalize(stmt);
    return true;
}

bool TDBDataModule::readColumns(const QString& connectString, const QString& table,
                                QList<TDBColumn>& columns, QString& statement)
{
    // The condition is false for every row, so the result has the table's columns and no data; a
    // table orders gives "select * from orders where 1=0 ". The text is filled in before
    // connecting, so the caller can name it in a message even if the connection fails.
    statement = QStringLiteral("select * from ") + table + QStringLiteral(" where 1=0 ");
    Connect(connectString);
    bool ok = false;
    if (!IsConnected()) {
        noteNotConnected();
    } else if (ADOC.driverName() == u"QSQLITE") {
        // The library would prepare the first statement of the text alone.
        ok = singleStatement(statement) && readSqliteColumns(statement, columns);
    } else {
        QSqlQuery q(ADOC);
        ok = run(q, statement, {});
        if (ok) {
            const QSqlRecord record = q.record();
            const bool odbc = ADOC.driverName() == u"QODBC";
            for (int i = 0; i < record.count(); ++i) {
                TDBColumn c = columnOf(ADOC.driverName(), record.field(i));
                if (odbc)
                    classifyOdbcColumn(q, i, c);
                columns.append(c);
            }
        }
    }
    if (!ok)
        dropIfDead(); // the query is gone by now
    return ok;
}

// A table without columns counts as accepted, with a warning, so a caller that needs at least one
// column must check the list itself. The first unknown type ends the loop, and later columns are
// not looked at.
bool TDBDataModule::acceptColumns(const QString& table, const QList<TDBColumn>& read,
                                  QList<TDBColumn>& columns)
{
    columns.clear();
    if (read.isEmpty()) {
        qCInfo(lcData).noquote() << "table" << table << "has no columns on"
                                 << TConnectString::Masked(requestedConnectString_);
        TMessages::Instance().Warning(QStringLiteral("表 ") + table +
                                      QStringLiteral(" 没有任何字段!"));
        return true;
    }
    for (const TDBColumn& c : read) {
        if (c.Class == TColumnClass::Unknown) {
            qCInfo(lcData).noquote() << "column" << c.Name << "of table" << table
                                     << "has a type no data operation knows:" << c.DeclaredType
                                     << "on" << TConnectString::Masked(requestedConnectString_);
            TMessages::Instance().Error(QStringLiteral("表 ") + table + QStringLiteral(" 的字段 ") +
                                        c.Name +
                                        QStringLiteral(" 的类型定义未知,不能进行数据操作"));
            return false;
        }
        columns.append(c);
    }
    return true;
}

bool TDBDataModule::DescribeTable(const QString& connectString, const QString& table,
                                  QList<TDBColumn>& columns)
{
    // Reading into a local list leaves the caller's list as it was when the read fails.
    QList<TDBColumn> read;
    QString statement;
    if (!readColumns(connectString, table, read, statement))
        return false;
    columns = read;
    return true;
}

bool TDBDataModule::DescribeKeys(const QString& connectString, const QString& table,
                                 QStringList& primaryKey, QList<TForeignKey>& foreignKeys)
{
    // Both lists are emptied before connecting. If only the second query fails, primaryKey is
    // already filled although the result is false.
    primaryKey.clear();
    foreignKeys.clear();
    Connect(connectString);
    if (!IsConnected()) {
        noteNotConnected();
        return false;
    }
    const QString driver = ADOC.driverName();
    if (driver == u"QPSQL") {
        // Qt's driver looks the table up by its name as written, where the
        // server folds unquoted names to lower case.
        QSqlQuery q(ADOC);
        // to_regclass gives null for a table that does not exist, so that case yields no rows and
        // no error. array_position puts the columns in key order, not table order: a key declared
        // as (b, a) comes out as b, a.
        if (!run(q,
                 QStringLiteral("select a.attname from pg_index i join pg_attribute a on "
                                "a.attrelid = i.indrelid and a.attnum = any(i.indkey) where "
                                "i.indrelid = to_regclass(?) and i.indisprimary "
                                "order by array_position(i.indkey::int2[], a.attnum)"),
                 {table})) {
            dropIfDead();
            return false;
        }
        while (q.next())
            primaryKey.append(q.value(0).toString());
    } else {
        const QSqlIndex index = ADOC.primaryIndex(table);
        for (int i = 0; i < index.count(); ++i)
            primaryKey.append(index.fieldName(i));
    }

    // One row per column pair: key name, column, referenced table, referenced column.
    QString statement;
    // The branches return the same four columns in the same order, so one loop reads them. Each
    // sorts by key and then by position within the key, which that loop depends on.
    if (driver == u"QSQLITE")
        statement = QStringLiteral("select id, \"from\", \"table\", \"to\" "
                                   "from pragma_foreign_key_list(?) order by id, seq");
    else if (driver == u"QPSQL")
        statement = QStringLiteral(
            "select c.conname, a.attname, r.relname, ra.attname from pg_constraint c "
            "cross join lateral unnest(c.conkey, c.confkey) with ordinality as k(col, ref, n) "
            "join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.col "
            "join pg_attribute ra on ra.attrelid = c.confrelid and ra.attnum = k.ref "
            "join pg_class r on r.oid = c.confrelid "
            "where c.contype = 'f' and c.conrelid = to_regclass(?) order by c.conname, k.n");
    else if (driver == u"QMYSQL")
        statement = QStringLiteral(
            "select constraint_name, column_name, referenced_table_name, referenced_column_name "
            "from information_schema.key_column_usage where table_schema = database() and "
            "table_name = ? and referenced_table_name is not null "
            "order by constraint_name, ordinal_position");
    // A driver without a query here still succeeds, with the primary key found above and no
    // foreign keys.
    if (statement.isEmpty())
        return true;
    QSqlQuery q(ADOC);
    if (!run(q, statement, {table})) {
        dropIfDead();
        return false;
    }
    QString current;
    while (q.next()) {
        const QString name = q.value(0).toString();
        // A new entry starts when the key name changes. Rows (k1, a, T, x), (k1, b, T, y), (k2, c,
        // U, z) give two entries, the first with columns a, b and referenced columns x, y. The
        // test for an empty list starts the first entry whatever its name is.
        if (foreignKeys.isEmpty() || name != current)
            foreignKeys.append({{}, q.value(2).toString(), {}});
        current = name;
        foreignKeys.last().Columns.append(q.value(1).toString());
        // SQLite gives null where a foreign key names no referenced columns; it becomes an empty
        // text here, so both lists keep the same length.
        foreignKeys.last().ReferencedColumns.append(q.value(3).toString());
    }
    return true;
}

// Adds the box that readColumns leaves out. By then a dead connection has been dropped, and the
// statement text is ready for the message.
bool TDBDataModule::readReported(const QString& connectString, const QString& table,
                                 QList<TDBColumn>& read)
{
    QString statement;
    if (readColumns(connectString, table, read, statement))
        return true;
    report(Failure::Columns, statement);
    return false;
}

bool TDBDataModule::ReadColumns(const QString& connectString, const QString& table,
                                QList<TDBColumn>& columns)
{
    QList<TDBColumn> read;
    // If the read fails, the caller's list is untouched. If a column type is refused, the list
    // holds the columns that came before it.
    return readReported(connectString, table, read) && acceptColumns(table, read, columns);
}

bool TDBDataModule::ReadFieldKinds(const QString& connectString, const QString& table,
                                   QStringList& kinds)
{
    QList<TDBColumn> read;
    if (!readReported(connectString, table, read))
        return false; // the kinds stay as they were
    QList<TDBColumn> accepted;
    const bool ok = acceptColumns(table, read, accepted);
    // From here the old kinds are replaced even when the result is false: with an unknown third
    // column, the list holds the kinds of the first two.
    kinds.clear();
    for (const TDBColumn& c : accepted)
        kinds.append(c.Kind());
    return ok;
}

bool TDBDataModule::InsertRows(const QString& connectString, const QString& table,
                               QList<QStringList>& rows)
{
    QList<TDBColumn> columns;
    // A table without columns gives no statement to build, so it counts as a failure here although
    // ReadColumns accepts it.
    if (!ReadColumns(connectString, table, columns) || columns.isEmpty())
        return false;
    QStringList places;
    for (qsizetype i = 0; i < columns.size(); ++i)
        places.append(QStringLiteral("?"));
    // The statement names no columns, so values must stand in the table's own order, which is the
    // order ReadColumns returns. Three columns give "INSERT INTO t VALUES (?,?,?)".
    const QString statement = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES (") +
                              places.join(u',') + u')';
    for (QStringList& row : rows) {
        // Checked as each row's turn comes, so rows before a short one are already inserted. No
        // transaction is opened here; a caller that needs the rows written whole or not at all
        // must begin one. Texts beyond the last column are ignored.
        if (row.size() < columns.size()) {
            qCInfo(lcData).noquote() << "a row of" << row.size() << "values for the"
                                     << columns.size() << "columns of table" << table;
            TMessages::Instance().Error(IncompleteRowText);
            return false;
        }
        QVariantList values;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            values.append(columns[c].WriteValue(row[c]));
            // The value that was written goes back into the caller's row, so a blank text there
            // reads "0", as in the table.
            if (columns[c].Class == TColumnClass::WholeNumber)
                row[c] = values.constLast().toString();
        }
        if (!execute(connectString, statement, values))
            return false;
    }
    return true;
}

// Success means that the statement ran, not that a row matched; RowsAffected is 0 when no row has
// that key. columns must not be empty, or nothing would stand between set and where.
bool TDBDataModule::UpdateRow(const QString& connectString, const QString& table,
                              const QList<TDBColumn>& columns, const QStringList& texts,
                              const QString& keyField, const QString& key)
{
    QStringList places;
    QVariantList values;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        places.append(columns[c].Name + QStringLiteral("=?"));
        // value() returns an empty text past the end of the list, so a missing text is written
        // like a blank one and does not read out of range.
        values.append(columns[c].WriteValue(texts.value(c)));
    }
    // The key goes last because its question mark does: columns Name and Age with key field Id
    // give "update t set Name=?, Age=? where Id=?".
    values.append(key);
    return execute(connectString,
                   QStringLiteral("update ") + table + QStringLiteral(" set ") +
                       places.join(QStringLiteral(", ")) + QStringLiteral(" where ") + keyField +
                       QStringLiteral("=?"),
                   values);
}

bool TDBDataModule::BeginTransaction(const QString& connectString)
{
    // Connect comes first on purpose: another string rolls back the open transaction and clears
    // the flag, so a new one can start. With the same string the flag is still set, and the call
    // returns false without a message, leaving the open transaction as it was.
    if (!Connect(connectString) || inTransaction_)
        return false;
    if (!ADOC.transaction()) {
        lastError_ = ADOC.lastError().text();
        dropIfDead();
        // Qt starts the transaction through a driver call, so there is no statement text, and this
        // name takes its place in the message.
        report(Failure::Write, QStringLiteral("BEGIN TRANSACTION"));
        return false;
    }
    inTransaction_ = true;
    return true;
}

bool TDBDataModule::CommitTransaction()
{
    // A connection dropped since the transaction began has cleared the flag, so the commit then
    // returns false without a further box.
    if (!inTransaction_ || !IsConnected())
        return false;
    // Cleared before the attempt: whether or not the commit succeeds, the transaction is over for
    // this module and a new one may begin.
    inTransaction_ = false;
    if (ADOC.commit())
        return true;
    // Read before the rollback below, which could overwrite the connection's last error.
    lastError_ = ADOC.lastError().text();
    // A commit that did not happen leaves nothing half done behind it.
    ADOC.rollback();
    dropIfDead();
    report(Failure::Write, QStringLiteral("COMMIT"));
    return false;
}

bool TDBDataModule::RollbackTransaction()
{
    if (!inTransaction_ || !IsConnected())
        return false;
    // As in CommitTransaction, the flag goes first, so a failed rollback is not tried again by
    // disconnect.
    inTransaction_ = false;
    if (ADOC.rollback())
        return true;
    lastError_ = ADOC.lastError().text();
    dropIfDead();
    report(Failure::Write, QStringLiteral("ROLLBACK"));
    return false;
}
