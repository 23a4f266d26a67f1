#pragma once

#include "TBrowserSession.h"
#include "TDesktopSettings.h"
#include "TMainControls.h"
#include "TTreeSearch.h"

#include <QMainWindow>
#include <QScopedValueRollback>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class TDBDataModule;
class TInitMSGFORM;
class TRecordEditor;

// The owner-drawn status-bar panel: its text over the scheme's background picture.
class TStatusPanel : public QWidget {
    Q_OBJECT
public:
    TStatusPanel(const QLabel* picture, QWidget* parent);
    void setText(const QString& text);
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QLabel* picture_;
    QString text_;
};

// The main window of Client: the navigation tree, the record list with its
// paging bar, the detail pane and the commands. The browsing itself is done by
// the session; this window renders what it decides.
class TCMainForm : public QMainWindow, private TBrowserHost, private TMainControls {
    Q_OBJECT
public:
    // `arguments` are the command-line parameters after the program path;
    // `programPath` is the full path of the program file.
    TCMainForm(const QString& programPath, const QStringList& arguments, QWidget* parent = nullptr);
    ~TCMainForm() override;

    // The windows and the module created after the main window; before FormShow.
    void SetCompanions(TInitMSGFORM* readingWindow, TDBDataModule* db);

    // Asks for the login; true when start-up may go on. The program's own
    // shows the login window; tests answer for the person at the screen.
    std::function<bool()> Login;
    // How long the splash window stands at start, in milliseconds.
    int SplashMilliseconds = 1000;

    // First showing: splash, login, roots, first system. False when the user
    // left the login by its exit button and the program is to end.
    bool FormShow();
    void FormCreate(const QString& programPath, const QStringList& arguments);
    void FormClose();

    void TreeViewChange();
    void TreeViewMouseDown(const QPoint& position);
    void SpeedButtonFirstClick();
    void SpeedButtonPreClick();
    void SpeedButtonNextClick();
    void SpeedButtonLastClick();
    void PageSpinEditChange(int value);
    void ListViewBackClick();
    void ListViewBackDblClick();
    void ListViewBackColumnClick(int column);
    void ActionLookRefreshExecute();
    // Delete; in the recycle-bin instance New restores the selected record.
    void ActionDelExecute();
    void ActionNewExecute();
    // Opens the property window on the selected record and follows its outcome.
    void ActionPropertyExecute();
    // The selection context of the record commands, with their rules.
    TRecordEditor& Editing();
    void ActionExitExecute();
    void ActionHelpAboutExecute();
    // Search: the panel in the tree's place, and its buttons.
    void ActionPrintExecute();
    void ActionFindExecute();
    void ButtonFindClick();
    void SpeedButton16Click();
    TTreeSearch& Search() { return search_; }
    // History: Back and Forward select without recording, Up records, Home does not.
    void ActionNavBackExecute();
    void ActionNavFWDExecute();
    void ActionNavUpExecute();
    void ToolButtonHomeClick();
    void LabelToolClick(const QString& runName);
    void ActionLookStyle(int style);
    void ActionRowSelectExecute();
    void ActionGridExecute();
    // Colour and font of the record list, from their dialogs.
    void ActionBcolorExecute();
    void ActionFontExecute();
    // The font dialog's own last choice, where it starts: the font and the
    // colour of its text (at first the system's colour of window text).
    QFont FontDialogFont = QFont(QStringLiteral("MS Sans Serif"));
    QColor FontDialogColour;
    // Dresses the bars and pictures in a scheme (-1: the system's colours).
    void ApplyScheme(int index);
    int Scheme = -1;

    // Selects a node in the tree (which runs TreeViewChange).
    void SelectNode(TBrowserSession::NodeId node);
    // A double click in the query window's result: selects that record in
    // the tree, opening its system and the branches above it.
    void ShowQueriedRecord(int system, int table, const QString& key);
    TBrowserSession::NodeId SelectedNode() const;

    // Program-wide state. ProgramFolder is where "system.ini", "Projects" and
    // "Data" are read from: beside the program or the user's data folder.
    QString ProgramFolder;
    bool RecycleBinInstance = false;
    TBrowserSession* Session() { return session_.get(); }
    const TBrowserView& LastView() const { return view_; }

    // The tests' way to the controls; defined in tests/app/MainWindowAccess.h.
    struct TestAccess;

    // The menu of empty tool-bar space: the bands' own menu, not the toolkit's
    // list of bands.
    QMenu* createPopupMenu() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildStarting() override;
    void BuildFinished() override;
    void SystemLoaded() override;
    void ProjectOpened() override;
    void createActions();
    void createMenus();
    void createPanes();
    void render(const TBrowserView& view);
    void renderList(const TBrowserView& view);
    void renderDetail(const TBrowserView& view);
    void renderCommands(const TCommandStates& states);
    void renderSummary(const QList<TSummaryLabel>& labels);
    void RemoveSummaryLabels();
    void updateTools();
    void emptyList();
    void afterLoad(bool someNodesLeft);
    QString selectedListCaption() const;
    int instanceScheme() const;
    // While the returned guard lives, the nodes the window selects itself are
    // not visits for the history; the flag is restored on every way out.
    [[nodiscard]] QScopedValueRollback<bool> navigating();
    // Back and Forward: one step through the history, selected without recording.
    void stepHistory(TBrowserSession::NodeId (TNavigationHistory::*step)());

    TDBDataModule* db_ = nullptr;
    std::unique_ptr<TBrowserSession> session_;
    std::unique_ptr<TRecordEditor> editing_;
    TInitMSGFORM* readingWindow_ = nullptr;
    TDesktopSettings settings_;
    TBrowserView view_;
    TTreeSearch search_;
    QList<QAction*> toolEntries_;
    QList<QAction*> listStyleEntries_;
};
