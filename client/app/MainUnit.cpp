/*
 * Runs the main window: a navigation tree on the left, and on the right a message, a list or a
 * record's detail pages. The form owns the widgets, while session_ owns the tree model and works
 * out what a selection means. A selection change goes through TreeViewChange, which asks the
 * session for a TBrowserView and hands it to render. Commands mostly change the session first and
 * then select a node, so the same path redraws the window. After construction, SetCompanions must
 * supply the database before a command uses it, and FormShow does the login and loads the first
 * system.
 */
#include "MainUnit.h"

#include "InitMSGUnit.h"
#include "PropertyUnit.h"
#include "SongFont.h"
#include "TArtwork.h"
#include "TCoolBar.h"
#include "TDBDataModule.h"
#include "TDialogs.h"
#include "TFindPanel.h"
#include "TLaunchCommands.h"
#include "TListLook.h"
#include "TNavigationTree.h"
#include "TPrintCommand.h"
#include "TProgramFolders.h"
#include "TRecordEditor.h"
#include "TRecycleBin.h"
#include "TSchemePainter.h"
#include "TSkins.h"
#include "TViewerPages.h"
#include "UnitABOUT.h"
#include "UnitFlash.h"
#include "UnitQuery.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

using NodeId = TBrowserSession::NodeId;

namespace {

// Serves the tree's decoration and both list widgets, so a node has the same icon wherever it
// shows. The two leaf images share one icon, and a value without a case of its own ends up as the
// trash icon.
QIcon TreeImage(int image)
{
    QStyle* style = QApplication::style();
    switch (image) {
    case NavigationTree::RootImage:
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    case NavigationTree::RecordImage:
        return style->standardIcon(QStyle::SP_DirClosedIcon);
    case NavigationTree::RecordSelectedImage:
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    case NavigationTree::LeafImage:
    case NavigationTree::LeafSelectedImage:
        return style->standardIcon(QStyle::SP_FileIcon);
    default: // NavigationTree::RecycleBinRootImage
        return style->standardIcon(QStyle::SP_TrashIcon);
    }
}

} // namespace

// Keeps a pointer to the label, not a copy of its picture, so the label must outlive the panel's
// last paint. Since paintEvent fetches the pixmap anew, a scheme change needs no more than a
// repaint of this panel.
TStatusPanel::TStatusPanel(const QLabel* picture, QWidget* parent)
    : QWidget(parent), picture_(picture)
{
    setMinimumHeight(fontMetrics().height() + 6);
}

void TStatusPanel::setText(const QString& text)
{
    text_ = text;
    update();
}

void TStatusPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintStatusPanel(painter, rect(), picture_->pixmap(), text_);
}

TCMainForm::TCMainForm(const QString& programPath, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CMainForm"));
    resize(755, 481);
    QFont face = SongFont();
    face.setPixelSize(12);
    setFont(face);
    setWindowIcon(QPixmap::fromImage(TArtwork::ProductIcon()));
    FontDialogFont.setPixelSize(11);
    FontDialogColour = palette().color(QPalette::WindowText);
    settings_ = TDesktopSettings::Read();
    // The order matters from here on: menus, cool bar and panes use the actions, and FormCreate
    // uses SpeedButtonRec, Viewers and TreeView, which createPanes makes.
    createActions();
    createMenus();
    const TMainCommands& commands = *this;
    CoolBar = new TCoolBar(*this, commands);
    createPanes();
    FormCreate(programPath, arguments);
}

// Members such as session_ are destroyed right after this body, but the child widgets later, in
// the base class destructor. Without the detachment the view would outlive its model.
TCMainForm::~TCMainForm()
{
    // The tree view goes with the window; the model it shows goes with the session.
    TreeView->setModel(nullptr);
}

// Decides the kind of instance from the first argument: exactly "R" means the recycle bin. There
// the command that opens the bin is hidden and "新建" becomes "还原", which ActionNewExecute handles
// by the same flag.
void TCMainForm::FormCreate(const QString& programPath, const QStringList& arguments)
{
    RecycleBinInstance = !arguments.isEmpty() && arguments.first() == u"R";
    ActionRec->setVisible(!RecycleBinInstance);
    SpeedButtonRec->setVisible(!RecycleBinInstance);
    ActionNew->setText(RecycleBinInstance ? QStringLiteral("还原") : QStringLiteral("新建"));
    // Beside the program for a portable folder, else the user's data folder,
    // filled from the installed demo on the first start.
    ProgramFolder = TProgramFolders::PrepareClientFolder(QFileInfo(programPath).absolutePath());

    Viewers->ProgramFolder = ProgramFolder;
    session_ = std::make_unique<TBrowserSession>(ProgramFolder, RecycleBinInstance);
    session_->SetHost(this);
    session_->ReadSystemList();
    session_->Tree.SetDecoration(
        [](int image, int) { return QVariant::fromValue(TreeImage(image)); });
    TreeView->setModel(&session_->Tree);
    // setModel gives the view a new selection model, so this connection has to follow it. A later
    // setModel would need the connection made again.
    connect(TreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { TreeViewChange(); });
}

// Needs the session that the constructor made. The reading window may be null, as BuildStarting
// and BuildFinished test for it; db is dereferenced untested by the delete, new, property, print
// and query commands, so it must be set before they run.
void TCMainForm::SetCompanions(TInitMSGFORM* readingWindow, TDBDataModule* db)
{
    readingWindow_ = readingWindow;
    db_ = db;
    session_->SetDatabase(db);
}

// Shows the splash, asks for the login and then fills the tree. False means the login was refused,
// and it comes before any root is added. An empty Login callback skips the question, and the
// recycle-bin instance skips the splash.
bool TCMainForm::FormShow()
{
    if (!RecycleBinInstance && SplashMilliseconds > 0) {
        TFormFlash splash(session_->Systems, settings_);
        splash.ShowFor(SplashMilliseconds);
    }
    if (Login && !Login())
        return false;

    session_->AddRoots();
    if (session_->Tree.RootCount() > 0) {
        // Selecting the first root renders it, and LoadSystem then reads that system. PruneTree
        // runs last because it works on the loaded tree, and its result tells afterLoad whether
        // the list must be emptied.
        SelectNode(session_->Tree.Root(0));
        if (SelectedNode() != TBrowserSession::None)
            session_->LoadSystem(SelectedNode());
        afterLoad(session_->PruneTree());
    }
    ApplyScheme(instanceScheme());
    return true;
}

