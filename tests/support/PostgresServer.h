#pragma once

#include <QString>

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
