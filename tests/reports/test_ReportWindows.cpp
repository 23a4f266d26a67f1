// The print command's windows under the offscreen platform.
#include "ReportFixture.h"
#include "ReportModals.h"
#include "TDialogs.h"
#include "TLauncher.h"
#include "TPrintCommand.h"
#include "TReportProgress.h"
#include "TReportRender.h"
#include "TReportWindow.h"
#include "UnitPrintType.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(DlgPrint, LaidOutAsTheDialogAndAnswersTheChosenType)
{
    TDlgPrint d;
    EXPECT_EQ(d.windowTitle(), "打印类型选择");
    EXPECT_EQ(d.size(), QSize(223, 124));
    EXPECT_EQ(d.TypeRadioGroup->title(), "请选择打印类型");
    EXPECT_EQ(d.TypeRadioGroup->geometry(), QRect(0, 0, 223, 89));
    EXPECT_EQ(d.TypeItems[0]->text(), "打印选中条目下所有记录的清单");
    EXPECT_EQ(d.TypeItems[1]->text(), "打印选中条目下的汇总报表");
    EXPECT_TRUE(d.TypeItems[0]->isChecked());
    EXPECT_EQ(d.SpeedButton1->text(), "确定");
    EXPECT_EQ(d.SpeedButton1->geometry(), QRect(16, 96, 73, 22));
    EXPECT_EQ(d.SpeedButton2->text(), "取消");
    EXPECT_EQ(d.SpeedButton2->geometry(), QRect(136, 96, 73, 22));
    EXPECT_TRUE(d.SpeedButton1->autoRaise());
    // -1 means no answer yet, and it is also what a cancelled dialog leaves.
    EXPECT_EQ(d.PrintType, -1);
    // Blue text on white: the items' pixels hold blue and no other colour.
    d.show();
    const QImage items = d.TypeRadioGroup->grab().toImage();
    int blue = 0, other = 0;
    for (int y = 0; y < items.height(); ++y)
        for (int x = 0; x < items.width(); ++x) {
            const QColor c = items.pixelColor(x, y);
            // Pure blue (0, 0, 255) counts as blue and black as other. A smoothed edge such as
            // (128, 128, 255) counts as neither, so the blending with the white ground does not
            // disturb the result.
            if (c.blue() > 200 && c.red() < 120 && c.green() < 120)
                ++blue;
            else if (c.red() < 100 && c.green() < 100 && c.blue() < 100)
                ++other; // dark text that is not blue
        }
    EXPECT_GT(blue, 100);
    // The grab takes in the group's frame and the radio marks too, hence a tenth is tolerated
    // instead of none.
    EXPECT_LT(other, blue / 10);

    // The third case picks item 1 and then cancels: the answer must be -1, not the item that was
    // checked.
    const struct {
        int item;
        bool ok;
        int printType;
    } cases[] = {{0, true, 0}, {1, true, 1}, {1, false, -1}};
    // A new dialog for each case, so that no answer is carried over from the one before.
    for (const auto& c : cases) {
        TDlgPrint dialog;
        dialog.show();
        dialog.TypeItems[c.item]->click();
        (c.ok ? dialog.SpeedButton1 : dialog.SpeedButton2)->click();
        EXPECT_EQ(dialog.PrintType, c.printType) << c.item << c.ok;
        EXPECT_FALSE(dialog.isVisible());
    }
}

// A session on the report tables, ready to print. The system must be added before Start, and the
// change to the root node enters it, which NodeWithText needs to find the records. Messages from
// this set-up are cleared, so the tests see just those of the print command.
struct Printing {
    TBrowserFixture f{TBackend::SQLite};
    TScopedLauncherRecorder launches;
    TBrowserSession* s;
    Printing()
    {
        AddReportSystem(f);
        s = &f.Start();
        s->TreeViewChange(s->Tree.Root(0));
        f.Messages.Clear();
    }
};

