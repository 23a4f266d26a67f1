#pragma once

#include <QString>
#include <QStringList>

class TDBDataModule;

// Everything in a project file, checked against its database, that would make
// Client misbehave. Each problem is one line of text.
//
// The database is reached through the same module Client uses; relative
// SQLite paths resolve against the module's program folder (the folder that
// holds "system.ini" and "Projects").
QStringList CheckProject(TDBDataModule& module, const QString& projectFile);

// Every system listed in a "system.ini", each problem line beginning with
// the system's project file. The projects are looked for below the module's
// program folder, which is the folder of that "system.ini".
QStringList CheckSystems(TDBDataModule& module, const QString& systemIni);

// The program folder of a project file: the nearest folder above it that
// holds "system.ini" or the "Projects" folder the file lies in; else
// `otherwise`, the folder Client would take relative paths from (ends in "/").
QString ProgramFolderOf(const QString& projectFile, const QString& otherwise);
