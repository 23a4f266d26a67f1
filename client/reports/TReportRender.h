#pragma once

#include "TReportDocument.h"

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;

// The outputs of a report, all read from its TReportDocument.
namespace ReportRender {

// The installed face a report's font name stands for: "黑体" (and a run
// without a font) is the CJK sans face that setup installs.
QString FontFamily(const QString& name);

// The report as an OpenDocument text (.odt): fonts, sizes and alignment set
// for Western and Asian script alike, the cells as one bordered table.
QByteArray Odt(const TReportDocument& document, const QString& title);

// Lays the report out on the pages of a PDF writer or printer (the preview's
// too) and paints them, numbered at the foot.
void Print(const TReportDocument& document, QPagedPaintDevice& device);
// The report as PDF bytes, A4.
QByteArray Pdf(const TReportDocument& document, const QString& title);

// The file kinds a report is saved as, by the file's suffix.
enum class FileKind { None, Pdf, Odt, Text };
FileKind KindOf(const QString& path);

// Writes the report to `path` whole or not at all (never a half-written
// file under that name). False with `error` saying why.
bool Save(const TReportDocument& document, const QString& title, const QString& path,
          QString& error);

} // namespace ReportRender
