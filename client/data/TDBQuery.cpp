/*
 * Holds a fully fetched select result in memory and walks it with a cursor. Open takes the column
 * names and one flat value list and puts the cursor on row 0; the moving methods then change only
 * row_. The value readers go through cell(), which turns cursor and column into a list position,
 * or a null pointer when either is out of range, so reading a closed or empty query gives empty
 * results.
 */
#include "TDBQuery.h"

#include "TSystemDate.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

void TDBQuery::First()
{
    row_ = 0;
}

void TDBQuery::Last()
{
    // With no rows this gives -1, so a backward loop ends at once on Bof.
    row_ = RecordCount() - 1;
}

void TDBQuery::Next()
{
    // Stops at RecordCount(), one past the last row, so that a single Prior returns to the last
    // row.
    if (row_ < RecordCount())
        ++row_;
}

void TDBQuery::Prior()
{
    if (row_ >= 0)
        --row_;
}

bool TDBQuery::Eof() const
{
    return row_ >= RecordCount();
}

bool TDBQuery::Bof() const
{
    return row_ < 0 || RecordCount() == 0;
}

int TDBQuery::RecNo() const
{
    return row_ >= 0 && row_ < RecordCount() ? row_ + 1 : 0;
}

bool TDBQuery::SetRecNo(int recNo)
{
    if (recNo < 1 || recNo > RecordCount())
        return false;
    row_ = recNo - 1;
    return true;
}

int TDBQuery::FieldIndex(const QStringList& names, const QString& name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QVariant* TDBQuery::cell(int column) const
{
    if (column < 0 || column >= names_.size() || row_ < 0 || row_ >= RecordCount())
        return nullptr;
    // With 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7. The cast widens the product before it
    // can overflow int.
    return &values_[qsizetype(row_) * names_.size() + column];
}

QString TDBQuery::FieldByName(const QString& name) const
{
    return AsString(FieldIndex(name));
}

QString TDBQuery::AsString(int column) const
{
    const QVariant* v = cell(column);
    return v ? Text(*v) : QString();
}

QVariant TDBQuery::Value(int column) const
{
    const QVariant* v = cell(column);
    return v ? *v : QVariant();
}

bool TDBQuery::IsNull(int column) const
{
    const QVariant* v = cell(column);
    return !v || v->isNull();
}

void TDBQuery::Close()
{
    active_ = false;
    names_.clear();
    values_.clear();
    rows_ = 0;
    row_ = 0;
}

void TDBQuery::Open(QStringList names, QList<QVariant> values, int rows)
{
    names_ = std::move(names);
    values_ = std::move(values);
    rows_ = rows;
    active_ = true;
    row_ = 0;
}

void TDBQuery::Open(QStringList names, QList<QVariant> values)
{
    // Counted before the lists are moved from; 6 values under 2 names make 3 rows.
    const int rows = names.isEmpty() ? 0 : int(values.size() / names.size());
    Open(std::move(names), std::move(values), rows);
}

QString TDBQuery::Text(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDate:
        return TSystemDate::Format(value.toDate());
    case QMetaType::QTime:
        return value.toTime().toString(u"HH:mm:ss");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(TSystemDate::ShortDateFormat() +
                                           QStringLiteral(" HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}
