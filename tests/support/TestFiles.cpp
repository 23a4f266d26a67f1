/*
 * Gives tests a temporary folder to fill with real files, finds the built programs and prints Qt
 * values readably. The writers go through Path, create missing parent folders and return the full
 * path, ready to pass on.
 */
#include "TestFiles.h"

#include "Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TTestFolder::TTestFolder()
{
    EXPECT_TRUE(dir_.isValid());
}

QString TTestFolder::Path(const QString& name) const
{
    // Without a name the result ends in a slash, so a file name can be appended directly.
    return name.isEmpty() ? dir_.path() + '/' : dir_.filePath(name);
}

QString TTestFolder::WriteBytes(const QString& name, const QByteArray& bytes) const
{
    const QString path = Path(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    return path;
}

QString TTestFolder::WriteGbk(const QString& name, const QString& text) const
{
    return WriteBytes(name, Gbk::encode(text));
}

QString BinDir()
{
    // Tests are built beside the programs; the environment may say otherwise.
    const QByteArray dir = qgetenv("SHELL_BIN_DIR");
    if (!dir.isEmpty())
        return QString::fromLocal8Bit(dir) + '/';
    // On Linux this link names the running test program; /build/bin/test_x gives /build/bin/.
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).path() + '/';
}

// A file that cannot be opened and an empty one both give an empty array, so callers that care
// must check.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(u'|').toStdString() << '}';
}

void PrintTo(const TMessageRecorder::Entry& entry, std::ostream* os)
{
    *os << "{kind " << int(entry.kind) << ", \"" << entry.text.toStdString() << "\"}";
}
