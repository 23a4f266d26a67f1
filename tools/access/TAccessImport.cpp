/*
 * Copies an Access source into a SQLite file or a PostgreSQL database. Run opens the source, lets
 * readTarget choose the dialect and open the connection, then has copyTables call copyTable for
 * each table, which creates it and inserts its rows. The dialect decides the rest: SQLite gets one
 * transaction and its foreign keys inside CREATE TABLE, while PostgreSQL gets a transaction per
 * table and its foreign keys in a last one. Each step that fails records a kind and a text through
 * fail and returns false, which ends the run.
 */
#include "TAccessImport.h"

#include "TConnectString.h"
#include "TSqlName.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {

QString columnList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted.append(SqlName(n));
    return quoted.join(QStringLiteral(", "));
}

// The text is trimmed because it ends up inside a one-line message.
QString errorOf(const QSqlQuery& q)
{
    return q.lastError().text().trimmed();
}

// The permissions a file made new would get.
void giveNewFileMode(const QString& path)
{
    // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the file gets 0666 & ~022 = 0644, where QTemporaryFile would have left it open to its
    // owner alone.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

} // namespace

// What one run writes to. It lives on the stack of Run, so every way out of Run closes the
// connection and drops the temporary file.
struct TAccessImport::Target {
    Dialect dialect = Dialect::SQLite;
    QString file; // SQLite: the file made
    // Stays null for PostgreSQL. It deletes its file when destroyed, which cleans up after a
    // failed run; after a successful one the file has been renamed and nothing is left under the
    // temporary name.
    std::unique_ptr<QTemporaryFile> temporary;
    QString connectionName;
    QSqlDatabase db;
    ~Target()
    {
        // db is invalid when readTarget gave up before addDatabase, and then there is no
        // connection to remove. Otherwise the member must let go of the connection before
        // removeDatabase, since Qt warns about a connection still in use. This body runs before
        // the members are destroyed, so SQLite has closed the file by the time `temporary` deletes
        // it.
        if (db.isValid()) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
        }
    }
};

// Both callbacks are called without a test, so neither may be empty: calling an empty
// std::function throws.
TAccessImport::TAccessImport(Report report, Report progress)
    : report_(std::move(report)), progress_(std::move(progress))
{
}

// Returns false in every case, so that a caller can record the failure and leave in one statement.
bool TAccessImport::fail(Failure failure, const QString& why)
{
    failure_ = failure;
    error_ = why;
    return false;
}

// Maps by type code. Numeric with precision 10 and scale 2 becomes DECIMAL(10,2), and Text without
// a length becomes VARCHAR(255). Codes outside the enum match no case and leave the switch like
// Binary does, so their bytes land in a BYTEA or BLOB column.
QString TAccessImport::ColumnType(const TAccessFile::Column& column, Dialect dialect)
{
    const bool pg = dialect == Dialect::PostgreSQL;
    using T = TAccessFile::Type;
    switch (column.type()) {
    case T::Boolean:
        return QStringLiteral("BOOLEAN");
    case T::Byte:
    case T::Integer:
        return QStringLiteral("SMALLINT");
    case T::LongInteger:
    case T::Complex:
        return QStringLiteral("INTEGER");
    case T::Currency:
        return QStringLiteral("DECIMAL(19,4)");
    case T::Numeric:
        return QStringLiteral("DECIMAL(%1,%2)").arg(column.Precision).arg(column.Scale);
    case T::Single:
        return QStringLiteral("REAL");
    case T::Double:
        return QStringLiteral("DOUBLE PRECISION");
    case T::DateTime:
        // PostgreSQL has no type named DATETIME.
        return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
    case T::Text:
        return QStringLiteral("VARCHAR(%1)").arg(column.Length > 0 ? column.Length : 255);
    case T::Memo:
        return QStringLiteral("TEXT");
    case T::ReplicationId:
        return QStringLiteral("VARCHAR(38)");
    case T::Binary:
    case T::OleObject:
        break;
    }
    return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
}

