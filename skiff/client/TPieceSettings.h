#pragma once

#include "uPieces.h"

#include <QString>

#include <optional>

// The proxy protocols a piece can go through; only SOCKS5 is spoken.
enum class TProxyKind { Socks5 };

// How long a piece waits for each answer of its peer before it fails: as
// long as a receiver waits for each message, unless SKIFF_ANSWER_WAIT_MS in
// the environment says otherwise (tests shorten it).
int DefaultAnswerWaitMs();

// Everything a piece worker is given when it is created, fixed from then on.
struct TPieceSettings {
    // How the piece is named to the receiver: the file being sent followed by
    // the piece index digit. No file of that name is made.
    QString PiecePath;
    // Where the piece's bytes are read from as they go out.
    QString SourceFile;
    TPieceRange Range;
    QString PeerAddress;
    int PieceCount = 1;
    bool UseProxy = false;
    QString ProxyAddress;
    int ProxyPort = 0;
    TProxyKind ProxyKind = TProxyKind::Socks5;
    bool Authenticate = false;
    QString UserName;
    QString Password;
    int AnswerWaitMs = DefaultAnswerWaitMs();
};

// The piece index: the value of the piece path's last character (0 when it is no digit).
int PieceIndexOf(const QString& piecePath);

// The main window's send settings as the user typed them.
struct TSendSettings {
    QString PeerAddress = QStringLiteral("127.0.0.1");
    int Pieces = 5;
    bool UseProxy = false;
    QString ProxyAddress = QStringLiteral("127.0.0.1");
    QString ProxyPort = QStringLiteral("1080");
    bool Authenticate = false;
    QString UserName;
    QString Password;
    int AnswerWaitMs = DefaultAnswerWaitMs();
};

// Why these settings cannot start a send, in words for the user; nothing when they can.
// Checked before anything is sent, so that a credential is never cut into a different one.
std::optional<QString> CheckSendSettings(const TSendSettings& settings);

// The settings of piece k of `file`, of `size` bytes. The settings must have
// passed CheckSendSettings, and the size CheckPieceCount.
TPieceSettings MakePieceSettings(const TSendSettings& settings, const QString& file, qint64 size,
                                 int k);
