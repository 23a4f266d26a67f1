#include "TResultOrder.h"

#include <QCollatorSortKey>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace {

// The cell as a point on the column's scale, or nothing when it reads as none.
std::optional<double> measure(TValueForm form, const QString& cell)
{
    const QVariant value = CellValue(form, cell);
    switch (value.typeId()) {
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QDate:
        return double(value.toDate().toJulianDay()) * 86400000.0;
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return double(moment.date().toJulianDay()) * 86400000.0 +
               moment.time().msecsSinceStartOfDay();
    }
    case QMetaType::QTime:
        return value.toTime().msecsSinceStartOfDay();
    default:
        return std::nullopt;
    }
}

} // namespace

TResultOrder::TResultOrder(TValueForm form) : form_(form) {}

QCollator TResultOrder::TextCollator()
{
    return QCollator(QLocale(QLocale::Chinese, QLocale::China));
}

QList<int> TResultOrder::Sorted(const QStringList& cells, Qt::SortOrder order) const
{
    // Each cell's key is made once: a number, or the collation's sort key,
    // which compares as the collator does at the cost of comparing bytes.
    struct Key {
        int rank; // 0 a value of the column's kind, 1 other text, 2 empty
        double value;
        int text; // its sort key's place in `texts` (rank 1)
        int cell;
    };
    const QCollator collator = TextCollator();
    QList<Key> keys;
    keys.reserve(cells.size());
    QList<QCollatorSortKey> texts;
    for (int i = 0; i < int(cells.size()); ++i) {
        const QString& cell = cells[i];
        std::optional<double> value;
        if (form_ != TValueForm::Text)
            value = measure(form_, cell);
        if (value) {
            keys.append({0, *value, -1, i});
        } else if (cell.trimmed().isEmpty()) {
            keys.append({2, 0, -1, i});
        } else {
            keys.append({1, 0, int(texts.size()), i});
            texts.append(collator.sortKey(cell));
        }
    }
    const bool descending = order == Qt::DescendingOrder;
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.rank == 2 || b.rank == 2)
            return b.rank == 2 && a.rank != 2; // empty last whichever the direction
        int c = a.rank - b.rank;
        if (c == 0 && a.rank == 0)
            c = a.value < b.value ? -1 : (b.value < a.value ? 1 : 0);
        else if (c == 0)
            c = texts[a.text].compare(texts[b.text]);
        return descending ? c > 0 : c < 0;
    });
    QList<int> positions;
    positions.reserve(keys.size());
    for (const Key& k : std::as_const(keys))
        positions.append(k.cell);
    return positions;
}