// Columns are declared in the order of table.Columns, and copyTable relies on that order because
// its INSERT names no columns. SQLite accepts a foreign key to a table that does not exist yet, so
// the tables can be created in any order.
QString TAccessImport::createStatement(const TAccessFile& source, const TAccessTable& table,
                                       Dialect dialect) const
{
    QStringList parts;
    for (const TAccessFile::Column& c : table.Columns)
        parts.append(SqlName(c.Name) + u' ' + ColumnType(c, dialect));
    if (!table.PrimaryKey.isEmpty())
        parts.append(QStringLiteral("PRIMARY KEY (%1)").arg(columnList(table.PrimaryKey)));
    // SQLite takes foreign keys only here; the server gets them once every
    // table holds its rows.
    if (dialect == Dialect::SQLite)
        for (const TAccessFile::Relation& r : source.Relations())
            if (r.Table == table.Name)
                parts.append(QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)")
                                 .arg(columnList(r.Columns), SqlName(r.ReferencedTable),
                                      columnList(r.ReferencedColumns)));
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(SqlName(table.Name), parts.join(QStringLiteral(", ")));
}

// A target with an '=' in it is parsed as a connection string, and anything else is taken as the
// path of a SQLite file. On success target.db is open; on failure the destructor of Target undoes
// whatever was set up so far.
bool TAccessImport::readTarget(const Options& options, Target& target)
{
    static int counter = 0;
    // Qt keeps connections by name and replaces an old one when its name is used again, so each
    // run takes a new name: import-1, import-2 and so on.
    target.connectionName = QStringLiteral("import-%1").arg(++counter);
    QString file = options.Target;
    TConnectString cs;
    if (options.Target.contains(u'=')) {
        cs = TConnectString::Parse(options.Target, QDir::currentPath() + u'/');
        if (!cs.IsValid())
            return fail(Failure::Usage, QStringLiteral("the target: %1").arg(cs.Error()));
        if (cs.provider() == TConnectString::Provider::PostgreSQL)
            target.dialect = Dialect::PostgreSQL;
        else if (cs.provider() == TConnectString::Provider::SQLite)
            file = cs.DatabaseName();
        else
            return fail(Failure::Usage, QStringLiteral("the target must be a SQLite file or a "
                                                       "PostgreSQL connection string"));
    }
    if (!options.PasswordFile.isEmpty() && target.dialect != Dialect::PostgreSQL)
        return fail(Failure::Usage, QStringLiteral("--password-file is for PostgreSQL targets"));

    if (target.dialect == Dialect::SQLite) {
        if (file.isEmpty() || file == u":memory:")
            return fail(Failure::Usage, QStringLiteral("the target names no file"));
        target.file = QFileInfo(file).absoluteFilePath();
        if (QFileInfo::exists(target.file) && !options.Overwrite)
            return fail(Failure::Target,
                        QStringLiteral("%1 exists; --overwrite replaces it").arg(target.file));
        // The temporary file lies in the folder of the target because a rename works only within
        // one file system. Qt replaces the XXXXXX with characters that make the name unique.
        target.temporary =
            std::make_unique<QTemporaryFile>(target.file + QStringLiteral(".XXXXXX.importing"));
        if (!target.temporary->open())
            return fail(Failure::Target, QStringLiteral("cannot write beside %1: %2")
                                             .arg(target.file, target.temporary->errorString()));
        // Only the name is needed from here on. SQLite opens the file itself and takes an empty
        // file for a new database.
        target.temporary->close();
        target.db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), target.connectionName);
        target.db.setDatabaseName(target.temporary->fileName());
    } else {
        target.db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), target.connectionName);
        target.db.setDatabaseName(cs.DatabaseName());
        target.db.setHostName(cs.HostName());
        // Without a port in the connection string the driver keeps its default.
        if (cs.Port() > 0)
            target.db.setPort(cs.Port());
        target.db.setUserName(cs.UserName());
        target.db.setConnectOptions(cs.ConnectOptions());
        // Without a password here libpq takes PGPASSWORD or the password file
        // of the environment.
        QString password = cs.Password();
        if (!options.PasswordFile.isEmpty()) {
            QFile f(options.PasswordFile);
            if (!f.open(QIODevice::ReadOnly))
                return fail(
                    Failure::Usage,
                    QStringLiteral("cannot read the password file %1").arg(options.PasswordFile));
            // Only the line ending is cut, so spaces in the password count: "a b \r\n" gives "a b
            // " with its last space. The file wins over a password in the connection string.
            password = QString::fromUtf8(f.readLine()).remove(u'\n').remove(u'\r');
        }
        target.db.setPassword(password);
    }
    if (!target.db.open())
        return fail(Failure::Target, QStringLiteral("cannot open the target: %1")
                                         .arg(target.db.lastError().text().trimmed()));
    QSqlQuery q(target.db);
    if (target.dialect == Dialect::SQLite) {
        // A file nobody else sees until it is renamed needs no journal.
        q.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    }
    return true;
}

