#pragma once

#include "TBrowserView.h"
#include "TDBColumn.h"
#include "TINIParams.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDBDataModule;

// The labels of the summary panel.
namespace Summary {

// Label 0 counts the rows of the page; then, per caption and for each of
// total, average, maximum and minimum that the field is flagged for, one label
// over all records of table `depth` below the listed node (`key` is its key,
// empty for a system root) that the instance shows. `table` is that table as
// statements name it; `viewFilter` the session's condition for what it shows.
QList<TSummaryLabel> ShowListSummary(TDBDataModule& db, const TINIParams& catalogue,
                                     const QString& table, const QString& viewFilter, int depth,
                                     const QString& key, int rowCount);

// The first eight "caption:value" texts of a record, each cut to 20 bytes
// followed by "..." when longer. `values` follows the captions (empty when the
// record was not read).
QList<TSummaryLabel> ShowRecordSummary(const QStringList& captions, const QStringList& values);

// A statistic's value as the summary shows it, by the class of the column it
// was taken over (nullptr when unknown): whole numbers as the database gives
// them, averages of whole numbers and floating figures with at most six
// decimals, decimals with at most their column's scale; trailing zeros go.
// Anything that is no number (a date's maximum, say) stays as it is.
QString FigureText(const QString& value, const TDBColumn* column, bool average);
// A decimal text rounded half away from zero to at most `decimals` places,
// without trailing zeros; a text that is no number comes back unchanged.
QString RoundedFigure(const QString& text, int decimals);
constexpr int FloatDecimals = 6;

// Labels are numbered from 0; every existing one goes before the next selection.
constexpr int RecordLabelCount = 8;

} // namespace Summary
