#pragma once

#include <QList>
#include <QObject>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;
class TCMainForm;
struct TMainCommands;

// The main window's cool bar `CoolBar`: eight bands in a fixed order, the tool
// bar `ToolBar` (0), a band holding only a picture (1) and the quick-button
// panels `Panel0` ... `Panel5` (2 to 7), with its pop-up menu of tool-bar icon
// sizes. Building it also gives the window's commands their pictures, which
// the menus show as well. The bands belong to the window; their buttons run
// the window's commands.
class TCoolBar : public QObject {
    Q_OBJECT
public:
    TCoolBar(TCMainForm& form, const TMainCommands& commands);

    // Tool-bar icons: the large (32 pixels) or the small (16 pixels) set.
    void PopupMenuTBLClick();
    void PopupMenuTBSClick();
    // Whether a record's details show: the list's bands hide meanwhile.
    void SetDetailShown(bool shown);
    // The bands that wear the scheme's bar tile: all but the picture band.
    QList<QWidget*> TiledBands() const;

    // The background pictures of the quick-button panels, `Image0` ...
    // `Image5`: each lies under its panel's buttons, stretched over the
    // panel; the scheme gives them their picture.
    QList<QLabel*> Images;
    QToolBar* ToolBar;
    QToolButton* ToolButtonEditFind;
    QAction* ToolButtonHome;
    QList<QToolBar*> Bands;
    QMenu* PopupMenuTB;
    QAction *PopupMenuTBL, *PopupMenuTBS;

private:
    // The bands as the tool-bar setting and the shown view want them.
    void showBands();

    QAction* toolBarSetting_;
    bool detailShown_ = false;
};
