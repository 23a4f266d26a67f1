// The view settings of the main window: bars and their check marks, list
// styles, row selection and grid lines (grabbed where the look is the
// point), colour and font through the dialogs, tool-bar icon sizes, the
// cool-bar buttons and what hides while the viewer tabs show.
#include "ChineseTranslation.h"
#include "MainWindowAccess.h"
#include "MainWindowFixture.h"
#include "TCoolBar.h"
#include "TDBDataModule.h"
#include "TDialogs.h"
#include "TFlashViewer.h"
#include "TFontColourDialog.h"
#include "TListLook.h"
#include "TMessages.h"
#include "TNotepadViewer.h"
#include "TSkins.h"
#include "TTextEditor.h"
#include "TViewerPages.h"

#include <QAction>
#include <QDialog>
#include <QFontDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The match is on the exact caption and only counts for actions that carry a submenu, so a plain
// command with the same text is passed over. The tests use the result without a check, so the
// caption asked for has to be in the menu.
QMenu* SubMenu(QMenu* menu, const QString& caption)
{
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == caption)
            return action->menu();
    return nullptr;
}

// The menu is found by its caption on the menu bar, not by position, so other menus may be added
// or moved around it. With no such caption the result is null.
QMenu* LookMenu(TCMainForm& form)
{
    for (QAction* action : form.menuBar()->actions())
        if (action->text() == "查看")
            return action->menu();
    return nullptr;
}

// Two levels of records: a system root lists the first level, whose records
// are of the last table and show the detail pane.
void TwoLevels(TBrowserFixture& f)
{
    // The third value of each row becomes the node's caption and the second its key, so the tests
    // select these records as "甲(1)" and "乙(2)" and the root as "一".
    f.AddSystem(QStringLiteral("一"), QStringLiteral("A"), 1,
                {{0, 1, QStringLiteral("甲")}, {0, 2, QStringLiteral("乙")}});
}

} // namespace

// The caption lists are compared as whole string lists, so a renamed, missing, extra or merely
// reordered entry fails the test.
TEST(ViewSettings, MenusAndCoolBarButtonsCarryTheirCaptionsHintsAndIcons)
{
    MainWindowFixture w(TBackend::SQLite, false, TwoLevels);
    TCMainForm& form = *w.form;
    QMenu* look = LookMenu(form);
    // An assertion that ends the test, because the lines below dereference the menu.
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(Captions(look->actions()),
              QStringList({"浏览窗口", "界面方案", "图标", "详细信息", "刷新"}));
    EXPECT_EQ(Captions(SubMenu(look, "浏览窗口")->actions()),
              QStringList({"浏览栏", "状态栏", "工具栏"}));
    EXPECT_EQ(Captions(SubMenu(look, "界面方案")->actions()),
              QStringList({"金色回忆", "蓝色梦幻", "清溪绿草", "视窗本色"}));
    EXPECT_EQ(Captions(SubMenu(look, "图标")->actions()),
              QStringList({"大图标", "小图标", "列表", "详细列表"}));
    EXPECT_EQ(Captions(SubMenu(look, "详细信息")->actions()),
              QStringList({"背景颜色", "字体", "整行显示", "网格方式"}));
    // The drop-down of this button flattens the menu bar's submenus: three bars, four list styles
    // and the refresh command stand on one level, without the schemes and the detail settings.
    auto* lookButton = form.findChild<QToolButton*>("ToolButtonLook");
    ASSERT_NE(lookButton, nullptr);
    EXPECT_EQ(Captions(lookButton->menu()->actions()),
              QStringList(
                  {"浏览栏", "状态栏", "工具栏", "大图标", "小图标", "列表", "详细列表", "刷新"}));
    EXPECT_EQ(Captions(SubMenu(Controls(form).PopupMenuLV, "查看")->actions()),
              QStringList({"大图标", "小图标", "列表", "详细列表"}));
    EXPECT_EQ(Captions(Controls(form).CoolBar->PopupMenuTB->actions()),
              QStringList({"大图标(XP风格)", "小图标(2000/9X风格))"}));

    // Each pair is a button's object name and the tool tip expected on it. The buttons are looked
    // up by that name, so renaming one in the window breaks the lookup here.
    const std::pair<const char*, const char*> hints[] = {{"SpeedButton4", ""},
                                                         {"SpeedButton5", "蓝色梦幻"},
                                                         {"SpeedButton7", "清溪绿草"},
                                                         {"SpeedButton6", "视窗本色"},
                                                         {"SpeedButton9", "工具栏"},
                                                         {"SpeedButton10", "状态栏"},
                                                         {"SpeedButton11", "浏览栏"},
                                                         {"SpeedButton1", "大图标"},
                                                         {"SpeedButton2", "小图标"},
                                                         {"SpeedButton3", "列表"},
                                                         {"SpeedButton8", "详细列表"},
                                                         {"SpeedButton12", "整行显示"},
                                                         {"SpeedButton13", "网格方式"},
                                                         {"SpeedButton14", "背景颜色"},
                                                         {"SpeedButton15", "字体颜色"},
                                                         {"SpeedButtonE", "累了，上上网吧..."},
                                                         {"SpeedButtonN", "备忘录"},
                                                         {"SpeedButton22", "命令行"},
                                                         {"SpeedButton18", "退出系统！！"}};
    for (const auto& [name, hint] : hints) {
        // The names are plain ASCII and can be read as Latin-1; the hints hold Chinese text and
        // have to be decoded as UTF-8.
        auto* button = form.findChild<QToolButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint)) << name;
        // A picture that failed to load leaves an empty icon, which yields a null pixmap and is
        // caught here.
        EXPECT_FALSE(button->icon().pixmap(16).isNull()) << name;
    }
    QToolBar* panel5 = form.findChild<QToolBar*>("Panel5");
    ASSERT_NE(panel5, nullptr);
    // The parent is compared directly, so a button that sits in a nested widget inside the panel
    // fails as well.
    for (const char* name : {"SpeedButtonE", "SpeedButtonN", "SpeedButton22", "SpeedButton18"})
        EXPECT_EQ(form.findChild<QToolButton*>(QLatin1String(name))->parent(), panel5) << name;

    // Every command of the tool bar and every tab has a picture at both sizes.
    for (QAction* action : Controls(form).CoolBar->ToolBar->actions()) {
        if (action->isSeparator())
            continue;
        // An entry may be shown by a button that has its own icon, in which case the action's icon
        // says nothing about what is on screen. The button's icon therefore wins wherever a button
        // exists.
        QIcon icon = action->icon();
        if (QWidget* widget = Controls(form).CoolBar->ToolBar->widgetForAction(action))
            if (auto* button = qobject_cast<QToolButton*>(widget))
                icon = button->icon();
        // QIcon does not enlarge a pixmap beyond what it holds. An icon with just a 16 pixel
        // picture answers a request for 32 with a width of 16, so comparing the width with the
        // size proves that a picture of that size is present.
        for (int size : {16, 32})
            EXPECT_EQ(icon.pixmap(size).width(), size) << action->text().toStdString();
    }
    for (int i = 0; i < Controls(form).PageControl->count(); ++i)
        EXPECT_FALSE(Controls(form).PageControl->tabIcon(i).pixmap(16).isNull()) << i;
}

