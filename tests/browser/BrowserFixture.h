#pragma once

#include "TBrowserSession.h"
#include "TDBDataModule.h"
#include "TMessages.h"
#include "TestFiles.h"

#include <QString>
#include <QStringList>

#include <memory>

// The databases the browser tests run on.
enum class TBackend { SQLite, PostgreSQL };
QString BackendName(TBackend backend);

// One row of a fixture table: table t's columns are K<t> (key), Name,
// K<t-1> (parent link, t > 0), Amount and RecFlag, the last.
struct TRow {
    int table;
    int key;
    QString name;
    int parent = 0;
    int amount = 0;
    QString flag = QStringLiteral("0");
};

// A program folder with "system.ini", project files and their tables in a
// real database, and a session over it. Tables get names of their own, so
// runs on the shared PostgreSQL server do not meet.
class TBrowserFixture {
public:
    // `server` names a PostgreSQL database other than the run's server.
    explicit TBrowserFixture(TBackend backend, bool recycleBin = false, const QString& server = {});
    ~TBrowserFixture();

    // A system of `tables` levels with the given rows. `extra` is appended to
    // the project file (more sections, or overrides read first).
    void AddSystem(const QString& displayName, const QString& project, int tables,
                   const QList<TRow>& rows, const QString& extra = {});
    void WriteSystemList();
    // Writes "system.ini" and creates the session with its roots.
    TBrowserSession& Start();

    // A system whose tables and project file the test writes itself: each
    // entry of `tables` is the column list of table t (the fixture's own
    // table, dropped with it); in `ini`, %T0%, %T1% ... stand for the table
    // names, and the connection settings are appended.
    void AddCustomSystem(const QString& displayName, const QString& project,
                         const QStringList& tables, const QString& ini);

    QString Table(const QString& project, int t) const;
    // The connection string the fixture's project files name.
    const QString& ConnectString() const { return connectString_; }
    bool Exec(const QString& sql, const QStringList& params = {});
    // Inserts many children of one parent in one statement per thousand.
    void AddChildren(const QString& project, int table, int parent, int firstKey, int count);

    TBackend Backend;
    bool RecycleBin;
    TTestFolder Folder;
    TScopedMessageRecorder Messages;
    TDBDataModule Db;
    std::unique_ptr<TBrowserSession> Session;

private:
    QString connectString_;
    QString tableTag_;
    QStringList systems_;
    QStringList tables_;
};
