/*
 * Shows the modal login window and turns its clicks and key presses into calls on login_, the
 * TLogin built over the caller's password store. A login attempt and both steps of a password
 * change end in a TLogin::Outcome, which Report turns into a message and a yes or no; that answer
 * decides whether the dialog closes, the change box opens or the box goes away again. The change
 * box is opened after the current password has been accepted, and a changed password is copied
 * back into the login edit. The dialog ends through done(), with Accepted or Rejected as the
 * result that Run reads.
 */
#include "UnitLogin.h"

#include "CentreOnScreen.h"
#include "SongFont.h"
#include "TMessages.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>

namespace {

const QString EmptyPasswordText = QStringLiteral("密码不能为空");
const QString WrongLoginText = QStringLiteral("密码输入错误，请重新输入！");
const QString WrongCurrentText = QStringLiteral("密码输入错误，请先输入正确密码");

constexpr int EditHeight = 21;
constexpr int ButtonHeight = 22;

// The window's background: a blue wash, dark under the white labels and
// captions on the left, light under the navy caption of "修改密码".
QPixmap LoginPicture()
{
    QImage image(300, 105, QImage::Format_RGB32);
    QPainter painter(&image);
    // The gradient ends at (160, 105), so the right part of the 300 pixel picture is filled with
    // the last, lightest colour.
    QLinearGradient wash(0, 0, 160, 105);
    wash.setColorAt(0.0, QColor(16, 44, 104));
    wash.setColorAt(0.55, QColor(52, 96, 168));
    wash.setColorAt(1.0, QColor(176, 204, 236));
    painter.fillRect(image.rect(), wash);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // The stripes rise 105 pixels over 105 pixels, thus at 45 degrees. Starting at x = -105 lets
    // them cover the upper left corner too; a start at 0 would leave a bare triangle there.
    for (int x = -105; x < 300; x += 12)
        painter.drawLine(x, 105, x + 105, 0);
    painter.end();
    return QPixmap::fromImage(image);
}

// Takes its place and height from the edit, so the edit needs its final geometry first. An edit at
// left 59 gives a right-aligned label from 0 to 56 wide.
QLabel* EditLabel(QWidget* parent, QLineEdit* edit, const QString& caption)
{
    // A label standing left of its edit, 3 pixels apart.
    auto* label = new QLabel(caption, parent);
    label->setObjectName(edit->objectName() + QStringLiteral("Label"));
    label->setBuddy(edit);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: white;"));
    const QRect r = edit->geometry();
    label->setGeometry(0, r.top(), r.left() - 3, r.height());
    return label;
}

QLineEdit* Edit(QWidget* parent, const char* name, int left, int top, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, top, width, EditHeight);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 128));
    edit->setPalette(palette);
    return edit;
}

QToolButton* FlatButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, const QColor& captionColour)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setAutoRaise(true);
    // Without a focus policy the buttons leave the keyboard in the edit, so Enter still reaches
    // its returnPressed connection after a click.
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, top, width, ButtonHeight);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(captionColour.name()));
    return button;
}

} // namespace