// The window is sized and shown first, because the geometry checks need a finished layout. The
// later steps build on each other: each trigger starts from the state the one before it left.
TEST(ViewSettings, BarTogglesFlipTheirChecksAndTheBars)
{
    MainWindowFixture w(TBackend::SQLite, false, TwoLevels);
    TCMainForm& form = *w.form;
    form.resize(900, 700);
    form.show();
    // The browse bar: its header is one line high and the tree fills the rest.
    EXPECT_LE(Controls(form).ImageX->height(), Controls(form).ImageX->fontMetrics().height() + 16);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. A header 20 pixels
    // high at the top ends at row 19, and the tree has to start at row 20, without gap or overlap.
    EXPECT_EQ(Controls(form).TreeView->geometry().top(),
              Controls(form).ImageX->geometry().bottom() + 1);
    // By the same rule the last row of a panel 500 pixels high is 499, so the tree reaches the
    // panel's lower edge exactly.
    EXPECT_EQ(Controls(form).TreeView->geometry().bottom(), Controls(form).TreePanel->height() - 1);
    // The cast brings both sides to the same pointer type for the comparison.
    EXPECT_EQ(Controls(form).SpeedButtonX->parentWidget(),
              static_cast<QWidget*>(Controls(form).ImageX));
    // Hiding the tool bar hides the whole cool bar, scheme and view buttons included.
    Controls(form).ActionLookTool->trigger();
    EXPECT_FALSE(Controls(form).ActionLookTool->isChecked());
    // isHidden() tells whether the widget itself was hidden, whatever its parents' state, so it
    // separates a band that was switched off from one that is just not on screen.
    for (QToolBar* band : Controls(form).CoolBar->Bands)
        EXPECT_TRUE(band->isHidden()) << band->objectName().toStdString();
    Controls(form).ActionLookTool->trigger();
    for (QToolBar* band : Controls(form).CoolBar->Bands)
        EXPECT_FALSE(band->isHidden()) << band->objectName().toStdString();

    // The status bar's painted panel is 350 pixels wide, however wide the window.
    EXPECT_EQ(Controls(form).powerStatusBar->width(), 350);
    form.resize(1200, 700);
    // The resize has to work its way through the layout before the width is read; otherwise the
    // old geometry could pass the check.
    QApplication::processEvents();
    EXPECT_EQ(Controls(form).powerStatusBar->width(), 350);

    Controls(form).ActionLookStat->trigger();
    EXPECT_TRUE(form.statusBar()->isHidden());
    Controls(form).ActionLookStat->trigger();
    EXPECT_FALSE(form.statusBar()->isHidden());

    // The button in the header closes the browse bar from inside, and the action's check mark has
    // to follow although the action was not what was clicked.
    Controls(form).SpeedButtonX->click();
    EXPECT_TRUE(Controls(form).TreePanel->isHidden());
    EXPECT_FALSE(Controls(form).ActionLookBrowse->isChecked());
    // The find command needs the tree, so it brings the hidden browse bar back and sets the check
    // mark again.
    Controls(form).ActionFind->trigger();
    EXPECT_FALSE(Controls(form).TreePanel->isHidden());
    EXPECT_TRUE(Controls(form).ActionLookBrowse->isChecked());
    // The toggle works from the state that the find command left. If find had shown the bar
    // without updating the check, this trigger would show it instead of hiding it.
    Controls(form).ActionLookBrowse->trigger();
    EXPECT_TRUE(Controls(form).TreePanel->isHidden());
}

