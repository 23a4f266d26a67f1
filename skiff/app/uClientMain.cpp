/*
 * Lays out the fixed-size main window by hand and wires its controls to the two objects that do
 * the work: the host, which feeds the receive log and the online list, and the send command, which
 * feeds the send log. The constructor builds both panels first, then connects the signals and
 * starts the host last, so whatever the host reports finds its list box in place. A send goes from
 * the button through Settings and the file dialog to the send command. Closing the window closes
 * the host.
 */
#include "uClientMain.h"

#include "SongFont.h"
#include "TDialogs.h"
#include "TSkiffArtwork.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

const QString TFClientMain::Caption = QStringLiteral("文件传输机1.0");

namespace {

const QColor Lime(0x00, 0xFF, 0x00);

// Changes one role in a copy of the widget's palette and sets the copy back, so roles set by
// earlier calls survive. MakeLog relies on this when it sets the background and then the text.
void Paint(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// No layout manages these labels, so each has to be sized to its text here.
QLabel* MakeLabel(const QString& text, QWidget* parent, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLineEdit* MakeEdit(const QString& text, QWidget* parent, const QRect& place)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setGeometry(place);
    return edit;
}

// The thread count box: at most one character can be typed; the arrows still reach 10.
class TThreadSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // A text longer than one character passes only if it is the current value's own text. With 5
    // in the box, typing 0 after it gives "50", which is refused; when the arrows step from 9 to
    // 10, the text "10" matches the new value and goes on to the range check.
    QValidator::State validate(QString& text, int& pos) const override
    {
        if (text.size() > 1 && text != textFromValue(value()))
            return QValidator::Invalid;
        return QSpinBox::validate(text, pos);
    }
};

QListWidget* MakeLog(QGroupBox* box)
{
    auto* list = new QListWidget(box);
    list->setFont(SongFont());
    Paint(list, QPalette::Base, Qt::black);
    Paint(list, QPalette::Text, Lime);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(list);
    return list;
}

} // namespace

