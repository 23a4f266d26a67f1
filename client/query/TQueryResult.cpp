#include "TQueryResult.h"

#include "Gbk.h"
#include "TDBQuery.h"

namespace {

// A column is 8 pixels per byte of its text and 40 more.
int widthFor(qsizetype bytes)
{
    return int(8 * bytes + 40);
}

} // namespace

TQueryResult TQueryResult::Empty(const QStringList& captions)
{
    TQueryResult result;
    result.Headers = QStringList{NumberHeader} + captions;
    return result;
}

TQueryResult TQueryResult::Read(const QStringList& captions, TDBQuery& query)
{
    TQueryResult result = Empty(captions);
    if (!query.Active())
        return result;
    const int fields = query.FieldCount();
    result.RowCount = query.RecordCount();
    result.Cells.reserve(qsizetype(result.RowCount) * fields);
    for (query.First(); !query.Eof(); query.Next())
        for (int c = 0; c < fields; ++c)
            result.Cells.append(query.AsString(c));
    // Every row sets the widths again, so the last row's texts decide them.
    if (result.RowCount > 0) {
        const int last = result.RowCount - 1;
        result.Widths.append(widthFor(QString::number(result.RowCount).size()));
        for (int c = 1; c < result.ColumnCount(); ++c)
            result.Widths.append(widthFor(Gbk::byteLength(result.Cell(last, c))));
    }
    return result;
}

QString TQueryResult::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount || column < 0 || column >= ColumnCount())
        return {};
    if (column == 0)
        return QString::number(row + 1);
    const int fields = ColumnCount() - 1;
    return Cells.value(qsizetype(row) * fields + column - 1);
}

QString TQueryResult::SumText() const
{
    return QStringLiteral("共查询到:") + QString::number(RowCount) + QStringLiteral("条数据");
}

QStringList TQueryResult::Lines() const
{
    QStringList lines{Headers.join(u'\t')};
    for (int r = 0; r < RowCount; ++r) {
        QStringList cells;
        for (int c = 0; c < ColumnCount(); ++c)
            cells.append(Cell(r, c));
        lines.append(cells.join(u'\t'));
    }
    return lines;
}

void TQueryResultModel::SetResult(TQueryResult result)
{
    beginResetModel();
    result_ = std::move(result);
    endResetModel();
}

int TQueryResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : result_.RowCount;
}

int TQueryResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : result_.ColumnCount();
}

QVariant TQueryResultModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return result_.Cell(index.row(), index.column());
}

QVariant TQueryResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return result_.Headers.value(section);
}
