#include "TPieceSender.h"

#include "Gbk.h"
#include "SkiffSendLog.h"
#include "TMessages.h"

#include "TAnswerWatch.h"
#include "TPieceConnection.h"

#include <QFileInfo>

const QString TPieceSender::TitleCreated = QStringLiteral("正在发送......");
const QString TPieceSender::TitleConnecting = QStringLiteral("正在连接...");
const QString TPieceSender::TitleConnected = QStringLiteral("已连接到：");
const QString TPieceSender::TitleSending = QStringLiteral("正在发送...");
const QString TPieceSender::TitleDropped = QStringLiteral("断开连接");
const QString TPieceSender::ConnectFailedText =
    QStringLiteral("与下列机器连接失败！请检查相关设置：");

TPieceSender::TPieceSender(const TPieceSettings& settings, TProgressBar* bar, TProgressLabel* label,
                           QObject* parent)
    : QObject(parent), settings_(settings), data_(NewSocketData()), title_(TitleCreated)
{
    data_->ProgressBar = bar;
    data_->ProgressLabel = label;
    connection_.Data = data_.get();
    // Open() refuses an address that is no dotted IPv4 address before anything goes out.
    connection_.PeerAddress = ParseDottedIPv4(settings.PeerAddress).value_or(0);
    connection_.PeerPort = SkiffPort;
    connection_.Authenticate = settings.Authenticate;
    connection_.UserName = Gbk::encode(settings.UserName);
    connection_.Password = Gbk::encode(settings.Password);
    connection_.StartCode = CodeStart;
    connection_.SourceFile = settings.SourceFile;
    connection_.PieceOffset = settings.Range.Offset;
    connection_.PieceLength = settings.Range.Length;
    answerWatch_ =
        std::make_unique<TAnswerWatch>(settings.AnswerWaitMs, [this] { AnswerOverdue(); });
    cancelWait_.setSingleShot(true);
    cancelWait_.setInterval(CancelWaitMs);
    connect(&cancelWait_, &QTimer::timeout, this, &TPieceSender::CancelOverdue);
}

TPieceSender::~TPieceSender()
{
    if (socket_)
        socket_->disconnect(this);
    // The record goes first (FormDestroy), which closes the piece if it is still open.
    connection_.Data = nullptr;
    data_.reset();
    socket_.reset();
}

bool TPieceSender::Open()
{
    connectFailed_ = false;
    const QString host = settings_.UseProxy ? settings_.ProxyAddress : settings_.PeerAddress;
    const int port = settings_.UseProxy ? settings_.ProxyPort : SkiffPort;
    // A CONNECT request can only name a dotted address, so a bad peer address
    // fails here too, before anything goes out.
    const std::optional<quint32> address = ParseDottedIPv4(host);
    auto failAtOnce = [this](const QString& why) {
        qCInfo(lcSkiffSend).noquote()
            << "piece" << settings_.PiecePath << "to" << Where() << "cannot be sent:" << why;
        connectFailed_ = true;
        TMessages::Instance().Warning(ConnectFailedText, QStringLiteral("消息"));
        End(TPieceOutcome::Failed);
        return false;
    };
    if (!address || !ParseDottedIPv4(settings_.PeerAddress) || port < 1 || port > 65535)
        return failAtOnce(QStringLiteral("not a dotted IPv4 address and port"));

    socket_ = std::make_unique<TPieceConnection>();
    connect(socket_.get(), &TPieceConnection::Connecting, this,
            [this] { SetTitle(TitleConnecting); });
    connect(socket_.get(), &TPieceConnection::Connected, this, &TPieceSender::SocketConnected);
    connect(socket_.get(), &TPieceConnection::Disconnected, this,
            &TPieceSender::SocketDisconnected);
    connect(socket_.get(), &TPieceConnection::Failed, this, &TPieceSender::SocketFailed);
    connect(socket_.get(), &TPieceConnection::Arrived, this, &TPieceSender::SocketReadyRead);

    data_->PieceCount = settings_.PieceCount;
    data_->PiecePath = settings_.PiecePath;
    data_->PieceName = QFileInfo(settings_.PiecePath).fileName();
    if (!socket_->Open(*address, quint16(port)))
        return failAtOnce(qt_error_string(socket_->SystemError()));
    answerWatch_->Begin(); // a peer that is off never completes the connection
    return true;
}

