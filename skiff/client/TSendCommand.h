#pragma once

#include "TFclientThread.h"
#include "TPieceSettings.h"
#include "uSocketCommon.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The send command of the main window without its widgets: the send state,
// the pieces' ranges, one worker per piece, the send-done handler and the
// send log's lines. The window and the command line both drive one.
// The workers hand their pieces to the command, which runs them through the
// runner it was given while it is open.
class TSendCommand : public QObject, private TPieceRunner {
    Q_OBJECT
public:
    // The stage texts of working out the pieces; nothing is split on disk.
    static const QString LogSplitting; // "正在分解文件..."
    static const QString LogSplit;     // "分解成功"
    static const QString LogSending;   // "正在发送文件..."
    static const QString LogSent;      // "发送成功"

    explicit TSendCommand(TPieceRunner& runner, QObject* parent = nullptr);
    // Closes the send: a worker still waiting for its piece's turn gets it as
    // cancelled, without a piece window, and every worker is waited for, so
    // that none calls into the command, its runner or its owner once they are
    // gone.
    ~TSendCommand() override;

    // The send of `file` once it has been chosen: checks the settings and
    // that the file can be read and goes in that many pieces, and starts a
    // worker per piece. False when the send stopped before any piece started:
    // its reason was shown in one message and sending is possible again.
    // Nothing is written beside the file, whatever happens.
    bool Start(const QString& file, const TSendSettings& settings);

    bool Sending() const { return sending_; }
    // The send's workers, each until it has freed itself (for tests).
    QList<QPointer<TFclientThread>> Workers() const { return workers_; }
    int SendPieces() const { return sendPieces_; }
    int EndedPieces() const { return endedPieces_; }
    QString SendFile() const { return sendFile_; }

    // The send log's last line of a send: "发送成功" only when every piece
    // arrived, otherwise which pieces failed and which were cancelled.
    static QString ResultLine(const QList<TPieceOutcome>& outcomes);
    // The send log's line for a piece that ended with a note: "第2块：..."
    static QString NoteLine(int index, const QString& note);

signals:
    void Log(const QString& line);
    // The send button is disabled while a send runs.
    void SendingChanged(bool sending);
    void SendEnded(bool whole);

private:
    TPieceEnd RunPiece(const TPieceSettings& settings) override;
    void PieceEnded(int index, const TPieceEnd& end); // the send-done handler
    void SetSending(bool sending);

    TPieceRunner& runner_;
    bool closing_ = false;
    bool sending_ = false;
    int sendPieces_ = 0;  // SendPieces
    int endedPieces_ = 0; // EndedPieces
    QString sendFile_;    // SendFile
    QList<TPieceOutcome> outcomes_;
    QList<QPointer<TFclientThread>> workers_;
};
