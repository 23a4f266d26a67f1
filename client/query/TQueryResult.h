#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

class TDBQuery;

// The rows of one query as the result list shows them: "编号" and the field
// captions as headers, the row's number in the first column, the values as
// text in the others, and the column widths the last row decides.
struct TQueryResult {
    static inline const QString NumberHeader = QStringLiteral("编号");

    QStringList Headers;
    int RowCount = 0;
    QList<QString> Cells; // the field values, row after row (no number column)
    // Pixels per column, headers included; empty when there are no rows, and
    // the columns keep the list's own widths.
    QList<int> Widths;

    // Headers for the captions of a query and no rows: the result of a failed one.
    static TQueryResult Empty(const QStringList& captions);
    // Reads every row of an open query, its columns in order.
    static TQueryResult Read(const QStringList& captions, TDBQuery& query);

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

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TQueryResult result_;
};
