/*
 * Drives the main window against a fixture's program folder and test database, from start-up and
 * login to browsing, paging, colour schemes and launching tools. Most tests add systems to a
 * TBrowserFixture, build a Window over it, call FormShow and then act through SelectNode, a
 * triggered action or a handler. Results are read back from the session's tree and from the
 * controls. Systems have to be added before the Window is built, because its constructor writes
 * the system list that the form reads.
 */
#include "BrowserFixture.h"
#include "ChineseTranslation.h"
#include "MainUnit.h"
#include "MainWindowAccess.h"
#include "MainWindowFixture.h"
#include "TCoolBar.h"
#include "TLauncher.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using NodeId = TBrowserSession::NodeId;

// A window over a fixture's program folder, logged in without a person.
struct Window {
    // The comma expression writes the system list before the form is constructed, so the file is
    // there when the form starts. The path passed on stands for the program file, which makes the
    // fixture's folder the program's folder.
    Window(TBrowserFixture& f, const QStringList& arguments = {})
        : form((f.WriteSystemList(), f.Folder.Path() + QStringLiteral("/Client")), arguments)
    {
        // The form gets a plain pointer to the fixture's database module, so the fixture must
        // outlive the window; the tests declare it first. These settings have to be in place
        // before FormShow, which asks Login whether to go on.
        form.SetCompanions(nullptr, &f.Db);
        form.SplashMilliseconds = 0;
        form.Login = [] { return true; };
    }
    // Declared before the form, so it is constructed first and destroyed last, and is there for
    // the form's whole life.
    TScopedLauncherRecorder launches;
    TCMainForm form;
};

TEST(MainWindow, InstanceModeComesFromTheFirstParameterOnly)
{
    // An upper-case R counts in first place and nowhere else: {"x", "R"} gives the normal
    // instance, while {"R", "x", "y"} still gives the recycle bin because the later parameters are
    // ignored.
    const struct {
        QStringList arguments;
        bool recycleBin;
    } cases[] = {
        {{}, false}, {{"R"}, true}, {{"r"}, false}, {{"x", "R"}, false}, {{"R", "x", "y"}, true},
    };
    TBrowserFixture f(TBackend::SQLite);
    for (const auto& c : cases) {
        // A new window for each case, since the mode comes from the constructor's arguments. It is
        // known without FormShow.
        Window w(f, c.arguments);
        EXPECT_EQ(w.form.RecycleBinInstance, c.recycleBin) << c.arguments.join(' ').toStdString();
        // The session's flag follows the mode, "1" for the bin and "0" otherwise. Records carry
        // the same values in their last field.
        EXPECT_EQ(w.form.Session()->ViewRecFlag, c.recycleBin ? "1" : "0");
        // Inside the bin the command that opens the bin is hidden, and New turns into Restore
        // (还原).
        EXPECT_EQ(Controls(w.form).ActionRec->isVisible(), !c.recycleBin);
        EXPECT_EQ(Controls(w.form).ActionNew->text(), c.recycleBin ? "还原" : "新建");
    }
}