// Goes back to the root of the open system before the window closes. With no system open the
// selection stays as it is.
void TCMainForm::FormClose()
{
    if (session_->OpenSystemRoot != TBrowserSession::None)
        SelectNode(session_->OpenSystemRoot);
}

void TCMainForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

// Stops the tree from repainting while its nodes are built. BuildFinished must follow in each
// case, otherwise the tree view stays frozen and the reading window stays up.
void TCMainForm::BuildStarting()
{
    if (readingWindow_)
        readingWindow_->ShowNow();
    TreeView->setUpdatesEnabled(false);
}

void TCMainForm::BuildFinished()
{
    TreeView->setUpdatesEnabled(true);
    if (readingWindow_)
        readingWindow_->hide();
}

void TCMainForm::SystemLoaded()
{
    updateTools();
}

void TCMainForm::ProjectOpened()
{
    // The box goes with the stored keyword, so that both agree.
    search_.Reset();
    // Clearing a box that holds text emits textChanged, so search_ also receives the empty keyword
    // through the connection made in createPanes.
    PanelFind->EditKeyWord->clear();
}

// Makes the commands once, as shared QAction objects. Menus, popup menus and buttons show the same
// objects, so enabling, hiding or checking one here changes it wherever it appears.
void TCMainForm::createActions()
{
    const auto make = [this](const char* name, const QString& caption,
                             const QKeySequence& shortcut = {}) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        Actions.append(action);
        return action;
    };
    ActionNew = make("ActionNew", QStringLiteral("新建"));
    ActionDel = make("ActionDel", QStringLiteral("删除"), QKeySequence(Qt::Key_Delete));
    ActionProperty = make("ActionProperty", QStringLiteral("属性"),
                          QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    ActionPrint = make("ActionPrint", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P));
    ActionRec = make("ActionRec", QStringLiteral("回收站"));
    ActionExit =
        make("ActionExit", QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X));
    ActionFind = make("ActionFind", QStringLiteral("查找"), QKeySequence(Qt::CTRL | Qt::Key_F));
    ActionLookRefresh =
        make("ActionLookRefresh", QStringLiteral("刷新"), QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionNavBack = make("ActionNavBack", QStringLiteral("后退"));
    ActionNavFWD = make("ActionNavFWD", QStringLiteral("前进"));
    ActionNavUp = make("ActionNavUp", QStringLiteral("向上"));
    ActionLook = make("ActionLook", QStringLiteral("查看"));
    ActionNav = make("ActionNav", QStringLiteral("转到"));
    ActionLookLM = make("ActionLookLM", QStringLiteral("大图标"));
    ActionLookSM = make("ActionLookSM", QStringLiteral("小图标"));
    ActionLookList = make("ActionLookList", QStringLiteral("列表"));
    ActionLookDetail = make("ActionLookDetail", QStringLiteral("详细列表"));
    ActionLookTool = make("ActionLookTool", QStringLiteral("工具栏"));
    ActionLookStat = make("ActionLookStat", QStringLiteral("状态栏"));
    ActionLookBrowse = make("ActionLookBrowse", QStringLiteral("浏览栏"));
    ActionColor1 = make("ActionColor1", QStringLiteral("金色回忆"));
    ActionColor2 = make("ActionColor2", QStringLiteral("蓝色梦幻"));
    ActionColor3 = make("ActionColor3", QStringLiteral("清溪绿草"));
    ActionColor4 = make("ActionColor4", QStringLiteral("视窗本色"));
    ActionBcolor = make("ActionBcolor", QStringLiteral("背景颜色"));
    ActionFont = make("ActionFont", QStringLiteral("字体"));
    ActionRowSelect = make("ActionRowSelect", QStringLiteral("整行显示"));
    ActionGrid = make("ActionGrid", QStringLiteral("网格方式"));
    ActionSkiff = make("ActionSkiff", QStringLiteral("点对点文件传输"));
    ActionTraceRoute = make("ActionTraceRoute", QStringLiteral("网络探测"));
    ActionHelpTopic = make("ActionHelpTopic", QStringLiteral("帮助主题"));
    ActionHelpAbout = make("ActionHelpAbout", QStringLiteral("关于..."));

    auto* styles = new QActionGroup(this);
    // The position in this list is the style number: ActionLookStyle casts it to TListLook::Style,
    // so the order must follow that enumeration. ActionLookList, for example, stands at 2 and
    // calls ActionLookStyle(2).
    listStyleEntries_ = {ActionLookLM, ActionLookSM, ActionLookList, ActionLookDetail};
    for (int i = 0; i < listStyleEntries_.size(); ++i) {
        QAction* action = listStyleEntries_[i];
        action->setCheckable(true);
        styles->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { ActionLookStyle(i); });
    }
    // setChecked emits toggled but not triggered, so ActionLookStyle does not run here. It could
    // not yet, because ListLook is made at the end of createPanes.
    ActionLookLM->setChecked(true);
    // These are checked before their toggled handlers are connected below. The other way round,
    // the handler of ActionLookBrowse would run now and use TreePanel, which does not exist yet.
    for (QAction* toggle : {ActionLookTool, ActionLookStat, ActionLookBrowse}) {
        toggle->setCheckable(true);
        toggle->setChecked(true);
    }
    ActionRowSelect->setCheckable(true);
    ActionGrid->setCheckable(true);
    ActionProperty->setEnabled(false);
    // The find button stays down while the search panel shows.
    ActionFind->setCheckable(true);

    const QList<QAction*> schemes{ActionColor1, ActionColor2, ActionColor3, ActionColor4};
    for (int i = 0; i < schemes.size(); ++i)
        connect(schemes[i], &QAction::triggered, this,
                [this, i] { ApplyScheme(TSkins::Schemes().value(i).skin); });
    connect(ActionExit, &QAction::triggered, this, &TCMainForm::ActionExitExecute);
    connect(ActionLookRefresh, &QAction::triggered, this, &TCMainForm::ActionLookRefreshExecute);
    connect(ActionDel, &QAction::triggered, this, &TCMainForm::ActionDelExecute);
    connect(ActionNew, &QAction::triggered, this, &TCMainForm::ActionNewExecute);
    connect(ActionProperty, &QAction::triggered, this, &TCMainForm::ActionPropertyExecute);
    connect(ActionHelpAbout, &QAction::triggered, this, &TCMainForm::ActionHelpAboutExecute);
    connect(ActionFind, &QAction::triggered, this, &TCMainForm::ActionFindExecute);
    connect(ActionPrint, &QAction::triggered, this, &TCMainForm::ActionPrintExecute);
    connect(ActionNavBack, &QAction::triggered, this, &TCMainForm::ActionNavBackExecute);
    connect(ActionNavFWD, &QAction::triggered, this, &TCMainForm::ActionNavFWDExecute);
    connect(ActionNavUp, &QAction::triggered, this, &TCMainForm::ActionNavUpExecute);
    // Listens to toggled rather than triggered, because SpeedButtonX and ActionFindExecute change
    // this action by setChecked, which emits no triggered. The panel and the check mark thus stay
    // in step.
    connect(ActionLookBrowse, &QAction::toggled, this,
            [this](bool on) { TreePanel->setVisible(on); });
    connect(ActionLookStat, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });
    connect(ActionRowSelect, &QAction::triggered, this, &TCMainForm::ActionRowSelectExecute);
    connect(ActionGrid, &QAction::triggered, this, &TCMainForm::ActionGridExecute);
    connect(ActionBcolor, &QAction::triggered, this, &TCMainForm::ActionBcolorExecute);
    connect(ActionFont, &QAction::triggered, this, &TCMainForm::ActionFontExecute);
    connect(ActionSkiff, &QAction::triggered, this, &TLaunchCommands::Skiff);
    connect(ActionTraceRoute, &QAction::triggered, this, &TLaunchCommands::TraceRoute);
    connect(ActionHelpTopic, &QAction::triggered, this, &TLaunchCommands::HelpTopic);
    connect(ActionRec, &QAction::triggered, this,
            [] { TLaunchCommands::RecycleBin(QApplication::applicationFilePath()); });
}

