/*
 * Shows a finished report in a preview window and offers to print it, save it or open it in a word
 * processor. The preview and the printer are both painted by ReportRender::Print() from the same
 * Document. The file buttons meet in SaveAs(), which reports a failure itself, so callers only
 * need its result. Page buttons and keys go through StepPages() to GoToPage(), where the range is
 * kept.
 */
#include "TReportWindow.h"

#include "ReportsLog.h"
#include "SongFont.h"
#include "TDialogs.h"
#include "TLauncher.h"
#include "TMessages.h"
#include "TProgramFolders.h"
#include "TReportRender.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The desktop's answer for .odt files: a program's entry, or nothing.
bool desktopOpensOdt()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"),
                 QStringLiteral("application/vnd.oasis.opendocument.text")});
    // False also when xdg-mime cannot be started. The call blocks the window for up to five
    // seconds.
    if (!query.waitForFinished(5000))
        return false;
    // An empty answer means that no program is registered, even when the exit code is 0.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

TReportWindow::TReportWindow(TReportDocument document, const QString& title, bool complete,
                             QWidget* parent)
    : QDialog(parent, Qt::Window), Title(title), Complete(complete), Document(std::move(document)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("ReportWindow"));
    setWindowTitle(WindowTitle(title, complete));
    setFont(SongFont());
    resize(820, 900);
    // Stored here but called at each click of the open button, so a program installed while the
    // window is open is found.
    HasWordProcessor = desktopOpensOdt;

    printer_->setPageSize(QPageSize(QPageSize::A4));
    printer_->setDocName(title);
    Preview = new QPrintPreviewWidget(printer_.get(), this);
    Preview->setObjectName(QStringLiteral("Preview"));
    // Runs again whenever the preview needs its pages, so it reads Document afresh each time.
    connect(Preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { ReportRender::Print(Document, *printer); });

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, and Enter would press one of them.
        b->setAutoDefault(false);
        return b;
    };
    ButtonPrint = button("ButtonPrint", QStringLiteral("打印…"));
    ButtonPdf = button("ButtonPdf", QStringLiteral("保存为PDF…"));
    ButtonOdt = button("ButtonOdt", QStringLiteral("保存为文档…"));
    ButtonOpen = button("ButtonOpen", QStringLiteral("用文字处理器打开"));
    ButtonClose = button("ButtonClose", QStringLiteral("关闭"));
    connect(ButtonPrint, &QPushButton::clicked, this, &TReportWindow::ButtonPrintClick);
    connect(ButtonPdf, &QPushButton::clicked, this, &TReportWindow::ButtonPdfClick);
    connect(ButtonOdt, &QPushButton::clicked, this, &TReportWindow::ButtonOdtClick);
    connect(ButtonOpen, &QPushButton::clicked, this, &TReportWindow::ButtonOpenClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);

    ButtonZoomIn = button("ButtonZoomIn", QStringLiteral("放大"));
    ButtonZoomOut = button("ButtonZoomOut", QStringLiteral("缩小"));
    ButtonFitWidth = button("ButtonFitWidth", QStringLiteral("适合宽度"));
    ButtonWholePage = button("ButtonWholePage", QStringLiteral("整页"));
    ButtonPrior = button("ButtonPrior", QStringLiteral("上一页"));
    ButtonNext = button("ButtonNext", QStringLiteral("下一页"));
    LabelPage = new QLabel(this);
    LabelPage->setObjectName(QStringLiteral("LabelPage"));
    connect(ButtonZoomIn, &QPushButton::clicked, this, [this] { Preview->zoomIn(); });
    connect(ButtonZoomOut, &QPushButton::clicked, this, [this] { Preview->zoomOut(); });
    connect(ButtonFitWidth, &QPushButton::clicked, Preview, &QPrintPreviewWidget::fitToWidth);
    connect(ButtonWholePage, &QPushButton::clicked, Preview, &QPrintPreviewWidget::fitInView);
    connect(ButtonPrior, &QPushButton::clicked, this, [this] { StepPages(-1); });
    connect(ButtonNext, &QPushButton::clicked, this, [this] { StepPages(1); });
    // The preview tells of a new page count and of scrolling to another page.
    connect(Preview, &QPrintPreviewWidget::previewChanged, this,
            [this] { LabelPage->setText(PageText(Preview->currentPage(), Preview->pageCount())); });
    const struct {
        QKeySequence key;
        int pages;
    } keys[] = {{Qt::Key_PageUp, -1},  {Qt::Key_Left, -1}, {Qt::Key_Up, -1},
                {Qt::Key_PageDown, 1}, {Qt::Key_Right, 1}, {Qt::Key_Down, 1}};
    // The shortcuts belong to the window, so they work whichever button has the focus. The step is
    // copied into the lambda because `keys` is gone once the constructor returns.
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(k.key, this);
        connect(shortcut, &QShortcut::activated, this,
                [this, pages = k.pages] { StepPages(pages); });
    }

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {ButtonPrint, ButtonPdf, ButtonOdt, ButtonOpen})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(ButtonClose);
    auto* view = new QHBoxLayout;
    for (QPushButton* b : {ButtonZoomIn, ButtonZoomOut, ButtonFitWidth, ButtonWholePage})
        view->addWidget(b);
    view->addStretch();
    view->addWidget(ButtonPrior);
    view->addWidget(LabelPage);
    view->addWidget(ButtonNext);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(view);
    // The stretch of 1 gives the preview all the height the button rows do not need.
    layout->addWidget(Preview, 1);
}

