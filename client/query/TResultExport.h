#pragma once

#include "TQueryResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The query result, in the order shown and with its "编号" column, as a
// spreadsheet: a .xlsx file whose numbers and dates are numbers and dates, a
// .csv file in UTF-8 with a byte-order mark (which spreadsheet programs on
// Chinese systems read as UTF-8), or tab-separated text for the clipboard.
//
//     QString error;
//     if (!ResultExport::Save(result, path, error)) ... error ...
namespace ResultExport {

enum class FileKind { None, Xlsx, Csv };
// By the name's suffix, in any letter case.
FileKind KindOf(const QString& path);
// The save dialog's filter: description and pattern pairs separated by "|".
QString DialogFilter();

// The cell as the spreadsheet takes it (see CellValue): "编号" a number.
QVariant Value(const TQueryResult& result, int row, int column);

// The text of a cell for a spreadsheet program to read back as it is: a text
// that the program would take for a formula ("=", "+", "-", "@" first and no
// number) gets an apostrophe before it, which the program shows as text.
QString SafeCell(const QString& text);

// The header and every row: cells separated by commas, lines by CR LF, a
// cell holding a comma, quote or line break between quotes (quotes doubled).
QByteArray Csv(const TQueryResult& result);
// The header and the given rows (as shown), cells separated by tabs, lines
// by LF, quoted as in Csv where a cell holds a tab, quote or line break.
QString Tsv(const TQueryResult& result, const QList<int>& rows);

// Writes the result to `path` as its suffix says (.xlsx or .csv) by the safe
// rule; false with `error` saying why.
bool Save(const TQueryResult& result, const QString& path, QString& error);

} // namespace ResultExport
