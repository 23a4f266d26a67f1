/*
 * Shows a window-modal progress dialog that a long job drives through Step(), whose result tells
 * it whether to go on.
 */
#include "TReportProgress.h"

#include "SongFont.h"
#include "TReportBuilder.h"

#include <QCoreApplication>

TReportProgress::TReportProgress(QWidget* parent)
    : QProgressDialog(TReportBuilder::BusyText, QStringLiteral("取消"), 0, 1, parent)
{
    setObjectName(QStringLiteral("ReportProgress"));
    setWindowTitle(QStringLiteral("打印"));
    setFont(SongFont());
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(300);
    setAutoClose(false);
    setAutoReset(false);
    sinceRepaint_.start();
}

bool TReportProgress::Step(int done, int total)
{
    // The first and last steps are shown whatever the time; others at most every 50 ms.
    // processEvents() lets a click on the cancel button arrive.
    if (done == 0 || done == total || sinceRepaint_.elapsed() >= 50) {
        if (maximum() != total)
            setMaximum(qMax(total, 1));
        setValue(done);
        QCoreApplication::processEvents();
        sinceRepaint_.restart();
    }
    return !wasCanceled();
}
