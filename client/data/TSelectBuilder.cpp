/*
 * Composes select texts for a catalogue table and collects the key values as parameters. Each
 * build method joins the column part, the prefixed table name, the conditions and an order by on
 * the table's own key field; the parent's key field is taken from the catalogue entry one position
 * before, t - 1. Page selects also depend on the dialect and page size, both looked up anew at
 * each build, so a change in the catalogue or paging state shows in the next statement.
 */
#include "TSelectBuilder.h"

#include "Gbk.h"
#include "TBrowControl.h"
#include "TINIParams.h"

#include <QStringList>

TPageDialect PageDialectOf(const QString& dbmsName)
{
    // The comparison is exact, letter case included; an empty or unlisted name falls through to
    // Top.
    if (dbmsName == u"Oracle")
        return TPageDialect::Oracle;
    if (dbmsName == u"SQLite" || dbmsName == u"PostgreSQL" || dbmsName == u"MySQL")
        return TPageDialect::Limit;
    return TPageDialect::Top;
}

TSelectBuilder::TSelectBuilder(const TINIParams& catalogue, const QString& tablePrefix,
                               const QString& viewRecFlag, const TBrowControl* paging)
    : catalogue_(&catalogue), tablePrefix_(tablePrefix), viewRecFlag_(viewRecFlag), paging_(paging)
{
}

QString TSelectBuilder::ColumnPart(int t, bool allColumns) const
{
    if (allColumns)
        return QStringLiteral(" * ");
    return SplitPlusList(catalogue_->FieldNameOptions.value(t)).join(u',');
}

QString TSelectBuilder::QualifiedTable(int t) const
{
    return tablePrefix_ + catalogue_->TableName.value(t);
}

TPageDialect TSelectBuilder::Dialect() const
{
    return PageDialectOf(GetDBParam(*catalogue_, QStringLiteral("DBMS Name")));
}

int TSelectBuilder::PageSize() const
{
    return paging_ ? paging_->GetPageSize() : TBrowControl::DefaultPageSize;
}

QString TSelectBuilder::keyField(int t) const
{
    // Out of range (a parent of table 0) gives an empty name, which the
    // database rejects with the statement message.
    return catalogue_->TableIndexOptions.value(t);
}

QString TSelectBuilder::orderClause(int t, bool ascending) const
{
    return QStringLiteral(" order by ") + keyField(t) +
           (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

QString TSelectBuilder::viewFilter() const
{
    return QStringLiteral(" WHERE RecFlag='") + viewRecFlag_ + u'\'';
}

namespace {

// The key conditions of BuildSelect and BuildViewSelect, in order, with their values.
QStringList keyConditions(const QString& parentLink, const QString& keyField,
                          const QString& parentKey, const QString& key, QStringList& params)
{
    // Condition and value are added in the same branch, so the n-th "?" belongs to the n-th
    // parameter. Parent key "7" with an empty key gives one condition and the single parameter
    // "7".
    QStringList conditions;
    if (!parentKey.isEmpty()) {
        conditions.append(parentLink + QStringLiteral("=?"));
        params.append(parentKey);
    }
    if (!key.isEmpty()) {
        conditions.append(keyField + QStringLiteral("=?"));
        params.append(key);
    }
    return conditions;
}

} // namespace

TStatement TSelectBuilder::BuildSelect(int t, const QString& parentKey, const QString& key,
                                       bool allColumns, bool ascending) const
{
    TStatement s;
    s.Text = QStringLiteral("Select  ") + ColumnPart(t, allColumns) + QStringLiteral(" from ") +
             QualifiedTable(t);
    const QStringList conditions =
        keyConditions(keyField(t - 1), keyField(t), parentKey, key, s.Params);
    if (!conditions.isEmpty())
        s.Text += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    s.Text += orderClause(t, ascending);
    return s;
}

TStatement TSelectBuilder::BuildViewSelect(int t, const QString& parentKey, const QString& key,
                                           bool allColumns, bool ascending) const
{
    TStatement s;
    s.Text = QStringLiteral("Select  ") + ColumnPart(t, allColumns) + QStringLiteral(" from ") +
             QualifiedTable(t) + viewFilter();
    // viewFilter() has already written WHERE, so each key condition can simply join with AND.
    for (const QString& c : keyConditions(keyField(t - 1), keyField(t), parentKey, key, s.Params))
        s.Text += QStringLiteral(" AND ") + c;
    s.Text += orderClause(t, ascending);
    return s;
}

TStatement TSelectBuilder::BuildPageSelect(int t, const QString& parentKey, const QString& boundKey,
                                           bool allColumns, bool ascending, bool upwards) const
{
    TStatement s;
    const QString n = QString::number(PageSize());
    const QString comparison = upwards ? QStringLiteral(">=") : QStringLiteral("<=");

    QString bound = QStringLiteral(" AND ");
    if (!parentKey.isEmpty()) {
        bound += keyField(t - 1) + QStringLiteral("=? and ");
        s.Params.append(parentKey);
    }
    // Unlike the parent key, the bound is added even when empty, so a page select has one or two
    // parameters. The bound row itself belongs to the page. The comparison follows upwards alone,
    // the sort direction ascending alone.
    bound += keyField(t) + comparison + u'?';
    s.Params.append(boundKey);

    const QString columns = ColumnPart(t, allColumns);
    const QString rows = QualifiedTable(t) + viewFilter() + bound + orderClause(t, ascending);
    switch (Dialect()) {
    case TPageDialect::Oracle: {
        // Oracle assigns rownum before it sorts within one select, so the order by stands in the
        // inner select and the limit cuts the sorted result outside. The "?" marks occur only in
        // the inner text, so each value is passed once.
        const QString head = QStringLiteral("Select  ") + columns + QStringLiteral(" from ");
        s.Text = head + QStringLiteral("( ") + head + rows + QStringLiteral(") where rownum<=") + n;
        break;
    }
    case TPageDialect::Limit:
        s.Text = QStringLiteral("Select  ") + columns + QStringLiteral(" from ") + rows +
                 QStringLiteral(" LIMIT ") + n;
        break;
    case TPageDialect::Top:
        s.Text =
            QStringLiteral("Select  top ") + n + u' ' + columns + QStringLiteral(" from ") + rows;
        break;
    }
    return s;
}

int LastCharPos(QChar c, QStringView s)
{
    const QByteArray bytes = Gbk::encode(s);
    if (bytes.isEmpty())
        return 0;
    const char wanted = char(c.unicode());
    // For "a.b.c" and "." the scan tests byte 5, then finds byte 4 and returns 4. Byte 1 is not
    // tested, since a match there and no match at all both give 1.
    for (qsizetype i = bytes.size(); i >= 2; --i)
        if (bytes[i - 1] == wanted)
            return int(i);
    return 1;
}
