#pragma once

#include "TDBColumn.h"

#include <QString>
#include <QVariant>

#include <optional>

// The form in which a typed query value is compared with a column: numbers as
// numbers, dates as dates, everything else as text.
enum class TValueForm { Text, WholeNumber, Number, Date, Time, DateTime };

// By the column's class and, for date and time columns, its declared type.
TValueForm ValueFormOf(const TDBColumn& column);

// The typed text, trimmed, in the one form the databases read for that kind of
// value (decimal numbers, yyyy-MM-dd dates, HH:mm:ss times); nothing when it
// is not such a value. A text column takes the trimmed text as it is.
//
// The value still travels as a bound parameter; the column decides the
// comparison: SQLite applies a numeric column's affinity to it and PostgreSQL
// reads it as the column's type, so a well-formed text compares as the
// column's values do ("9" below "10" in an integer column, not above).
std::optional<QString> ConvertValue(TValueForm form, const QString& typed);

// A cell of a result, as text, in its column's form: a double for a number,
// a QDate, QDateTime (a date and a time after a blank) or QTime; the text
// itself when it does not read as one (or as a whole number of more than 15
// digits, which a double would not keep); null when it is blank.
QVariant CellValue(TValueForm form, const QString& cell);

// The message for a typed value that is not of the field's form: it names the
// field and the expected form with an example.
QString ValueFormMessage(const QString& fieldCaption, const QString& typed, TValueForm form);
