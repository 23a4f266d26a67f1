/*
 * Runs read_sheet.py under python3 and turns the JSON it prints into a TSheetRead. ReadXlsx and
 * ReadCsv differ only in the kind they pass to the script.
 */
#include "SheetReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Turns a JSON array of arrays into rows of text. A missing key gives no rows, and a cell that is
// not a JSON string becomes empty text.
QList<QStringList> table(const QJsonValue& value)
{
    QList<QStringList> rows;
    for (const QJsonValue& row : value.toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

TSheetRead read(const QString& kind, const QString& path)
{
    TSheetRead sheet;
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(SHELL_SOURCE_DIR "/tests/support/read_sheet.py"), kind, path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        // The script's own message comes first, then QProcess's, which covers a python3 that never
        // started. Ok stays false.
        sheet.Error = QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return sheet;
    }
    const QJsonObject json = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    sheet.Rows = table(json[QStringLiteral("rows")]);
    sheet.Kinds = table(json[QStringLiteral("kinds")]);
    for (const QJsonValue& w : json[QStringLiteral("widths")].toArray())
        sheet.Widths.append(w.toDouble());
    for (const QJsonValue& b : json[QStringLiteral("bold")].toArray())
        sheet.Bold.append(b.toBool());
    sheet.Bom = json[QStringLiteral("bom")].toBool();
    sheet.Ok = true;
    return sheet;
}

} // namespace

TSheetRead ReadXlsx(const QString& path)
{
    return read(QStringLiteral("xlsx"), path);
}

TSheetRead ReadCsv(const QString& path)
{
    return read(QStringLiteral("csv"), path);
}