// First the four styles are checked as one exclusive choice, then the list's controls are followed
// as the selection moves from the root to a record of the last table and back.
TEST(ViewSettings, ListStylesAreOneRadioGroupAndHideWithTheDetailPane)
{
    MainWindowFixture w(TBackend::SQLite, false, TwoLevels);
    TCMainForm& form = *w.form;
    const QList<QAction*> styles{Controls(form).ActionLookLM, Controls(form).ActionLookSM,
                                 Controls(form).ActionLookList, Controls(form).ActionLookDetail};
    EXPECT_TRUE(Controls(form).ActionLookLM->isChecked());
    // The second pass triggers the style that is already checked. It has to stay checked, where an
    // ordinary checkable action would switch itself off.
    for (int twice = 0; twice < 2; ++twice) {
        Controls(form).ActionLookList->trigger();
        EXPECT_EQ(Controls(form).ListLook->CurrentStyle(), TListLook::ListOnly);
        for (QAction* style : styles)
            EXPECT_EQ(style->isChecked(), style == Controls(form).ActionLookList);
    }
    // The list-only style is drawn by the same widget as the icon styles, while the detailed style
    // below switches the stack to the report widget.
    EXPECT_EQ(Controls(form).ListViewDetail->currentWidget(), Controls(form).ListViewIcons);
    Controls(form).ActionLookDetail->trigger();
    EXPECT_EQ(Controls(form).ListViewDetail->currentWidget(), Controls(form).ListViewReport);

    // A record of the last table: the list's menus, entries and bands go.
    w.Select(QStringLiteral("甲(1)"));
    // A submenu is hidden through its menuAction(), the entry that stands for it in the parent
    // menu.
    EXPECT_FALSE(Controls(form).MenuLookIcons->menuAction()->isVisible());
    EXPECT_FALSE(Controls(form).MenuLookDetails->menuAction()->isVisible());
    for (QAction* style : styles)
        EXPECT_FALSE(style->isVisible());
    // Bands 4, 5 and 6 hold the list's buttons. They have nothing to act on while the detail pane
    // is shown.
    for (int band : {4, 5, 6})
        EXPECT_TRUE(Controls(form).CoolBar->Bands[band]->isHidden()) << band;
    EXPECT_EQ(Controls(form).ListLook->CurrentStyle(), TListLook::Report)
        << "the setting keeps its value";
    // The tool bar hidden and shown again keeps the list's bands hidden.
    Controls(form).ActionLookTool->trigger();
    // Two rules meet here. Showing the tool bar restores the bands that hiding it took away, such
    // as band 3, but it must not bring back those that the detail pane keeps hidden.
    Controls(form).ActionLookTool->trigger();
    EXPECT_FALSE(Controls(form).CoolBar->Bands[3]->isHidden());
    for (int band : {4, 5, 6})
        EXPECT_TRUE(Controls(form).CoolBar->Bands[band]->isHidden()) << band;
    // Back on the root the list returns, and with it the menus, the four style actions and the
    // three bands.
    w.Select(QStringLiteral("一"));
    EXPECT_TRUE(Controls(form).MenuLookIcons->menuAction()->isVisible());
    for (QAction* style : styles)
        EXPECT_TRUE(style->isVisible());
    for (int band : {4, 5, 6})
        EXPECT_FALSE(Controls(form).CoolBar->Bands[band]->isHidden()) << band;
}

// The look is checked by reading single pixels from the painted list and comparing them with the
// palette's colours, so the settings have to reach the painting and not just the check marks.
TEST(ViewSettings, RowSelectionAndGridLinesShowInThePaintedList)
{
    MainWindowFixture w(TBackend::SQLite, false, TwoLevels);
    TCMainForm& form = *w.form;
    form.resize(900, 600);
    form.show();
    // Cells beside the caption and grid lines exist in the report style, so it is switched on
    // first.
    Controls(form).ActionLookDetail->trigger();
    QTreeWidget* list = Controls(form).ListViewReport;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Column 1 is read below, and a list with fewer than two columns would give an empty rectangle
    // there.
    ASSERT_GE(list->columnCount(), 2);
    // The first row is the selected one. The second stays unselected and serves for the grid lines
    // further down.
    list->setCurrentItem(list->topLevelItem(0), 0);
    list->setFocus();
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    const QRect caption = list->visualRect(list->model()->index(0, 0));
    const QRgb highlight = list->palette().color(QPalette::Highlight).rgb();
    // Each call grabs the viewport afresh, so it sees the effect of the last trigger. visualRect()
    // answers in viewport coordinates, which are those of the grabbed image, and the offsets are
    // added to the rectangle's top left corner.
    const auto shown = [&](const QRect& r, int dx, int dy) {
        return list->viewport()->grab().toImage().pixel(r.left() + dx, r.top() + dy);
    };
    // Off: only the caption is selected.
    EXPECT_EQ(shown(caption, 2, 2), highlight);
    // The pixel lies near the right edge of the second column: in a cell 100 pixels wide it is at
    // offset 97. With row selection off, the highlight must not reach it.
    EXPECT_NE(shown(cell, cell.width() - 3, 2), highlight);
    Controls(form).ActionRowSelect->trigger();
    EXPECT_TRUE(Controls(form).ActionRowSelect->isChecked());
    // The same pixel now has the highlight colour, so the selection spans the row beyond the
    // caption.
    EXPECT_EQ(shown(cell, cell.width() - 3, 2), highlight);
    Controls(form).ActionRowSelect->trigger();
    EXPECT_NE(shown(cell, cell.width() - 3, 2), highlight);

    const QRgb grid = list->palette().color(QPalette::Mid).rgb();
    // This cell is in the second row, where no selection colour can cover the line. Its last pixel
    // row is height - 1, so in a cell 20 pixels high the horizontal line is looked for at offset
    // 19.
    const QRect lower = list->visualRect(list->model()->index(1, 1));
    EXPECT_NE(shown(lower, 5, lower.height() - 1), grid);
    Controls(form).ActionGrid->trigger();
    EXPECT_EQ(shown(lower, 5, lower.height() - 1), grid);
    // The vertical line is on the cell's last pixel column, width - 1.
    EXPECT_EQ(shown(lower, lower.width() - 1, 5), grid);
    Controls(form).ActionGrid->trigger();
    EXPECT_NE(shown(lower, 5, lower.height() - 1), grid);
}

