#pragma once

#include "TQueryValue.h"

#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>

// How the result list orders a column's cells when its header is clicked:
// numbers by value, dates and times by their moment, text by the Chinese
// collation (pinyin order). Empty cells go last either way, as spreadsheet
// programs put them; a cell that does not read as the column's kind goes
// after those that do (before them when reversed), in text order.
//
//     const QList<int> order = TResultOrder(TValueForm::Number).Sorted(cells, Qt::DescendingOrder);
//     // cells[order[0]] is the largest number
class TResultOrder {
public:
    explicit TResultOrder(TValueForm form);

    // The positions of `cells` in the order they are shown; equal cells keep
    // their present order, so clicking one column and then another sorts by
    // the second and, among equals, the first.
    QList<int> Sorted(const QStringList& cells, Qt::SortOrder order) const;

    // The collation of text cells: Chinese, as a Chinese desktop sorts.
    static QCollator TextCollator();

private:
    TValueForm form_;
};
