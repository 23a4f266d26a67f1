/*
 * Drives the login window as a user would, through its edits, click handlers, buttons and keys,
 * and then checks the window's state and dialog answer, the messages raised and what the store's
 * file holds. The stored state decides the course: with no password registered, the first login
 * registers the typed one; afterwards a login must match it, and a change asks for the current one
 * first. Shown gives a test its own folder, store, recorder and window, while the test of Run lets
 * Run open the window itself. Messages are compared as whole lists, so an unexpected extra one
 * fails too.
 */
#include "UnitLogin.h"

#include "TMessages.h"
#include "TestFiles.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString Empty = QStringLiteral("密码不能为空");
const QString WrongLogin = QStringLiteral("密码输入错误，请重新输入！");
// Begins like WrongLogin but asks for the correct password first; comparing whole texts keeps a
// refused change apart from a refused login.
const QString WrongCurrent = QStringLiteral("密码输入错误，请先输入正确密码");

// A login window shown on a store of its own, with the messages recorded.
struct Shown {
    // The order of the members matters: path needs folder, store needs path and form needs store.
    // Destruction runs in reverse, so the window goes first, while its store, the recorder and the
    // folder still exist.
    TTestFolder folder;
    QString path = folder.Path(QStringLiteral("login.ini"));
    TPasswordStore store{path};
    TScopedMessageRecorder messages;
    TFormLogin form{store};

    Shown() { form.show(); }

    void Type(const QString& password) { form.LabeledEditPwd->setText(password); }
    // Opens a second store on the path, so the answer comes from the file and not from the
    // window's store object. With nothing registered the read gives the marker, which Verify
    // refuses for any password.
    bool Registered(const QString& password)
    {
        return TPasswordStore::Verify(password, TPasswordStore(path).ReadStoredValue());
    }
    // Closed after a login: hidden, with the dialog's answer Accepted.
    bool LoggedIn() const { return !form.isVisible() && form.result() == QDialog::Accepted; }
};

} // namespace