// Each setting is tried cancelled first, then with an answer, and the font once more cancelled, so
// a cancel is tested both on the initial values and on values already chosen.
TEST(ViewSettings, ColourAndFontComeFromTheirDialogsAndCancelChangesNothing)
{
    MainWindowFixture w(TBackend::SQLite, false, TwoLevels);
    TCMainForm& form = *w.form;
    // Stands in for the dialogs while it is in scope. An answer is used up by one question, and a
    // question that finds no answer counts as cancelled, so the answers must be set just before
    // the trigger they are meant for.
    TScopedDialogAnswers dialogs;
    const QColor before = Controls(form).ListLook->Background();
    EXPECT_EQ(before, Controls(form).ListViewReport->palette().color(QPalette::Base));
    Controls(form).ActionBcolor->trigger(); // cancelled
    EXPECT_EQ(Controls(form).ListLook->Background(), before);
    dialogs.colours = {QColor(10, 200, 30)};
    Controls(form).ActionBcolor->trigger();
    // The cancelled question counts too: one without an answer and one with the colour make 2.
    EXPECT_EQ(dialogs.colourQuestions, 2);
    // Both widgets are checked although the stack shows one at a time, since a change of style
    // must not bring up the old colour. The casts give the braced list a single element type.
    for (QWidget* list : {static_cast<QWidget*>(Controls(form).ListViewIcons),
                          static_cast<QWidget*>(Controls(form).ListViewReport)})
        EXPECT_EQ(list->palette().color(QPalette::Base), QColor(10, 200, 30));

    // The window's starting font is set in pixels, hence pixelSize(); a font given in points would
    // answer -1 here.
    EXPECT_EQ(form.FontDialogFont.family(), "MS Sans Serif");
    EXPECT_EQ(form.FontDialogFont.pixelSize(), 11);
    const QFont listFont = Controls(form).ListLook->Font();
    Controls(form).ActionFont->trigger(); // cancelled
    EXPECT_EQ(Controls(form).ListLook->Font(), listFont);
    QFont chosen(QStringLiteral("WenQuanYi Zen Hei"));
    chosen.setPixelSize(17);
    chosen.setItalic(true);
    const QColor navy(0, 0, 160);
    dialogs.fonts = {TFontChoice{chosen, navy}};
    Controls(form).ActionFont->trigger();
    EXPECT_EQ(dialogs.fontQuestions, 2);
    EXPECT_EQ(Controls(form).ListViewIcons->font(), chosen);
    EXPECT_EQ(Controls(form).ListViewReport->font(), chosen);
    for (QWidget* list : {static_cast<QWidget*>(Controls(form).ListViewIcons),
                          static_cast<QWidget*>(Controls(form).ListViewReport)})
        EXPECT_EQ(list->palette().color(QPalette::Text), navy);
    EXPECT_EQ(Controls(form).ListLook->FontColour(), navy);
    // Colour of the text and colour of the background share one palette, so setting the first must
    // not reset the second.
    EXPECT_EQ(Controls(form).ListLook->Background(), QColor(10, 200, 30)) << "the background stays";
    // The one prepared font was used by the trigger before, so this question goes unanswered, and
    // the earlier choice has to survive it.
    Controls(form).ActionFont->trigger(); // cancelled
    EXPECT_EQ(Controls(form).ListLook->FontColour(), navy);
    // Each dialog starts from the last choice: first the system's text colour.
    ASSERT_EQ(dialogs.fontStarts.size(), 3);
    // Entry 0 was recorded by the first, cancelled question and entry 2 by the last one, after the
    // choice of navy.
    EXPECT_EQ(dialogs.fontStarts[0].Colour, form.palette().color(QPalette::WindowText));
    EXPECT_EQ(dialogs.fontStarts[2], (TFontChoice{chosen, navy}));
}

namespace {

// The program's own dialogs, but the colour step answered for the person.
class ColourAnswered : public TStandardDialogs {
public:
    // Installs itself as the program's dialogs for its lifetime and keeps the ones it replaced;
    // the destructor puts them back. Several such objects have to be destroyed in the reverse
    // order of their creation, or a dead one would be installed again.
    ColourAnswered() : previous_(TDialogs::Install(this)) {}
    ~ColourAnswered() override { TDialogs::Install(previous_); }
    // The font dialog is inherited unchanged, so it really opens and has to be worked by the test.
    // Just the colour question inside it is answered here.
    std::optional<QColor> ChooseColour(const QColor&, QWidget*) override { return colour; }
    // Given to each question until the test changes it, unlike a queue of answers. An empty
    // optional stands for a cancelled dialog.
    std::optional<QColor> colour;

private:
    TDialogs* previous_;
};

// How many pixels of `image` lie within a small distance of `colour`.
int PixelsNear(const QImage& image, const QColor& colour)
{
    int near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the three channel differences and must stay below 40. For
            // (200, 10, 30) a pixel of (190, 20, 40) is 30 away and counts; (180, 25, 40) is 45
            // away and does not. The tolerance lets in smoothed edges of letters, which rarely
            // have the exact text colour.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                40)
                ++near;
        }
    return near;
}

} // namespace

