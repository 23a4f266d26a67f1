#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Today's date and the system's short date format, in one place. The short
// format is the one in which the database module gives dates as text and the
// databases take them back, so that a date read from a record and written
// by the date picker look alike.
namespace TSystemDate {

QDate Today();
QString ShortDateFormat();
// How a date picker shows its date: the long form of the system's dates.
QString LongDateFormat();

// The date in the short format.
QString Format(const QDate& date);
// The text, trimmed, read as a date in the short format; nothing when it is
// not one.
std::optional<QDate> Read(const QString& text);

} // namespace TSystemDate

// Makes Today() answer a fixed date for the lifetime of the guard (tests).
class TScopedToday {
public:
    explicit TScopedToday(const QDate& today);
    ~TScopedToday();
    TScopedToday(const TScopedToday&) = delete;
    TScopedToday& operator=(const TScopedToday&) = delete;

private:
    std::optional<QDate> previous_;
};