TEST(PrintCommand, CancellingTheDialogWritesNothing)
{
    Printing p;
    // The script has to exist before PrintReport, which does not return while one of its windows
    // is open; the script's timer answers from inside that wait.
    ModalScript script;
    script.onDialog = [](TDlgPrint& d) { d.SpeedButton2->click(); };
    // No window is expected, but one that came up by mistake should show in the count below
    // instead of throwing from an empty callback.
    script.onWindow = [](TReportWindow&) {};
    PrintReport(nullptr, *p.s, p.f.Db, p.s->Tree.Root(0));
    EXPECT_EQ(script.dialogs, 1);
    EXPECT_EQ(script.windows, 0);
    EXPECT_TRUE(p.f.Messages.entries.isEmpty());

    // Without a selected node nothing opens at all.
    PrintReport(nullptr, *p.s, p.f.Db, TBrowserSession::None);
    // The count is still the 1 of the first call.
    EXPECT_EQ(script.dialogs, 1);
}

TEST(PrintCommand, BothKindsOpenTheReportWindowWhichSavesThem)
{
    // The number serves both as the index of the radio button and as the type the dialog answers:
    // 0 is the list, 1 the summary.
    for (const int kind : {0, 1}) {
        Printing p;
        ModalScript script;
        script.onDialog = [kind](TDlgPrint& d) {
            d.TypeItems[kind]->click();
            d.SpeedButton1->click();
        };
        const QString pdf = p.f.Folder.Path("r.pdf");
        QString title;
        // Runs inside PrintReport while the window is open. A failing ASSERT leaves just this
        // lambda, and the script still closes the window afterwards.
        script.onWindow = [&](TReportWindow& w) {
            title = w.windowTitle();
            EXPECT_EQ(w.Preview->pageCount(), 1);
            // Supplies the file name in place of a file dialog and records what was asked, so the
            // click on ButtonPdf opens no further modal window.
            TScopedDialogAnswers answers;
            answers.files = {pdf};
            w.ButtonPdf->click();
            ASSERT_EQ(answers.asked.size(), 1);
            EXPECT_TRUE(answers.asked[0].Save);
            EXPECT_EQ(answers.asked[0].Filter, "PDF 文件(*.pdf)|*.pdf");
            EXPECT_TRUE(answers.asked[0].Start.endsWith("/" + w.Title + ".pdf"));
        };
        const TBrowserSession::NodeId node = NodeWithText(*p.s, "甲(1)");
        PrintReport(nullptr, *p.s, p.f.Db, node);
        EXPECT_EQ(script.windows, 1);
        EXPECT_EQ(title, kind == 0 ? "甲(1) 清单" : "甲(1) 汇总报表");
        EXPECT_EQ(p.f.Messages.Texts(), QStringList{"创建报表完毕！"});
        EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF-"));
    }
}

TEST(PrintCommand, ACancelledProgressDialogStopsTheReport)
{
    Printing p;
    TReportProgress progress;
    TReportDocument document;
    TReportBuilder builder(*p.s, p.f.Db, document);
    int steps = 0;
    // The second call cancels before it asks Step, so that same call already passes the refusal to
    // the builder. Steps staying at 2 shows that the builder asked no more after it.
    builder.Progress = [&](int done, int total) {
        if (++steps == 2)
            progress.cancel();
        return progress.Step(done, total);
    };
    EXPECT_EQ(builder.Build(p.s->Tree.Root(0), TReportKind::List), TReportBuilder::Cancelled);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(progress.labelText(), "正在创建报表...请稍候");
}

// Feeds the commands straight into the document, without a recorder and From in between.
TReportDocument SmallDocument()
{
    TReportDocument d;
    d.StartOfDocument();
    d.Insert("报表");
    return d;
}