// The font button's hint is "字体颜色": its dialog chooses the text's colour
// with the font, and the list writes its items in it.
TEST(ViewSettings, TheFontDialogChoosesTheColourOfTheTextToo)
{
    MainWindowFixture w(TBackend::SQLite, false, TwoLevels);
    TCMainForm& form = *w.form;
    form.resize(900, 600);
    form.show();
    Controls(form).ActionLookDetail->trigger();
    const QColor red(200, 10, 30);
    QWidget* list = Controls(form).ListViewReport->viewport();
    // Without this zero the count after the choice would prove nothing, as the red might come from
    // an icon or the scheme.
    ASSERT_EQ(PixelsNear(list->grab().toImage(), red), 0);

    ColourAnswered dialogs;
    dialogs.colour = red;
    // The trigger does not return while the modal dialog is open. The second function works the
    // dialog from inside that time, and the result tells whether a dialog appeared at all.
    const bool shown = WithModal<QDialog>([&] { Controls(form).ActionFont->trigger(); },
                                          [&](QDialog& dialog) {
                                              auto* colour =
                                                  dialog.findChild<QToolButton*>("ColourButton");
                                              ASSERT_NE(colour, nullptr) << "no colour to choose";
                                              // The click asks for a colour through the installed
                                              // dialogs and gets red at once, without a second
                                              // window. Accepting then hands font and colour over
                                              // together.
                                              colour->click();
                                              dialog.accept();
                                          });
    EXPECT_TRUE(shown);
    QApplication::processEvents();
    // More than 10 pixels are asked for, so that a few stray ones do not pass for text.
    EXPECT_GT(PixelsNear(list->grab().toImage(), red), 10) << "the items' text is not red";
    EXPECT_EQ(form.FontDialogColour, red);

    // The dialog itself: it starts from the font and colour it is given, its
    // sample shows the colour, and a cancelled colour step keeps the colour.
    QFont song(QStringLiteral("WenQuanYi Zen Hei"));
    song.setPointSize(14);
    // Built but not shown: the choice can be read and changed through its parts without running
    // the dialog.
    TFontColourDialog dialog({song, red});
    EXPECT_EQ(dialog.Choice().Font.family(), song.family());
    EXPECT_EQ(dialog.Choice().Colour, red);
    ASSERT_NE(dialog.Sample, nullptr);
    EXPECT_EQ(dialog.Sample->palette().color(QPalette::Text), red);
    // The prepared answer changes from red to green, so the next click shows that choice and
    // sample both follow the colour button.
    dialogs.colour = QColor(0, 128, 0);
    dialog.ColourButton->click();
    EXPECT_EQ(dialog.Choice().Colour, QColor(0, 128, 0));
    EXPECT_EQ(dialog.Sample->palette().color(QPalette::Text), QColor(0, 128, 0));
    // An empty answer is a cancelled colour step, after which the green has to remain.
    dialogs.colour.reset();
    dialog.ColourButton->click();
    EXPECT_EQ(dialog.Choice().Colour, QColor(0, 128, 0));
    song.setPointSize(20);
    // A new font in the font part reaches the choice directly, with 20 points in place of the 14
    // it started from.
    dialog.FontPart->setCurrentFont(song);
    EXPECT_EQ(dialog.Choice().Font.pointSize(), 20);
    // Cancelled, the program's dialog chooses nothing.
    EXPECT_TRUE(WithModal<QDialog>([&] {
        // Font and colour are handed in as the starting choice, yet the result has to be empty,
        // not that choice returned.
        EXPECT_EQ(TDialogs::Instance().ChooseFont({song, red}, &form), std::nullopt);
    }));
}

