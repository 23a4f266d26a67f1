#pragma once

#include "TFclientThread.h"
#include "TPieceSender.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of one piece: a borderless modal window with a bar, the
// piece's name, a status line and Cancel. The piece's connection and protocol
// run in the TPieceSender it holds; the window shows what the sender says.
class TFClient : public QDialog {
    Q_OBJECT
public:
    static const QString ConnectingText; // "正在尝试与对方建立连接，请稍侯..."

    explicit TFClient(QWidget* parent = nullptr);
    ~TFClient() override; // FormDestroy

    // RunPiece from the window's side: moves the window down by its piece
    // index, opens the connection and shows the window modally until the
    // piece ends. A connection that cannot even be opened fails the piece
    // without showing the window.
    TPieceOutcome Run(const TPieceSettings& settings);

    void ButtonCancelClick();

    // The top of the window before it is moved down for its piece.
    int DesignTop() const;
    TPieceSender* Sender() const { return sender_.get(); }

    QProgressBar* ProgressBar1;
    QLabel* LabelFileName;
    QLabel* Label1;
    QPushButton* ButtonCancel;

protected:
    // The window ends only with its piece: Escape and closing do not end it.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    class TBar;
    class TLabel;
    std::unique_ptr<TBar> bar_;
    std::unique_ptr<TLabel> label_;
    std::unique_ptr<TPieceSender> sender_;
};

// RunPiece for the program: one modal progress window per piece.
class TWindowRunner : public TPieceRunner {
public:
    TPieceEnd RunPiece(const TPieceSettings& settings) override;
};
