/*
 * Checks how a summary figure, held as text, becomes the text shown to the user. The first test
 * drives the rounding directly with a given number of decimals. The second goes through the
 * column, where class, scale and an average flag settle the number of decimals. Both walk a table
 * of cases and compare strings, so a lost digit or a leftover trailing zero fails.
 */
#include "TSummary.h"

#include <gtest/gtest.h>

namespace {

TEST(Summary, RoundedFigureKeepsEveryDigitItShows)
{
    // The 30-digit case has more digits than a double can hold, so rounding by way of a double
    // would fail it. An exponent is written out as plain digits.
    const struct {
        const char* text;
        int decimals;
        const char* shown;
    } cases[] = {
        {"2.5000000000000000", 6, "2.5"},      // a server's average of whole numbers
        {"1.6666666666666667", 6, "1.666667"}, // rounded, not cut
        {"2.1166666666666667", 2, "2.12"},
        {"3.00", 2, "3"},
        {"-2.345", 2, "-2.35"}, // half away from zero
        {"99.995", 2, "100"},   // the carry runs through the point
        {"-0.0000001", 6, "0"}, // no "-0"
        {".5", 0, "1"},
        {"12", 2, "12"},
        {"123456789012345678901234567890.125", 2, "123456789012345678901234567890.13"},
        {"1e+20", 2, "100000000000000000000"},
        {"2024-01-31", 2, "2024-01-31"}, // no number: as it is
        {"", 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Summary::RoundedFigure(QString::fromLatin1(c.text), c.decimals),
                  QString::fromLatin1(c.shown))
            << c.text << " to " << c.decimals;
}

TEST(Summary, FigureDecimalsFollowTheColumn)
{
    // A scale of -1 stands for a column that reports none; the decimal average below then gets six
    // decimals, while the money column's scale of 2 turns 2.1166666666666667 into 2.12.
    const auto column = [](TColumnClass c, int scale = -1) {
        TDBColumn column;
        column.Class = c;
        column.Scale = scale;
        return column;
    };
    const TDBColumn whole = column(TColumnClass::WholeNumber);
    const TDBColumn money = column(TColumnClass::Decimal, 2);
    const TDBColumn decimal = column(TColumnClass::Decimal);
    const TDBColumn real = column(TColumnClass::RealNumber);
    const TDBColumn date = column(TColumnClass::DateTime);
    // An average over whole numbers may have a fraction, so 6.6666666666666667 shows as 6.666667.
    // A null column is allowed and also rounds to six decimals.
    const struct {
        const TDBColumn* column;
        bool average;
        const char* value;
        const char* shown;
    } cases[] = {
        {&whole, false, "123456789012345678901", "123456789012345678901"},
        {&whole, true, "20.0000000000000000", "20"},
        {&whole, true, "6.6666666666666667", "6.666667"},
        {&money, false, "6.350", "6.35"},
        {&money, true, "2.1166666666666667", "2.12"},
        {&decimal, true, "0.12345678", "0.123457"},
        {&real, false, "0.7000000000000001", "0.7"},
        {&date, false, "2024-01-31", "2024-01-31"},
        {nullptr, true, "1.23456789", "1.234568"},
        {&real, true, "", ""}, // no rows: no figure
    };
    for (const auto& c : cases)
        EXPECT_EQ(Summary::FigureText(QString::fromLatin1(c.value), c.column, c.average),
                  QString::fromLatin1(c.shown))
            << c.value;
}

} // namespace