TEST(ViewSettings, ToolBarIconsSwitchBetweenTheLargeAndTheSmallSet)
{
    MainWindowFixture w(TBackend::SQLite, false, TwoLevels);
    TCMainForm& form = *w.form;
    form.show();
    EXPECT_TRUE(Controls(form).CoolBar->PopupMenuTBL->isChecked());
    EXPECT_EQ(Controls(form).CoolBar->ToolBar->iconSize(), QSize(32, 32));
    // The tool bar makes the button for the action itself, so it is reached through the action and
    // then cast.
    auto* back = qobject_cast<QToolButton*>(
        Controls(form).CoolBar->ToolBar->widgetForAction(Controls(form).ActionNavBack));
    ASSERT_NE(back, nullptr);
    // The height is kept for comparison instead of a fixed number, since it depends on the widget
    // style and font.
    const int large = back->sizeHint().height();
    Controls(form).CoolBar->PopupMenuTBS->trigger();
    EXPECT_TRUE(Controls(form).CoolBar->PopupMenuTBS->isChecked());
    EXPECT_FALSE(Controls(form).CoolBar->PopupMenuTBL->isChecked());
    EXPECT_EQ(Controls(form).CoolBar->ToolBar->iconSize(), QSize(16, 16));
    EXPECT_LT(back->sizeHint().height(), large);
    // The entry that is already checked behaves as in a radio group: it neither unchecks itself
    // nor falls back to the large set.
    Controls(form).CoolBar->PopupMenuTBS->trigger(); // the checked entry: nothing changes
    EXPECT_TRUE(Controls(form).CoolBar->PopupMenuTBS->isChecked());
    EXPECT_EQ(Controls(form).CoolBar->ToolBar->iconSize(), QSize(16, 16));
    Controls(form).CoolBar->PopupMenuTBL->trigger();
    EXPECT_EQ(Controls(form).CoolBar->ToolBar->iconSize(), QSize(32, 32));
    // Empty space of the tool-bar area offers the bands' own menu, never the
    // toolkit's list of bands, which could hide single bands.
    const std::unique_ptr<QMenu> area(form.createPopupMenu());
    ASSERT_NE(area, nullptr);
    // The lists hold pointers, so equality means the very same action objects in the same order,
    // not just equal captions.
    EXPECT_EQ(area->actions(), Controls(form).CoolBar->PopupMenuTB->actions());
    // The view button with its drop-down menu goes with the other buttons.
    auto* look = form.findChild<QToolButton*>("ToolButtonLook");
    EXPECT_EQ(look->iconSize(), QSize(32, 32));
    EXPECT_EQ(look->toolButtonStyle(), back->toolButtonStyle());
    Controls(form).CoolBar->PopupMenuTBS->trigger();
    EXPECT_EQ(look->iconSize(), QSize(16, 16));
    EXPECT_EQ(look->toolButtonStyle(), back->toolButtonStyle());
}

// Each quick-button panel wears the scheme's background picture, stretched
// over the panel under its buttons, inside the band's tile.
TEST(ViewSettings, QuickButtonPanelsWearTheSchemesPictureStretched)
{
    MainWindowFixture w(TBackend::SQLite, false, TwoLevels);
    TCMainForm& form = *w.form;
    form.resize(1100, 600);
    form.show();
    QApplication::processEvents();
    // Sum of the three channel differences, 0 for equal colours.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    // The window starts in scheme 0, and the end of each pass switches to scheme 1, so the number
    // in the loop matches the scheme on show. A further scheme in the list would need its own
    // trigger.
    for (int scheme : {0, 1}) {
        SCOPED_TRACE(scheme);
        const TSkins::Gradient gradient = TSkins::BackgroundGradient(scheme);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            auto* band = form.findChild<QToolBar*>(QStringLiteral("Panel%1").arg(i));
            ASSERT_NE(band, nullptr);
            auto* image = band->findChild<QLabel*>(QStringLiteral("Image%1").arg(i));
            ASSERT_NE(image, nullptr) << "the panel has no picture";
            // Both pictures are brought to one format first, because QImage compares the format
            // along with the pixels.
            EXPECT_EQ(image->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                      TSkins::Background(scheme).convertToFormat(QImage::Format_RGB32));
            // Over the whole panel: every button on it, inside the band.
            const QRect panel = image->geometry();
            EXPECT_TRUE(band->rect().contains(panel));
            for (QToolButton* button : band->findChildren<QToolButton*>()) {
                // Hidden buttons are left out, as the layout does not place them and their
                // geometry may be stale.
                if (button->isVisible()) {
                    EXPECT_TRUE(panel.contains(button->geometry()))
                        << button->objectName().toStdString();
                }
            }
            // Painted stretched: the picture's first row at the panel's top,
            // its last at the panel's bottom, the buttons drawn over it.
            const QImage shown = band->grab().toImage();
            // One pixel in from the left edge, a column that has to be free of buttons for the two
            // colour checks below.
            const int x = panel.left() + 1;
            // A painted (105, 108, 110) against (100, 100, 100) is 5 + 8 + 10 = 23 away and
            // passes. Stretching blends neighbouring rows, so exact equality cannot be asked for.
            // A picture that was tiled or cut off would miss the end colour at one of the edges.
            EXPECT_LT(distance(shown.pixelColor(x, panel.top()), gradient.top), 30);
            EXPECT_LT(distance(shown.pixelColor(x, panel.bottom()), gradient.bottom), 30);
        }
        Controls(form).ActionColor2->trigger();
        QApplication::processEvents();
    }
    // This scheme has no background picture, so the labels of the six panels have to be emptied
    // and must not keep the last scheme's picture.
    Controls(form).ActionColor4->trigger();
    for (int i = 0; i < 6; ++i) {
        auto* image = form.findChild<QLabel*>(QStringLiteral("Image%1").arg(i));
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->pixmap().isNull()) << i;
    }
}

TEST(ViewSettings, DesktopButtonsLaunchAndTheExitButtonCloses)
{
    for (bool recycleBin : {false, true}) {
        MainWindowFixture w(TBackend::SQLite, recycleBin, TwoLevels);
        TCMainForm& form = *w.form;
        form.show();
        // The button that leads to the recycle bin is absent in the recycle bin itself. The
        // launches below are tested in the normal instance alone.
        EXPECT_EQ(Controls(form).SpeedButtonRec->isHidden(), recycleBin);
        if (recycleBin)
            continue;
        // The clicks go in this order, and the recorder's entries are checked by position against
        // it.
        for (const char* name : {"SpeedButtonE", "SpeedButtonN", "SpeedButton22", "SpeedButtonRec"})
            form.findChild<QToolButton*>(QLatin1String(name))->click();
        ASSERT_EQ(w.launches.entries.size(), 4);
        // The recorder takes the place of real launches, so the commands are noted and no program
        // starts.
        EXPECT_EQ(w.launches.entries[0].command, "about:blank");
        EXPECT_EQ(w.launches.entries[1].command, "notepad.exe");
        EXPECT_EQ(w.launches.entries[2].command, "command.com");
        // The last button is told apart by its parameter, which asks for the recycle bin instance.
        EXPECT_EQ(w.launches.entries[3].parameters, "R");
        // Clicked last, since it closes the window that the other buttons need.
        form.findChild<QToolButton*>("SpeedButton18")->click();
        EXPECT_FALSE(form.isVisible());
    }
}

