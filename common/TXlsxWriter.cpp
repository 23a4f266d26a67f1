/*
 * Builds a one-sheet workbook in a temporary folder with libxlsxwriter, then hands the finished
 * bytes to TSafeFile::Write for the real target. Write() puts down the header, asks the callback
 * for the cells row by row, and picks the library call by the type of each value. Column widths
 * are gathered on the way and must be set before workbook_close(), which produces the file. The
 * target is not touched until that close has succeeded and the result could be opened.
 */
#include "TXlsxWriter.h"

#include "Gbk.h"
#include "TSafeFile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <xlsxwriter.h>

#include <algorithm>

namespace {

// An invalid date leaves year, month and day at 0, which the library takes as a time of day alone:
// 06:00 is stored as 0.25 of a day. Milliseconds become part of the seconds, so 5 s 250 ms gives
// 5.25.
lxw_datetime dateTimeOf(const QDate& date, const QTime& time)
{
    lxw_datetime d{};
    if (date.isValid()) {
        d.year = date.year();
        d.month = date.month();
        d.day = date.day();
    }
    d.hour = time.hour();
    d.min = time.minute();
    d.sec = time.second() + time.msec() / 1000.0;
    return d;
}

// The width of a cell's text in characters, a Chinese one counting two.
int textWidth(const QVariant& value)
{
    // The fixed widths are the lengths of the formats that Write() gives these types, "yyyy-mm-dd"
    // being 10 characters; toString() could give another length.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return 10;
    case QMetaType::QDateTime:
        return 19;
    case QMetaType::QTime:
        return 8;
    default:
        return int(Gbk::byteLength(value.toString()));
    }
}

} // namespace

bool TXlsxWriter::Write(const QString& path, const QStringList& headers, int rows,
                        const CellFunction& cell, QString& error)
{
    // The library writes only to a named file: it writes into a folder of
    // its own, and the finished bytes go to the target by the safe rule.
    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        error = QStringLiteral("无法写入文件 %1：%2").arg(path, scratch.errorString());
        return false;
    }
    const QString file = scratch.filePath(QStringLiteral("sheet.xlsx"));
    lxw_workbook_options options{};
    // The options hold only a raw pointer into this array, so it needs a name to outlive the
    // statement. The library's own temporary files then land in the scratch folder and go away
    // with it.
    const QByteArray tmpdir = QFile::encodeName(scratch.path());
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    if (!book) {
        error = QStringLiteral("无法写入文件 %1").arg(path);
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    lxw_format* time = workbook_add_format(book);
    format_set_num_format(time, "hh:mm:ss");

    const int columns = int(headers.size());
    QList<int> widths(columns, 0);
    for (int c = 0; c < columns; ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), headers[c].toUtf8().constData(), bold);
        widths[c] = int(Gbk::byteLength(headers[c]));
    }
    for (int r = 0; r < rows; ++r) {
        // Sheet row 0 holds the header, so data row 0 goes to sheet row 1.
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < columns; ++c) {
            const QVariant value = cell(r, c);
            const lxw_col_t col = lxw_col_t(c);
            switch (value.typeId()) {
            case QMetaType::UnknownType:
                break;
            case QMetaType::Double:
            case QMetaType::Int:
            case QMetaType::LongLong:
                worksheet_write_number(sheet, row, col, value.toDouble(), nullptr);
                break;
            case QMetaType::QDate: {
                lxw_datetime d = dateTimeOf(value.toDate(), QTime(0, 0));
                worksheet_write_datetime(sheet, row, col, &d, date);
                break;
            }
            case QMetaType::QDateTime: {
                const QDateTime moment = value.toDateTime();
                lxw_datetime d = dateTimeOf(moment.date(), moment.time());
                worksheet_write_datetime(sheet, row, col, &d, dateTime);
                break;
            }
            case QMetaType::QTime: {
                lxw_datetime d = dateTimeOf(QDate(), value.toTime());
                worksheet_write_datetime(sheet, row, col, &d, time);
                break;
            }
            // Types without a case above end up here as text, a bool for instance as "true".
            default: {
                const QString text = value.toString();
                if (!text.isEmpty())
                    worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
            }
            }
            // Later rows are still written in full; they just no longer widen the column.
            if (r < WidthRows)
                widths[c] = std::max(widths[c], textWidth(value));
        }
    }
    // Two characters of room are added before the cap: a widest cell of 10 gives 12, one of 70
    // gives 60 and not 72.
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(widths[c] + 2, WidthCap),
                             nullptr);

    // Closing frees the workbook with its sheet and formats even when it fails, so none of these
    // pointers may be used afterwards.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        error = QStringLiteral("无法写入文件 %1：%2")
                    .arg(path, QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    QFile written(file);
    if (!written.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("无法写入文件 %1：%2").arg(path, written.errorString());
        return false;
    }
    return TSafeFile::Write(path, written.readAll(), error);
}
