/*
 * Builds connection strings for a PostgreSQL server and runs a private cluster through
 * scripts/services. The constructor starts the cluster and then reads the env file in its folder;
 * Server() and ConnectString() answer from those stored values, so check Ok() first.
 */
#include "PostgresServer.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

TPostgresServer TPostgresServer::FromEnvironment()
{
    return {qEnvironmentVariable("SHELL_PG_HOST"), qEnvironmentVariable("SHELL_PG_PORT"),
            qEnvironmentVariable("SHELL_PG_USER"), qEnvironmentVariable("SHELL_PG_PASSWORD")};
}

QString PostgresConnectString(const TPostgresServer& server, const QString& database)
{
    // Quotes inside the password are doubled: a"b becomes "a""b".
    const QString password =
        u'"' + QString(server.password).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
        u'"';
    // One arg() call fills all the places in a single pass, so a password containing %1 is not
    // expanded again.
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                          "User ID=%4;Password=%5")
        .arg(server.host, server.port, database, server.user, password);
}

QString PostgresConnectString(const QString& database)
{
    return PostgresConnectString(TPostgresServer::FromEnvironment(), database);
}

TOwnPostgres::TOwnPostgres()
{
    // The server runs as another user when the tests run as root.
    QFile::setPermissions(dir_.path(), QFile::Permissions(0x7755));
    ok_ = services("start");
    QFile env(dir_.filePath(QStringLiteral("env")));
    if (ok_ && env.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : env.readAll().split('\n')) {
            // "export " is 7 characters long. The first '=' splits the line, so "export A=b=c"
            // stores "b=c" under "A", and blank lines are skipped.
            const QByteArray l = line.startsWith("export ") ? line.mid(7) : line;
            const qsizetype eq = l.indexOf('=');
            if (eq > 0)
                vars_[QString::fromUtf8(l.left(eq))] = QString::fromUtf8(l.mid(eq + 1));
        }
    }
    ok_ = ok_ && !vars_.value(QStringLiteral("SHELL_PG_PORT")).isEmpty();
}

TOwnPostgres::~TOwnPostgres()
{
    // dir_ is destroyed only after this body, so the script still finds its folder.
    services("stop");
}

TPostgresServer TOwnPostgres::Server() const
{
    return {vars_.value(QStringLiteral("SHELL_PG_HOST")),
            vars_.value(QStringLiteral("SHELL_PG_PORT")),
            vars_.value(QStringLiteral("SHELL_PG_USER")),
            vars_.value(QStringLiteral("SHELL_PG_PASSWORD"))};
}

QString TOwnPostgres::ConnectString(const QString& database) const
{
    return PostgresConnectString(Server(), database);
}

bool TOwnPostgres::services(const char* action)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(SHELL_SOURCE_DIR "/scripts/services"),
            {QString::fromLatin1(action), dir_.path()});
    // False after two minutes or when the script could not start; the exit code counts only once
    // it has finished.
    const bool finished = p.waitForFinished(120000);
    EXPECT_TRUE(finished && p.exitCode() == 0) << "services " << action;
    return finished && p.exitCode() == 0;
}
