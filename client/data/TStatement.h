#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// A statement as the builders hand it to the database module: the text, with a
// "?" where each value goes, and the values in the order of their places.
// Values never stand in the text.
struct TStatement {
    QString Text;
    QStringList Params;
    bool operator==(const TStatement&) const = default;
};

// True when the text holds at most one statement: no ";" outside quotes and
// comments is followed by anything but blanks and comments. The module runs
// nothing else, so a name from a project file cannot smuggle in a second one.
bool IsSingleStatement(QStringView text);
