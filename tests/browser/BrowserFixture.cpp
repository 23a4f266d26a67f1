/*
 * Sets up what a browser test runs on: a folder of project files, real database tables and a
 * session over both. AddSystem and AddCustomSystem each record the system in systems_ and its
 * tables in tables_, write the project file and create the tables. Start then writes system.ini
 * from systems_ and opens the session, so systems have to be added before it. Table derives the
 * same name for the project files, the fixture's SQL and a test's own statements. Fixture and
 * session share one Db, and the destructor works through tables_ backwards on PostgreSQL.
 */
#include "BrowserFixture.h"

#include "PostgresServer.h"

#include <gtest/gtest.h>

#include <QAtomicInt>
#include <QCoreApplication>

namespace {

QString PostgreSqlConnectString()
{
    // ADD_FAILURE records the failure without leaving the function, so a missing host fails the
    // test but a connection string is still returned.
    if (TPostgresServer::FromEnvironment().host.isEmpty())
        ADD_FAILURE() << "SHELL_PG_HOST is not set: run the tests through scripts/test";
    return PostgresConnectString(QStringLiteral("postgres"));
}

// The process id keeps test processes on one server apart and the counter keeps fixtures within a
// process apart: process 4711 gets b4711x0, then b4711x1. The leading letter makes the result
// usable as the start of an unquoted table name.
QString NextTag()
{
    static QAtomicInt counter;
    return QStringLiteral("b%1x%2").arg(QCoreApplication::applicationPid()).arg(counter++);
}

} // namespace

// The text goes into the project file as the DBMS name and also ends the parameterised test names,
// where GoogleTest accepts just letters, digits and underscores.
QString BackendName(TBackend backend)
{
    return backend == TBackend::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

TBrowserFixture::TBrowserFixture(TBackend backend, bool recycleBin, const QString& server)
    : Backend(backend), RecycleBin(recycleBin), Db(Folder.Path() + u'/'), tableTag_(NextTag())
{
    // SQLite ignores `server`. PostgreSQL asks the environment when `server` is empty, so a test
    // that names its own database does not fail for an unset host.
    connectString_ = backend == TBackend::SQLite
                         ? QStringLiteral("Provider=SQLite;Data Source=Data/browser.db")
                     : server.isEmpty() ? PostgreSqlConnectString()
                                        : server;
    if (backend == TBackend::SQLite)
        Folder.WriteBytes(QStringLiteral("Data/browser.db"), {}); // an empty file is a new database
}

TBrowserFixture::~TBrowserFixture()
{
    // Members are destroyed after this body has run, so without the reset the session would still
    // exist while its tables are dropped. The SQLite tables lie in the folder's own file and need
    // no drop.
    Session.reset();
    // Children first: a table that another one references cannot go before it.
    if (Backend == TBackend::PostgreSQL)
        for (auto table = tables_.crbegin(); table != tables_.crend(); ++table)
            Db.ExecuteStatement(connectString_, QStringLiteral("drop table if exists ") + *table,
                                {});
}

// With tag b4711x0, project "Dup" and t = 1 this gives b4711x0_Dup_1.
QString TBrowserFixture::Table(const QString& project, int t) const
{
    return QStringLiteral("%1_%2_%3").arg(tableTag_, project).arg(t);
}

bool TBrowserFixture::Exec(const QString& sql, const QStringList& params)
{
    const bool done = Db.ExecuteStatement(connectString_, sql, params);
    // The failure carries the statement and the database's error text. It does not end the test,
    // so callers that cannot go on wrap the call in ASSERT_TRUE.
    if (!done)
        ADD_FAILURE() << sql.toStdString() << ": " << Db.LastErrorText().toStdString();
    return done;
}

void TBrowserFixture::AddSystem(const QString& displayName, const QString& project, int tables,
                                const QList<TRow>& rows, const QString& extra)
{
    systems_.append(displayName + u'=' + project);
    QString ini = extra;
    // Placeholders from %T0% up to the last table are filled in; one numbered `tables` or higher
    // stays as it is.
    for (int t = 0; t < tables; ++t)
        ini.replace(QStringLiteral("%T%1%").arg(t), Table(project, t));
    ini += QStringLiteral("\n[GerenalOptions]\nParamSetuped=1\nSystemType=0\n"
                          "[DatabaseOptions]\nDBParamsCount=1\nConnectString=%1\nTableCount=%2\n"
                          "[DBParamsNameOptions]\nDBParamsname0=DBMS Name\n"
                          "[DBParamsValueOptions]\nDBParamsvalue0=%3\n")
               .arg(connectString_)
               .arg(tables)
               .arg(BackendName(Backend));
    QString names, authority, index, treeNames, fields, captions;
    for (int t = 0; t < tables; ++t) {
        const QString table = Table(project, t);
        const QString key = QStringLiteral("K%1").arg(t);
        const QString parent = t > 0 ? QStringLiteral("K%1").arg(t - 1) : QString();
        names += QStringLiteral("TableName%1=%2\n").arg(t).arg(table);
        authority += table + QStringLiteral("=1\n");
        index += table + u'=' + key + u'\n';
        treeNames += table + QStringLiteral("=Name\n");
        // The captions below run parallel to this list, entry by entry. Table 1 gets
        // Name+K1+K0+Amount, and RecFlag is left out of both.
        fields += table + QStringLiteral("=Name+") + key + (t > 0 ? u'+' + parent : QString()) +
                  QStringLiteral("+Amount\n");
        captions += table + QStringLiteral("=名称+编号") +
                    (t > 0 ? QStringLiteral("+上级") : QString()) + QStringLiteral("+数量\n");

        // Recorded before the table is created, so the destructor covers it even if a later step
        // fails.
        tables_.append(table);
        // Clears a table left by an earlier run that had the same process id, which would make the
        // create fail. The result is not checked.
        Db.ExecuteStatement(connectString_, QStringLiteral("drop table if exists ") + table, {});
        EXPECT_TRUE(
            Exec(QStringLiteral("create table %1 (%2 integer primary key, Name "
                                "varchar(60), %3Amount integer, RecFlag varchar(1))")
                     .arg(table, key, t > 0 ? parent + QStringLiteral(" integer, ") : QString())));
    }
    ini += QStringLiteral("[TableDetailOptions]\n") + names +
           QStringLiteral("[TableAuthorityOptions]\n") + authority +
           QStringLiteral("[TableIndexOptions]\n") + index +
           QStringLiteral("[TableTreeNameOptions]\n") + treeNames +
           QStringLiteral("[FieldNameOptions]\n") + fields +
           QStringLiteral("[FieldDetailOptions]\n") + captions;
    Folder.WriteGbk(QStringLiteral("Projects/%1/%1.FFD").arg(project), ini);

    for (const TRow& row : rows) {
        // Lets a test pass rows for more levels than it creates: ThreeLevels with two tables loses
        // its table 2 rows here.
        if (row.table >= tables)
            continue;
        const QString table = Table(project, row.table);
        const bool child = row.table > 0;
        // Values go in by position, so their order must match the create statement above. A child
        // row has five, such as 12, 甲二, 1, 1, 0, and a row of table 0 has four, without the
        // parent.
        EXPECT_TRUE(Exec(QStringLiteral("insert into %1 values (?, ?, %2?, ?)")
                             .arg(table, child ? QStringLiteral("?, ") : QString()),
                         child ? QStringList{QString::number(row.key), row.name,
                                             QString::number(row.parent),
                                             QString::number(row.amount), row.flag}
                               : QStringList{QString::number(row.key), row.name,
                                             QString::number(row.amount), row.flag}));
    }
}

// Writes no general, index or field sections and inserts no rows: `ini` has to bring the sections,
// and the test adds its rows with Exec.
void TBrowserFixture::AddCustomSystem(const QString& displayName, const QString& project,
                                      const QStringList& tables, const QString& ini)
{
    systems_.append(displayName + u'=' + project);
    QString text = ini;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const QString table = Table(project, int(t));
        text.replace(QStringLiteral("%T%1%").arg(t), table);
        tables_.append(table);
        Db.ExecuteStatement(connectString_, QStringLiteral("drop table if exists ") + table, {});
        EXPECT_TRUE(Exec(QStringLiteral("create table %1 (%2)").arg(table, tables[t])));
    }
    text += QStringLiteral("\n[DatabaseOptions]\nDBParamsCount=1\nConnectString=%1\nTableCount=%2\n"
                           "[DBParamsNameOptions]\nDBParamsname0=DBMS Name\n"
                           "[DBParamsValueOptions]\nDBParamsvalue0=%3\n")
                .arg(connectString_)
                .arg(tables.size())
                .arg(BackendName(Backend));
    Folder.WriteGbk(QStringLiteral("Projects/%1/%1.FFD").arg(project), text);
}