// send_ is built from runner_, so runner_ must stay declared before it in the class: members are
// constructed in that order and destroyed in reverse.
TFClientMain::TFClientMain(const QString& receivedFolder, const QString& ownAddress,
                           const QString& folderLine, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      host_(receivedFolder, ownAddress), send_(runner_)
{
    setWindowTitle(Caption);
    setFont(SongFont());
    // 477 x 381 with the frame.
    setFixedSize(469, 347);
    BuildTopPanel();
    BuildBottomPanel(folderLine);

    connect(&send_, &TSendCommand::Log, this,
            [this](const QString& line) { AddLine(ListBox1, line); });
    // The button is off for the length of a send. BtnSendClick checks Sending() as well, because
    // it is public and can be called without the button.
    connect(&send_, &TSendCommand::SendingChanged, this,
            [this](bool sending) { BtnSend->setEnabled(!sending); });
    connect(&host_, &TSkiffHost::ReceiveLog, this,
            [this](const QString& line) { AddLine(ListBox2, line); });
    // The signal carries the whole list, so the old entries are replaced, not merged, and any
    // selection goes with them.
    connect(&host_, &TSkiffHost::OnlineListChanged, this, [this](const QStringList& entries) {
        ListBox3->clear();
        ListBox3->addItems(entries);
    });
    FormCreate();
}

// FormDestroy: the host stops listening as it goes.
TFClientMain::~TFClientMain() = default;

// The proxy fields in GroupBox1 lie over the banner in Panel3, and the login fields in GroupBox2
// lie inside GroupBox1. Both groups start hidden, which matches their unchecked check boxes.
void TFClientMain::BuildTopPanel()
{
    Panel2 = new QFrame(this);
    Panel2->setGeometry(0, 0, width(), 145);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);

    Label1 = MakeLabel(QStringLiteral("对方IP地址："), Panel2, 16, 16);
    IPEdit = MakeEdit(QStringLiteral("127.0.0.1"), Panel2, {96, 9, 185, 20});
    Label2 = MakeLabel(QStringLiteral("线程数："), Panel2, 292, 16);
    SpinEditThread = new TThreadSpinBox(Panel2);
    SpinEditThread->setGeometry(336, 8, 41, 21);
    SpinEditThread->setRange(1, MaxPieces);
    SpinEditThread->setValue(5);

    BtnSend = new QPushButton(QStringLiteral("发送文件"), Panel2);
    BtnSend->setGeometry(384, 8, 73, 30);
    BtnClear = new QPushButton(QStringLiteral("清除日志"), Panel2);
    BtnClear->setGeometry(384, 52, 73, 30);
    BtnClose = new QPushButton(QStringLiteral("关闭"), Panel2);
    BtnClose->setGeometry(384, 96, 73, 30);
    connect(BtnSend, &QPushButton::clicked, this, &TFClientMain::BtnSendClick);
    connect(BtnClear, &QPushButton::clicked, this, &TFClientMain::BtnClearClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFClientMain::BtnCloseClick);

    CheckBoxProxy = new QCheckBox(QStringLiteral("通过Socket5代理"), Panel2);
    CheckBoxProxy->setGeometry(16, 32, 121, 13);
    // clicked follows the user's act but not setChecked, so code that sets the box must call
    // CheckBoxProxyClick itself to bring the group into line.
    connect(CheckBoxProxy, &QCheckBox::clicked, this, &TFClientMain::CheckBoxProxyClick);

    Panel3 = new QFrame(Panel2);
    Panel3->setGeometry(16, 48, 361, 92);
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel3->setCursor(Qt::PointingHandCursor);

    Image1 = new QLabel(Panel3);
    // The contents rectangle leaves out the frame's width, so the frame style has to be set before
    // this.
    Image1->setGeometry(Panel3->contentsRect());
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(TSkiffArtwork::Banner(Image1->size())));
    Label3 = new QLabel(QStringLiteral("文件传输机"), Panel3);
    QFont heiti;
    // The families are tried in order, and the first one installed is used.
    heiti.setFamilies(
        {QStringLiteral("SimHei"), QStringLiteral("黑体"), QStringLiteral("WenQuanYi Zen Hei")});
    heiti.setPixelSize(21);
    Label3->setFont(heiti);
    Paint(Label3, QPalette::WindowText, Lime);
    Label3->move(64, 24);
    Label3->adjustSize();
    Label4 = new QLabel(QStringLiteral("支持多线程，Socket代理的点对点文件传输软件"), Panel3);
    Paint(Label4, QPalette::WindowText, Lime);
    Label4->move(88, 56);
    Label4->adjustSize();

    GroupBox1 = new QGroupBox(Panel3);
    GroupBox1->setGeometry(0, 0, 361, 92);
    // Without a filled background the banner would show through between the proxy fields.
    GroupBox1->setAutoFillBackground(true);
    GroupBox1->hide();
    Label5 = MakeLabel(QStringLiteral("代理IP地址："), GroupBox1, 8, 21);
    EditProxy = MakeEdit(QStringLiteral("127.0.0.1"), GroupBox1, {88, 15, 177, 20});
    Label6 = MakeLabel(QStringLiteral("端口："), GroupBox1, 276, 21);
    EditProxyPort = MakeEdit(QStringLiteral("1080"), GroupBox1, {312, 15, 41, 20});

    GroupBox2 = new QGroupBox(GroupBox1);
    GroupBox2->setGeometry(2, 40, 355, 52);
    GroupBox2->hide();
    Label7 = MakeLabel(QStringLiteral("用户名："), GroupBox2, 8, 16);
    EditUserName = MakeEdit({}, GroupBox2, {80, 12, 265, 18});
    Label8 = MakeLabel(QStringLiteral("密  码："), GroupBox2, 8, 34);
    EditPass = MakeEdit({}, GroupBox2, {80, 31, 265, 18});
    EditPass->setEchoMode(QLineEdit::Password);
    // The check box stands where the password group's caption would be, and
    // stays above the group when it shows.
    CheckBoxPass = new QCheckBox(QStringLiteral("密码验证"), GroupBox1);
    CheckBoxPass->move(8, 42);
    CheckBoxPass->adjustSize();
    CheckBoxPass->raise();
    connect(CheckBoxPass, &QCheckBox::clicked, this, &TFClientMain::CheckBoxPassClick);
}