void TCMainForm::createMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    file->addAction(ActionNew);
    file->addSeparator();
    file->addActions({ActionDel, ActionProperty});
    file->addSeparator();
    file->addAction(ActionPrint);
    file->addSeparator();
    file->addAction(ActionRec);
    file->addSeparator();
    file->addAction(ActionExit);

    bar->addMenu(QStringLiteral("编辑"))->addAction(ActionFind);

    QMenu* look = bar->addMenu(QStringLiteral("查看"));
    look->addMenu(QStringLiteral("浏览窗口"))
        ->addActions({ActionLookBrowse, ActionLookStat, ActionLookTool});
    look->addMenu(QStringLiteral("界面方案"))
        ->addActions({ActionColor1, ActionColor2, ActionColor3, ActionColor4});
    look->addSeparator();
    // This menu and MenuLookDetails are kept as members because render hides both while a record's
    // detail pages show.
    MenuLookIcons = look->addMenu(QStringLiteral("图标"));
    MenuLookIcons->addActions(listStyleEntries_);
    MenuLookDetails = look->addMenu(QStringLiteral("详细信息"));
    MenuLookDetails->addActions({ActionBcolor, ActionFont, ActionRowSelect, ActionGrid});
    look->addSeparator();
    look->addAction(ActionLookRefresh);

    bar->addMenu(QStringLiteral("转到"))->addActions({ActionNavBack, ActionNavFWD, ActionNavUp});

    // Kept as a member because updateTools appends the open project's tools behind the fixed
    // entries and takes them out again later.
    MenuItemTool = bar->addMenu(QStringLiteral("工具"));
    MenuItemTool->addAction(QStringLiteral("设置"))->setVisible(false);
    MenuItemTool->addActions({ActionSkiff, ActionTraceRoute});

    QMenu* help = bar->addMenu(QStringLiteral("帮助"));
    help->addAction(ActionHelpTopic);
    help->addSeparator()->setVisible(false);
    help->addAction(ActionHelpAbout);
}

