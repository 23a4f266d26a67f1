#pragma once

#include <QList>

#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QWidget;
class TCoolBar;
class TFindPanel;
class TListLook;
class TStatusPanel;
class TViewerPages;

// The main window's commands. The window builds them and hands them to the
// cool bar, which puts them on its bands and gives them their pictures.
struct TMainCommands {
    QAction *ActionNew, *ActionDel, *ActionProperty, *ActionPrint, *ActionRec, *ActionExit,
        *ActionFind, *ActionLookRefresh, *ActionNavBack, *ActionNavFWD, *ActionNavUp, *ActionLook,
        *ActionNav, *ActionLookLM, *ActionLookSM, *ActionLookList, *ActionLookDetail,
        *ActionLookTool, *ActionLookStat, *ActionLookBrowse, *ActionColor1, *ActionColor2,
        *ActionColor3, *ActionColor4, *ActionBcolor, *ActionFont, *ActionRowSelect, *ActionGrid,
        *ActionSkiff, *ActionTraceRoute, *ActionHelpTopic, *ActionHelpAbout;
    QList<QAction*> Actions;
};

// The main window's commands and controls. They are the window's own (it
// inherits them privately): the rest of the program asks the window for what
// it wants, and tests reach them through TCMainForm::TestAccess.
struct TMainControls : TMainCommands {
    QMenu* MenuItemTool;
    QMenu* PopupMenuTV;
    QMenu* MenuLookIcons;
    QMenu* MenuLookDetails;
    QMenu* PopupMenuLV;
    QToolButton* SpeedButtonX;
    QToolButton* SpeedButtonRec;
    // View style, row selection, grid lines, colour and font of the record list.
    std::unique_ptr<TListLook> ListLook;
    // The tool bar and the quick-button panels, with their icon-size menu.
    TCoolBar* CoolBar;
    QWidget* TreePanel;
    QTreeView* TreeView;
    TFindPanel* PanelFind;
    QSplitter* Splitter;
    QLabel* LabelTitle;
    QWidget* PanelStat;
    QStackedWidget* ContainerPanel;
    QWidget* BasicPanel;
    QStackedWidget* ListViewDetail;
    QListWidget* ListViewIcons;
    QTreeWidget* ListViewReport;
    QWidget* PanelBrowNav;
    QToolButton *SpeedButtonFirst, *SpeedButtonPre, *SpeedButtonNext, *SpeedButtonLast;
    QSpinBox* PageSpinEdit;
    QTabWidget* PageControl;
    // The five viewer tabs after "基本信息".
    std::unique_ptr<TViewerPages> Viewers;
    QTableWidget* ValueListEditorData;
    QLabel* DataStatPanel;
    TStatusPanel* powerStatusBar;
    QLabel* ImageTree;
    QLabel* ImageX;
    QList<QLabel*> SummaryLabels;
};