TEST(ReportWindow, MarksAnIncompleteReportAndReportsWhatFails)
{
    TScopedMessageRecorder messages;
    TScopedLauncherRecorder launches;
    // The last argument says whether the report is complete. False adds the mark to the window's
    // title but not to the suggested file name, where the slash becomes "_" because it would
    // separate folders.
    TReportWindow w(SmallDocument(), "甲/乙 清单", false);
    EXPECT_EQ(w.windowTitle(), "甲/乙 清单（未完成）");
    EXPECT_EQ(w.SuggestedName("odt"), "甲_乙 清单.odt");
    for (QPushButton* b : {w.ButtonPrint, w.ButtonPdf, w.ButtonOdt, w.ButtonOpen, w.ButtonClose})
        EXPECT_FALSE(b->text().isEmpty());

    // A cancelled save writes nothing and says nothing.
    TTestFolder folder;
    TScopedDialogAnswers answers;
    // Taken in order by the three clicks on ButtonOdt below: a cancelled dialog, a place where no
    // file can be made, and a name without a suffix.
    answers.files = {std::nullopt, QString("/proc/报表.odt"), folder.Path("saved")};
    w.ButtonOdt->click();
    EXPECT_TRUE(messages.entries.isEmpty());
    EXPECT_EQ(answers.asked.value(0).Filter, "OpenDocument 文本(*.odt)|*.odt");

    // A folder that cannot be written: the message names the file.
    w.ButtonOdt->click();
    ASSERT_EQ(messages.entries.size(), 1);
    EXPECT_EQ(messages.entries[0].kind, TMessages::Kind::Error);
    EXPECT_TRUE(messages.entries[0].text.contains("/proc/报表.odt"));

    // A name without a suffix gets the kind's.
    w.ButtonOdt->click();
    EXPECT_TRUE(ReadAll(folder.Path("saved.odt")).startsWith("PK"));

    // Without a program for .odt the button says so and starts nothing.
    messages.Clear();
    // The test for a word processor is replaced, so the outcome does not depend on what is
    // installed on the machine.
    w.HasWordProcessor = [] { return false; };
    w.ButtonOpen->click();
    ASSERT_EQ(messages.entries.size(), 1);
    EXPECT_TRUE(messages.entries[0].text.contains(".odt"));
    EXPECT_TRUE(launches.entries.isEmpty());

    // It goes into a folder only the user can read, which the next run clears.
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    // Points the cache at the test's folder, so the click neither clears nor fills the user's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.Path("cache")));
    const QString earlier = folder.WriteBytes("cache/Shell/reports/earlier.odt", "PK");
    {
        // The modification time can be set on an open file only, and the inner block closes it
        // again before the window clears the folder. A day back makes it a file of an earlier run.
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                     QFileDevice::FileModificationTime));
    }
    w.HasWordProcessor = [] { return true; };
    w.ButtonOpen->click();
    // Put back before the ASSERT below, which could leave the test early.
    qputenv("XDG_CACHE_HOME", savedCache);
    ASSERT_EQ(launches.entries.size(), 1);
    const QString opened = launches.entries[0].command;
    EXPECT_TRUE(opened.endsWith(".odt"));
    EXPECT_TRUE(opened.startsWith(folder.Path("cache/Shell/reports/")));
    EXPECT_TRUE(ReadAll(opened).startsWith("PK"));
    // In Qt's permission flags 0x0070 is the group and 0x0007 the others; these are hexadecimal
    // digits, not the octal ones of chmod.
    EXPECT_EQ(QFileInfo(QFileInfo(opened).absolutePath()).permissions() & 0x0077, 0)
        << "group and others may not look in";
    EXPECT_FALSE(QFileInfo::exists(earlier)) << "what an earlier run left is gone";
}

// A report of `cells` records, each with a separator as wide as the page.
TReportDocument LongDocument(int cells)
{
    TReportRecorder w;
    w.StartOfDocument();
    w.Insert("长报表");
    w.TableInsertTable({2, 1, 1, 0, 0, 1, 1});
    for (int i = 1; i <= cells; ++i) {
        w.TableInsertCells();
        w.Font("黑体");
        // Odd records are set in 11 and even ones in 8, so the rows differ in height.
        w.FontSize(i % 2 ? 11 : 8);
        w.Insert(QStringLiteral("【名称】:第%1条  ").arg(i));
        w.LineDown();
        w.TableInsertCells();
        w.FontSize(14); // wider than the page's text
        // A full-width sign is as wide as the font size, so the line needs 39 × 14 = 546 points.
        w.Insert(QString(39, QChar(0xFF0D)));
        w.LineDown();
    }
    // All 150 separators must survive this call; the PDF test counts them.
    w.TableDeleteRow();
    return TReportDocument::From(w.Stream);
}

