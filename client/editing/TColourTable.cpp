#include "TColourTable.h"

namespace TColourTable {

const QList<TEntry>& Entries()
{
    static const QList<TEntry> entries = [] {
        QList<TEntry> list;
        list.append({TEntry::Custom, QStringLiteral("Custom..."), 0});
        const std::pair<const char*, qint32> standard[] = {
            {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
            {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
            {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
            {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF}};
        for (const auto& [name, value] : standard)
            list.append({TEntry::Standard, QString::fromLatin1(name), value});
        const std::pair<const char*, qint32> extended[] = {{"Money Green", 0xC0DCC0},
                                                           {"Sky Blue", 0xF0CAA6},
                                                           {"Cream", 0xF0FBFF},
                                                           {"Medium Gray", 0xA4A0A0}};
        for (const auto& [name, value] : extended)
            list.append({TEntry::Extended, QString::fromLatin1(name), value});
        // Windows' system colour indices; 25 has no colour of its own.
        const std::pair<const char*, int> system[] = {{"Scroll Bar", 0},
                                                      {"Background", 1},
                                                      {"Active Caption", 2},
                                                      {"Inactive Caption", 3},
                                                      {"Menu", 4},
                                                      {"Window", 5},
                                                      {"Window Frame", 6},
                                                      {"Menu Text", 7},
                                                      {"Window Text", 8},
                                                      {"Caption Text", 9},
                                                      {"Active Border", 10},
                                                      {"Inactive Border", 11},
                                                      {"Application Workspace", 12},
                                                      {"Highlight", 13},
                                                      {"Highlight Text", 14},
                                                      {"Button Face", 15},
                                                      {"Button Shadow", 16},
                                                      {"Gray Text", 17},
                                                      {"Button Text", 18},
                                                      {"Inactive Caption Text", 19},
                                                      {"Button Highlight", 20},
                                                      {"3D Dark Shadow", 21},
                                                      {"3D Light", 22},
                                                      {"Info Text", 23},
                                                      {"Info Background", 24},
                                                      {"Hot Light", 26},
                                                      {"Gradient Active Caption", 27},
                                                      {"Gradient Inactive Caption", 28},
                                                      {"Menu Highlight", 29},
                                                      {"Menu Bar", 30}};
        for (const auto& [name, index] : system)
            list.append({TEntry::System, QString::fromLatin1(name), SystemBase + index});
        list.append({TEntry::NoColour, QStringLiteral("None"), None});
        list.append({TEntry::DefaultColour, QStringLiteral("Default"), Default});
        return list;
    }();
    return entries;
}

qint32 FromRgb(int red, int green, int blue)
{
    return qint32((red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16);
}

int Red(qint32 value)
{
    return value & 0xFF;
}

int Green(qint32 value)
{
    return (value >> 8) & 0xFF;
}

int Blue(qint32 value)
{
    return (value >> 16) & 0xFF;
}

bool IsPlain(qint32 value)
{
    return value >= 0 && value <= 0xFFFFFF;
}

bool IsSystem(qint32 value)
{
    return (quint32(value) & 0xFF000000u) == 0xFF000000u;
}

int SystemIndex(qint32 value)
{
    return int(quint32(value) & 0xFFu);
}

std::optional<qint32> Read(const QString& text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString Text(qint32 value)
{
    return QString::number(value);
}

} // namespace TColourTable
