/*
 * Takes a tree node through a choice of report kind, a build into a document held in memory, and a
 * window that shows that document.
 */
#include "TPrintCommand.h"

#include "TMessages.h"
#include "TReportBuilder.h"
#include "TReportProgress.h"
#include "TReportWindow.h"
#include "UnitPrintType.h"

void PrintReport(QWidget* parent, const TBrowserSession& session, TDBDataModule& db,
                 TBrowserSession::NodeId node)
{
    if (node == TBrowserSession::None || !session.Tree.IsAlive(node))
        return;
    int printType = -1;
    {
        TDlgPrint dialog(parent);
        dialog.exec();
        printType = dialog.PrintType;
    }
    if (printType == -1)
        return;

    const TReportKind kind = printType == 0 ? TReportKind::List : TReportKind::Summary;
    TReportDocument document;
    TReportBuilder::Outcome outcome;
    {
        // The inner block ends the progress dialog and the builder, which holds a reference to
        // document, before document is moved into the window.
        TReportProgress progress(parent);
        TReportBuilder builder(session, db, document);
        builder.Progress = [&progress](int done, int total) { return progress.Step(done, total); };
        outcome = builder.Build(node, kind);
    }
    if (outcome == TReportBuilder::Cancelled)
        return;
    // Stopped and Incomplete reports get no finished message, yet still open in the window.
    if (outcome == TReportBuilder::Complete)
        TMessages::Instance().Information(TReportBuilder::FinishedText);
    TReportWindow window(std::move(document),
                         session.Tree.Text(node) + TReportBuilder::TitleSuffix(kind),
                         outcome == TReportBuilder::Complete, parent);
    window.exec();
}