// The detail display hands the record's files to the viewers its fields
// address; a change of selection stops the animation's timer.
TEST(ViewerTabs, TheShownRecordHandsItsFilesToTheViewers)
{
    // The path doubles as the record's caption in the rows below, so the field's value leads to
    // the file, and the node is selected by path and key.
    const QString animation = BinDir() + QStringLiteral("Media/sample.gif");
    MainWindowFixture w(TBackend::SQLite, false, [&](TBrowserFixture& f) {
        // The last argument holds the system's settings as sections in INI form; the %T0% lines
        // apply to the table with index 0, the one both records are in.
        f.AddSystem(QStringLiteral("一"), QStringLiteral("A"), 1,
                    {{0, 1, animation}, {0, 2, QStringLiteral("乙")}},
                    QStringLiteral("[GerenalOptions]\nSystemType=2\n[FILEOptions]\n%T0%=1\n"
                                   "[FlashOptions]\n%T0%=1\n"));
    });
    TCMainForm& form = *w.form;
    TFlashViewer* flash = Controls(form).Viewers->Flash;
    w.Select(animation + QStringLiteral("(1)"));
    // The record brings the animation's tab to the front on its own, without the test choosing it.
    EXPECT_EQ(Controls(form).PageControl->currentIndex(), 2);
    EXPECT_EQ(flash->CurrentPath(), animation);
    EXPECT_TRUE(flash->TimerFlash->isActive());
    EXPECT_TRUE(w.f.Messages.entries.isEmpty()) << w.f.Messages.Texts().join(' ').toStdString();
    // Selecting the root stops the timer but keeps the loaded path, so nothing goes on running
    // behind the list.
    w.Select(QStringLiteral("一"));
    EXPECT_FALSE(flash->TimerFlash->isActive());
    EXPECT_EQ(flash->CurrentPath(), animation) << "a list leaves the viewers as they are";
    // The caption of this record is no animation file. The viewer reports it, and unlike the step
    // before it drops the old path, so the previous record's animation does not stay on show.
    w.Select(QStringLiteral("乙(2)"));
    EXPECT_EQ(w.f.Messages.Texts(), QStringList{"无效的Flash格式！"});
    EXPECT_EQ(flash->CurrentPath(), QString());
    EXPECT_FALSE(flash->TimerFlash->isActive());
}

// Pictures of the viewer tabs on the demo's media archive and of both tool
// bars, to look at (not a check):
//   xvfb-run -a test_ViewSettings --gtest_also_run_disabled_tests --gtest_filter=*Screenshot*
// with QT_QPA_PLATFORM unset; SHELL_SCREENSHOT names the pictures' prefix.
TEST(ViewSettings, DISABLED_Screenshot)
{
    const QString prefix = qEnvironmentVariable("SHELL_SCREENSHOT", "/tmp/viewers");
    TScopedLauncherRecorder launches;
    TCMainForm form(BinDir() + QStringLiteral("Client"), {});
    TDBDataModule db(form.ProgramFolder);
    form.SetCompanions(nullptr, &db);
    form.SplashMilliseconds = 0;
    // The login is answered in code, and the splash time is zero, so that FormShow() runs through
    // without anyone at the screen. Both have to be set before that call.
    form.Login = [] { return true; };
    ASSERT_TRUE(form.FormShow());
    form.resize(1180, 760);
    form.show();
    TBrowserSession& s = *form.Session();
    form.SelectNode(s.Tree.Root(1));
    TBrowserSession::NodeId work = s.Tree.Root(1);
    // Goes down the first child at each level until a node without children is reached, a record
    // that has details to show.
    while (s.Tree.ChildCount(work) > 0)
        work = s.Tree.Child(work, 0);
    Controls(form).TreeView->expandAll();
    // The record selected with the video tab in front, as a user watching
    // clips selects them.
    Controls(form).PageControl->setCurrentIndex(1);
    form.SelectNode(work);
    for (int tab = 0; tab < Controls(form).PageControl->count(); ++tab) {
        Controls(form).PageControl->setCurrentIndex(tab);
        // Tabs 1 and 4 get 2.5 seconds for their content to start, the others 0.7.
        QTest::qWait(tab == 1 || tab == 4 ? 2500 : 700);
        // From the screen, where the video's frames are.
        const QPixmap shot = form.screen()->grabWindow(form.winId());
        EXPECT_TRUE(shot.save(prefix + QStringLiteral("-tab%1.png").arg(tab)));
    }
    // Back to the root, as the list and its detailed style are shown there and not on a record.
    form.SelectNode(s.Tree.Root(1));
    Controls(form).ActionLookDetail->trigger();
    QTest::qWait(300);
    EXPECT_TRUE(form.grab().save(prefix + QStringLiteral("-large.png")));
    Controls(form).CoolBar->PopupMenuTBS->trigger();
    QTest::qWait(300);
    EXPECT_TRUE(form.grab().save(prefix + QStringLiteral("-small.png")));
}