TEST(MainWindow, AnInstalledClientReadsTheUsersFolderFilledFromTheDemoOnTheFirstStart)
{
    // PREFIX/bin/Client with the demo in PREFIX/share/shell, and a HOME of the test's own.
    TTestFolder t;
    // The environment belongs to the whole process, so both values are kept and put back at the
    // end. The checks between are EXPECT and not ASSERT, because an ASSERT that fails would return
    // before the restore.
    const QByteArray home = qgetenv("HOME"), dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", t.Path("home").toLocal8Bit());
    // With this variable unset, user data falls back to .local/share under HOME, which the test
    // controls. Left set, it would take precedence over that folder.
    qunsetenv("XDG_DATA_HOME");
    const auto systemList = [](const QString& name) {
        return QStringLiteral("[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\nTool0=Shop\n"
                              "[ToolsNameOptions]\nShop=%1\n")
            .arg(name);
    };
    // Here usr plays the part of PREFIX. The user's folder does not exist yet, so the first start
    // has to fill it.
    t.WriteGbk("usr/share/shell/demo/system.ini", systemList("商店"));
    const QString user = t.Path("home/.local/share/Shell/");
    {
        // ProgramFolder is the user's folder and not the one of the executable, and the demo's
        // system list is already readable there. The block destroys this window before the file is
        // changed.
        TCMainForm first(t.Path("usr/bin/Client"), {});
        EXPECT_EQ(first.ProgramFolder, user);
        EXPECT_EQ(first.Session()->Systems.SystemNames, QStringList{"商店"});
    }
    // The second start reads the user's own copy, changed since.
    t.WriteGbk("home/.local/share/Shell/system.ini", systemList("我的商店"));
    {
        // The demo still says 商店, so reading 我的商店 proves that a second start leaves an existing
        // file alone.
        TCMainForm second(t.Path("usr/bin/Client"), {});
        EXPECT_EQ(second.ProgramFolder, user);
        EXPECT_EQ(second.Session()->Systems.SystemNames, QStringList{"我的商店"});
    }
    qputenv("HOME", home);
    // An empty value means the variable was unset or empty before. It then stays unset, which the
    // XDG rules treat alike.
    if (!dataHome.isEmpty())
        qputenv("XDG_DATA_HOME", dataHome);
}

