/*
 * Builds the tool-bar rows of the main window and decides which of them show. The constructor
 * gives the shared commands their icons, then fills a list of eight bands: the main tool bar at 0,
 * a picture at 1 and six panels of quick buttons at 2 to 7. Later steps address the bands by these
 * positions, so their order matters. Visibility follows from two pieces of state, the tool-bar
 * command's check mark and the detail flag, and is worked out again whenever either is reported
 * changed. A popup menu switches the main bar between large and small buttons.
 */
#include "TCoolBar.h"

#include "MainUnit.h"
#include "TCommandIcons.h"
#include "TLaunchCommands.h"
#include "TSkins.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <utility>

namespace {

// Every command's picture, shown by the menus as well as by the bars.
void DressCommands(const TMainCommands& commands, const QStyle& style)
{
    // The actions in these tables are dereferenced without a test, so they must all exist before
    // the bar is built.
    const std::pair<QAction*, QStyle::StandardPixmap> icons[] = {
        {commands.ActionNavBack, QStyle::SP_ArrowBack},
        {commands.ActionNavFWD, QStyle::SP_ArrowForward},
        {commands.ActionNavUp, QStyle::SP_ArrowUp},
        {commands.ActionLookRefresh, QStyle::SP_BrowserReload},
        {commands.ActionNew, QStyle::SP_FileIcon},
        {commands.ActionDel, QStyle::SP_DialogDiscardButton},
        {commands.ActionProperty, QStyle::SP_FileDialogDetailedView},
        {commands.ActionPrint, QStyle::SP_DialogSaveButton},
        {commands.ActionFind, QStyle::SP_FileDialogContentsView},
        {commands.ActionRec, QStyle::SP_TrashIcon},
        {commands.ActionExit, QStyle::SP_DialogCloseButton},
        {commands.ActionSkiff, QStyle::SP_DriveNetIcon},
        {commands.ActionTraceRoute, QStyle::SP_ComputerIcon},
        {commands.ActionHelpTopic, QStyle::SP_DialogHelpButton},
        {commands.ActionHelpAbout, QStyle::SP_MessageBoxInformation}};
    for (const auto& [action, icon] : icons)
        action->setIcon(style.standardIcon(icon));
    const std::pair<QAction*, CommandIcons::Glyph> glyphs[] = {
        {commands.ActionLookLM, CommandIcons::LargeIcons},
        {commands.ActionLookSM, CommandIcons::SmallIcons},
        {commands.ActionLookList, CommandIcons::List},
        {commands.ActionLookDetail, CommandIcons::Details},
        {commands.ActionRowSelect, CommandIcons::RowSelect},
        {commands.ActionGrid, CommandIcons::Grid},
        {commands.ActionBcolor, CommandIcons::BackColour},
        {commands.ActionFont, CommandIcons::Font},
        {commands.ActionLookTool, CommandIcons::ToolBar},
        {commands.ActionLookStat, CommandIcons::StatusBar},
        {commands.ActionLookBrowse, CommandIcons::BrowseBar}};
    for (const auto& [action, glyph] : glyphs)
        action->setIcon(CommandIcons::Icon(glyph));
    // Position ties command to scheme: ActionColor1 takes the skin of scheme 0, ActionColor4 that
    // of scheme 3. Reordering this list would put the wrong picture on a command.
    const QList<QAction*> schemes{commands.ActionColor1, commands.ActionColor2,
                                  commands.ActionColor3, commands.ActionColor4};
    for (int i = 0; i < schemes.size(); ++i)
        schemes[i]->setIcon(CommandIcons::Scheme(TSkins::Schemes().value(i).skin));
}

// Keeps a panel's background picture stretched over the panel: the band's
// area inside its layout's margins, where the buttons lie, so that the band's
// tile still frames it.
class TPanelPicture : public QObject {
public:
    // The band is the parent, so the filter lives exactly as long as the band it watches and needs
    // no other owner.
    TPanelPicture(QToolBar* band, QLabel* picture) : QObject(band), picture_(picture)
    {
        band->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The band's layout has taken the new size by the time its filters
        // see the event.
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            // The cast holds because the constructor installs the filter on a QToolBar and nowhere
            // else.
            auto* band = static_cast<QToolBar*>(watched);
            // With layout margins of 4, a band of 200 by 40 gives the picture the rectangle at (4,
            // 4) sized 192 by 32.
            picture_->setGeometry(band->layout()->contentsRect());
        }
        // The event is only observed; returning true would keep the band from handling its own
        // resize or layout request.
        return false;
    }

private:
    // Not owned here: the label is a child of the same band.
    QLabel* picture_;
};

} // namespace