// Builds the splitter with the browse pane on the left and the detail side on the right. session_
// does not exist yet, so nothing here may set off a handler that uses it.
void TCMainForm::createPanes()
{
    Splitter = new QSplitter(this);
    setCentralWidget(Splitter);

    TreePanel = new QWidget(Splitter);
    auto* treeLayout = new QVBoxLayout(TreePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);
    // The header strip wears the scheme's background picture.
    ImageX = new QLabel(TreePanel);
    ImageX->setScaledContents(true);
    QWidget* header = ImageX;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(2, 2, 2, 2);
    headerLayout->addWidget(new QLabel(QStringLiteral(" 浏览栏"), header), 1);
    SpeedButtonX = new QToolButton(header);
    SpeedButtonX->setObjectName(QStringLiteral("SpeedButtonX"));
    SpeedButtonX->setText(QStringLiteral("×"));
    SpeedButtonX->setAutoRaise(true);
    // Unchecks the action instead of hiding the panel itself, so the menu entry loses its check
    // mark together with the panel.
    connect(SpeedButtonX, &QToolButton::clicked, this,
            [this] { ActionLookBrowse->setChecked(false); });
    headerLayout->addWidget(SpeedButtonX);
    // As high as its caption: the stretched picture must not size the strip.
    header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    header->setFixedHeight(headerLayout->sizeHint().height());
    treeLayout->addWidget(header);
    TreeView = new QTreeView(TreePanel);
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setUniformRowHeights(true);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenuTV = new QMenu(this);
    PopupMenuTV->addAction(ActionNew);
    PopupMenuTV->addSeparator();
    PopupMenuTV->addActions({ActionDel, ActionFind});
    PopupMenuTV->addSeparator();
    PopupMenuTV->addMenu(QStringLiteral("转到"))
        ->addActions({ActionNavBack, ActionNavFWD, ActionNavUp});
    PopupMenuTV->addSeparator();
    PopupMenuTV->addAction(ActionProperty);
    // The node under the pointer becomes the current one first, since the popup's commands work on
    // SelectedNode(). The position is given in viewport coordinates, hence the mapping through
    // viewport().
    connect(TreeView, &QTreeView::customContextMenuRequested, this, [this](const QPoint& position) {
        TreeViewMouseDown(position);
        PopupMenuTV->popup(TreeView->viewport()->mapToGlobal(position));
    });
    connect(TreeView, &QTreeView::doubleClicked, ActionProperty, &QAction::trigger);
    treeLayout->addWidget(TreeView);
    PanelFind = new TFindPanel(TreePanel);
    PanelFind->hide();
    connect(PanelFind->EditKeyWord, &QLineEdit::textChanged, this,
            [this](const QString& text) { search_.EditKeyWordChange(text); });
    // Enter goes through the button's click and so takes the same path as the mouse.
    connect(PanelFind->EditKeyWord, &QLineEdit::returnPressed, PanelFind->ButtonFind,
            &QToolButton::click);
    connect(PanelFind->ComboBoxFindRange, &QComboBox::currentIndexChanged, this,
            [this](int index) { search_.ComboBoxFindRangeChange(index); });
    connect(PanelFind->ButtonFind, &QToolButton::clicked, this, &TCMainForm::ButtonFindClick);
    connect(PanelFind->SpeedButton16, &QToolButton::clicked, this, &TCMainForm::SpeedButton16Click);
    treeLayout->addWidget(PanelFind, 1);
    TreePanel->resize(185, TreePanel->height());

    auto* detail = new QWidget(Splitter);
    auto* detailLayout = new QHBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    auto* panelTitle = new QWidget(detail);
    panelTitle->setFixedWidth(193);
    auto* titleLayout = new QVBoxLayout(panelTitle);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    auto* imageTitle = new QLabel(panelTitle);
    imageTitle->setFixedHeight(60);
    titleLayout->addWidget(imageTitle);
    PanelStat = new QWidget(panelTitle);
    LabelTitle = new QLabel(PanelStat);
    LabelTitle->setGeometry(12, 8, 181, 28);
    QFont titleFont = LabelTitle->font();
    titleFont.setPixelSize(21);
    titleFont.setBold(true);
    LabelTitle->setFont(titleFont);
    LabelTitle->setStyleSheet(QStringLiteral("color: navy"));
    titleLayout->addWidget(PanelStat, 1);
    SpeedButtonRec = new QToolButton(panelTitle);
    SpeedButtonRec->setObjectName(QStringLiteral("SpeedButtonRec"));
    SpeedButtonRec->setDefaultAction(ActionRec);
    SpeedButtonRec->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButtonRec->setAutoRaise(true);
    titleLayout->addWidget(SpeedButtonRec, 0, Qt::AlignLeft);
    detailLayout->addWidget(panelTitle);

    ContainerPanel = new QStackedWidget(detail);
    // This message must stay page 0 of the stack: render shows it by that index when there is
    // nothing to display, and the cast below relies on it being a QLabel.
    ContainerPanel->addWidget(new QLabel(QStringLiteral("现在无任何要显示的信息"), ContainerPanel));
    static_cast<QLabel*>(ContainerPanel->widget(0))->setAlignment(Qt::AlignCenter);

    BasicPanel = new QWidget(ContainerPanel);
    auto* basicLayout = new QVBoxLayout(BasicPanel);
    basicLayout->setContentsMargins(0, 0, 0, 0);
    // Holds two widgets for the same rows, one for icons and one for columns. renderList fills
    // both, so a change of style can switch between them without asking the session again.
    ListViewDetail = new QStackedWidget(BasicPanel);
    ListViewIcons = new QListWidget(ListViewDetail);
    ListViewReport = new QTreeWidget(ListViewDetail);
    ListViewReport->setRootIsDecorated(false);
    PopupMenuLV = new QMenu(this);
    PopupMenuLV->addMenu(QStringLiteral("查看"))->addActions(listStyleEntries_);
    ListViewReport->header()->setSectionsClickable(true);
    ListViewDetail->addWidget(ListViewIcons);
    ListViewDetail->addWidget(ListViewReport);
    for (QAbstractItemView* list :
         std::initializer_list<QAbstractItemView*>{ListViewIcons, ListViewReport}) {
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            PopupMenuLV->popup(list->viewport()->mapToGlobal(at));
        });
        connect(list, &QAbstractItemView::clicked, this, &TCMainForm::ListViewBackClick);
        connect(list, &QAbstractItemView::doubleClicked, this, &TCMainForm::ListViewBackDblClick);
    }
    connect(ListViewReport->header(), &QHeaderView::sectionClicked, this,
            &TCMainForm::ListViewBackColumnClick);
    basicLayout->addWidget(ListViewDetail, 1);

    PanelBrowNav = new QWidget(BasicPanel);
    auto* navLayout = new QHBoxLayout(PanelBrowNav);
    navLayout->setContentsMargins(4, 2, 4, 2);
    // Makes one paging button from its caption and the member function its click calls. The
    // buttons stand in the bar in the order of these calls.
    const auto button = [this, navLayout](const QString& caption, void (TCMainForm::*slot)()) {
        auto* b = new QToolButton(PanelBrowNav);
        b->setText(caption);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, slot);
        navLayout->addWidget(b);
        return b;
    };
    SpeedButtonFirst = button(QStringLiteral("首页"), &TCMainForm::SpeedButtonFirstClick);
    SpeedButtonPre = button(QStringLiteral("上一页"), &TCMainForm::SpeedButtonPreClick);
    SpeedButtonNext = button(QStringLiteral("下一页"), &TCMainForm::SpeedButtonNextClick);
    SpeedButtonLast = button(QStringLiteral("尾页"), &TCMainForm::SpeedButtonLastClick);
    navLayout->addStretch(1);
    navLayout->addWidget(new QLabel(QStringLiteral("每页显示条数："), PanelBrowNav));
    PageSpinEdit = new QSpinBox(PanelBrowNav);
    PageSpinEdit->setRange(5, 1000);
    PageSpinEdit->setSingleStep(5);
    // The start value is set before valueChanged is connected. Connected earlier, it would call
    // PageSpinEditChange, which uses session_ before FormCreate has made it.
    PageSpinEdit->setValue(100);
    // Changed only with its arrows.
    PageSpinEdit->setKeyboardTracking(false);
    PageSpinEdit->findChild<QLineEdit*>()->setReadOnly(true);
    connect(PageSpinEdit, &QSpinBox::valueChanged, this, &TCMainForm::PageSpinEditChange);
    navLayout->addWidget(PageSpinEdit);
    PanelBrowNav->hide();
    basicLayout->addWidget(PanelBrowNav);
    ContainerPanel->addWidget(BasicPanel);

    PageControl = new QTabWidget(ContainerPanel);
    PageControl->setTabPosition(QTabWidget::South);
    auto* data = new QWidget(PageControl);
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    ValueListEditorData = new QTableWidget(0, 2, data);
    ValueListEditorData->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("值")});
    ValueListEditorData->verticalHeader()->hide();
    ValueListEditorData->setColumnWidth(0, 85);
    ValueListEditorData->setColumnWidth(1, 263);
    ValueListEditorData->horizontalHeader()->setStretchLastSection(true);
    ValueListEditorData->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditorData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dataLayout->addWidget(ValueListEditorData, 1);
    DataStatPanel = new QLabel(data);
    dataLayout->addWidget(DataStatPanel);
    PageControl->addTab(data, style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                        QStringLiteral("基本信息"));
    Viewers = std::make_unique<TViewerPages>(PageControl);
    ContainerPanel->addWidget(PageControl);
    detailLayout->addWidget(ContainerPanel, 1);

    // Pane 1, the right one, takes the extra width when the window grows. The starting sizes 185
    // and 570 add up to the 755 pixels that the constructor gives the window.
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({185, 570});

    // The status panel is drawn from the search panel's background picture.
    ImageTree = PanelFind->ImageTree;
    powerStatusBar = new TStatusPanel(ImageTree, this);
    powerStatusBar->setFixedWidth(350);
    statusBar()->addWidget(powerStatusBar);
    ListLook = std::make_unique<TListLook>(ListViewDetail, ListViewIcons, ListViewReport);
    // Needs ListLook from the line above. It sets the starting style and checks the matching menu
    // entry together.
    ActionLookStyle(TListLook::LargeIcons);
}

