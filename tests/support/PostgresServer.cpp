#include "PostgresServer.h"

TPostgresServer TPostgresServer::FromEnvironment()
{
    return {qEnvironmentVariable("SHELL_PG_HOST"), qEnvironmentVariable("SHELL_PG_PORT"),
            qEnvironmentVariable("SHELL_PG_USER"), qEnvironmentVariable("SHELL_PG_PASSWORD")};
}

QString PostgresConnectString(const TPostgresServer& server, const QString& database)
{
    const QString password =
        u'"' + QString(server.password).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
        u'"';
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                          "User ID=%4;Password=%5")
        .arg(server.host, server.port, database, server.user, password);
}

QString PostgresConnectString(const QString& database)
{
    return PostgresConnectString(TPostgresServer::FromEnvironment(), database);
}