TCoolBar::TCoolBar(TCMainForm& form, const TMainCommands& commands)
    : QObject(&form), toolBarSetting_(commands.ActionLookTool)
{
    // Must come before the quick buttons are made, since they copy each action's icon once and do
    // not follow later changes.
    DressCommands(commands, *form.style());
    const QList<QAction*> listStyles{commands.ActionLookLM, commands.ActionLookSM,
                                     commands.ActionLookList, commands.ActionLookDetail};
    ToolBar = form.addToolBar(QStringLiteral("ToolBar"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar->addActions({commands.ActionNavBack, commands.ActionNavFWD, commands.ActionNavUp,
                         commands.ActionLookRefresh});
    ToolBar->addSeparator();
    ToolBar->addActions({commands.ActionNew, commands.ActionDel, commands.ActionProperty});
    ToolBar->addSeparator();
    ToolBar->addAction(commands.ActionPrint);
    ToolBar->addAction(commands.ActionFind);
    // The tool bar makes a button for an action when it is added, so this lookup works only after
    // the addAction call above.
    ToolButtonEditFind = qobject_cast<QToolButton*>(ToolBar->widgetForAction(commands.ActionFind));
    ToolButtonEditFind->setObjectName(QStringLiteral("ToolButtonEditFind"));
    ToolBar->addSeparator();
    auto* viewButton = new QToolButton(ToolBar);
    viewButton->setObjectName(QStringLiteral("ToolButtonLook"));
    viewButton->setText(QStringLiteral("查看"));
    viewButton->setIcon(form.style()->standardIcon(QStyle::SP_FileDialogListView));
    // Sized and captioned like the tool bar's own buttons, in both icon sets.
    connect(ToolBar, &QToolBar::iconSizeChanged, viewButton, &QToolButton::setIconSize);
    // Unlike the buttons the bar makes for its actions, a widget put in by hand gets size and
    // style through these connections. They are made before the first PopupMenuTBLClick below, so
    // the starting style reaches this button too.
    connect(ToolBar, &QToolBar::toolButtonStyleChanged, viewButton,
            &QToolButton::setToolButtonStyle);
    // The button has no command of its own, so a click anywhere on it opens the menu at once.
    viewButton->setPopupMode(QToolButton::InstantPopup);
    auto* viewMenu = new QMenu(viewButton);
    // The menu holds the same action objects as the quick buttons use, so a check mark changed in
    // one place shows in the other.
    viewMenu->addActions(
        {commands.ActionLookBrowse, commands.ActionLookStat, commands.ActionLookTool});
    viewMenu->addSeparator();
    viewMenu->addActions(listStyles);
    viewMenu->addSeparator();
    viewMenu->addAction(commands.ActionLookRefresh);
    viewButton->setMenu(viewMenu);
    ToolBar->addWidget(viewButton);
    ToolBar->addSeparator();
    ToolButtonHome = ToolBar->addAction(form.style()->standardIcon(QStyle::SP_DirHomeIcon),
                                        QStringLiteral("主页"));
    connect(ToolButtonHome, &QAction::triggered, &form, &TCMainForm::ToolButtonHomeClick);
    QAction* mail =
        ToolBar->addAction(CommandIcons::Icon(CommandIcons::Mail), QStringLiteral("邮件"));
    connect(mail, &QAction::triggered, this, &TLaunchCommands::Email);
    ToolBar->addSeparator();
    ToolBar->addAction(commands.ActionRec);
    Bands.append(ToolBar);

    // Band 1 holds only a picture; the quick-button panels follow on a row of their own.
    form.addToolBarBreak();
    // The row break comes before this band, so the picture heads the second row and the panels
    // added next follow it there.
    auto* pictureBand = form.addToolBar(QStringLiteral("Picture"));
    auto* picture = new QLabel(pictureBand);
    // The icon is read once, so the window must have its icon before the bar is built.
    picture->setPixmap(form.windowIcon().pixmap(32, 32));
    pictureBand->addWidget(picture);
    Bands.append(pictureBand);
    // The quick buttons: each runs its command (an action, or `click`) and
    // has a hint of its own.
    struct Button {
        const char* name;
        QAction* action;
        const char* hint;
        // Used only when `action` is null, as is `icon`; rows with an action leave both at their
        // defaults.
        std::function<void()> click = {};
        QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    };
    // Panel i becomes band i + 2, after the main bar and the picture. Panels 2 to 4 (list styles,
    // row and grid, colour and font) are therefore bands 4 to 6, the ones showBands hides for
    // details. Inserting or moving a panel means adjusting those numbers.
    const QList<QList<Button>> panels{
        {{"SpeedButton4", commands.ActionColor1, ""},
         {"SpeedButton5", commands.ActionColor2, "蓝色梦幻"},
         {"SpeedButton7", commands.ActionColor3, "清溪绿草"},
         {"SpeedButton6", commands.ActionColor4, "视窗本色"}},
        {{"SpeedButton9", commands.ActionLookTool, "工具栏"},
         {"SpeedButton10", commands.ActionLookStat, "状态栏"},
         {"SpeedButton11", commands.ActionLookBrowse, "浏览栏"}},
        {{"SpeedButton1", commands.ActionLookLM, "大图标"},
         {"SpeedButton2", commands.ActionLookSM, "小图标"},
         {"SpeedButton3", commands.ActionLookList, "列表"},
         {"SpeedButton8", commands.ActionLookDetail, "详细列表"}},
        {{"SpeedButton12", commands.ActionRowSelect, "整行显示"},
         {"SpeedButton13", commands.ActionGrid, "网格方式"}},
        {{"SpeedButton14", commands.ActionBcolor, "背景颜色"},
         {"SpeedButton15", commands.ActionFont, "字体颜色"}},
        {{"SpeedButtonE", nullptr, "累了，上上网吧...", &TLaunchCommands::Browse,
          QStyle::SP_DriveNetIcon},
         {"SpeedButtonN", nullptr, "备忘录", &TLaunchCommands::Notepad,
          QStyle::SP_FileDialogContentsView},
         {"SpeedButton22", nullptr, "命令行", &TLaunchCommands::CommandPrompt,
          QStyle::SP_ComputerIcon},
         {"SpeedButton18", nullptr, "退出系统！！", [&form] { form.close(); },
          QStyle::SP_DialogCloseButton}}};
    for (int i = 0; i < panels.size(); ++i) {
        QToolBar* band = form.addToolBar(QStringLiteral("Panel%1").arg(i));
        band->setObjectName(QStringLiteral("Panel%1").arg(i));
        // Not in the band's layout: it lies under the buttons.
        auto* image = new QLabel(band);
        image->setObjectName(QStringLiteral("Image%1").arg(i));
        image->setScaledContents(true);
        // The buttons are created afterwards and stack above their older sibling, so the picture
        // stays behind them.
        image->lower();
        new TPanelPicture(band, image);
        // Images run in panel order: Images[0] lies on Bands[2].
        Images.append(image);
        for (const Button& b : panels[i]) {
            auto* button = new QToolButton(band);
            button->setObjectName(QLatin1String(b.name));
            // The hints hold Chinese text and are decoded as UTF-8; the object names are plain
            // ASCII, so Latin-1 is enough for them.
            button->setToolTip(QString::fromUtf8(b.hint));
            button->setAutoRaise(true);
            button->setIcon(b.action ? b.action->icon() : form.style()->standardIcon(b.icon));
            // Triggering the action, rather than making it the button's default action, leaves the
            // button its own icon and hint. A checkable action still flips its check mark. The
            // other branch copies the function into the connection, so it outlives the local
            // table, and the form captured by the exit button outlives this object, its child.
            if (b.action)
                connect(button, &QToolButton::clicked, b.action, &QAction::trigger);
            else
                connect(button, &QToolButton::clicked, this, b.click);
            band->addWidget(button);
        }
        Bands.append(band);
    }
    PopupMenuTB = new QMenu(&form);
    PopupMenuTBL = PopupMenuTB->addAction(QStringLiteral("大图标(XP风格)"));
    PopupMenuTBS = PopupMenuTB->addAction(QStringLiteral("小图标(2000/9X风格))"));
    // An action group is exclusive by default, so checking one size unchecks the other.
    auto* sizes = new QActionGroup(PopupMenuTB);
    for (QAction* entry : {PopupMenuTBL, PopupMenuTBS}) {
        entry->setCheckable(true);
        sizes->addAction(entry);
    }
    PopupMenuTBL->setChecked(true);
    connect(PopupMenuTBL, &QAction::triggered, this, &TCoolBar::PopupMenuTBLClick);
    connect(PopupMenuTBS, &QAction::triggered, this, &TCoolBar::PopupMenuTBSClick);
    // Called directly because setChecked emits toggled but not triggered, so the check mark alone
    // would not apply the large set.
    PopupMenuTBLClick();
    // as_const keeps the loop from detaching the shared list.
    for (QToolBar* band : std::as_const(Bands)) {
        band->setMovable(false);
        // With this policy a right click on a band opens the size menu here instead of going on to
        // the main window's own popup menu. The position arrives in the band's coordinates and has
        // to be mapped to the screen.
        band->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(band, &QWidget::customContextMenuRequested, this,
                [this, band](const QPoint& at) { PopupMenuTB->popup(band->mapToGlobal(at)); });
    }
    // toggled also fires when the setting is changed by code, not just by a click, so the bands
    // follow both.
    connect(toolBarSetting_, &QAction::toggled, this, &TCoolBar::showBands);
}

void TCoolBar::PopupMenuTBLClick()
{
    // The large set: 32-pixel pictures with the captions under them.
    ToolBar->setIconSize(QSize(32, 32));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

// The small set: 16-pixel pictures with the captions beside them. Like the large set it changes
// the main bar alone; the quick-button panels keep their size.
void TCoolBar::PopupMenuTBSClick()
{
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

// The flag is kept even while the bars are switched off, so turning them on during a detail view
// still leaves the list's bands hidden.
void TCoolBar::SetDetailShown(bool shown)
{
    detailShown_ = shown;
    showBands();
}

// Both conditions are read afresh for each band, so the order in which they changed does not
// matter. With the setting on and details showing, bands 0 to 3 and 7 are visible; with the
// setting off, none are.
void TCoolBar::showBands()
{
    // The list's bands (4 to 6) stay hidden while a record's details show.
    for (int band = 0; band < Bands.size(); ++band)
        Bands[band]->setVisible(toolBarSetting_->isChecked() &&
                                !(detailShown_ && band >= 4 && band <= 6));
}

// The bands that take a background tile: 0 and 2 to 7, leaving out the picture band at 1. The
// pointers stay owned by the window.
QList<QWidget*> TCoolBar::TiledBands() const
{
    QList<QWidget*> tiled;
    for (int band = 0; band < Bands.size(); ++band)
        if (band != 1)
            tiled.append(Bands[band]);
    return tiled;
}
