/*
 * Locates the Access fixtures and runs the built ffdcheck, capturing its exit status and both
 * output streams for the tests.
 */
#include "ToolFixtures.h"

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

QString AccessFixture(const char* name)
{
    const QString folder = qEnvironmentVariableIsEmpty("SHELL_ACCESS_FIXTURES")
                               ? QStringLiteral(ACCESS_FIXTURES)
                               : qEnvironmentVariable("SHELL_ACCESS_FIXTURES");
    const QString path = QDir(folder).filePath(QString::fromUtf8(name));
    return QFileInfo(path).isFile() ? QDir::cleanPath(path) : QString();
}

ToolRun RunFfdcheck(const QStringList& args)
{
    QProcess p;
    p.start(BinDir() + "ffdcheck", args);
    // A timeout or failed start is recorded without stopping the test, so the exit code returned
    // after it means nothing.
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