// Needs the window's size to be set already. The panel gets 347 - 145 = 202 pixels of height. The
// outer columns are fixed at 97 and 99 and only the middle one stretches, so the receive log takes
// the remaining 469 - 97 - 99 = 273 pixels.
void TFClientMain::BuildBottomPanel(const QString& folderLine)
{
    Panel1 = new QFrame(this);
    Panel1->setGeometry(0, 145, width(), height() - 145);
    auto* columns = new QHBoxLayout(Panel1);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    GroupBox3 = new QGroupBox(QStringLiteral("发送日志"), Panel1);
    GroupBox3->setFixedWidth(97);
    ListBox1 = MakeLog(GroupBox3);
    GroupBox4 = new QGroupBox(QStringLiteral("接收日志"), Panel1);
    ListBox2 = MakeLog(GroupBox4);
    ListBox2->addItem(folderLine);
    GroupBox5 = new QGroupBox(QStringLiteral("在线名单"), Panel1);
    GroupBox5->setFixedWidth(99);
    ListBox3 = MakeLog(GroupBox5);
    connect(ListBox3, &QListWidget::itemClicked, this, &TFClientMain::ListBox3Click);

    columns->addWidget(GroupBox3);
    columns->addWidget(GroupBox4, 1);
    columns->addWidget(GroupBox5);
}

void TFClientMain::FormCreate()
{
    host_.Start();
}

// A widget can receive more than one close event; closed_ keeps the host from being closed here
// twice.
void TFClientMain::closeEvent(QCloseEvent* event)
{
    if (!closed_) {
        closed_ = true;
        host_.Close();
    }
    event->accept();
}

// The lines signalled for both logs come through here, so SafeText is applied in one place.
void TFClientMain::AddLine(QListWidget* log, const QString& line)
{
    log->addItem(SafeText(line));
    log->repaint();
}

// The settings are read before the dialog opens, so the send uses what the controls said at the
// click. If the dialog yields no file, nothing starts.
void TFClientMain::BtnSendClick()
{
    if (send_.Sending())
        return;
    const TSendSettings settings = Settings();
    const std::optional<QString> file = TDialogs::Instance().OpenFileName(this);
    if (!file)
        return;
    send_.Start(*file, settings);
}

// This also removes the folder line that opened the receive log; the online list stays.
void TFClientMain::BtnClearClick()
{
    ListBox1->clear();
    ListBox2->clear();
}

void TFClientMain::BtnCloseClick()
{
    close();
}

void TFClientMain::CheckBoxProxyClick()
{
    GroupBox1->setVisible(CheckBoxProxy->isChecked());
}

// GroupBox2 is a child of GroupBox1, so it disappears with the proxy group and comes back with it
// while this box stays checked.
void TFClientMain::CheckBoxPassClick()
{
    GroupBox2->setVisible(CheckBoxPass->isChecked());
    CheckBoxPass->raise();
}

// Copies the clicked entry into the address box. The selection check matters when the click
// deselects the current entry, as Ctrl+click does.
void TFClientMain::ListBox3Click()
{
    const QListWidgetItem* item = ListBox3->currentItem();
    if (item && item->isSelected())
        IPEdit->setText(item->text());
}

// Copies the controls without checking them; addresses and the proxy port stay text as typed.
// Hidden fields are copied too, so Authenticate can be true while UseProxy is false.
TSendSettings TFClientMain::Settings() const
{
    TSendSettings settings;
    settings.PeerAddress = IPEdit->text();
    settings.Pieces = SpinEditThread->value();
    settings.UseProxy = CheckBoxProxy->isChecked();
    settings.ProxyAddress = EditProxy->text();
    settings.ProxyPort = EditProxyPort->text();
    settings.Authenticate = CheckBoxPass->isChecked();
    settings.UserName = EditUserName->text();
    settings.Password = EditPass->text();
    return settings;
}
