// Skiff's main window under the offscreen platform, with its own receiving
// server and presence endpoint, inside a network namespace of the test's own.
#include "SkiffTestNet.h"
#include "TDialogs.h"
#include "uClientMain.h"

#include "TMessages.h"
#include "TestFiles.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs this thread's event loop in slices of up to 20 ms until the condition holds or 120 s have
// passed. Whatever the window does through this loop moves on only while events are processed, so
// a plain sleep here would stall the very thing being waited for. The condition is called many
// times and must bear repeating.
bool WaitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(120000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition that comes true during the last slice still
    // counts; after a timeout this returns false, which the callers' ASSERT_TRUE turns into a
    // failure.
    return condition();
}

// Copies the texts from top to bottom, so that one comparison with a QStringList checks wording,
// order and number of lines together.
QStringList Lines(const QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// The window with its received-files folder and a folder to send from.
struct TWindow {
    // The initializer reads folder, which works because folder is declared, and so built, before
    // window. The body runs last: both directories are made after the window has been constructed
    // with its path.
    TWindow() : window(folder.Path("MyFiles"), "127.0.0.1")
    {
        QDir().mkpath(folder.Path("MyFiles"));
        QDir().mkpath(folder.Path("out"));
    }
    // Keep this above window: members are destroyed in reverse order, so the folder object
    // outlives the window that receives into it.
    TTestFolder folder;
    TFClientMain window;
};

TEST(MainWindow, StartsAsDesigned)
{
    TWindow w;
    TFClientMain& m = w.window;
    EXPECT_EQ(m.windowTitle(), "文件传输机1.0");
    EXPECT_FALSE(m.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(m.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(m.Label1->text(), "对方IP地址：");
    EXPECT_EQ(m.IPEdit->text(), "127.0.0.1");
    EXPECT_EQ(m.IPEdit->geometry(), QRect(96, 9, 185, 20));
    EXPECT_EQ(m.Label2->text(), "线程数：");
    EXPECT_EQ(m.SpinEditThread->value(), 5);
    EXPECT_EQ(m.SpinEditThread->minimum(), 1);
    EXPECT_EQ(m.SpinEditThread->maximum(), 10);
    // At most one character can be typed; the arrows still reach 10.
    m.SpinEditThread->selectAll();
    // The selected 5 is replaced by the "1" and the "0" is then turned away, which leaves "1" and
    // not "10".
    QTest::keyClicks(m.SpinEditThread, "10");
    EXPECT_EQ(m.SpinEditThread->text(), "1");
    m.SpinEditThread->setValue(9);
    m.SpinEditThread->stepUp();
    EXPECT_EQ(m.SpinEditThread->value(), 10);
    m.SpinEditThread->setValue(5);
    EXPECT_EQ(m.BtnSend->text(), "发送文件");
    EXPECT_EQ(m.BtnSend->geometry(), QRect(384, 8, 73, 30));
    EXPECT_EQ(m.BtnClear->text(), "清除日志");
    EXPECT_EQ(m.BtnClose->text(), "关闭");
    EXPECT_EQ(m.CheckBoxProxy->text(), "通过Socket5代理");
    EXPECT_FALSE(m.CheckBoxProxy->isChecked());
    EXPECT_EQ(m.Panel2->height(), 145);
    EXPECT_EQ(m.Panel3->geometry(), QRect(16, 48, 361, 92));
    EXPECT_EQ(m.Panel3->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(m.Label3->text(), "文件传输机");
    EXPECT_EQ(m.Label4->text(), "支持多线程，Socket代理的点对点文件传输软件");
    EXPECT_FALSE(m.Image1->pixmap().isNull());
    // The window has not been shown, so isVisible() would be false for every child; isHidden()
    // tells whether this group itself is hidden.
    EXPECT_TRUE(m.GroupBox1->isHidden());
    EXPECT_EQ(m.EditProxy->text(), "127.0.0.1");
    EXPECT_EQ(m.EditProxyPort->text(), "1080");
    EXPECT_EQ(m.CheckBoxPass->text(), "密码验证");
    EXPECT_FALSE(m.CheckBoxPass->isChecked());
    EXPECT_TRUE(m.GroupBox2->isHidden());
    EXPECT_EQ(m.Label7->text(), "用户名：");
    EXPECT_EQ(m.Label8->text(), "密  码：");
    EXPECT_EQ(m.EditPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(m.GroupBox3->title(), "发送日志");
    EXPECT_EQ(m.GroupBox3->width(), 97);
    EXPECT_EQ(m.GroupBox4->title(), "接收日志");
    EXPECT_EQ(m.GroupBox5->title(), "在线名单");
    EXPECT_EQ(m.GroupBox5->width(), 99);
    for (const QListWidget* list : {m.ListBox1, m.ListBox2, m.ListBox3}) {
        EXPECT_EQ(list->palette().color(QPalette::Base), Qt::black);
        EXPECT_EQ(list->palette().color(QPalette::Text), QColor(0, 255, 0));
    }

    // Listening has begun although the window was never shown.
    EXPECT_TRUE(m.Host().Server().IsListening());
    EXPECT_EQ(Lines(m.ListBox2),
              QStringList({"==接收文件在和本软件同目录的MyFiles目录下==", "==接收服务开始..."}));
    // Its own announcement comes back and lists this machine.
    ASSERT_TRUE(WaitUntil([&] { return m.ListBox3->count() == 1; }));
    EXPECT_EQ(Lines(m.ListBox3), QStringList{"127.0.0.1"});
}

TEST(MainWindow, TheReceiveLogNamesTheFolderWhenItIsNotBesideTheProgram)
{
    TTestFolder folder;
    const QString bin = folder.Path("bin");
    const QString elsewhere = folder.Path("home/Downloads/MyFiles");
    EXPECT_EQ(TSkiffHost::FolderLineFor(bin + "/MyFiles", bin), TSkiffHost::FolderLine);
    // A trailing slash on the program's directory must not make the same folder look like another
    // one.
    EXPECT_EQ(TSkiffHost::FolderLineFor(bin + "/MyFiles", bin + '/'), TSkiffHost::FolderLine);
    const QString named = QStringLiteral("==接收文件在%1目录下==").arg(elsewhere);
    EXPECT_EQ(TSkiffHost::FolderLineFor(elsewhere, bin), named);

    QDir().mkpath(elsewhere);
    // The line is handed in ready made, and the window must put it first in the receive log.
    TFClientMain window(elsewhere, "127.0.0.1", TSkiffHost::FolderLineFor(elsewhere, bin));
    ASSERT_GE(window.ListBox2->count(), 1);
    EXPECT_EQ(window.ListBox2->item(0)->text(), named);
}

TEST(MainWindow, ShowsTheProxySettingsOnlyWhenChecked)
{
    TWindow w;
    TFClientMain& m = w.window;
    // isVisible() is true only when the parents are shown too, so without this the checks for
    // visible groups would fail.
    m.show();
    m.CheckBoxProxy->click();
    EXPECT_TRUE(m.GroupBox1->isVisible()) << "covers the banner";
    m.CheckBoxPass->click();
    EXPECT_TRUE(m.GroupBox2->isVisible());
    EXPECT_TRUE(m.CheckBoxPass->isVisible()) << "stays above the password group";
    m.CheckBoxPass->click();
    EXPECT_FALSE(m.GroupBox2->isVisible());
    m.CheckBoxProxy->click();
    EXPECT_FALSE(m.GroupBox1->isVisible());
    EXPECT_FALSE(m.Settings().UseProxy) << "sends go directly again";
}

TEST(MainWindow, ClearEmptiesBothLogsButNotTheOnlineList)
{
    TWindow w;
    TFClientMain& m = w.window;
    // Waits for the machine's own entry, so that the count of 1 after the click shows the entry
    // survived and did not merely arrive late.
    ASSERT_TRUE(WaitUntil([&] { return m.ListBox3->count() == 1; }));
    // Nothing has been sent, so the send log gets a line by hand; otherwise finding it empty after
    // the click would prove nothing.
    m.ListBox1->addItem("x");
    m.BtnClear->click();
    EXPECT_EQ(m.ListBox1->count(), 0);
    EXPECT_EQ(m.ListBox2->count(), 0) << "the initial line goes too";
    EXPECT_EQ(m.ListBox3->count(), 1);
}

TEST(MainWindow, OnlineListClickFillsThePeerAddress)
{
    TWindow w;
    TFClientMain& m = w.window;
    m.show();
    ASSERT_TRUE(WaitUntil([&] { return m.ListBox3->count() == 1; }));
    m.IPEdit->setText("192.0.2.99");
    // Below the last entry: no selection, nothing changes.
    QTest::mouseClick(m.ListBox3->viewport(), Qt::LeftButton, {},
                      QPoint(5, m.ListBox3->viewport()->height() - 3));
    // Called directly as well, so the handler certainly runs once with nothing selected.
    m.ListBox3Click();
    EXPECT_EQ(m.IPEdit->text(), "192.0.2.99");
    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the list.
    const QRect first = m.ListBox3->visualItemRect(m.ListBox3->item(0));
    QTest::mouseClick(m.ListBox3->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(m.IPEdit->text(), "127.0.0.1");
}

// The password flag is read only when proxy is set; a case with password alone would send
// directly.
struct TWindowSend {
    const char* what;
    int pieces;
    bool proxy;
    bool password;
};

class WindowSend : public ::testing::TestWithParam<TWindowSend> {};

// The window sends to its own receiving server: one progress window per
// piece, both logs, and the button disabled while the send runs.
TEST_P(WindowSend, SendsAFileWhole)
{
    const TWindowSend c = GetParam();
    TWindow w;
    TFClientMain& m = w.window;
    m.show();
    // Stays null for a direct send. Declared at this level so that the proxy lives through the
    // whole send and not just the block that starts it.
    std::unique_ptr<TProxy> proxy;
    if (c.proxy) {
        proxy =
            c.password ? TProxy::Microsocks(1080, "skiff", "pa55 w0rd") : TProxy::Microsocks(1080);
        ASSERT_TRUE(proxy);
        m.CheckBoxProxy->click();
        if (c.password) {
            m.CheckBoxPass->click();
            m.EditUserName->setText("skiff");
            m.EditPass->setText("pa55 w0rd");
        }
    }
    const QByteArray bytes = PatternBytes(300000, c.pieces);
    const QString file = w.folder.WriteBytes("out/相片.jpg", bytes);
    TScopedDialogAnswers dialog;
    // The one path given as the answer to the file question; fileQuestions counts how often it was
    // asked.
    dialog.files = {file};
    TScopedMessageRecorder messages;
    m.SpinEditThread->setValue(c.pieces);
    QList<bool> enabledWhileSending;
    // Reads the button at each change of state. The expected list, false then true, means exactly
    // two changes, with the button already updated when this slot runs.
    QObject::connect(&m.SendCommand(), &TSendCommand::SendingChanged,
                     [&] { enabledWhileSending << m.BtnSend->isEnabled(); });
    // The progress windows that were open at once, looked at while the send runs.
    int windows = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] {
        int open = 0;
        // inherits() compares whole class names, so the TFClientMain window is not counted by its
        // similar name. Each match adds 1 to open.
        for (QWidget* widget : QApplication::topLevelWidgets())
            open += widget->inherits("TFClient") && widget->isVisible();
        // Keeps the highest number seen at any tick, since the progress windows may be gone by the
        // time the test looks.
        windows = std::max(windows, open);
    });
    counter.start(1);

    m.BtnSend->click();
    ASSERT_TRUE(WaitUntil([&] { return Lines(m.ListBox2).contains("合并成功"); }));
    // The merge line comes from the receiving side and the end of the send from the sending side,
    // so both are waited for before the logs and the button are checked.
    ASSERT_TRUE(WaitUntil([&] { return !m.SendCommand().Sending(); }));
    EXPECT_EQ(dialog.fileQuestions, 1);
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join("\n").toStdString();
    EXPECT_EQ(Lines(m.ListBox1),
              QStringList({"正在分解文件...", "分解成功", "正在发送文件...", "发送成功"}));
    // Skips the two lines the log starts with, the folder line and the start line.
    EXPECT_EQ(Lines(m.ListBox2).mid(2), QStringList({"成功接收", "正在合并文件...", "合并成功"}));
    EXPECT_EQ(enabledWhileSending, QList<bool>({false, true}));
    EXPECT_TRUE(m.BtnSend->isEnabled());
    EXPECT_EQ(ReadAll(w.folder.Path("MyFiles/相片.jpg")), bytes);
    EXPECT_EQ(QDir(w.folder.Path("out")).entryList(QDir::Files), QStringList{"相片.jpg"});
    // Only one is required, even for ten pieces: the count is sampled by a timer, and a short send
    // can open and close windows between two ticks.
    EXPECT_GE(windows, 1);
    for (const QString& line : Lines(m.ListBox1) + Lines(m.ListBox2))
        EXPECT_FALSE(line.contains("pa55")) << "the password is never shown";
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowSend,
                         ::testing::Values(TWindowSend{"one piece", 1, false, false},
                                           TWindowSend{"ten pieces", 10, false, false},
                                           TWindowSend{"through microsocks", 3, true, false},
                                           TWindowSend{"with a password", 5, true, true}));

TEST(MainWindow, CancelledDialogSendsNothing)
{
    TWindow w;
    TScopedDialogAnswers dialog; // no answer: the user cancels
    w.window.BtnSend->click();
    EXPECT_EQ(dialog.fileQuestions, 1);
    EXPECT_EQ(w.window.ListBox1->count(), 0);
    EXPECT_TRUE(w.window.BtnSend->isEnabled());
}

TEST(MainWindow, BadProxyPortStopsTheSendWithOneMessage)
{
    TWindow w;
    TFClientMain& m = w.window;
    const QString file = w.folder.WriteBytes("out/x.bin", PatternBytes(5000));
    TScopedDialogAnswers dialog;
    dialog.files = {file};
    TScopedMessageRecorder messages;
    m.CheckBoxProxy->click();
    m.EditProxyPort->setText("10 80");
    // No waiting follows, so the refusal must be complete, with its message recorded and the
    // button enabled, when click() returns.
    m.BtnSend->click();
    // The spin box still holds its initial 5, so a message for each piece would give 5 entries
    // here.
    EXPECT_EQ(messages.entries.size(), 1);
    EXPECT_TRUE(m.BtnSend->isEnabled());
    EXPECT_EQ(QDir(w.folder.Path("out")).entryList(QDir::Files), QStringList{"x.bin"});
    EXPECT_FALSE(Lines(m.ListBox1).contains("发送成功"));
}

TEST(MainWindow, TakenPortSkipsTheStartLineAndTheWindowStillSends)
{
    // The order decides who gets the port: the first window built listens and the second finds it
    // taken.
    TWindow first;
    TWindow second; // port 43981 is the first window's
    EXPECT_FALSE(second.window.Host().Server().IsListening());
    EXPECT_EQ(Lines(second.window.ListBox2),
              QStringList{"==接收文件在和本软件同目录的MyFiles目录下=="});
    const QString file = second.folder.WriteBytes("out/y.bin", PatternBytes(2000));
    TScopedDialogAnswers dialog;
    dialog.files = {file};
    second.window.SpinEditThread->setValue(2);
    second.window.BtnSend->click();
    ASSERT_TRUE(WaitUntil([&] { return Lines(first.window.ListBox2).contains("合并成功"); }));
    EXPECT_EQ(ReadAll(first.folder.Path("MyFiles/y.bin")), PatternBytes(2000));
}

TEST(MainWindow, CloseStopsListening)
{
    TWindow w;
    // Shown first, so that being invisible after the click is a result of the click.
    w.window.show();
    ASSERT_TRUE(w.window.Host().Server().IsListening());
    w.window.BtnClose->click();
    EXPECT_FALSE(w.window.isVisible());
    // The window object still exists here, so closing it is what stopped the server, not its
    // destruction.
    EXPECT_FALSE(w.window.Host().Server().IsListening());
}

} // namespace