// The window hints ask for a title bar but no close button; a close request that still arrives
// goes through closeEvent.
TFormLogin::TFormLogin(TPasswordStore& store, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), login_(store)
{
    setObjectName(QStringLiteral("FormLogin"));
    setWindowTitle(QStringLiteral("用户登陆"));
    setModal(true);
    setFixedSize(300, 105);
    setFont(SongFont());

    ImageLoad = new QLabel(this);
    ImageLoad->setObjectName(QStringLiteral("ImageLoad"));
    ImageLoad->setGeometry(rect());
    ImageLoad->setScaledContents(true);
    ImageLoad->setPixmap(LoginPicture());

    LabeledEditUser = Edit(this, "LabeledEditUser", 59, 8, 89);
    LabeledEditUser->setText(QStringLiteral("mysys"));
    LabeledEditUser->setEnabled(false);
    EditLabel(this, LabeledEditUser, QStringLiteral("用户名："));

    LabeledEditPwd = Edit(this, "LabeledEditPwd", 59, 40, 89);
    LabeledEditPwd->setEchoMode(QLineEdit::Password);
    EditLabel(this, LabeledEditPwd, QStringLiteral("密码："));

    SpeedButtonOk = FlatButton(this, "SpeedButtonOk", QStringLiteral("登录"), 3, 72, 46, Qt::white);
    SpeedButtonExit =
        FlatButton(this, "SpeedButtonExit", QStringLiteral("退出"), 51, 72, 46, Qt::white);
    SpeedButtonModifyPwd = FlatButton(this, "SpeedButtonModifyPwd", QStringLiteral("修改密码"), 100,
                                      72, 50, QColor(0, 0, 128));

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setGeometry(155, 0, 145, 105);
    Memo->setPlainText(QStringLiteral("若是首次登录，则自动登\n记新密码并进入系统。否\n"
                                      "则请键入正确的用户密码\n登录系统或修改密码！"));
    // Each of the four lines is one line of the box, as written.
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->document()->setDocumentMargin(2);
    Memo->setEnabled(false);

    GroupBoxNew = new QGroupBox(QStringLiteral("修改密码"), this);
    GroupBoxNew->setObjectName(QStringLiteral("GroupBoxNew"));
    GroupBoxNew->setGeometry(152, 0, 145, 105);
    // The box lies over Memo: it spans x 152 to 297, Memo 155 to 300. Without a filled background
    // the hint text would show through.
    GroupBoxNew->setAutoFillBackground(true);
    Label1 = new QLabel(QStringLiteral("请键入新密码："), GroupBoxNew);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 16);
    LabeledEditNew = Edit(GroupBoxNew, "LabeledEditNew", 8, 40, 129);
    LabeledEditNew->setEchoMode(QLineEdit::Password);
    SpeedButtonNok = FlatButton(GroupBoxNew, "SpeedButtonNok", QStringLiteral("确定"), 11, 72, 65,
                                palette().color(QPalette::ButtonText));
    SpeedButtonNcancel = FlatButton(GroupBoxNew, "SpeedButtonNcancel", QStringLiteral("取消"), 80,
                                    72, 65, palette().color(QPalette::ButtonText));
    GroupBoxNew->raise();

    connect(SpeedButtonOk, &QToolButton::clicked, this, &TFormLogin::SpeedButtonOkClick);
    connect(SpeedButtonExit, &QToolButton::clicked, this, &TFormLogin::SpeedButtonExitClick);
    connect(SpeedButtonModifyPwd, &QToolButton::clicked, this,
            &TFormLogin::SpeedButtonModifyPwdClick);
    connect(SpeedButtonNok, &QToolButton::clicked, this, &TFormLogin::SpeedButtonNokClick);
    connect(SpeedButtonNcancel, &QToolButton::clicked, this, &TFormLogin::SpeedButtonNCancelClick);
    // Enter in an edit presses the button that goes with it.
    connect(LabeledEditPwd, &QLineEdit::returnPressed, this, &TFormLogin::SpeedButtonOkClick);
    connect(LabeledEditNew, &QLineEdit::returnPressed, this, &TFormLogin::SpeedButtonNokClick);

    GroupBoxNew->hide();
}

bool TFormLogin::Run(TPasswordStore& store, QWidget* parent)
{
    TFormLogin form(store, parent);
    return form.exec() == QDialog::Accepted;
}

// Runs each time the dialog is shown, so a reopened window starts centred, with the change box
// hidden and the password edit focused.
void TFormLogin::showEvent(QShowEvent* event)
{
    CentreOnScreen(*this);
    FormShow();
    QDialog::showEvent(event);
}

void TFormLogin::FormShow()
{
    GroupBoxNew->hide();
    LabeledEditPwd->setFocus();
}

void TFormLogin::closeEvent(QCloseEvent* event)
{
    // Closing from the window manager is a login attempt like "登录".
    event->ignore();
    SpeedButtonOkClick();
}

// The text for a wrong password comes from the caller because login and password change word it
// differently. AcceptedNotUpgraded still counts as success: the user is warned with the store's
// error and let in.
bool TFormLogin::Report(TLogin::Outcome outcome, const QString& wrongPasswordText)
{
    switch (outcome) {
    case TLogin::Outcome::Accepted:
        return true;
    case TLogin::Outcome::AcceptedNotUpgraded:
        TMessages::Instance().Warning(login_.Store().LastError());
        return true;
    case TLogin::Outcome::EmptyPassword:
        TMessages::Instance().Information(EmptyPasswordText);
        break;
    case TLogin::Outcome::WrongPassword:
        TMessages::Instance().Information(wrongPasswordText);
        break;
    case TLogin::Outcome::StoreFailed:
        TMessages::Instance().Error(login_.Store().LastError());
        break;
    }
    return false;
}

bool TFormLogin::FormClose()
{
    return Report(login_.TryLogin(LabeledEditPwd->text()), WrongLoginText);
}

void TFormLogin::SpeedButtonOkClick()
{
    if (FormClose())
        QDialog::done(QDialog::Accepted);
}

void TFormLogin::SpeedButtonExitClick()
{
    // Set before done(), so the flag already holds when exec() returns. done() is called directly
    // because reject() is overridden to do nothing.
    exitChosen_ = true;
    QDialog::done(QDialog::Rejected);
}

// The change box opens after the password in the login edit has been accepted as the current one;
// a refusal shows its message and leaves the box hidden.
void TFormLogin::SpeedButtonModifyPwdClick()
{
    if (Report(login_.CheckCurrent(LabeledEditPwd->text()), WrongCurrentText))
        GroupBoxNew->show();
}

void TFormLogin::SpeedButtonNokClick()
{
    const QString password = LabeledEditNew->text();
    // A refused password leaves the box open with its text, so the user can correct it and try
    // again.
    if (!Report(login_.SetNewPassword(password), WrongCurrentText))
        return;
    // The login edit still holds the old password here. Replacing it lets the next press of "登录"
    // check the new one without retyping.
    LabeledEditPwd->setText(password);
    GroupBoxNew->hide();
}

void TFormLogin::SpeedButtonNCancelClick()
{
    GroupBoxNew->hide();
}