TEST(TFormLogin, LaysOutTheWindowAsDesigned)
{
    Shown s;
    EXPECT_EQ(s.form.windowTitle(), QStringLiteral("用户登陆"));
    EXPECT_EQ(s.form.size(), QSize(300, 105));
    EXPECT_EQ(s.form.LabeledEditUser->text(), QStringLiteral("mysys"));
    EXPECT_FALSE(s.form.LabeledEditUser->isEnabled());
    EXPECT_EQ(s.form.LabeledEditPwd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(s.form.LabeledEditNew->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(s.form.Memo->isEnabled());
    EXPECT_EQ(s.form.Memo->toPlainText(),
              QStringLiteral("若是首次登录，则自动登\n记新密码并进入系统。否\n"
                             "则请键入正确的用户密码\n登录系统或修改密码！"));
    // Four lines as written, none wrapped.
    for (QTextBlock block = s.form.Memo->document()->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    // This says something only because Shown has already shown the form: a child of a hidden
    // window is never visible.
    EXPECT_FALSE(s.form.GroupBoxNew->isVisible()) << "FormShow hides the change box";
    EXPECT_EQ(s.form.GroupBoxNew->title(), QStringLiteral("修改密码"));
    EXPECT_EQ(s.form.Label1->text(), QStringLiteral("请键入新密码："));

    struct Place {
        QWidget* widget;
        QString text;
        QPoint position;
        int width;
    };
    // Positions are relative to each widget's parent. The text column counts for tool buttons
    // only; the empty texts of the other rows are not compared.
    const Place places[] = {
        {s.form.LabeledEditUser, {}, {59, 8}, 89},
        {s.form.LabeledEditPwd, {}, {59, 40}, 89},
        {s.form.SpeedButtonOk, QStringLiteral("登录"), {3, 72}, 46},
        {s.form.SpeedButtonExit, QStringLiteral("退出"), {51, 72}, 46},
        {s.form.SpeedButtonModifyPwd, QStringLiteral("修改密码"), {100, 72}, 50},
        {s.form.Memo, {}, {155, 0}, 145},
        {s.form.GroupBoxNew, {}, {152, 0}, 145},
        {s.form.LabeledEditNew, {}, {8, 40}, 129},
        {s.form.SpeedButtonNok, QStringLiteral("确定"), {11, 72}, 65},
        {s.form.SpeedButtonNcancel, QStringLiteral("取消"), {80, 72}, 65},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->pos(), p.position);
        EXPECT_EQ(p.widget->width(), p.width);
        if (auto* button = qobject_cast<QToolButton*>(p.widget)) {
            EXPECT_EQ(button->text(), p.text);
        }
    }
    // The labels of the two main edits stand to their left.
    for (const QLineEdit* edit : {s.form.LabeledEditUser, s.form.LabeledEditPwd}) {
        // The label is found by name, the edit's object name followed by "Label", so renaming one
        // without the other ends the test at the assertion below.
        const auto* label = s.form.findChild<QLabel*>(edit->objectName() + QStringLiteral("Label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->buddy(), edit);
        // QRect::right() is the last column inside the rectangle. With the edit at x = 59, the
        // label may reach column 59 at most.
        EXPECT_LE(label->geometry().right(), edit->geometry().left());
    }
}

TEST(TFormLogin, FirstLoginRegistersAndTheNextStartNeedsTheSamePassword)
{
    {
        Shown first;
        first.Type(QStringLiteral("Geheim 1"));
        first.form.SpeedButtonOkClick();
        EXPECT_TRUE(first.LoggedIn());
        EXPECT_TRUE(first.messages.entries.isEmpty());
        EXPECT_TRUE(first.Registered(QStringLiteral("Geheim 1")));
        EXPECT_TRUE(TPasswordStore::IsHash(TPasswordStore(first.path).ReadStoredValue()));

        // The next start, on the same store.
        TFormLogin next(first.store);
        next.show();
        next.LabeledEditPwd->setText(QStringLiteral("geheim 1"));
        next.SpeedButtonOkClick();
        EXPECT_TRUE(next.isVisible());
        // The recorder in first also catches the messages of next. It was empty before, so this is
        // the one message for the one wrong try.
        EXPECT_EQ(first.messages.Texts(), QStringList{WrongLogin});
        next.LabeledEditPwd->setText(QStringLiteral("Geheim 1"));
        next.SpeedButtonOkClick();
        EXPECT_FALSE(next.isVisible());
        EXPECT_EQ(next.result(), QDialog::Accepted);
    }
}

TEST(TFormLogin, RefusedLoginsKeepTheWindowOpenWithItsContents)
{
    struct Case {
        const char* name;
        QString typed;
        QString message;
    };
    const Case cases[] = {
        {"empty", QString(), Empty},
        {"wrong", QStringLiteral("nope"), WrongLogin},
        {"wrong case", QStringLiteral("RIGHT"), WrongLogin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown s;
        // Written through another store object after the window is shown, so the window must judge
        // by what is stored at the click, not by a value kept from its opening.
        ASSERT_TRUE(TPasswordStore(s.path).WritePassword(QStringLiteral("right")));
        s.Type(c.typed);
        s.form.SpeedButtonOkClick();
        EXPECT_TRUE(s.form.isVisible());
        EXPECT_EQ(s.messages.Texts(), QStringList{c.message});
        EXPECT_EQ(s.messages.entries.first().kind, TMessages::Kind::Information);
        EXPECT_EQ(s.form.LabeledEditPwd->text(), c.typed);
        // A refused password must not be registered in place of the old one, as a first login
        // would do.
        EXPECT_TRUE(s.Registered(QStringLiteral("right")));
    }
}

TEST(TFormLogin, ClosingTheWindowIsALoginAttempt)
{
    Shown s;
    ASSERT_TRUE(TPasswordStore(s.path).WritePassword(QStringLiteral("right")));
    s.Type(QStringLiteral("wrong"));
    // A refused attempt has to cancel the close as well as show the message. The same call further
    // down, with the right password typed, ends as a login.
    s.form.close();
    EXPECT_TRUE(s.form.isVisible());
    EXPECT_EQ(s.messages.Texts(), QStringList{WrongLogin});

    // Escape does not leave the window either.
    QTest::keyClick(s.form.LabeledEditPwd, Qt::Key_Escape);
    EXPECT_TRUE(s.form.isVisible());

    s.Type(QStringLiteral("right"));
    s.form.close();
    EXPECT_TRUE(s.LoggedIn());
}

TEST(TFormLogin, ExitEndsWithoutCheckingOrStoring)
{
    // A login would answer either input with a message, so the empty message list below shows that
    // Exit skips the check.
    for (const QString& typed : {QString(), QStringLiteral("wrong")}) {
        Shown s;
        ASSERT_TRUE(TPasswordStore(s.path).WritePassword(QStringLiteral("right")));
        const QByteArray before = ReadAll(s.path);
        s.Type(typed);
        s.form.SpeedButtonExitClick();
        EXPECT_FALSE(s.form.isVisible());
        EXPECT_EQ(s.form.result(), QDialog::Rejected);
        EXPECT_TRUE(s.form.ExitChosen());
        EXPECT_TRUE(s.messages.entries.isEmpty());
        EXPECT_EQ(ReadAll(s.path), before);
    }
}

TEST(TFormLogin, ChangeOfPasswordThenLoginWithoutRetyping)
{
    Shown s;
    ASSERT_TRUE(TPasswordStore(s.path).WritePassword(QStringLiteral("old")));

    s.Type(QStringLiteral("old"));
    // The text in LabeledEditPwd is checked as the current password here, before the change box
    // opens.
    s.form.SpeedButtonModifyPwdClick();
    EXPECT_TRUE(s.form.GroupBoxNew->isVisible());
    EXPECT_TRUE(s.messages.entries.isEmpty());

    s.form.LabeledEditNew->setText(QStringLiteral("new one"));
    s.form.SpeedButtonNokClick();
    EXPECT_FALSE(s.form.GroupBoxNew->isVisible());
    // The edit still held "old", which no longer matches. Without this copy the login below would
    // be refused until the user retyped the password.
    EXPECT_EQ(s.form.LabeledEditPwd->text(), QStringLiteral("new one"));
    EXPECT_TRUE(s.Registered(QStringLiteral("new one")));
    EXPECT_FALSE(s.Registered(QStringLiteral("old")));
    EXPECT_TRUE(s.form.isVisible()) << "the user still logs in with 登录";

    s.form.SpeedButtonOkClick();
    EXPECT_TRUE(s.LoggedIn());
    EXPECT_TRUE(s.messages.entries.isEmpty());
}

TEST(TFormLogin, ChangeRefusals)
{
    struct Case {
        const char* name;
        QString registered; // empty: nothing registered yet
        QString typed;
        QString message;
    };
    // In the last row nothing is registered, and the change is refused as a wrong password,
    // whereas a login with the same text would register it.
    const Case cases[] = {
        {"empty", QStringLiteral("old"), QString(), Empty},
        {"wrong", QStringLiteral("old"), QStringLiteral("Old"), WrongCurrent},
        {"nothing registered", QString(), QStringLiteral("anything"), WrongCurrent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown s;
        // Skipping the write leaves no file at all, which is not the same state as a stored empty
        // password.
        if (!c.registered.isEmpty()) {
            ASSERT_TRUE(TPasswordStore(s.path).WritePassword(c.registered));
        }
        s.Type(c.typed);
        s.form.SpeedButtonModifyPwdClick();
        EXPECT_FALSE(s.form.GroupBoxNew->isVisible());
        EXPECT_EQ(s.messages.Texts(), QStringList{c.message});
        EXPECT_TRUE(s.form.isVisible());
    }
}

TEST(TFormLogin, EmptyNewPasswordAndCancelWriteNothing)
{
    Shown s;
    ASSERT_TRUE(TPasswordStore(s.path).WritePassword(QStringLiteral("old")));
    const QByteArray before = ReadAll(s.path);
    s.Type(QStringLiteral("old"));
    s.form.SpeedButtonModifyPwdClick();
    ASSERT_TRUE(s.form.GroupBoxNew->isVisible());

    // LabeledEditNew is still empty, so the change is refused and the box stays open for another
    // try.
    s.form.SpeedButtonNokClick();
    EXPECT_EQ(s.messages.Texts(), QStringList{Empty});
    EXPECT_TRUE(s.form.GroupBoxNew->isVisible());

    s.form.LabeledEditNew->setText(QStringLiteral("unused"));
    s.form.SpeedButtonNCancelClick();
    EXPECT_FALSE(s.form.GroupBoxNew->isVisible());
    // Comparing bytes covers both the refused change and the cancel. Even storing "old" again
    // would show, because each hash gets a new salt.
    EXPECT_EQ(ReadAll(s.path), before);
    EXPECT_EQ(s.form.LabeledEditPwd->text(), QStringLiteral("old"));
}

TEST(TFormLogin, ClearTextIsUpgradedThroughTheWindow)
{
    Shown s;
    s.folder.WriteBytes(QStringLiteral("login.ini"), "[.334]\n.443=legacy\n");
    s.Type(QStringLiteral("legacy"));
    s.form.SpeedButtonOkClick();
    EXPECT_TRUE(s.LoggedIn());
    // Registered would accept the clear text too, so this check is the one that shows the entry
    // was rewritten as a hash.
    EXPECT_TRUE(TPasswordStore::IsHash(TPasswordStore(s.path).ReadStoredValue()));
    EXPECT_TRUE(s.Registered(QStringLiteral("legacy")));
}

TEST(TFormLogin, ButtonsAndEnterDriveTheHandlers)
{
    Shown s;
    ASSERT_TRUE(TPasswordStore(s.path).WritePassword(QStringLiteral("pw")));
    s.Type(QStringLiteral("pw"));
    // click() goes through the button's signal, so this test covers the connections that direct
    // handler calls in the other tests pass by.
    s.form.SpeedButtonModifyPwd->click();
    ASSERT_TRUE(s.form.GroupBoxNew->isVisible());
    s.form.LabeledEditNew->setText(QStringLiteral("pw2"));
    QTest::keyClick(s.form.LabeledEditNew, Qt::Key_Return);
    EXPECT_FALSE(s.form.GroupBoxNew->isVisible());
    EXPECT_TRUE(s.Registered(QStringLiteral("pw2")));
    // Return here acts as 登录 and works without typing, because the change has put "pw2" into this
    // edit.
    QTest::keyClick(s.form.LabeledEditPwd, Qt::Key_Return);
    EXPECT_TRUE(s.LoggedIn());
}

TEST(TFormLogin, RunAnswersWhetherTheProgramGoesOn)
{
    TTestFolder folder;
    TPasswordStore store(folder.Path(QStringLiteral("login.ini")));
    TScopedMessageRecorder messages;
    struct Case {
        const char* name;
        bool exit;
        bool goesOn;
    };
    // The order counts, as both runs share one store. The login run registers "pw" in the empty
    // store; the exit run then types that valid password and must still answer false.
    for (const Case& c : {Case{"login", false, true}, Case{"exit", true, false}}) {
        SCOPED_TRACE(c.name);
        // The modal loop runs; the "user" acts once it has started.
        QTimer::singleShot(0, [&] {
            TFormLogin* form = nullptr;
            // Run creates its window itself, so the callback has to look it up among the visible
            // top-level widgets.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && qobject_cast<TFormLogin*>(widget))
                    form = qobject_cast<TFormLogin*>(widget);
            }
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->isModal());
            form->LabeledEditPwd->setText(QStringLiteral("pw"));
            (c.exit ? form->SpeedButtonExit : form->SpeedButtonOk)->click();
        });
        // Run blocks until the callback's click ends the modal loop. The timer must therefore be
        // set beforehand, and the variables it captures by reference are still alive when it
        // fires.
        EXPECT_EQ(TFormLogin::Run(store), c.goesOn);
    }
    EXPECT_TRUE(TPasswordStore::Verify(QStringLiteral("pw"), store.ReadStoredValue()));
    EXPECT_TRUE(messages.entries.isEmpty());
}
