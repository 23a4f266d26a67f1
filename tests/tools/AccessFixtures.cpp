/*
 * Finds an Access fixture by file name, in the folder the environment names or else the
 * compiled-in one; an empty result means absent.
 */
#include "AccessFixtures.h"

#include <QDir>
#include <QFileInfo>

QString AccessFixture(const char* name)
{
    const QString folder = qEnvironmentVariableIsEmpty("SHELL_ACCESS_FIXTURES")
                               ? QStringLiteral(ACCESS_FIXTURES)
                               : qEnvironmentVariable("SHELL_ACCESS_FIXTURES");
    const QString path = QDir(folder).filePath(QString::fromUtf8(name));
    return QFileInfo(path).isFile() ? QDir::cleanPath(path) : QString();
}
