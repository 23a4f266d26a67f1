/*
 * Reads an open query into one flat list of text cells, keeps beside it what is needed to draw,
 * sort and print the rows, and offers them to a Qt view. Read fills cells, kinds, origins and
 * widths; Cell and Sort then find a value at row * fields + column - 1, since the number column is
 * made on demand and not stored. Sort moves cells and origins together, so the query's own order
 * can be restored later. The model holds one result and wraps each replacement or sort in a full
 * reset.
 */
#include "TQueryResult.h"

#include "Gbk.h"
#include "TDBQuery.h"
#include "TResultOrder.h"

#include <algorithm>

namespace {

// A column is 8 pixels per byte of its text and 40 more.
int widthFor(qsizetype bytes)
{
    // A text of 10 bytes gives 8 * 10 + 40 = 120 pixels; from 45 bytes on the cap of 400 holds.
    return int(std::min<qsizetype>(8 * bytes + 40, TQueryResult::WidthCap));
}

} // namespace

TQueryResult TQueryResult::Empty(const QStringList& captions)
{
    TQueryResult result;
    result.Headers = QStringList{NumberHeader} + captions;
    return result;
}

TQueryResult TQueryResult::Read(const QStringList& captions, TDBQuery& query,
                                const QList<TValueForm>& forms)
{
    TQueryResult result = Empty(captions);
    for (qsizetype c = 0; c < captions.size(); ++c)
        result.Forms.append(forms.value(c, TValueForm::Text));
    if (!query.Active())
        return result;
    const int fields = query.FieldCount();
    result.RowCount = query.RecordCount();
    // The rows are laid out FieldCount() cells apart here but found again by the number of
    // captions, so the caller must pass one caption per field or the columns shift.
    result.Cells.reserve(qsizetype(result.RowCount) * fields);
    for (query.First(); !query.Eof(); query.Next())
        for (int c = 0; c < fields; ++c)
            result.Cells.append(query.AsString(c));
    result.Origins.reserve(result.RowCount);
    for (int r = 0; r < result.RowCount; ++r)
        result.Origins.append(r);
    // The widest cell among the first rows decides, within the cap; the
    // number column fits the last number.
    if (result.RowCount > 0) {
        result.Widths.append(widthFor(QString::number(result.RowCount).size()));
        for (int c = 1; c < result.ColumnCount(); ++c) {
            qsizetype widest = 0;
            for (int r = 0; r < std::min(result.RowCount, WidthRows); ++r)
                widest = std::max(widest, Gbk::byteLength(result.Cell(r, c)));
            result.Widths.append(widthFor(widest));
        }
    }
    return result;
}

QString TQueryResult::Cell(int row, int column) const
{
    // A position outside the result gives an empty text instead of a value from a neighbouring
    // row.
    if (row < 0 || row >= RowCount || column < 0 || column >= ColumnCount())
        return {};
    if (column == 0)
        return QString::number(row + 1);
    const int fields = ColumnCount() - 1;
    return Cells.value(qsizetype(row) * fields + column - 1);
}

TValueForm TQueryResult::FormOf(int column) const
{
    return column == 0 ? TValueForm::WholeNumber : Forms.value(column - 1, TValueForm::Text);
}

void TQueryResult::Sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount())
        return;
    const int fields = ColumnCount() - 1;
    QList<int> shown;
    if (column == 0) {
        // By the query's own order: the row that stood at i goes to place i.
        shown.resize(RowCount);
        // Origins {2, 0, 1} give shown {1, 2, 0}: the row now at 1 was the query's first and
        // returns to the top.
        for (int r = 0; r < RowCount; ++r)
            shown[Origins[r]] = r;
        if (order == Qt::DescendingOrder)
            std::reverse(shown.begin(), shown.end());
    } else {
        QStringList cells;
        cells.reserve(RowCount);
        for (int r = 0; r < RowCount; ++r)
            cells.append(Cells[qsizetype(r) * fields + column - 1]);
        shown = TResultOrder(FormOf(column)).Sorted(cells, order);
    }
    QList<QString> sorted;
    sorted.reserve(Cells.size());
    QList<int> origins;
    origins.reserve(RowCount);
    for (const int r : std::as_const(shown)) {
        // Each row occurs once in shown, so its cells can be moved out instead of copied; the
        // emptied list is replaced right after the loop.
        for (int c = 0; c < fields; ++c)
            sorted.append(std::move(Cells[qsizetype(r) * fields + c]));
        origins.append(Origins[r]);
    }
    Cells = std::move(sorted);
    Origins = std::move(origins);
    SortColumn = column;
    SortOrder = order;
}

Qt::SortOrder TQueryResult::ClickOrder(int column) const
{
    // A new result has SortColumn -1, so the first click on a column sorts upwards, the second
    // downwards and the third upwards again.
    return column == SortColumn && SortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                   : Qt::AscendingOrder;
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

void TQueryResultModel::sort(int column, Qt::SortOrder order)
{
    beginResetModel();
    result_.Sort(column, order);
    endResetModel();
}

int TQueryResultModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children: a valid parent must give zero, or a tree view would show the whole
    // result again below each row.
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