NodeId TCMainForm::SelectedNode() const
{
    return session_->Tree.NodeOf(TreeView->currentIndex());
}

// Setting an index that is already current emits no currentChanged, so that case calls
// TreeViewChange itself. Either way a newly selected or reselected node is rendered anew, and
// callers use this to refresh the window.
void TCMainForm::SelectNode(NodeId node)
{
    const QModelIndex index = session_->Tree.IndexOf(node);
    if (TreeView->currentIndex() == index)
        TreeViewChange();
    else
        TreeView->setCurrentIndex(index);
}

// Without a selected node the window keeps its last view. Otherwise the viewer pages hear of the
// change first, and the session's new view is rendered after that, including what the viewers are
// to load.
void TCMainForm::TreeViewChange()
{
    const NodeId node = SelectedNode();
    if (node == TBrowserSession::None)
        return;
    Viewers->SelectionChanged();
    render(session_->TreeViewChange(node));
}

// A press on empty space gives an invalid index and leaves the selection alone.
void TCMainForm::TreeViewMouseDown(const QPoint& position)
{
    // A right-button press selects the node under it before the menu opens.
    const QModelIndex index = TreeView->indexAt(position);
    if (index.isValid())
        TreeView->setCurrentIndex(index);
}

void TCMainForm::updateTools()
{
    // Each tool stands once: the previous project's entries go first.
    for (QAction* entry : std::as_const(toolEntries_)) {
        MenuItemTool->removeAction(entry);
        // deleteLater keeps the entry alive until control is back in the event loop, so a rebuild
        // started from within the entry's own signal does not destroy its sender.
        entry->deleteLater();
    }
    toolEntries_.clear();
    for (const auto& [run, caption] : session_->Tools()) {
        QAction* entry = MenuItemTool->addAction(caption);
        entry->setObjectName(run);
        // The handler captures its own copy of run, as the list returned by Tools() is gone once
        // the loop ends.
        connect(entry, &QAction::triggered, this, [this, run] { LabelToolClick(run); });
        toolEntries_.append(entry);
    }
}

void TCMainForm::LabelToolClick(const QString& runName)
{
    TLaunchCommands::Tool(runName);
}

void TCMainForm::render(const TBrowserView& view)
{
    // Kept because ListViewBackColumnClick later sorts and redraws these same items without asking
    // the session.
    view_ = view;
    LabelTitle->setText(view.Title);
    setWindowTitle(view.Caption);
    // The old labels must go before renderSummary adds the new ones, or the two sets would lie on
    // top of each other in PanelStat.
    RemoveSummaryLabels();

    // The icon and column commands affect lists, so their menus, their entries and the cool bar's
    // part are switched over while a record's pages show.
    const bool detail = view.Shown == TBrowserView::Detail;
    MenuLookIcons->menuAction()->setVisible(!detail);
    MenuLookDetails->menuAction()->setVisible(!detail);
    for (QAction* entry : std::as_const(listStyleEntries_))
        entry->setVisible(!detail);
    CoolBar->SetDetailShown(detail);
    switch (view.Shown) {
    case TBrowserView::Nothing:
        ContainerPanel->setCurrentIndex(0);
        break;
    case TBrowserView::List:
        ContainerPanel->setCurrentWidget(BasicPanel);
        renderList(view);
        break;
    case TBrowserView::Detail:
        ContainerPanel->setCurrentWidget(PageControl);
        renderDetail(view);
        break;
    }
    renderSummary(view.Labels);
    renderCommands(view.Commands);
}

