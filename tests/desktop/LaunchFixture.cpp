/*
 * Builds a folder of small shell scripts that stand in for real programs and reads back what they
 * were started with. AddRecorder writes a script that stores its arguments in a file beside
 * itself, and ReceivedArguments waits for that file. The two share just the ".args" ending, so it
 * must be changed in both places.
 */
#include "LaunchFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

constexpr QFileDevice::Permissions Readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions Runnable = Readable | QFileDevice::ExeOwner;

} // namespace

TLaunchFixture::TLaunchFixture()
{
    QDir().mkpath(ProgramFolder());
    QDir().mkpath(PathFolder());
}

QString TLaunchFixture::AddFile(const QString& name, const QByteArray& content,
                                bool executable) const
{
    const QString path = folder_.WriteBytes(name, content);
    // The mode is set explicitly in both cases, so that whether a file can be run does not depend
    // on how it was written.
    EXPECT_TRUE(QFile::setPermissions(path, executable ? Runnable : Readable));
    return path;
}

QString TLaunchFixture::AddRecorder(const QString& name, bool executable) const
{
    // Written to a side file first and renamed, so that the reader never
    // sees half a list.
    const QString out = folder_.Path(name) + QStringLiteral(".args");
    // encodeName gives the path in the bytes the file system uses, and the single quotes keep a
    // space in it from splitting it.
    const QByteArray script = "#!/bin/sh\n"
                              "out='" +
                              QFile::encodeName(out) +
                              "'\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
                              "mv \"$out.part\" \"$out\"\n";
    return AddFile(name, script, executable);
}

QStringList ReceivedArguments(const QString& recorder)
{
    const QString out = recorder + QStringLiteral(".args");
    // Polls every 10 ms for up to 30 seconds, as the started program runs on its own and gives no
    // signal here.
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(out) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(QFileInfo::exists(out)) << "the program did not run: " << recorder.toStdString();
    QString text = QString::fromLocal8Bit(ReadAll(out));
    // Each argument ends in a line break, so "a\nb\n" must lose the last one to give two entries.
    // An empty file gives an empty list, where split() alone would give one empty entry.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}
