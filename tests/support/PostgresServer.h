#pragma once

#include <QMap>
#include <QString>
#include <QTemporaryDir>

// The PostgreSQL server of a test or benchmark run, as scripts/test and
// scripts/services name it: SHELL_PG_HOST, SHELL_PG_PORT, SHELL_PG_USER and
// SHELL_PG_PASSWORD.
struct TPostgresServer {
    QString host, port, user, password;

    // Empty host when the environment names no server.
    static TPostgresServer FromEnvironment();
};

// The connection string for `database` on that server. The password is
// quoted, so that any text the server was given reaches it unchanged.
QString PostgresConnectString(const TPostgresServer& server, const QString& database);
// The same for the server of the environment.
QString PostgresConnectString(const QString& database);

// A PostgreSQL cluster of the test's own (scripts/services in a folder of its
// own), which the test can take down and bring back without disturbing the
// tests that share the run's server. Stopped when it goes.
class TOwnPostgres {
public:
    TOwnPostgres();
    ~TOwnPostgres();
    TOwnPostgres(const TOwnPostgres&) = delete;
    TOwnPostgres& operator=(const TOwnPostgres&) = delete;

    bool Ok() const { return ok_; }
    bool Pause() { return services("pause"); }
    bool Resume() { return services("resume"); }
    // Down, then up again on the same port with the same data.
    bool Restart() { return Pause() && Resume(); }
    TPostgresServer Server() const;
    QString ConnectString(const QString& database = QStringLiteral("postgres")) const;

private:
    bool services(const char* action);

    QTemporaryDir dir_;
    QMap<QString, QString> vars_;
    bool ok_ = false;
};
