#pragma once

#include "TLaunchTable.h"
#include "TestFiles.h"

#include <QStringList>

// A program folder and a search-path folder of their own, filled with small
// stand-in programs, so that launches never reach the programs of this
// machine (nor the real Skiff, which would broadcast).
class TLaunchFixture {
public:
    TLaunchFixture();

    // Ends in "/", as the program folder the property window builds on.
    QString ProgramFolder() const { return folder_.Path(QStringLiteral("bin")) + u'/'; }
    QString PathFolder() const { return folder_.Path(QStringLiteral("path")); }
    QString Path(const QString& name) const { return folder_.Path(name); }

    // A script at `name` (below the fixture's folder) that records the
    // arguments it receives in `name` + ".args", one per line, and whose
    // mode is `executable`.
    QString AddRecorder(const QString& name, bool executable = true) const;
    // A file with `content` and the given mode.
    QString AddFile(const QString& name, const QByteArray& content, bool executable) const;

    TLaunchResolver Resolver() const { return TLaunchResolver(ProgramFolder(), {PathFolder()}); }

private:
    TTestFolder folder_;
};

// The arguments a recorder received, once its file has appeared (the
// started program runs on its own); fails after a generous deadline.
QStringList ReceivedArguments(const QString& recorder);