QString TReportWindow::PageText(int page, int count)
{
    return QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(count);
}

void TReportWindow::GoToPage(int page)
{
    // The inner max keeps the upper bound at 1 while the preview has no pages; std::clamp is
    // undefined when the upper bound is below the lower. With 3 pages, a request for 4 gives 3 and
    // for 0 gives 1.
    Preview->setCurrentPage(std::clamp(page, 1, std::max(1, Preview->pageCount())));
    LabelPage->setText(PageText(Preview->currentPage(), Preview->pageCount()));
}

void TReportWindow::StepPages(int pages)
{
    // The sum may fall outside the pages at either end; GoToPage() brings it back.
    GoToPage(Preview->currentPage() + pages);
}

// Defined here, where QPrinter is a complete type, as the unique_ptr needs in order to delete it.
TReportWindow::~TReportWindow() = default;

QString TReportWindow::WindowTitle(const QString& title, bool complete)
{
    return complete ? title : title + QStringLiteral("（未完成）");
}

QString TReportWindow::SuggestedName(const QString& suffix) const
{
    QString name = Title;
    // A slash left in the title would be read as a folder when the name is joined to a path. "A/B:
    // C" becomes "A_B_ C".
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, u'_');
    return name.trimmed() + u'.' + suffix;
}

bool TReportWindow::SaveAs(const QString& path)
{
    QString error;
    if (ReportRender::Save(Document, Title, path, error))
        return true;
    qCInfo(lcReports).noquote() << "the report" << Title << "was not saved as" << path << "--"
                                << error;
    TMessages::Instance().Error(error);
    return false;
}

void TReportWindow::save(const QString& filter, const QString& suffix)
{
    TDialogs::FileQuestion question;
    question.Save = true;
    question.Start = QDir::home().filePath(SuggestedName(suffix));
    question.Filter = filter;
    const std::optional<QString> path = TDialogs::Instance().AskFile(question, this);
    if (!path)
        return;
    QString file = *path;
    // A name without a known suffix gets the button's own: "june" becomes "june.pdf", "june.v2"
    // becomes "june.v2.pdf". A known one is kept and decides the format, so "june.txt" is saved as
    // text from either button.
    if (ReportRender::KindOf(file) == ReportRender::FileKind::None)
        file += u'.' + suffix;
    SaveAs(file);
}

void TReportWindow::ButtonPdfClick()
{
    save(QStringLiteral("PDF 文件(*.pdf)|*.pdf"), QStringLiteral("pdf"));
}

void TReportWindow::ButtonOdtClick()
{
    save(QStringLiteral("OpenDocument 文本(*.odt)|*.odt"), QStringLiteral("odt"));
}

void TReportWindow::ButtonPrintClick()
{
    // The dialog changes the printer that the preview also uses. Print() measures the page only
    // after the dialog is accepted, so the paper chosen there sets the layout.
    QPrintDialog dialog(printer_.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        ReportRender::Print(Document, *printer_);
}

void TReportWindow::ButtonOpenClick()
{
    // Asked first, so that no file is written when nothing could open it.
    if (!HasWordProcessor()) {
        TMessages::Instance().Warning(QStringLiteral(
            "没有可以打开 OpenDocument 文本（.odt）的程序。请用“保存为文档…”保存报表，"
            "或安装一个文字处理器。"));
        return;
    }
    // The word processor reads the file after this window has gone: it stays,
    // in a folder only the user can read, until a later run clears it.
    const QString folder = TProgramFolders::PrivateFolder(QStringLiteral("reports"));
    if (folder.isEmpty()) {
        TMessages::Instance().Error(
            QStringLiteral("无法建立只有本用户能读的报表文件夹，报表没有打开。"));
        return;
    }
    // Eight hexadecimal digits make each name different, so opening a report again does not
    // overwrite a copy still open elsewhere. The name ends in .odt, which is what KindOf() goes
    // by.
    const QString path = QDir(folder).filePath(
        SuggestedName(QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".odt")));
    // SaveAs() has already shown the error on failure, so the program is simply not started.
    if (SaveAs(path))
        RunProgram(path);
}
