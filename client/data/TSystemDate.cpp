#include "TSystemDate.h"

namespace {
std::optional<QDate> fixedToday;
}

namespace TSystemDate {

QDate Today()
{
    return fixedToday ? *fixedToday : QDate::currentDate();
}

QString ShortDateFormat()
{
    return QStringLiteral("yyyy-MM-dd");
}

QString LongDateFormat()
{
    return QStringLiteral("yyyy年M月d日");
}

QString Format(const QDate& date)
{
    return date.toString(ShortDateFormat());
}

std::optional<QDate> Read(const QString& text)
{
    const QDate date = QDate::fromString(text.trimmed(), ShortDateFormat());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace TSystemDate

TScopedToday::TScopedToday(const QDate& today) : previous_(fixedToday)
{
    fixedToday = today;
}

TScopedToday::~TScopedToday()
{
    fixedToday = previous_;
}