TEST(MainWindow, CommandsHaveTheirCaptionsAndShortcuts)
{
    TBrowserFixture f(TBackend::SQLite);
    Window w(f);
    // An empty third field is a key sequence without keys, so those rows check that the command
    // has no shortcut.
    const struct {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
    } cases[] = {
        {Controls(w.form).ActionDel, "删除", QKeySequence(Qt::Key_Delete)},
        {Controls(w.form).ActionProperty, "属性", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P)},
        {Controls(w.form).ActionPrint, "打印", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {Controls(w.form).ActionExit, "退出", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X)},
        {Controls(w.form).ActionFind, "查找", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {Controls(w.form).ActionLookRefresh, "刷新", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {Controls(w.form).ActionNavBack, "后退", {}},
        {Controls(w.form).ActionColor3, "清溪绿草", {}},
        {Controls(w.form).ActionSkiff, "点对点文件传输", {}},
        {Controls(w.form).ActionHelpAbout, "关于...", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.action->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.action->shortcut(), c.shortcut) << c.caption;
    }
    // The table covers a part of the commands; the count notices one that is added or dropped.
    EXPECT_EQ(Controls(w.form).Actions.size(), 32);
    // FormShow has not run, so no record is selected and the property command has nothing to work
    // on.
    EXPECT_TRUE(Controls(w.form).ActionLookLM->isChecked());
    EXPECT_FALSE(Controls(w.form).ActionProperty->isEnabled());

    QStringList menus;
    for (QAction* menu : w.form.menuBar()->actions())
        menus.append(menu->text());
    EXPECT_EQ(menus, QStringList({"文件", "编辑", "查看", "转到", "工具", "帮助"}));
    EXPECT_EQ(Captions(w.form.menuBar()->actions()[0]->menu()->actions()),
              QStringList({"新建", "删除", "属性", "打印", "回收站", "退出"}));
}

TEST(MainWindow, StartsWithOneRootPerSystemAndOpensTheFirst)
{
    for (TBackend backend : {TBackend::SQLite, TBackend::PostgreSQL}) {
        TBrowserFixture f(backend);
        // Record x is at the top level and y lies below it, its last number, 3, being what the
        // grid shows further down. The ini text gives this system alone a tool, calc, with the
        // caption 计算器.
        f.AddSystem(QStringLiteral("一"), QStringLiteral("A"), 2,
                    {{0, 1, QStringLiteral("x")}, {1, 5, QStringLiteral("y"), 1, 3}},
                    QStringLiteral("[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\nTool0=calc\n"
                                   "[ToolsNameOptions]\ncalc=计算器\n[SumOptions]\n%T0%=0+0+1\n"));
        f.AddSystem(QStringLiteral("二"), QStringLiteral("B"), 1, {});
        f.AddSystem(QStringLiteral("三"), QStringLiteral("C"), 1, {});
        Window w(f);
        ASSERT_TRUE(w.form.FormShow());
        TBrowserSession& s = *w.form.Session();
        ASSERT_EQ(s.Tree.RootCount(), 3);
        EXPECT_EQ(s.Tree.Text(s.Tree.Root(2)), "三");
        EXPECT_EQ(w.form.SelectedNode(), s.Tree.Root(0));
        // One flag per system in the order of the roots, "1" once its tree is built. At the start
        // that is the first system alone; the others wait until they are entered.
        EXPECT_EQ(s.BuiltFlags, QStringList({"1", "0", "0"}));
        EXPECT_EQ(w.form.windowTitle(), "一");
        EXPECT_EQ(Controls(w.form).ContainerPanel->currentWidget(), Controls(w.form).BasicPanel);
        // The tool entry stands once, although the project was opened twice.
        EXPECT_EQ(Captions(Controls(w.form).MenuItemTool->actions()).count("计算器"), 1);

        // The root lists its record; the labels carry their names and places.
        const QLabel* count = Controls(w.form).PanelStat->findChild<QLabel*>("LE0");
        // ASSERT, because the label is dereferenced next and a null pointer would end the whole
        // run.
        ASSERT_TRUE(count);
        EXPECT_EQ(count->text(), "共计:1个成员");
        EXPECT_EQ(count->geometry().topLeft(), QPoint(12, 40));
        const QLabel* sum = Controls(w.form).PanelStat->findChild<QLabel*>("LE1");
        ASSERT_TRUE(sum);
        EXPECT_EQ(sum->text(), "数量小计为:0");
        // The list holds direct children, so x is in it and y, one level deeper, is not.
        EXPECT_EQ(Controls(w.form).ListViewIcons->count(), 1);
        EXPECT_EQ(Controls(w.form).ListViewReport->topLevelItem(0)->text(0), "x");

        // A leaf shows its grid; the list's labels are gone.
        const NodeId leaf = s.Tree.Child(s.Tree.Child(s.Tree.Root(0), 0), 0);
        w.form.SelectNode(leaf);
        EXPECT_EQ(Controls(w.form).ContainerPanel->currentWidget(), Controls(w.form).PageControl);
        EXPECT_EQ(Controls(w.form).ValueListEditorData->rowCount(), 4);
        EXPECT_EQ(Controls(w.form).ValueListEditorData->item(3, 1)->text(), "3");
        EXPECT_EQ(Controls(w.form).DataStatPanel->text(), "共计 4 个属性");
        // The pattern matches every label whose name starts with LE. Labels left over from the
        // list would push the count above four.
        EXPECT_EQ(
            Controls(w.form).PanelStat->findChildren<QLabel*>(QRegularExpression("^LE")).size(), 4);
        EXPECT_FALSE(Controls(w.form).MenuLookIcons->menuAction()->isVisible());
        EXPECT_TRUE(Controls(w.form).ActionProperty->isEnabled());
        // The system has two levels and y is on the second, so nothing can be created below it.
        EXPECT_FALSE(Controls(w.form).ActionNew->isEnabled());

        // A right-button press selects the node under it; empty space changes nothing.
        w.form.resize(800, 600);
        // A node in a collapsed branch has no rectangle, so the tree is expanded before the point
        // to press is worked out.
        Controls(w.form).TreeView->expandAll();
        const QModelIndex under = s.Tree.IndexOf(s.Tree.Child(s.Tree.Root(0), 0));
        w.form.TreeViewMouseDown(Controls(w.form).TreeView->visualRect(under).center());
        EXPECT_EQ(w.form.SelectedNode(), s.Tree.Child(s.Tree.Root(0), 0));
        w.form.TreeViewMouseDown(QPoint(5, 590));
        EXPECT_EQ(w.form.SelectedNode(), s.Tree.Child(s.Tree.Root(0), 0));

        // Entering the second system builds it and swaps the tools.
        w.form.SelectNode(s.Tree.Root(1));
        // The first flag stays "1": entering another system does not discard what was built.
        EXPECT_EQ(s.BuiltFlags, QStringList({"1", "1", "0"}));
        EXPECT_EQ(Captions(Controls(w.form).MenuItemTool->actions()).count("计算器"), 0);
        EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join('\n').toStdString();
    }
}

TEST(MainWindow, SchemesFollowTheInstanceAndComeBackOnRefresh)
{
    for (bool recycleBin : {false, true}) {
        TBrowserFixture f(TBackend::SQLite, recycleBin);
        f.AddSystem(QStringLiteral("一"), QStringLiteral("A"), 1,
                    {{0, 1, QStringLiteral("x"), 0, 0, recycleBin ? "1" : "0"}});
        Window w(f, recycleBin ? QStringList{"R"} : QStringList{});
        ASSERT_TRUE(w.form.FormShow());
        // The normal instance starts with scheme 0 and the bin with scheme 2. Refresh has to
        // return to this value, so the bin must not fall back to 0.
        const int start = recycleBin ? 2 : 0;
        EXPECT_EQ(w.form.Scheme, start);
        EXPECT_FALSE(Controls(w.form).ImageX->pixmap().isNull());
        // Renders each band to an image, so that two states of the bar can be compared pixel by
        // pixel.
        const auto bands = [&w] {
            QList<QImage> shown;
            for (QToolBar* band : Controls(w.form).CoolBar->Bands)
                shown.append(band->grab().toImage());
            return shown;
        };
        const QList<QImage> tiled = bands();
        Controls(w.form).ActionColor4->trigger();
        // This command turns the scheme off: the number becomes -1 and the picture is cleared.
        EXPECT_EQ(w.form.Scheme, -1);
        EXPECT_TRUE(Controls(w.form).ImageX->pixmap().isNull());
        // The bar tile goes on every band but the picture band (1).
        const QList<QImage> plain = bands();
        ASSERT_EQ(plain.size(), 8);
        // For band 0 the right side is false, so its two images must differ; for band 1 it is
        // true, so they must be equal.
        for (int band = 0; band < plain.size(); ++band)
            EXPECT_EQ(tiled[band] == plain[band], band == 1) << band;
        // Scheme 1 differs from both starting values, 0 and 2, so the refresh that follows has
        // something to undo.
        Controls(w.form).ActionColor2->trigger();
        EXPECT_EQ(w.form.Scheme, 1);
        Controls(w.form).ActionLookRefresh->trigger();
        EXPECT_EQ(w.form.Scheme, start);
        EXPECT_EQ(w.form.windowTitle(), recycleBin ? "一(回收站)" : "一");
    }
}

TEST(MainWindow, LeavingTheLoginEndsStartUpBeforeAnyDatabaseWork)
{
    TBrowserFixture f(TBackend::SQLite);
    f.AddSystem(QStringLiteral("一"), QStringLiteral("A"), 1, {{0, 1, QStringLiteral("x")}});
    Window w(f);
    w.form.Login = [] { return false; };
    EXPECT_FALSE(w.form.FormShow());
    EXPECT_EQ(w.form.Session()->Tree.RootCount(), 0);
    // Adding the system has already opened the database once. A second opening would mean that
    // FormShow went on past the refused login.
    EXPECT_EQ(f.Db.OpenCount(), 1) << "only the fixture's own statements ran";
}

TEST(MainWindow, PagingButtonsWalkTheList)
{
    TBrowserFixture f(TBackend::SQLite);
    f.AddSystem(QStringLiteral("一"), QStringLiteral("A"), 2, {{0, 1, QStringLiteral("p")}});
    f.AddChildren("A", 1, 1, 1, 250);
    Window w(f);
    ASSERT_TRUE(w.form.FormShow());
    TBrowserSession& s = *w.form.Session();
    w.form.SelectNode(s.Tree.Child(s.Tree.Root(0), 0));
    // isHidden asks for the widget's own state, whereas isVisible would also be false when a
    // parent is not shown.
    EXPECT_FALSE(Controls(w.form).PanelBrowNav->isHidden());
    EXPECT_TRUE(Controls(w.form).SpeedButtonPre->isHidden());
    EXPECT_EQ(Controls(w.form).SpeedButtonNext->toolTip(), "第2页");
    w.form.SpeedButtonLastClick();
    // The last page starts at n151 and so runs over the final hundred of the 250 records.
    EXPECT_EQ(Controls(w.form).ListViewReport->topLevelItem(0)->text(0), "n151");
    EXPECT_TRUE(Controls(w.form).SpeedButtonNext->isHidden());
    w.form.SpeedButtonFirstClick();
    EXPECT_EQ(Controls(w.form).ListViewReport->topLevelItem(0)->text(0), "n1");
    // The text counts all the children, not those on the current page.
    EXPECT_EQ(Controls(w.form).powerStatusBar->text(),
              "共有  250 个成员,请在相关条目上单击右键或双击查看/修改其属性...");

    // Sorting compares texts: "n10" before "n9".
    w.form.ListViewBackColumnClick(0);
    EXPECT_EQ(Controls(w.form).ListViewReport->topLevelItem(0)->text(0), "n1");
    // A numeric sort would put n1 first as well; the second item is what tells the two orders
    // apart.
    EXPECT_EQ(Controls(w.form).ListViewReport->topLevelItem(1)->text(0), "n10");
}

TEST(MainWindow, ToolsAndLaunchCommandsGoThroughTheLauncher)
{
    TBrowserFixture f(TBackend::SQLite);
    f.AddSystem(QStringLiteral("一"), QStringLiteral("A"), 1, {{0, 1, QStringLiteral("x")}},
                QStringLiteral("[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\nTool0=calc\n"
                               "[ToolsNameOptions]\ncalc=计算器\n"));
    Window w(f);
    ASSERT_TRUE(w.form.FormShow());
    // The entry is looked up by its caption. If it were missing, nothing would be triggered and
    // the count of three below would fail.
    for (QAction* entry : Controls(w.form).MenuItemTool->actions())
        if (entry->text() == "计算器")
            entry->trigger();
    Controls(w.form).ActionSkiff->trigger();
    Controls(w.form).ActionRec->trigger();
    // The size is asserted before the entries are indexed. They stand in the order of the
    // triggers: tool, file transfer, recycle bin.
    ASSERT_EQ(w.launches.entries.size(), 3);
    // The ini says just calc; the extension is added on the way to the launcher.
    EXPECT_EQ(w.launches.entries[0].command, "calc.exe");
    EXPECT_EQ(w.launches.entries[1].command, "SKIFF.EXE");
    // R is the parameter that makes a new instance the recycle bin.
    EXPECT_EQ(w.launches.entries[2].parameters, "R");
}

// The toolkit's own texts, which users meet in the edit menu of every field
// and in the file dialogs, are Chinese like the program's.
TEST(ChineseTranslation, TheToolkitsOwnTextsAreChinese)
{
    ASSERT_TRUE(InstallChineseTranslation(*QCoreApplication::instance()));
    // translate returns the source text when it finds no translation, so an incomplete catalogue
    // would show as "&Copy" here.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("复制(&C)"));
}

} // namespace

int main(int argc, char** argv)
{
    // Widgets need a QApplication, so it is created before the tests run and lives until they have
    // ended. It also takes Qt's own options out of argc and argv before GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