TEST(ReportWindow, ZoomsFitsAndStepsThroughThePagesByButtonsAndKeys)
{
    TReportWindow w(LongDocument(150), "长报表", true);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    const int pages = w.Preview->pageCount();
    // The key steps below go as far as page 4.
    ASSERT_GE(pages, 4);
    EXPECT_EQ(w.LabelPage->text(), QStringLiteral("第 1 页，共 %1 页").arg(pages));

    const qreal start = w.Preview->zoomFactor();
    w.ButtonZoomIn->click();
    EXPECT_GT(w.Preview->zoomFactor(), start);
    // The first click out just undoes the click in; it takes the second to get below the start.
    w.ButtonZoomOut->click();
    w.ButtonZoomOut->click();
    EXPECT_LT(w.Preview->zoomFactor(), start);
    w.ButtonFitWidth->click();
    EXPECT_EQ(w.Preview->zoomMode(), QPrintPreviewWidget::FitToWidth);
    w.ButtonWholePage->click();
    EXPECT_EQ(w.Preview->zoomMode(), QPrintPreviewWidget::FitInView);

    // Each step starts from the page the one before it left: 2, 3, 4, back to 3, 2, 1, still 1,
    // then 2 and 1 by the buttons. Reordering the rows changes the expected pages.
    const struct {
        int key; // 0: a button
        QPushButton* button;
        int page;
    } steps[] = {
        {Qt::Key_PageDown, nullptr, 2}, {Qt::Key_Right, nullptr, 3}, {Qt::Key_Down, nullptr, 4},
        {Qt::Key_PageUp, nullptr, 3},   {Qt::Key_Left, nullptr, 2},  {Qt::Key_Up, nullptr, 1},
        {Qt::Key_Up, nullptr, 1}, // nothing before the first
        {0, w.ButtonNext, 2},           {0, w.ButtonPrior, 1},
    };
    // Keys are sent to the preview, not to the window, so the window must turn pages for keys that
    // reach its child. The label is compared after every step, as it has to follow the page.
    for (const auto& step : steps) {
        if (step.button)
            step.button->click();
        else
            QTest::keyClick(w.Preview, Qt::Key(step.key));
        EXPECT_EQ(w.Preview->currentPage(), step.page) << step.key;
        EXPECT_EQ(w.LabelPage->text(),
                  QStringLiteral("第 %1 页，共 %2 页").arg(step.page).arg(pages));
    }
    // A number past the end is brought back to the last page.
    w.GoToPage(pages + 5); // nothing after the last
    EXPECT_EQ(w.Preview->currentPage(), pages);
}

// Run by hand for a look at the report window, zoomed in on its second page:
//   xvfb-run -a test_reports_windows --gtest_also_run_disabled_tests --gtest_filter=*Screenshot*
// with SHELL_SCREENSHOT naming the picture to write (and QT_QPA_PLATFORM unset).
TEST(ReportWindow, DISABLED_Screenshot)
{
    TReportWindow w(LongDocument(150), "长报表", true);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.ButtonZoomIn->click();
    w.ButtonZoomIn->click();
    w.StepPages(1);
    // Lets the zoom and the page change be carried out before the window is grabbed.
    QApplication::processEvents();
    const QString path = qEnvironmentVariable("SHELL_SCREENSHOT", "/tmp/report-window.png");
    EXPECT_TRUE(w.grab().save(path));
}

// A long report runs over pages: every cell once, in order, the pages numbered.
TEST(ReportPdf, ALongReportRunsOverNumberedPagesInOrder)
{
    TTestFolder folder;
    const QString pdf = folder.WriteBytes(
        "long.pdf", ReportRender::Pdf(LongDocument(150), QStringLiteral("长报表")));
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // pdftotext ends each page with a form feed; the empty part after the last one would otherwise
    // count as a page.
    const QStringList pages = out.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 4);
    qsizetype at = 0;
    for (int i = 1; i <= 150; ++i) {
        // Each search starts where the last record was found, so a record out of order is missed.
        // The closing 条 keeps record 1 from matching record 10.
        const qsizetype found = out.indexOf(QStringLiteral("【名称】:第%1条").arg(i), at);
        ASSERT_GE(found, 0) << i;
        at = found;
    }
    // The page number is the last text on its page: index 0 ends with "1".
    for (int p = 0; p < pages.size(); ++p)
        EXPECT_TRUE(pages[p].trimmed().endsWith(QString::number(p + 1))) << p;
    // The separator stays one line: never a wrapped remainder.
    EXPECT_EQ(out.count(QString(39, QChar(0xFF0D))), 150);
}

} // namespace

// The tests build widgets, which need a QApplication first, so the program has its own main. It
// lives until all tests have run.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
