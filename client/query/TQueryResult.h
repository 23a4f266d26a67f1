#pragma once

#include "TQueryValue.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

class TDBQuery;

// The rows of one query as the result list shows them: "编号" and the field
// captions as headers, the row's number in the first column, the values as
// text in the others, and column widths that fit the first rows. The rows can
// be put in the order of any column; "编号" then numbers them as shown.
struct TQueryResult {
    static inline const QString NumberHeader = QStringLiteral("编号");
    // The rows whose cells the widths fit, and the widest a column gets.
    static constexpr int WidthRows = 100;
    static constexpr int WidthCap = 400;

    QStringList Headers;
    int RowCount = 0;
    QList<QString> Cells; // the field values, row after row (no number column)
    // The kind of each field's values (no number column), by which its
    // column sorts and exports; text where unknown.
    QList<TValueForm> Forms;
    // Where each row, as shown, stood in the query's result.
    QList<int> Origins;
    // Pixels per column, headers included; empty when there are no rows, and
    // the columns keep the list's own widths.
    QList<int> Widths;
    // The column the rows are sorted by (-1: the query's own order).
    int SortColumn = -1;
    Qt::SortOrder SortOrder = Qt::AscendingOrder;

    // Headers for the captions of a query and no rows: the result of a failed one.
    static TQueryResult Empty(const QStringList& captions);
    // Reads every row of an open query, its columns in order; `forms` gives
    // the kind of each (text for those it lacks).
    static TQueryResult Read(const QStringList& captions, TDBQuery& query,
                             const QList<TValueForm>& forms = {});

    // The kind of a column as shown: "编号" is a whole number.
    TValueForm FormOf(int column) const;
    // Puts the rows in the order of `column` (as TResultOrder compares); by
    // "编号", the query's own order or its reverse.
    void Sort(int column, Qt::SortOrder order);
    // The order a click on a column's header gives: ascending, or the
    // reverse of the present one when the rows are sorted by that column.
    Qt::SortOrder ClickOrder(int column) const;

    int ColumnCount() const { return int(Headers.size()); }
    // The cell as shown: column 0 is the 1-based row number.
    QString Cell(int row, int column) const;
    // "共查询到:" + the row count + "条数据".
    QString SumText() const;
    // The header line and one line per row, cells separated by a tab.
    QStringList Lines() const;
};

// The result list's model: the rows are held once, in the result, and a new
// result replaces the old one in a single reset (views redraw once).
class TQueryResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetResult(TQueryResult result);
    const TQueryResult& Result() const { return result_; }
    // Orders the rows by a column (see TQueryResult::Sort) in one reset.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TQueryResult result_;
};
