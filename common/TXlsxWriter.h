#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// A spreadsheet of one sheet, as a .xlsx file written through libxlsxwriter
// (the one place that knows that library): a header row in bold, then the
// rows, each cell by the type of its value, so a spreadsheet program computes
// with numbers and dates:
//   a number (double, integer)  a number
//   QDate, QDateTime, QTime     a date, date and time, or time, shown as
//                               yyyy-mm-dd, yyyy-mm-dd hh:mm:ss, hh:mm:ss
//   text                        text
//   null or empty text          an empty cell
// Column widths fit the header and the widest cell of the first rows (a
// Chinese character counting two), within a cap. The file is written by the
// program's safe rule (TSafeFile): a failed write leaves the old file as it
// was.
//
//     TXlsxWriter::Write(path, {"名称", "数量"}, rows,
//                        [&](int r, int c) { return value(r, c); }, error);
namespace TXlsxWriter {

using CellFunction = std::function<QVariant(int row, int column)>;

// The rows whose cells the widths fit, and the widest a column gets (in
// characters of the sheet's default font).
constexpr int WidthRows = 100;
constexpr int WidthCap = 60;

// False with `error` saying why (in the user's language, naming the file).
bool Write(const QString& path, const QStringList& headers, int rows, const CellFunction& cell,
           QString& error);

} // namespace TXlsxWriter