// On PostgreSQL the drop, the new table and its rows share one transaction, so a failure brings
// the old table back. On SQLite the transaction of copyTables is already open, and a failure needs
// no rollback because the whole file is thrown away.
bool TAccessImport::copyTable(TAccessFile& source, const TAccessTable& table, Target& target,
                              const Options& options)
{
    const bool pg = target.dialect == Dialect::PostgreSQL;
    // Callers read the error text before they get here, since the rollback may replace the last
    // error of the connection.
    auto tableFailed = [&](const QString& why) {
        if (pg)
            target.db.rollback();
        return fail(Failure::Target, QStringLiteral("table %1: %2").arg(table.Name, why));
    };
    if (pg && !target.db.transaction())
        return tableFailed(target.db.lastError().text().trimmed());
    QSqlQuery q(target.db);
    // Without CASCADE the server refuses to drop a table that foreign keys of other tables or
    // views depend on. With it those keys and views go too.
    if (pg && options.Overwrite &&
        !q.exec(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(SqlName(table.Name))))
        return tableFailed(errorOf(q));
    if (!q.exec(createStatement(source, table, target.dialect)))
        return tableFailed(errorOf(q));

    QStringList places;
    // Three columns give "?,?,?". The values are bound by position, so ReadRows must hand them
    // over in the order of table.Columns.
    places.fill(QStringLiteral("?"), table.Columns.size());
    QSqlQuery insert(target.db);
    insert.setForwardOnly(true);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)")
                            .arg(SqlName(table.Name), places.join(u','))))
        return tableFailed(errorOf(insert));
    qint64 rows = 0;
    // ReadRows returns false both when the source cannot be read and when the callback stops it.
    // This text tells the two apart, so it is looked at before `read`.
    QString insertError;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    const bool read = source.ReadRows(table, [&](const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values[i]);
        if (!insert.exec()) {
            insertError = errorOf(insert);
            return false;
        }
        ++rows;
        // The clock is looked at only after a row has gone in, so a short table prints no progress
        // at all.
        if (sinceProgress.elapsed() >= options.ProgressMs) {
            progress_(QStringLiteral("%1: %2 rows so far").arg(table.Name).arg(rows));
            sinceProgress.restart();
        }
        return true;
    });
    if (!insertError.isEmpty())
        return tableFailed(insertError);
    if (!read) {
        if (pg)
            target.db.rollback();
        // This is a failure of the source, not of the target, so it goes around tableFailed but
        // still has to roll back.
        return fail(Failure::Source, source.Error());
    }
    if (pg && !target.db.commit())
        return tableFailed(target.db.lastError().text().trimmed());
    report_(QStringLiteral("%1: %2 rows").arg(table.Name).arg(rows));
    return true;
}