// Pictures of the font dialog with its colour, of the record list written in
// the chosen font and colour, and of the status bar with its painted panel,
// on the demo's systems. Run by hand, as the pictures above:
//   xvfb-run -a -s "-screen 0 1280x800x24" test_ViewSettings
//       --gtest_also_run_disabled_tests --gtest_filter=*FontAndStatusScreenshot*
TEST(ViewSettings, DISABLED_FontAndStatusScreenshot)
{
    const QString prefix = qEnvironmentVariable("SHELL_SCREENSHOT", "/tmp/look");
    // The toolkit's dialogs in Chinese, as the program shows them.
    InstallChineseTranslation(*qApp);
    // Keeps the window's launches from starting real programs during the run.
    TScopedLauncherRecorder launches;
    TCMainForm form(BinDir() + QStringLiteral("Client"), {});
    TDBDataModule db(form.ProgramFolder);
    form.SetCompanions(nullptr, &db);
    form.SplashMilliseconds = 0;
    form.Login = [] { return true; };
    ASSERT_TRUE(form.FormShow());
    form.resize(1180, 760);
    form.show();
    form.SelectNode(form.Session()->Tree.Root(0));
    Controls(form).ActionLookDetail->trigger();
    QTest::qWait(500);
    EXPECT_TRUE(form.statusBar()->grab().save(prefix + QStringLiteral("-statusbar.png")));

    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPointSize(14);
    TFontColourDialog dialog({font, QColor(180, 0, 0)}, &form);
    // Shown without a modal loop, so the test goes on and can grab it.
    dialog.show();
    QTest::qWait(500);
    EXPECT_TRUE(dialog.grab().save(prefix + QStringLiteral("-fontdialog.png")));
    // Taken from the dialog and given to the list further down, so that both pictures show the
    // same font and colour.
    const TFontChoice choice = dialog.Choice();
    dialog.reject();
    TScopedDialogAnswers answers;
    answers.fonts = {choice};
    Controls(form).ActionFont->trigger();
    QTest::qWait(300);
    EXPECT_TRUE(form.grab().save(prefix + QStringLiteral("-list.png")));
}

// A picture of the notepad in the real main window while an input method
// composes: pinyin underlined, its own cursor, after committed ideographs.
// Run by hand, as the pictures above:
//   xvfb-run -a test_ViewSettings --gtest_also_run_disabled_tests --gtest_filter=*Composition*
TEST(ViewSettings, DISABLED_CompositionScreenshot)
{
    // Here the variable gives the whole file name, not a prefix as in the two tests above.
    const QString path = qEnvironmentVariable("SHELL_SCREENSHOT", "/tmp/composition.png");
    TScopedLauncherRecorder launches;
    TCMainForm form(BinDir() + QStringLiteral("Client"), {});
    TDBDataModule db(form.ProgramFolder);
    form.SetCompanions(nullptr, &db);
    form.SplashMilliseconds = 0;
    form.Login = [] { return true; };
    ASSERT_TRUE(form.FormShow());
    form.resize(1180, 760);
    form.show();
    TBrowserSession& s = *form.Session();
    form.SelectNode(s.Tree.Root(1));
    TBrowserSession::NodeId work = s.Tree.Root(1);
    while (s.Tree.ChildCount(work) > 0)
        work = s.Tree.Child(work, 0);
    Controls(form).TreeView->expandAll();
    form.SelectNode(work);
    TNotepadViewer* notepad = Controls(form).Viewers->Notepad;
    // The tab is found by the widget it contains, so the test does not depend on the order of the
    // tabs.
    for (int tab = 0; tab < Controls(form).PageControl->count(); ++tab)
        if (Controls(form).PageControl->widget(tab)->isAncestorOf(notepad))
            Controls(form).PageControl->setCurrentIndex(tab);
    form.activateWindow();
    // The editor gets the focus in an active window, and some time to settle, before the input
    // events go to it.
    notepad->RichEdit->setFocus();
    QTest::qWait(500);
    // The cursor goes behind the existing text, so that the composed text follows it and does not
    // split it.
    notepad->RichEdit->SetCursor(notepad->RichEdit->Lines().End());
    QInputMethodEvent committed;
    // A commit string becomes part of the text, while the preedit string sent next is just
    // displayed at the cursor.
    committed.setCommitString(QStringLiteral("\n输入法："));
    QApplication::sendEvent(notepad->RichEdit, &committed);
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    // The preedit text has 9 characters with the apostrophe, so the format from 0 with length 9
    // underlines all of it. The cursor attribute at 5 puts the cursor after "zhong"; its length of
    // 1 makes it visible, where 0 would hide it.
    QInputMethodEvent composing(
        QStringLiteral("zhong'wen"),
        {{QInputMethodEvent::TextFormat, 0, 9, underline}, {QInputMethodEvent::Cursor, 5, 1, {}}});
    // No commit follows, so the composition is still open when the picture is taken.
    QApplication::sendEvent(notepad->RichEdit, &composing);
    QTest::qWait(300);
    EXPECT_TRUE(form.screen()->grabWindow(form.winId()).save(path));
}

int main(int argc, char** argv)
{
    // Qt requires this attribute to be set before the application object exists; set later, it has
    // no effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Widgets need a QApplication, so it is created before the tests run and outlives them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The result of the run is the exit code, so a failed test is seen by whatever started the
    // program.
    return RUN_ALL_TESTS();
}
