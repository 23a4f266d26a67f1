#pragma once

#include "TPieceSettings.h"
#include "uSocketCommon.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class TAnswerWatch;
class TPieceConnection;

// The sending half of one piece's connection, without a window: it connects
// to the peer or the proxy, runs the opening exchange and the sender's steps
// of the protocol, and ends with an outcome. The progress window and the
// command line both drive one of these; the window's title follows `Title`.
class TPieceSender : public QObject {
    Q_OBJECT
public:
    static const QString TitleCreated;    // "正在发送......"
    static const QString TitleConnecting; // "正在连接..."
    static const QString TitleConnected;  // "已连接到："
    static const QString TitleSending;    // "正在发送..."
    static const QString TitleDropped;    // "断开连接"
    static const QString ConnectFailedText;
    // How long a Cancel waits for the peer to take it before the connection
    // is closed and the piece ends cancelled all the same.
    static constexpr int CancelWaitMs = 500;

    // Bar and label may be null; they must outlive the sender.
    TPieceSender(const TPieceSettings& settings, TProgressBar* bar, TProgressLabel* label,
                 QObject* parent = nullptr);
    ~TPieceSender() override;

    // With no one at a screen to press Cancel, a connection that fails or
    // drops before the piece ended ends it as failed instead of waiting.
    void SetFailWhenConnectionLost(bool fail) { failWhenLost_ = fail; }

    // Opens the connection. False when it cannot even be tried (the target is
    // no usable address): the warning "与下列机器连接失败！..." was shown and
    // the piece has failed.
    bool Open();

    // The user's Cancel: 9001 while the opening exchange is done (in place of
    // the next message when one is under way), otherwise the piece ends
    // cancelled at once. Whether or not the peer takes it, the piece ends
    // cancelled within CancelWaitMs.
    void Cancel();

    TPieceOutcome Outcome() const { return outcome_; }
    // Why the piece ended as it did, when the outcome alone does not say:
    // the peer stopped answering, the connection broke; empty otherwise.
    QString Note() const { return note_; }
    bool Ended() const { return outcome_ != TPieceOutcome::Open; }
    QString Title() const { return title_; }
    // The connection could not be made, or broke, since the piece began.
    bool ConnectionWasLost() const { return lost_; }
    TSocketData* Data() const { return data_.get(); }

signals:
    void TitleChanged(const QString& title);
    // "PorxyOK" arrived: the status label was emptied; a window paints it black.
    void OpeningDone();
    void PieceEnded(TPieceOutcome outcome);
    // The connection could not be made, or broke; the piece goes on waiting
    // for Cancel unless it fails when its connection is lost.
    void ConnectionLost();

private:
    void SocketConnected();
    void SocketDisconnected();
    void SocketFailed();
    void SocketReadyRead(const QByteArray& bytes);
    void Handle(QByteArrayView message);
    void Write(const QByteArray& message);
    void AnswerOverdue();
    void CancelOverdue();
    void SetTitle(const QString& title);
    // The peer and, through a proxy, the proxy, for the log.
    QString Where() const;
    void End(TPieceOutcome outcome, const QString& note = {});

    TPieceSettings settings_;
    std::unique_ptr<TPieceConnection> socket_; // PieceConnection, owned by no window
    std::unique_ptr<TSocketData> data_;
    TSenderConnection connection_;
    QByteArray buffered_;
    QString title_;
    TPieceOutcome outcome_ = TPieceOutcome::Open;
    QString note_;
    // Watches the piece's waits for its peer: for the connection to be made,
    // then for the answer to each message.
    std::unique_ptr<TAnswerWatch> answerWatch_;
    // Runs from the user's Cancel until the peer takes it.
    QTimer cancelWait_;
    bool failWhenLost_ = false;
    bool connectFailed_ = false; // ConnectFailed
    bool lost_ = false;
    bool awaitingAnswer_ = false; // a protocol message is under way
    bool cancelPending_ = false;  // 9001 goes in place of the next message
};

// The words of an outcome, for log lines.
QString OutcomeText(TPieceOutcome outcome);
