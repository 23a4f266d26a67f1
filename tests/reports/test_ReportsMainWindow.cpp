// Ctrl+P on the main window runs the print command on the selected node.
#include "MainWindowAccess.h"
#include "MainWindowFixture.h"
#include "ReportFixture.h"
#include "ReportModals.h"

#include <QTest>

namespace {

TEST(MainWindowPrint, CtrlPOpensTheDialogAndTheReportOfTheSelectedNode)
{
    // The lambda adds the report system through the fixture, so the record 乙(2) is there for
    // Select on the next line.
    MainWindowFixture w(TBackend::SQLite, false, [](TBrowserFixture& f) { AddReportSystem(f); });
    w.Select("乙(2)");
    w.form->show();
    QApplication::setActiveWindow(w.form.get());
    EXPECT_EQ(Controls(*w.form).ActionPrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

    // Both handlers have to be set before the key press, because title and text are filled in only
    // while the report window's handler runs.
    ModalScript script;
    script.onDialog = [](TDlgPrint& d) {
        d.TypeItems[1]->click();
        d.SpeedButton1->click();
    };
    QString title, text;
    script.onWindow = [&](TReportWindow& r) {
        title = r.windowTitle();
        text = r.Document.PlainText();
    };
    QTest::keyClick(w.form.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(script.dialogs, 1);
    EXPECT_EQ(script.windows, 1);
    EXPECT_EQ(title, "乙(2) 汇总报表");
    // The 3 is 乙一's own quantity; the 5 is the sum over its children, c with 5 and c2 with none.
    EXPECT_TRUE(text.contains("【名称】:乙一  【数量】:3  【数量】总计:5  ")) << text.toStdString();
    EXPECT_EQ(w.f.Messages.Texts(), QStringList{"创建报表完毕！"});
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before any widget, so it is made before the tests run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
