/*
 * Decides in which form a column's values are compared and brings text into that form. ValueFormOf
 * maps a column to a form; ConvertValue turns a typed value into the normalised text to bind, or
 * into nothing, for which ValueFormMessage words the explanation; CellValue turns a result's text
 * into a typed variant for sorting and export. ConvertValue refuses what it cannot read, while
 * CellValue hands such text back unchanged, so an odd cell still appears in the result.
 */
#include "TQueryValue.h"

#include "TSystemDate.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

TValueForm ValueFormOf(const TDBColumn& column)
{
    switch (column.Class) {
    case TColumnClass::WholeNumber:
        return TValueForm::WholeNumber;
    case TColumnClass::RealNumber:
    case TColumnClass::Currency:
    case TColumnClass::Decimal:
        return TValueForm::Number;
    case TColumnClass::DateTime: {
        // Upper case makes the search ignore how the type was written. TIMESTAMP and DATETIME give
        // DateTime, DATE gives Date and TIME gives Time; a type with none of these words counts as
        // a date.
        const QString type = column.DeclaredType.toUpper();
        const bool time = type.contains(QLatin1String("TIME"));
        if (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("STAMP")))
            return time ? TValueForm::DateTime : TValueForm::Date;
        return time ? TValueForm::Time : TValueForm::Date;
    }
    default:
        return TValueForm::Text;
    }
}

namespace {

std::optional<QTime> readTime(const QString& text)
{
    // The whole text must fit a format, so the forms are tried in turn, with and without seconds;
    // "8:05" ends up as 08:05:00, the missing seconds being zero.
    for (const QString& format : {QStringLiteral("HH:mm:ss"), QStringLiteral("H:mm:ss"),
                                  QStringLiteral("HH:mm"), QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(text, format);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> ConvertValue(TValueForm form, const QString& typed)
{
    const QString text = typed.trimmed();
    switch (form) {
    case TValueForm::Text:
        return text;
    case TValueForm::WholeNumber: {
        bool ok = false;
        // Reading the number and writing it back drops a plus sign and leading zeros: "+007"
        // becomes "7". A value beyond 64 bits fails here and is refused.
        const qlonglong n = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return QString::number(n);
    }
    case TValueForm::Number: {
        // Decimal digits with an optional point and exponent: the form every
        // database reads, and no "inf" or "nan" that only some do.
        static const QRegularExpression number(
            QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        if (!number.match(text).hasMatch())
            return std::nullopt;
        // The digits go on as typed and not through a double, so "+12.50" becomes "12.50" and a
        // long fraction is not rounded.
        return text.startsWith(u'+') ? text.mid(1) : text;
    }
    case TValueForm::Date: {
        const std::optional<QDate> date = TSystemDate::Read(text);
        if (!date)
            return std::nullopt;
        return TSystemDate::Format(*date);
    }
    case TValueForm::Time: {
        const std::optional<QTime> time = readTime(text);
        if (!time)
            return std::nullopt;
        return time->toString(QStringLiteral("HH:mm:ss"));
    }
    case TValueForm::DateTime: {
        // A date alone means its midnight.
        const qsizetype blank = text.indexOf(u' ');
        const std::optional<QDate> date = TSystemDate::Read(blank < 0 ? text : text.left(blank));
        if (!date)
            return std::nullopt;
        QTime time(0, 0);
        // "2024-03-15 8:30" is cut at its first blank and the rest gives 08:30:00. When something
        // follows the blank but reads as no time, the value is refused, not taken as midnight.
        if (blank >= 0) {
            const std::optional<QTime> read = readTime(text.mid(blank + 1).trimmed());
            if (!read)
                return std::nullopt;
            time = *read;
        }
        return TSystemDate::Format(*date) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
    }
    }
    return std::nullopt;
}

QVariant CellValue(TValueForm form, const QString& cell)
{
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return {};
    switch (form) {
    case TValueForm::WholeNumber:
    case TValueForm::Number: {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok)
            break;
        // More than 15 digits and nothing else: a double would lose some.
        const QStringView digits = QStringView(text).mid(text[0] == u'+' || text[0] == u'-');
        // "1234567890123456" has 16 digits and stays text, while "-123456789012345" has 15 behind
        // its sign and becomes a double. A text with a point or an exponent is not held back here,
        // however long it is.
        if (digits.size() > 15 &&
            std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
            break;
        return value;
    }
    case TValueForm::Date:
        if (const std::optional<QDate> date = TSystemDate::Read(text))
            return *date;
        break;
    case TValueForm::DateTime: {
        const qsizetype blank = text.indexOf(u' ');
        const std::optional<QDate> date = TSystemDate::Read(blank < 0 ? text : text.left(blank));
        if (!date)
            break;
        if (blank < 0)
            return QDateTime(*date, QTime(0, 0));
        const QTime time = QTime::fromString(text.mid(blank + 1).trimmed(), Qt::ISODateWithMs);
        if (time.isValid())
            return QDateTime(*date, time);
        break;
    }
    case TValueForm::Time: {
        const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
        if (time.isValid())
            return time;
        break;
    }
    case TValueForm::Text:
        break;
    }
    // Each break above ends here: the cell goes back with its own blanks, not as the trimmed copy.
    return cell;
}

QString ValueFormMessage(const QString& fieldCaption, const QString& typed, TValueForm form)
{
    const QDate example(2024, 3, 15);
    QString expected;
    switch (form) {
    case TValueForm::WholeNumber:
        expected = QStringLiteral("整数，例如 128");
        break;
    case TValueForm::Number:
        expected = QStringLiteral("数字，例如 12.5");
        break;
    case TValueForm::Date:
        expected = QStringLiteral("日期，例如 ") + TSystemDate::Format(example);
        break;
    case TValueForm::Time:
        expected = QStringLiteral("时间，例如 08:30:00");
        break;
    case TValueForm::DateTime:
        expected = QStringLiteral("日期时间，例如 ") + TSystemDate::Format(example) +
                   QStringLiteral(" 08:30:00");
        break;
    case TValueForm::Text:
        expected = QStringLiteral("文字");
        break;
    }
    // One arg call fills all three places, so a "%2" inside the typed value stays as typed instead
    // of being replaced by the caption.
    return QStringLiteral("查询值“%1”不适用于字段“%2”：该字段的值应为%3。")
        .arg(typed.trimmed(), fieldCaption, expected);
}
