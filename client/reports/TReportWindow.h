#pragma once

#include "TReportDocument.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;

// The report as a word processor would show it: a preview of its pages, and
// the ways out: the printer, a PDF, an OpenDocument text, the desktop's word
// processor. The title says when the report stopped before its end.
class TReportWindow : public QDialog {
    Q_OBJECT
public:
    TReportWindow(TReportDocument document, const QString& title, bool complete,
                  QWidget* parent = nullptr);
    ~TReportWindow() override;

    const QString Title;
    const bool Complete;
    const TReportDocument Document;

    QPrintPreviewWidget* Preview;
    QPushButton *ButtonPrint, *ButtonPdf, *ButtonOdt, *ButtonOpen, *ButtonClose;
    // What a print preview offers everywhere: zoom, the two fits, the pages.
    // The arrow keys and Page Up / Page Down move through the pages too.
    QPushButton *ButtonZoomIn, *ButtonZoomOut, *ButtonFitWidth, *ButtonWholePage, *ButtonPrior,
        *ButtonNext;
    QLabel* LabelPage;

    // Moves `pages` pages on (back when negative), staying within the report.
    void GoToPage(int page);
    void StepPages(int pages);
    // "第 n 页，共 m 页".
    static QString PageText(int page, int count);

    // Whether the desktop has a program for OpenDocument text.
    std::function<bool()> HasWordProcessor;

    void ButtonPrintClick();
    void ButtonPdfClick();
    void ButtonOdtClick();
    // Writes the report as .odt into the temporary folder and opens it.
    void ButtonOpenClick();

    // Saves to `path` (its suffix decides the kind); a message when it fails.
    bool SaveAs(const QString& path);
    // The file name offered when saving: the title without characters that
    // file names cannot carry.
    QString SuggestedName(const QString& suffix) const;
    // The title shown: the report's, marked when it is incomplete.
    static QString WindowTitle(const QString& title, bool complete);

private:
    // Asks for the file through the dialog seam, offering one kind.
    void save(const QString& filter, const QString& suffix);

    std::unique_ptr<QPrinter> printer_;
};