// The five values of each row fit a table above 0 as AddSystem creates it; table 0 has no parent
// column. A failed ASSERT_TRUE leaves this method, not the calling test.
void TBrowserFixture::AddChildren(const QString& project, int table, int parent, int firstKey,
                                  int count)
{
    // The inner loop advances `done`, so 2500 children go in as 1000, 1000 and 500, and a count of
    // 0 sends nothing.
    for (int done = 0; done < count;) {
        QStringList values;
        for (int i = 0; i < 1000 && done < count; ++i, ++done) {
            const int key = firstKey + done;
            // Key 1001 under parent 1 becomes (1001, 'n1001', 1, 0, '0'), the amount being 1001 %
            // 7.
            values.append(
                QStringLiteral("(%1, 'n%1', %2, %3, '0')").arg(key).arg(parent).arg(key % 7));
        }
        ASSERT_TRUE(Exec(QStringLiteral("insert into %1 values ").arg(Table(project, table)) +
                         values.join(u',')));
    }
}

void TBrowserFixture::WriteSystemList()
{
    QString runs, names;
    for (int i = 0; i < systems_.size(); ++i) {
        // The entry 一号=One gives Tool0=One and One=一号. A display name must not contain "=", or
        // parts[1] would no longer be the project.
        const QStringList parts = systems_[i].split(u'=');
        runs += QStringLiteral("Tool%1=%2\n").arg(i).arg(parts[1]);
        names += parts[1] + u'=' + parts[0] + u'\n';
    }
    Folder.WriteGbk(
        QStringLiteral("system.ini"),
        QStringLiteral("[ToolsOptions]\nToolCount=%1\n[ToolsRunOptions]\n").arg(systems_.size()) +
            runs + QStringLiteral("[ToolsNameOptions]\n") + names);
}

// The list must be on disk before the session reads it, and read before the roots are added. The
// returned reference ends with the fixture or with another Start, which replaces the session.
TBrowserSession& TBrowserFixture::Start()
{
    WriteSystemList();
    Session = std::make_unique<TBrowserSession>(Folder.Path() + u'/', RecycleBin, &Db);
    Session->ReadSystemList();
    Session->AddRoots();
    return *Session;
}
