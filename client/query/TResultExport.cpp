/*
 * Turns a query result into CSV, tab-separated text or a workbook, with the rows in their present
 * order. Csv and Tsv build their lines with the same helper, which marks texts that look like
 * formulas and then quotes where needed; a workbook gets typed values through Value instead. Save
 * picks between CSV and workbook by the path's suffix and refuses any other.
 */
#include "TResultExport.h"

#include "TSafeFile.h"
#include "TXlsxWriter.h"

namespace {

QString line(const TQueryResult& result, int row, QChar separator)
{
    QString text;
    for (int c = 0; c < result.ColumnCount(); ++c) {
        if (c > 0)
            text += separator;
        // A negative row asks for the header line. SafeCell comes before the quoting, so its
        // apostrophe lands inside the quotes: =A1&"x" becomes "'=A1&""x""".
        QString cell = ResultExport::SafeCell(row < 0 ? result.Headers[c] : result.Cell(row, c));
        if (cell.contains(separator) || cell.contains(u'"') || cell.contains(u'\n') ||
            cell.contains(u'\r'))
            cell = u'"' + cell.replace(u'"', QStringLiteral("\"\"")) + u'"';
        text += cell;
    }
    return text;
}

} // namespace

ResultExport::FileKind ResultExport::KindOf(const QString& path)
{
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return FileKind::Xlsx;
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return FileKind::Csv;
    return FileKind::None;
}

QString ResultExport::DialogFilter()
{
    return QStringLiteral("Excel 工作簿(*.xlsx)|*.xlsx|CSV 文件(*.csv)|*.csv");
}

QVariant ResultExport::Value(const TQueryResult& result, int row, int column)
{
    if (column == 0)
        return double(row + 1);
    return CellValue(result.FormOf(column), result.Cell(row, column));
}

QString ResultExport::SafeCell(const QString& text)
{
    if (text.isEmpty() || !QStringLiteral("=+-@").contains(text[0]))
        return text;
    bool number = false;
    // "-5" reads as a number and stays as it is, while "-5 kg" and "+A1" get the apostrophe.
    text.toDouble(&number);
    return number ? text : u'\'' + text;
}

QByteArray ResultExport::Csv(const TQueryResult& result)
{
    QString text = line(result, -1, u',') + QStringLiteral("\r\n");
    for (int r = 0; r < result.RowCount; ++r)
        text += line(result, r, u',') + QStringLiteral("\r\n");
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString ResultExport::Tsv(const TQueryResult& result, const QList<int>& rows)
{
    QString text = line(result, -1, u'\t') + u'\n';
    // Rows are positions as shown, counted from 0; a negative one would repeat the header line.
    for (const int r : rows)
        text += line(result, r, u'\t') + u'\n';
    return text;
}

bool ResultExport::Save(const TQueryResult& result, const QString& path, QString& error)
{
    switch (KindOf(path)) {
    case FileKind::Csv:
        return TSafeFile::Write(path, Csv(result), error);
    case FileKind::Xlsx:
        return TXlsxWriter::Write(
            path, result.Headers, result.RowCount,
            [&](int row, int column) { return Value(result, row, column); }, error);
    case FileKind::None:
        break;
    }
    error = QStringLiteral("无法写入文件 %1：只能导出为 .xlsx 或 .csv 文件").arg(path);
    return false;
}
