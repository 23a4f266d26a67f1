/*
 * Holds the fixed list of named colours and the arithmetic on their 32-bit values. A value is a
 * plain colour, a system colour with the top byte FF, or one of two marks lying between those
 * ranges, so a single number tells which it is. Read and Text carry it to and from the decimal
 * text of an edit. Apart from the list, built at the first call, nothing is kept between calls.
 */
#include "TColourTable.h"

namespace TColourTable {

const QList<TEntry>& Entries()
{
    // Built once, on first use, and kept to the program's end, so callers may hold the reference.
    static const QList<TEntry> entries = [] {
        QList<TEntry> list;
        // The names a Chinese desktop gives these colours.
        list.append({TEntry::Custom, QStringLiteral("自定义..."), 0});
        // The low byte is red: 0x0000FF is red and 0xFF0000 is blue, the reverse of the usual web
        // notation.
        const std::pair<const char*, qint32> standard[] = {
            {"黑色", 0x000000},   {"栗色", 0x000080},   {"绿色", 0x008000},   {"橄榄色", 0x008080},
            {"海军蓝", 0x800000}, {"紫色", 0x800080},   {"水鸭色", 0x808000}, {"灰色", 0x808080},
            {"银色", 0xC0C0C0},   {"红色", 0x0000FF},   {"酸橙色", 0x00FF00}, {"黄色", 0x00FFFF},
            {"蓝色", 0xFF0000},   {"紫红色", 0xFF00FF}, {"水绿色", 0xFFFF00}, {"白色", 0xFFFFFF}};
        for (const auto& [name, value] : standard)
            list.append({TEntry::Standard, QString::fromUtf8(name), value});
        // 0xF0CAA6 reads as red 166, green 202, blue 240.
        const std::pair<const char*, qint32> extended[] = {
            {"美元绿", 0xC0DCC0}, {"天蓝色", 0xF0CAA6}, {"乳白色", 0xF0FBFF}, {"中灰色", 0xA4A0A0}};
        for (const auto& [name, value] : extended)
            list.append({TEntry::Extended, QString::fromUtf8(name), value});
        // Windows' system colour indices; 25 has no colour of its own.
        const std::pair<const char*, int> system[] = {{"滚动条", 0},
                                                      {"桌面", 1},
                                                      {"活动标题栏", 2},
                                                      {"非活动标题栏", 3},
                                                      {"菜单", 4},
                                                      {"窗口", 5},
                                                      {"窗口边框", 6},
                                                      {"菜单文字", 7},
                                                      {"窗口文字", 8},
                                                      {"标题栏文字", 9},
                                                      {"活动窗口边框", 10},
                                                      {"非活动窗口边框", 11},
                                                      {"应用程序工作区", 12},
                                                      {"突出显示", 13},
                                                      {"突出显示文字", 14},
                                                      {"按钮表面", 15},
                                                      {"按钮阴影", 16},
                                                      {"灰色文字", 17},
                                                      {"按钮文字", 18},
                                                      {"非活动标题栏文字", 19},
                                                      {"按钮高光", 20},
                                                      {"三维深阴影", 21},
                                                      {"三维亮色", 22},
                                                      {"工具提示文字", 23},
                                                      {"工具提示背景", 24},
                                                      {"热跟踪", 26},
                                                      {"活动标题栏渐变色", 27},
                                                      {"非活动标题栏渐变色", 28},
                                                      {"菜单突出显示", 29},
                                                      {"菜单栏", 30}};
        // Index 5 becomes 0xFF000005, which is -16777211 as a signed number and is stored in that
        // form.
        for (const auto& [name, index] : system)
            list.append({TEntry::System, QString::fromUtf8(name), SystemBase + index});
        list.append({TEntry::NoColour, QStringLiteral("无"), None});
        list.append({TEntry::DefaultColour, QStringLiteral("默认"), Default});
        return list;
    }();
    return entries;
}

// Each part is cut to its low eight bits, so 256 counts as 0. Red 18, green 52 and blue 86 (0x12,
// 0x34, 0x56) give 0x563412.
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
    // The mask drops the top byte and any sign bits the shift brought in.
    return (value >> 16) & 0xFF;
}

// System colours are negative and the two marks lie above 0xFFFFFF, so neither passes.
bool IsPlain(qint32 value)
{
    return value >= 0 && value <= 0xFFFFFF;
}

bool IsSystem(qint32 value)
{
    // Compared unsigned, since these values are negative as qint32. Any index passes: -1 counts as
    // system colour 255.
    return (quint32(value) & 0xFF000000u) == 0xFF000000u;
}

// Meaningful only after IsSystem; for a plain colour this is its red part.
int SystemIndex(qint32 value)
{
    return int(quint32(value) & 0xFFu);
}

// Empty text, "12.5" and numbers beyond 32 signed bits give nothing. A system colour is therefore
// read as -16777211, not as the unsigned 4278190085.
std::optional<qint32> Read(const QString& text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Writes the form that Read takes back unchanged, with a minus sign for system colours.
QString Text(qint32 value)
{
    return QString::number(value);
}

} // namespace TColourTable
