/*
 * Checks a colour list, the packing of colour values into one number, and the reading and writing
 * of dates. The colour tests walk the list from Entries(), then take single values apart and turn
 * them to and from text. The date tests run one set of inputs through Qt's parser and through
 * TSystemDate, and show that TScopedToday replaces the current day only while it is in scope.
 */
#include "TColourTable.h"

#include "TSystemDate.h"
#include "TestFiles.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using Entry = TColourTable::TEntry;

TEST(ColourTable, OffersEveryKindOfColourWithNames)
{
    const QList<Entry>& entries = TColourTable::Entries();
    QList<int> kinds;
    QSet<QString> names;
    for (const Entry& entry : entries) {
        // A kind is added only when it differs from the one before it, so a kind whose entries
        // stood in two groups would appear twice and fail the comparison below. The list has to
        // stay grouped by kind, in this order.
        if (kinds.isEmpty() || kinds.last() != entry.kind)
            kinds.append(entry.kind);
        EXPECT_FALSE(entry.name.isEmpty());
        names.insert(entry.name);
    }
    // The set drops duplicates, so equal sizes mean that no name occurs twice. The lookup below
    // returns the first match and relies on that.
    EXPECT_EQ(names.size(), entries.size());
    EXPECT_EQ(kinds, QList<int>({Entry::Custom, Entry::Standard, Entry::Extended, Entry::System,
                                 Entry::NoColour, Entry::DefaultColour}));

    const auto value = [&](const QString& name) {
        for (const Entry& entry : entries)
            if (entry.name == name)
                return entry.value;
        ADD_FAILURE() << "no entry " << name.toStdString();
        return -1;
    };
    // Windows values (low byte red), under the names a Chinese desktop uses.
    EXPECT_EQ(entries.first().name, "自定义...");
    EXPECT_EQ(value("黑色"), 0);
    EXPECT_EQ(value("栗色"), 0x000080);
    EXPECT_EQ(value("绿色"), 0x008000);
    EXPECT_EQ(value("红色"), 255);
    EXPECT_EQ(value("酸橙色"), 0x00FF00);
    EXPECT_EQ(value("蓝色"), 16711680);
    EXPECT_EQ(value("白色"), 16777215);
    EXPECT_EQ(value("天蓝色"), 0xF0CAA6);
    // System colours are negative: 0xFF in the top byte, an index in the low one. 0xFF00000F as a
    // signed 32-bit number is -16777201, index 15; 0xFF000000 is -16777216, index 0.
    EXPECT_EQ(value("按钮表面"), -16777201);
    EXPECT_EQ(value("滚动条"), -16777216);
    EXPECT_EQ(value("无"), 536870911);
    EXPECT_EQ(value("默认"), 536870912);
    // Every name is Chinese: no Latin letter is left.
    for (const Entry& entry : entries)
        EXPECT_FALSE(entry.name.contains(QRegularExpression("[A-Za-z]")))
            << entry.name.toStdString();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const Entry& e) { return e.kind == Entry::Standard; }),
              16);
}

TEST(ColourTable, ValuesAndTheirParts)
{
    // Red is the low byte: 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(TColourTable::FromRgb(1, 2, 3), 197121);
    EXPECT_EQ(TColourTable::Red(197121), 1);
    EXPECT_EQ(TColourTable::Green(197121), 2);
    EXPECT_EQ(TColourTable::Blue(197121), 3);
    EXPECT_TRUE(TColourTable::IsPlain(0xFFFFFF));
    EXPECT_FALSE(TColourTable::IsPlain(TColourTable::None));
    EXPECT_TRUE(TColourTable::IsSystem(-16777201));
    EXPECT_EQ(TColourTable::SystemIndex(-16777201), 15);
    EXPECT_FALSE(TColourTable::IsSystem(255));
}

TEST(ColourTable, ReadsSignedDecimalsOnly)
{
    const struct {
        const char* text;
        std::optional<qint32> value;
    } cases[] = {
        {"255", 255},
        {" 255 ", 255},
        {"-16777201", -16777201},
        {"0", 0},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"red", std::nullopt},
        {"$FF", std::nullopt},
        {"12.5", std::nullopt},
        {"99999999999", std::nullopt},
    };
    // Blanks around a number are ignored, but blanks alone, hexadecimal, a fraction or a number
    // beyond the range of qint32 give no value at all, not 0.
    for (const auto& c : cases)
        EXPECT_EQ(TColourTable::Read(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(TColourTable::Text(-16777201), "-16777201");
}

TEST(SystemDate, ShortFormatReadsAndWritesTheDatabasesDates)
{
    EXPECT_EQ(TSystemDate::Format(QDate(2003, 5, 1)), "2003-05-01");
    EXPECT_EQ(QDate(2003, 5, 1).toString(TSystemDate::LongDateFormat()), "2003年5月1日");
    const struct {
        const char* text;
        std::optional<QDate> date;
    } cases[] = {
        {"2003-05-01", QDate(2003, 5, 1)},
        {" 1958-03-12 ", QDate(1958, 3, 12)},
        {"2000-02-29", QDate(2000, 2, 29)},
        {"2001-02-29", std::nullopt},
        {"2003-13-01", std::nullopt},
        {"spring 1961", std::nullopt},
        {"", std::nullopt},
        {"1958-03-12 10:00:00", std::nullopt},
        {"2003-5-01", std::nullopt},
        {"2003-05-1x", std::nullopt},
        {"2003/05/01", std::nullopt},
        {"+003-05-01", std::nullopt},
        {"２００３-05-01", std::nullopt},
        {"2003-00-01", std::nullopt},
        {"0000-01-01", std::nullopt},
    };
    // Every case reads as Qt reads the format itself.
    for (const auto& c : cases) {
        // Trimmed because Read takes outer blanks too. This loop checks the expected results
        // themselves; the next one holds Read to them.
        const QDate qt = QDate::fromString(QString::fromUtf8(c.text).trimmed(), "yyyy-MM-dd");
        EXPECT_EQ(qt.isValid() ? std::optional<QDate>(qt) : std::nullopt, c.date) << c.text;
    }
    for (const auto& c : cases)
        EXPECT_EQ(TSystemDate::Read(QString::fromUtf8(c.text)), c.date) << c.text;
}

TEST(SystemDate, TodayComesFromOnePlace)
{
    EXPECT_EQ(TSystemDate::Today(), QDate::currentDate());
    {
        // Each object brings back the day that was in force before it, so nested ones have to end
        // in reverse order, as these blocks do.
        TScopedToday today(QDate(2024, 1, 2));
        EXPECT_EQ(TSystemDate::Today(), QDate(2024, 1, 2));
        {
            TScopedToday inner(QDate(1999, 12, 31));
            EXPECT_EQ(TSystemDate::Today(), QDate(1999, 12, 31));
        }
        EXPECT_EQ(TSystemDate::Today(), QDate(2024, 1, 2));
    }
    EXPECT_EQ(TSystemDate::Today(), QDate::currentDate());
}

} // namespace
