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
    // The short format read by hand: the same dates as QDate::fromString with
    // "yyyy-MM-dd", without reading the format anew for each of a result's
    // hundred thousand dates.
    const QStringView t = QStringView(text).trimmed();
    if (t.size() != 10 || t[4] != u'-' || t[7] != u'-')
        return std::nullopt;
    static constexpr int spans[3][2] = {{0, 4}, {5, 7}, {8, 10}};
    int parts[3] = {0, 0, 0};
    for (int part = 0; part < 3; ++part)
        for (int i = spans[part][0]; i < spans[part][1]; ++i) {
            if (t[i] < u'0' || t[i] > u'9')
                return std::nullopt;
            parts[part] = parts[part] * 10 + (t[i].unicode() - u'0');
        }
    const QDate date(parts[0], parts[1], parts[2]);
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