void TCMainForm::emptyList()
{
    ListViewIcons->clear();
    ListViewReport->clear();
    // clear() removes the rows but keeps the columns, so the old headings are dropped by setting
    // the count to 0.
    ListViewReport->setColumnCount(0);
}

// Fills the icon list and the report with the same items in the same order, then sets the paging
// bar. Repainting is off during the refill so that no half-filled list shows.
void TCMainForm::renderList(const TBrowserView& view)
{
    const QList<TListItem>& items = view.Items;
    ListViewDetail->setUpdatesEnabled(false);
    emptyList();
    ListViewReport->setColumnCount(int(view.Columns.size()));
    ListViewReport->setHeaderLabels(view.Columns);
    // Stops at the shorter of the two lists. With 3 widths and 2 columns the third width is
    // ignored; with 1 width and 2 columns the second column gets none from here.
    for (int c = 0; c < view.ColumnWidths.size() && c < view.Columns.size(); ++c)
        ListViewReport->setColumnWidth(c, view.ColumnWidths[c]);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(items.size());
    for (const TListItem& item : items) {
        // The caption takes column 0, so SubItems[0] lands in column 1 and so on.
        // selectedListCaption depends on the caption being in column 0.
        auto* row = new QTreeWidgetItem(QStringList{item.Caption} + item.SubItems);
        row->setIcon(0, TreeImage(item.Image));
        rows.append(row);
        // An item constructed with its list widget adds itself to it and is owned by it, so the
        // pointer need not be kept.
        new QListWidgetItem(TreeImage(item.Image), item.Caption, ListViewIcons);
    }
    ListViewReport->addTopLevelItems(rows);
    ListViewDetail->setUpdatesEnabled(true);

    const TPagingBar& bar = view.Paging;
    PanelBrowNav->setVisible(bar.Visible);
    SpeedButtonFirst->setVisible(bar.First);
    SpeedButtonPre->setVisible(bar.Prior);
    SpeedButtonNext->setVisible(bar.Next);
    SpeedButtonLast->setVisible(bar.Last);
    SpeedButtonFirst->setToolTip(bar.FirstHint);
    SpeedButtonPre->setToolTip(bar.PriorHint);
    SpeedButtonNext->setToolTip(bar.NextHint);
    SpeedButtonLast->setToolTip(bar.LastHint);
    // A view without a status text leaves the previous text standing in the panel.
    if (view.StatusText)
        powerStatusBar->setText(*view.StatusText);
}

void TCMainForm::renderDetail(const TBrowserView& view)
{
    // Forces the wanted tab into the range that exists: with 3 tabs, 5 becomes 2 and -1 becomes 0.
    // The clamp needs at least one tab, and createPanes adds the data page for that.
    PageControl->setCurrentIndex(std::clamp(view.ActiveTab, 0, PageControl->count() - 1));
    PanelBrowNav->hide();
    emptyList();
    // Going through 0 rows deletes the previous record's cells before the grid takes the size of
    // the new one.
    ValueListEditorData->setRowCount(0);
    ValueListEditorData->setRowCount(int(view.Grid.size()));
    for (int i = 0; i < view.Grid.size(); ++i) {
        ValueListEditorData->setItem(i, 0, new QTableWidgetItem(view.Grid[i].first));
        ValueListEditorData->setItem(i, 1, new QTableWidgetItem(view.Grid[i].second));
    }
    DataStatPanel->setText(view.DataStat);
    Viewers->Load(view.Loads);
}

void TCMainForm::renderSummary(const QList<TSummaryLabel>& labels)
{
    for (const TSummaryLabel& summary : labels) {
        auto* label = new QLabel(summary.Text, PanelStat);
        label->setObjectName(QStringLiteral("LE%1").arg(summary.Number));
        label->setGeometry(summary.Left, summary.Top(), PanelStat->width(), 22);
        label->setStyleSheet(QStringLiteral("color: blue; background: transparent"));
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        label->show();
        SummaryLabels.append(label);
    }
}

void TCMainForm::RemoveSummaryLabels()
{
    // Every label goes, whatever its number.
    qDeleteAll(SummaryLabels);
    // qDeleteAll deletes the labels but leaves their pointers in the list. Without this line the
    // next call would delete them a second time.
    SummaryLabels.clear();
}

void TCMainForm::renderCommands(const TCommandStates& states)
{
    ActionNavUp->setEnabled(states.NavUp);
    ActionNavBack->setEnabled(states.NavBack);
    ActionNavFWD->setEnabled(states.NavForward);
    ActionDel->setEnabled(states.Del);
    ActionProperty->setEnabled(states.Property);
    ActionNew->setEnabled(states.New);
    // Visibility is optional: a state without a value keeps what was set earlier, such as by a
    // previous view. The enabled flags above are set on each call.
    if (states.DelVisible)
        ActionDel->setVisible(*states.DelVisible);
    if (states.NewVisible)
        ActionNew->setVisible(*states.NewVisible);
}

// The list may still show rows of nodes that pruning has taken away, so it is emptied when no
// nodes are left.
void TCMainForm::afterLoad(bool someNodesLeft)
{
    if (!someNodesLeft)
        emptyList();
}

// Like the other three page buttons, it moves the page within the session and then renders the
// selected node again, which fetches the rows and the state of the paging bar.
void TCMainForm::SpeedButtonFirstClick()
{
    session_->FirstPage();
    TreeViewChange();
}

void TCMainForm::SpeedButtonPreClick()
{
    session_->PriorPage();
    TreeViewChange();
}

void TCMainForm::SpeedButtonNextClick()
{
    session_->NextPage();
    TreeViewChange();
}

void TCMainForm::SpeedButtonLastClick()
{
    session_->LastPage();
    TreeViewChange();
}

// Passes the new size on without a TreeViewChange of its own, unlike the page buttons.
void TCMainForm::PageSpinEditChange(int value)
{
    session_->SetPageSize(value);
}