void TPieceSender::Cancel()
{
    if (Ended() || cancelWait_.isActive())
        return;
    const TSenderReaction reaction = SenderCancel(connection_);
    if (!reaction.answer.isEmpty() && socket_) {
        // 9001 keeps to the lockstep: with a message under way it goes in
        // place of the next one. Sent at once, it would cross the answer
        // under way, which the piece would answer with another block after
        // the receiver had closed; the reset that draws can swallow the 9002.
        if (awaitingAnswer_)
            cancelPending_ = true;
        else
            Write(reaction.answer);
        cancelWait_.start();
    }
    if (reaction.outcome != TPieceOutcome::Open)
        End(reaction.outcome);
}

void TPieceSender::SocketConnected()
{
    qCDebug(lcSkiffSend).noquote() << "connected to" << Where();
    Write(MakeGreeting(settings_.Authenticate));
}

void TPieceSender::SocketFailed()
{
    // A refused or unreachable peer: nothing is shown, and the window stays
    // connecting until Cancel (unless no one can press it).
    answerWatch_->End();
    lost_ = true;
    qCInfo(lcSkiffSend).noquote() << "connecting to" << Where()
                                  << "failed:" << qt_error_string(socket_->SystemError());
    if (failWhenLost_)
        End(TPieceOutcome::Failed, QStringLiteral("无法连接到对方"));
    else
        emit ConnectionLost();
}

void TPieceSender::SocketDisconnected()
{
    if (Ended())
        return;
    qCInfo(lcSkiffSend).noquote() << "the connection to" << Where() << "dropped:"
                                  << (socket_->SystemError()
                                          ? qt_error_string(socket_->SystemError())
                                          : QStringLiteral("closed by the other end"));
    SetTitle(TitleDropped);
    if (data_) {
        ResetSocketData(*data_);
        data_->Connected = false;
    }
    answerWatch_->End();
    lost_ = true;
    awaitingAnswer_ = false;
    if (cancelPending_) {
        End(TPieceOutcome::Cancelled); // the user has pressed Cancel already
        return;
    }
    if (failWhenLost_)
        End(TPieceOutcome::Failed, QStringLiteral("连接已断开"));
    else
        emit ConnectionLost();
}

void TPieceSender::SocketReadyRead(const QByteArray& bytes)
{
    buffered_.append(bytes);
    while (!Ended()) {
        const qsizetype length = SenderMessageLength(buffered_, connection_);
        if (length == 0)
            return;
        // Mostly one read is one whole answer: take it without copying.
        const QByteArray message =
            length == buffered_.size() ? std::exchange(buffered_, {}) : buffered_.left(length);
        if (!buffered_.isEmpty())
            buffered_.remove(0, length);
        Handle(message);
    }
}

