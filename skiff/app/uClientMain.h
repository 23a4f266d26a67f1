#pragma once

#include "TFClient.h"
#include "TSendCommand.h"
#include "TSkiffHost.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// Skiff's main window: the settings of a send, the send, clear and close
// buttons, the send log, the receive log and the online list. It holds the
// receiving server and the presence endpoint (TSkiffHost) and the send
// command; the handlers only pass the user's acts on to them.
class TFClientMain : public QWidget {
    Q_OBJECT
public:
    static const QString Caption; // "文件传输机1.0"

    // Received files go into `receivedFolder`; the receive log opens with
    // `folderLine`, which names it. Creating the window runs FormCreate.
    TFClientMain(const QString& receivedFolder, const QString& ownAddress,
                 const QString& folderLine = TSkiffHost::FolderLine, QWidget* parent = nullptr);
    ~TFClientMain() override; // FormDestroy

    void BtnSendClick();
    void BtnClearClick();
    void BtnCloseClick();
    void CheckBoxProxyClick();
    void CheckBoxPassClick();
    void ListBox3Click();

    // What the settings controls say now.
    TSendSettings Settings() const;

    TSkiffHost& Host() { return host_; }
    TSendCommand& SendCommand() { return send_; }

    QFrame* Panel2;
    QLabel* Label1;
    QLineEdit* IPEdit;
    QLabel* Label2;
    QSpinBox* SpinEditThread;
    QPushButton* BtnSend;
    QPushButton* BtnClear;
    QPushButton* BtnClose;
    QCheckBox* CheckBoxProxy;
    QFrame* Panel3;
    QLabel* Image1;
    QLabel* Label3;
    QLabel* Label4;
    QGroupBox* GroupBox1;
    QLabel* Label5;
    QLineEdit* EditProxy;
    QLabel* Label6;
    QLineEdit* EditProxyPort;
    QCheckBox* CheckBoxPass;
    QGroupBox* GroupBox2;
    QLabel* Label7;
    QLineEdit* EditUserName;
    QLabel* Label8;
    QLineEdit* EditPass;
    QFrame* Panel1;
    QGroupBox* GroupBox3;
    QListWidget* ListBox1;
    QGroupBox* GroupBox4;
    QListWidget* ListBox2;
    QGroupBox* GroupBox5;
    QListWidget* ListBox3;

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    void FormCreate();
    void BuildTopPanel();
    void BuildBottomPanel(const QString& folderLine);
    void AddLine(QListWidget* log, const QString& line);

    TSkiffHost host_;
    TWindowRunner runner_;
    TSendCommand send_;
    bool closed_ = false;
};
