#pragma once

#include <QList>
#include <QString>

#include <optional>

// Colours as the colour box of the property window stores them: Windows
// colour values, 0x00BBGGRR for a plain colour (low byte red), the system
// colours as 0xFF000000 + their index, and the two marks "none" and
// "default". The edit beside the box holds the value as a signed decimal.
namespace TColourTable {

constexpr qint32 None = 0x1FFFFFFF;
constexpr qint32 Default = 0x20000000;
constexpr qint32 SystemBase = qint32(0xFF000000u);

struct TEntry {
    enum Kind { Custom, Standard, Extended, System, NoColour, DefaultColour };
    Kind kind;
    QString name;
    qint32 value;
};

// The entries of the box in their order: the custom colour, the sixteen
// standard colours, the extended ones, the system colours, "none" and
// "default".
const QList<TEntry>& Entries();

// Plain colour value from red, green and blue, and back.
qint32 FromRgb(int red, int green, int blue);
int Red(qint32 value);
int Green(qint32 value);
int Blue(qint32 value);
bool IsPlain(qint32 value);
bool IsSystem(qint32 value);
// Index of a system colour (value - SystemBase).
int SystemIndex(qint32 value);

// The edit's text, trimmed, read as a signed decimal integer; nothing when it
// is not one.
std::optional<qint32> Read(const QString& text);
QString Text(qint32 value);

} // namespace TColourTable
