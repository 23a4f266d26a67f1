#pragma once

#include "TINIParams.h"

#include <QByteArray>
#include <QString>

// Writing what Client reads: a project file from a catalogue, and one more
// system in a "system.ini". Both in GBK with Windows line ends.

// The project file whose loading gives back `catalogue` (every member, in
// the sections and keys the reader looks up).
QByteArray ProjectFileBytes(const TINIParams& catalogue);

// `systemIni` (the file's bytes, possibly empty) with the system of project
// `project` appended under the display name `name`: ToolCount one higher,
// Tool<n> and its name added to their sections. Every other byte stays.
QByteArray WithSystemAdded(const QByteArray& systemIni, const QString& project,
                           const QString& name);