// Reads the list that is on top, as the two widgets have separate current items. With no current
// item the result is an empty string.
QString TCMainForm::selectedListCaption() const
{
    if (ListViewDetail->currentWidget() == ListViewReport) {
        const QTreeWidgetItem* item = ListViewReport->currentItem();
        return item ? item->text(0) : QString();
    }
    const QListWidgetItem* item = ListViewIcons->currentItem();
    return item ? item->text() : QString();
}

// A list item carries no node of its own, so its caption is looked up in the session. Just these
// two commands are adjusted to the clicked item; the rest stay as the tree's selection set them.
void TCMainForm::ListViewBackClick()
{
    const NodeId node = session_->NodeOfListItem(selectedListCaption());
    if (node == TBrowserSession::None)
        return;
    const TCommandStates states = session_->CommandStates(node);
    ActionDel->setEnabled(states.Del);
    ActionProperty->setEnabled(states.Property);
}

void TCMainForm::ListViewBackDblClick()
{
    // The node is looked up before anything is selected, because SelectNode renders again and that
    // empties the list the caption comes from.
    const NodeId node = session_->NodeOfListItem(selectedListCaption());
    if (node == TBrowserSession::None)
        return;
    SelectNode(node);
    // A node at depth 0 is only entered. A deeper one is rendered again and its property window is
    // opened.
    if (session_->Tree.Depth(node) != 0) {
        TreeViewChange();
        ActionProperty->trigger();
    }
}

void TCMainForm::ListViewBackColumnClick(int column)
{
    // Sorts the kept items in place and redraws just the list. Title, summary labels and command
    // states do not depend on the order and stay as they are.
    session_->SortItems(view_.Items, column);
    // Widths stay as the rows were added: the view keeps them.
    renderList(view_);
}

// Accepts positions in listStyleEntries_, thus 0 to 3; value() gives a null pointer for others.
// Checking the entry emits no triggered, so this does not call itself again.
void TCMainForm::ActionLookStyle(int style)
{
    ListLook->SetStyle(TListLook::Style(style));
    // The entries are one radio group, shared by the three menus.
    listStyleEntries_.value(style)->setChecked(true);
}

void TCMainForm::ActionRowSelectExecute()
{
    ListLook->SetRowSelect(!ListLook->RowSelect());
    // The checkable action has already flipped its own mark when triggered. Setting it from
    // ListLook makes the mark follow the state that really applies.
    ActionRowSelect->setChecked(ListLook->RowSelect());
}

void TCMainForm::ActionGridExecute()
{
    ListLook->SetGrid(!ListLook->Grid());
    ActionGrid->setChecked(ListLook->Grid());
}

void TCMainForm::ActionBcolorExecute()
{
    // An empty result, as when no colour is chosen, leaves the background unchanged.
    if (const std::optional<QColor> colour =
            TDialogs::Instance().ChooseColour(ListLook->Background(), this))
        ListLook->SetBackground(*colour);
}

void TCMainForm::ActionFontExecute()
{
    // The dialog starts from its own last choice, not from the list's font.
    if (const std::optional<TFontChoice> choice =
            TDialogs::Instance().ChooseFont({FontDialogFont, FontDialogColour}, this)) {
        FontDialogFont = choice->Font;
        FontDialogColour = choice->Colour;
        ListLook->SetFont(choice->Font, choice->Colour);
    }
}

QMenu* TCMainForm::createPopupMenu()
{
    // The caller deletes the menu; the entries stay the cool bar's.
    auto* menu = new QMenu(this);
    menu->addActions(CoolBar->PopupMenuTB->actions());
    return menu;
}

void TCMainForm::ActionLookRefreshExecute()
{
    // The guard must be a named variable: an unnamed one would reset the flag at the end of this
    // line, before the reload below.
    const auto guard = navigating();
    const NodeId node = SelectedNode();
    if (node != TBrowserSession::None) {
        session_->LoadSystem(node);
        // The caption keeps naming the selected node: the system's name is the
        // application's title, which has no place of its own on this desktop.
        afterLoad(session_->PruneTree());
    }
    // A refresh goes back to the instance's own scheme, replacing one picked from the menu since
    // then.
    ApplyScheme(instanceScheme());
}

// Deletes the node selected in the tree. The returned node is selected next; None leaves the
// selection to the view.
void TCMainForm::ActionDelExecute()
{
    // A removed node hands the selection to its neighbour.
    const NodeId next = TRecycleBin(*session_, *db_).Delete(SelectedNode());
    if (next != TBrowserSession::None)
        SelectNode(next);
}

void TCMainForm::ActionNewExecute()
{
    // In the recycle-bin instance the command restores the selected record.
    if (RecycleBinInstance) {
        const NodeId next = TRecycleBin(*session_, *db_).Restore(SelectedNode());
        if (next != TBrowserSession::None)
            SelectNode(next);
        return;
    }
    // A provisional record under the selected node, opened in the property window.
    const NodeId node = Editing().NewRecord(SelectedNode());
    if (node == TBrowserSession::None)
        return;
    // Selected first because ActionPropertyExecute takes its node from the tree's selection.
    SelectNode(node);
    ActionPropertyExecute();
}

// Made on first use, because db_ arrives after construction, and then kept. NewRecord and the
// property window thus work on the same editor, and what the first notes about a provisional
// record is still there for the second.
TRecordEditor& TCMainForm::Editing()
{
    if (!editing_)
        editing_ = std::make_unique<TRecordEditor>(*session_, *db_);
    return *editing_;
}