// For PostgreSQL without Overwrite, all the names are checked before anything is written, so a
// refusal leaves the server as it was and lists every clash at once.
bool TAccessImport::copyTables(TAccessFile& source, Target& target, const Options& options)
{
    const bool pg = target.dialect == Dialect::PostgreSQL;
    if (pg && !options.Overwrite) {
        QStringList there;
        QSqlQuery q(target.db);
        q.prepare(QStringLiteral("SELECT to_regclass(?) IS NOT NULL"));
        for (const TAccessTable& t : source.Tables()) {
            // to_regclass reads its argument as an SQL identifier and gives NULL when no such
            // relation exists. The name therefore needs the same SqlName as in the statements.
            q.bindValue(0, SqlName(t.Name));
            if (q.exec() && q.next() && q.value(0).toBool())
                there.append(t.Name);
        }
        if (!there.isEmpty())
            return fail(Failure::Target,
                        QStringLiteral("the target already has the tables %1; --overwrite "
                                       "replaces them")
                            .arg(there.join(QStringLiteral(", "))));
    }
    // One transaction spans all the tables of the SQLite file; without it each INSERT would be a
    // transaction of its own.
    if (!pg && !target.db.transaction())
        return fail(Failure::Target, target.db.lastError().text().trimmed());
    for (const TAccessTable& t : source.Tables())
        if (!copyTable(source, t, target, options))
            return false;
    if (!pg) {
        // The relationships were already written by createStatement, so they are only counted
        // here.
        foreignKeys_ = static_cast<int>(source.Relations().size());
        return target.db.commit() || fail(Failure::Target, target.db.lastError().text().trimmed());
    }

    // A foreign key on the server needs a key on the columns it refers to;
    // Access's relationships to other unique columns stay out.
    if (!target.db.transaction())
        return fail(Failure::Target, target.db.lastError().text().trimmed());
    for (const TAccessFile::Relation& r : source.Relations()) {
        const auto referenced =
            std::find_if(source.Tables().begin(), source.Tables().end(),
                         [&r](const TAccessTable& t) { return t.Name == r.ReferencedTable; });
        // The sorted copies compare the columns without regard to order: a reference to (B, A)
        // matches a key of (A, B). The ALTER TABLE below uses the unsorted lists, because there
        // each column must stay paired with the one it refers to.
        QStringList wanted = r.ReferencedColumns, key = referenced->PrimaryKey;
        std::sort(wanted.begin(), wanted.end());
        std::sort(key.begin(), key.end());
        if (wanted != key) {
            progress_(QStringLiteral("relationship %1 left out: %2 (%3) is not the key of %2")
                          .arg(r.Name, r.ReferencedTable, r.ReferencedColumns.join(u',')));
            continue;
        }
        QSqlQuery q(target.db);
        if (!q.exec(QStringLiteral("ALTER TABLE %1 ADD FOREIGN KEY (%2) REFERENCES %3 (%4)")
                        .arg(SqlName(r.Table), columnList(r.Columns), SqlName(r.ReferencedTable),
                             columnList(r.ReferencedColumns)))) {
            // Takes back the keys added in this loop. The tables and their rows were committed by
            // copyTable and stay.
            target.db.rollback();
            return fail(Failure::Target,
                        QStringLiteral("relationship %1: %2").arg(r.Name, errorOf(q)));
        }
        ++foreignKeys_;
    }
    if (!target.db.commit())
        return fail(Failure::Target, target.db.lastError().text().trimmed());
    return true;
}

// Clears the results of an earlier run first, so one object can run again. The source is opened
// before the target, so an unreadable source leaves the target untouched.
bool TAccessImport::Run(const Options& options)
{
    failure_ = Failure::None;
    error_.clear();
    foreignKeys_ = 0;
    TAccessFile source;
    if (!source.Open(options.Source))
        return fail(Failure::Source, source.Error());
    Target target;
    if (!readTarget(options, target) || !copyTables(source, target, options))
        return false;
    if (target.dialect == Dialect::SQLite) {
        const QString written = target.temporary->fileName();
        // The connection is closed before the rename, so that SQLite is done with the file when it
        // takes its final name. The permissions are set before it too, so the file never appears
        // under that name with the narrow ones.
        target.db.close();
        giveNewFileMode(written);
        // std::rename replaces an existing file in one step, where QFile::rename would refuse.
        // Until this call a file being overwritten is still the old one.
        if (std::rename(QFile::encodeName(written).constData(),
                        QFile::encodeName(target.file).constData()) != 0)
            return fail(Failure::Target, QStringLiteral("cannot rename %1 to %2: %3")
                                             .arg(written, target.file, qt_error_string()));
    }
    report_(QStringLiteral("%1 relationships as foreign keys").arg(foreignKeys_));
    return true;
}
