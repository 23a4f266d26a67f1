#pragma once

#include "TLogin.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The login window. exec() gives Accepted after a successful login and
// Rejected when the user chose "退出": the program is then to end.
class TFormLogin : public QDialog {
    Q_OBJECT

public:
    explicit TFormLogin(TPasswordStore& store, QWidget* parent = nullptr);

    // Shows the window modally; true after a successful login, false when the
    // program is to end.
    static bool Run(TPasswordStore& store, QWidget* parent = nullptr);

    bool ExitChosen() const { return exitChosen_; }

    void FormShow();
    // Whether the window may close now: the login check.
    bool FormClose();
    void SpeedButtonOkClick();
    void SpeedButtonExitClick();
    void SpeedButtonModifyPwdClick();
    void SpeedButtonNokClick();
    void SpeedButtonNCancelClick();

    // Escape does not leave the window: only a login or "退出" does.
    void reject() override {}

    // The window's controls, named as the handlers above refer to them.
    QLabel* ImageLoad;
    QLineEdit* LabeledEditUser;
    QLineEdit* LabeledEditPwd;
    QToolButton* SpeedButtonOk;
    QToolButton* SpeedButtonExit;
    QToolButton* SpeedButtonModifyPwd;
    QPlainTextEdit* Memo;
    QGroupBox* GroupBoxNew;
    QLabel* Label1;
    QLineEdit* LabeledEditNew;
    QToolButton* SpeedButtonNok;
    QToolButton* SpeedButtonNcancel;

protected:
    void showEvent(QShowEvent* event) override;
    // Closing from the window manager is a login attempt like "登录".
    void closeEvent(QCloseEvent* event) override;

private:
    // Shows the message of a refused step; true when the step went through.
    bool Report(TLogin::Outcome outcome, const QString& wrongPasswordText);

    TLogin login_;
    bool exitChosen_ = false;
};