// Opens the property window for the selected node, then carries out what FinishProperty reports,
// in a fixed order: discard a provisional record, reload, move to a new parent, or simply render
// again. PrepareProperty can refuse the node, and then nothing opens.
void TCMainForm::ActionPropertyExecute()
{
    TRecordEditor& editing = Editing();
    const NodeId node = SelectedNode();
    if (!editing.PrepareProperty(node))
        return;
    {
        // The inner block destroys the window before FinishProperty runs and the tree starts to
        // change.
        TPropertyForm form(editing, this);
        form.exec();
    }
    const TPropertyOutcome outcome = editing.FinishProperty(node);
    if (outcome.DiscardProvisional) {
        // Delete removes the unsaved provisional record without a question.
        ActionDelExecute();
        editing.ClearFlags();
        return;
    }
    if (outcome.Refresh)
        ActionLookRefreshExecute();
    if (outcome.OldPlace != TBrowserSession::None) {
        // The record moved to another parent: it is shown in its new place.
        if (outcome.NewPlace != TBrowserSession::None)
            SelectNode(outcome.NewPlace);
        // The new place is selected before the old node goes, so the removal does not take the
        // current node away. If there is no new place, the node returned by the removal is
        // selected instead.
        const NodeId next = RemoveRecordNode(*session_, outcome.OldPlace);
        if (outcome.NewPlace == TBrowserSession::None && next != TBrowserSession::None)
            SelectNode(next);
        return;
    }
    TreeViewChange();
}

void TCMainForm::ActionExitExecute()
{
    // Goes through closeEvent, so leaving by the menu also runs FormClose.
    close();
}

void TCMainForm::ActionPrintExecute()
{
    PrintReport(this, *session_, *db_, SelectedNode());
}

void TCMainForm::ActionFindExecute()
{
    // isHidden looks at the panel's own state. isVisible would also be false when the whole browse
    // pane is closed, and the command would then misread an open search panel.
    const bool shown = PanelFind->isHidden();
    PanelFind->setVisible(shown);
    // Tree and search panel take turns in the same pane, so one is shown exactly when the other is
    // hidden.
    TreeView->setVisible(!shown);
    ActionFind->setChecked(shown);
    if (shown) {
        // Brings the browse pane back if it was closed, as the search panel lies inside it and
        // could not take the focus otherwise.
        ActionLookBrowse->setChecked(true);
        PanelFind->EditKeyWord->setFocus();
    }
}

// The search runs in search_, which calls back to select a node or to open its property window. It
// returns the caption the button is to wear from then on.
void TCMainForm::ButtonFindClick()
{
    const QString caption = search_.ButtonFindClick(
        session_->Tree,
        [this](NodeId node) {
            SelectNode(node);
            // Found where the tree is folded: it shows the node when it comes back.
            TreeView->scrollTo(session_->Tree.IndexOf(node));
        },
        [this] { ActionPropertyExecute(); });
    PanelFind->ButtonFind->setText(caption);
}

void TCMainForm::SpeedButton16Click()
{
    TFormQuery::Run(ProgramFolder, session_->Systems, session_->ViewRecFlag, *db_, this,
                    [this](int system, int table, const QString& key) {
                        ShowQueriedRecord(system, table, key);
                    });
}

// The system is the position of its root in the tree: with 3 roots, 0 to 2 are accepted and other
// numbers do nothing. If the record is not found, the selection stays on the system's root.
void TCMainForm::ShowQueriedRecord(int system, int table, const QString& key)
{
    if (system < 0 || system >= session_->Tree.RootCount())
        return;
    // Entering the system opens its project and builds its tree.
    SelectNode(session_->Tree.Root(system));
    const NodeId node = session_->FindRecord(session_->Tree.Root(system), table, key);
    if (node == TBrowserSession::None)
        return;
    SelectNode(node);
    TreeView->scrollTo(session_->Tree.IndexOf(node)); // opens the branches on the way
}

// Sets session_->Navigating for as long as the caller keeps the returned guard, then restores the
// earlier value. Nested guards therefore do not clear the flag too early.
QScopedValueRollback<bool> TCMainForm::navigating()
{
    return QScopedValueRollback<bool>(session_->Navigating, true);
}

// Takes Back or Forward as a member pointer, so both commands share one path. With the browse pane
// closed it returns before the step, leaving the history where it is.
void TCMainForm::stepHistory(NodeId (TNavigationHistory::*step)())
{
    if (TreePanel->isHidden())
        return;
    // The flag covers both the step and the selection that follows, so the session can tell this
    // change from a selection by the user.
    const auto guard = navigating();
    const NodeId node = (session_->NavigationHistory.*step)();
    if (node != TBrowserSession::None) {
        TreeView->setFocus();
        SelectNode(node);
    }
}

void TCMainForm::ActionNavBackExecute()
{
    stepHistory(&TNavigationHistory::Back);
}

void TCMainForm::ActionNavFWDExecute()
{
    stepHistory(&TNavigationHistory::Forward);
}

// Selects the parent without the navigating() guard, so the session sees it as an ordinary
// selection. A node without a parent, or a closed browse pane, makes it do nothing.
void TCMainForm::ActionNavUpExecute()
{
    const NodeId parent = session_->Tree.Parent(SelectedNode());
    if (TreePanel->isHidden() || parent == TBrowserSession::None)
        return;
    TreeView->setFocus();
    SelectNode(parent);
}

void TCMainForm::ToolButtonHomeClick()
{
    const auto guard = navigating();
    if (session_->OpenSystemRoot != TBrowserSession::None)
        SelectNode(session_->OpenSystemRoot);
}

void TCMainForm::ActionHelpAboutExecute()
{
    TAboutBox about(settings_, this);
    // The about box is a window of its own, so the current scheme is applied to its picture alone.
    // The leading :: below is needed because the member ApplyScheme hides the free function.
    TSchemeTargets targets;
    targets.images = {about.ImageAbout};
    ::ApplyScheme(Scheme, targets);
    about.exec();
}

int TCMainForm::instanceScheme() const
{
    return RecycleBinInstance ? TSkins::RecycleBinInstanceSkin : TSkins::NormalInstanceSkin;
}

// Remembers the index for the about box and collects what wears the scheme. The status panel is
// listed for repainting because it draws the picture of ImageTree, which is among the images, and
// would otherwise keep showing the old one until its next paint.
void TCMainForm::ApplyScheme(int index)
{
    Scheme = index;
    TSchemeTargets targets;
    targets.bands = CoolBar->TiledBands();
    targets.images = QList<QLabel*>{ImageTree, ImageX} + CoolBar->Images;
    targets.repaint = {TreeView, powerStatusBar};
    ::ApplyScheme(index, targets);
}