void TPieceSender::Handle(QByteArrayView message)
{
    // The wait under way ends only with a message the piece acts on: a reply
    // sent begins the next wait, and a code no sender answers (or a proxy that
    // asks for a password none was offered) leaves the wait running, so that
    // such a peer fails the piece as a silent one does instead of holding it
    // for ever.
    if (message.startsWith(Marker)) {
        awaitingAnswer_ = false;
        const int code = message.size() < HeaderSize ? int(CodeUnreadable) : ParseHeader(message);
        if (cancelPending_ && !IsFinalCode(code)) {
            cancelPending_ = false;
            Write(Header(CodeCancel));
            return;
        }
    }
    const TSenderReaction reaction = SenderDispatch(message, connection_);
    if (reaction.opened) {
        if (data_->ProgressLabel)
            data_->ProgressLabel->SetText({});
        emit OpeningDone();
        SetTitle(TitleConnected);
    }
    if (!connection_.Error.isEmpty()) {
        // The piece could not be opened: nothing is answered, and the window
        // waits for the user's Cancel.
        answerWatch_->End();
        const QString error = connection_.Error;
        connection_.Error.clear();
        qCInfo(lcSkiffSend).noquote()
            << "piece" << settings_.PiecePath << "for" << Where() << "cannot be read from"
            << settings_.SourceFile << "at" << settings_.Range.Offset << "--" << error;
        TMessages::Instance().Error(error);
    }
    if (!reaction.answer.isEmpty())
        Write(reaction.answer);
    if (reaction.opened && data_->Connected)
        SetTitle(TitleSending);
    if (reaction.outcome == TPieceOutcome::Failed) {
        // What ended it: the peer's code, or the first bytes of an answer that is none.
        qCInfo(lcSkiffSend).noquote()
            << "piece" << settings_.PiecePath << "to" << Where() << "failed on"
            << (reaction.code ? QString::number(reaction.code)
                              : QString::fromLatin1(message.toByteArray().left(16).toHex(' ')));
    }
    if (reaction.outcome != TPieceOutcome::Open)
        End(reaction.outcome);
}

void TPieceSender::Write(const QByteArray& message)
{
    // One write per message, out at once; every message is answered.
    socket_->Write(message);
    answerWatch_->Begin();
    if (data_->Connected)
        awaitingAnswer_ = true;
}

void TPieceSender::AnswerOverdue()
{
    // A machine that went off or a cable pulled shows as silence: the piece
    // gives up after as long as a receiver would.
    qCInfo(lcSkiffSend).noquote() << "piece" << settings_.PiecePath << "to" << Where()
                                  << "failed:" << answerWatch_->WaitMs() << "ms without an answer";
    End(TPieceOutcome::Failed,
        QStringLiteral("对方%1秒没有应答").arg(QString::number(answerWatch_->WaitMs() / 1000.0)));
}

void TPieceSender::CancelOverdue()
{
    // Neither the answer under way nor the peer's 9002 came in time. 9001
    // goes now if it waited for that answer, and the connection closes, which
    // ends the piece at the receiver too.
    if (cancelPending_) {
        cancelPending_ = false;
        socket_->Write(Header(CodeCancel));
    }
    End(TPieceOutcome::Cancelled, QStringLiteral("对方没有确认取消，已断开连接"));
}

QString TPieceSender::Where() const
{
    const QString peer = settings_.PeerAddress + u':' + QString::number(SkiffPort);
    if (!settings_.UseProxy)
        return peer;
    return peer + QStringLiteral(" through the proxy ") + settings_.ProxyAddress + u':' +
           QString::number(settings_.ProxyPort);
}

void TPieceSender::SetTitle(const QString& title)
{
    if (title == title_)
        return;
    title_ = title;
    emit TitleChanged(title_);
}

void TPieceSender::End(TPieceOutcome outcome, const QString& note)
{
    if (Ended())
        return;
    outcome_ = outcome;
    note_ = note;
    qCDebug(lcSkiffSend).noquote() << "piece" << settings_.PiecePath << "to" << Where()
                                   << "ended:" << OutcomeText(outcome) << note;
    answerWatch_->End();
    cancelWait_.stop();
    if (socket_) {
        // The piece is over: the receiver sees the connection close.
        socket_->disconnect(this);
        socket_->Close();
    }
    emit PieceEnded(outcome_);
}

QString OutcomeText(TPieceOutcome outcome)
{
    switch (outcome) {
    case TPieceOutcome::Succeeded:
        return QStringLiteral("成功");
    case TPieceOutcome::Cancelled:
        return QStringLiteral("已取消");
    case TPieceOutcome::Failed:
        return QStringLiteral("失败");
    case TPieceOutcome::Open:
        break;
    }
    return QStringLiteral("未结束");
}
