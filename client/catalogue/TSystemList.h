#pragma once

#include <QString>
#include <QStringList>

// The systems on offer, read from "system.ini": position i is the system of
// root node i.
struct TSystemList {
    qint32 SystemCount = 0;
    QStringList SystemProjects;
    QStringList SystemNames;

    // Empties the list, then reads the file; a missing file lists no systems.
    void ReadSystemList(const QString& path);
    // First position whose display name equals `displayName` exactly, or -1.
    qsizetype FindSystem(const QString& displayName) const;
};
