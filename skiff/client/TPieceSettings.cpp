/*
 * Checks the send settings as typed and turns them into the fixed settings of one piece.
 * CheckSendSettings comes first; MakePieceSettings then copies the values and reports no errors,
 * reading the proxy port through the same PortNumber check.
 */
#include "TPieceSettings.h"

#include "Gbk.h"
#include "uSocketCommon.h"

namespace {

// Decimal 1 to 65535, nothing else.
std::optional<int> PortNumber(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// The length counts in GBK bytes, the encoding TPieceSender uses, not in characters: 128 Chinese
// characters at two bytes each make 256 and are refused.
bool CredentialLengthFits(const QString& text)
{
    const qsizetype bytes = Gbk::byteLength(text);
    return bytes >= 1 && bytes <= 255;
}

} // namespace

int DefaultAnswerWaitMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("SKIFF_ANSWER_WAIT_MS", &ok);
    // Unset, not a number, zero or negative: all fall back to ReceiveWaitMs.
    return ok && ms > 0 ? ms : ReceiveWaitMs;
}

int PieceIndexOf(const QString& piecePath)
{
    if (piecePath.isEmpty())
        return 0;
    // One character is read, so a path ending in 12 gives 2.
    const QChar last = piecePath.back();
    return last.isDigit() ? last.digitValue() : 0;
}

std::optional<QString> CheckSendSettings(const TSendSettings& settings)
{
    if (settings.Pieces < 1 || settings.Pieces > MaxPieces)
        return QStringLiteral("线程数必须在1到%1之间。").arg(MaxPieces);
    // A direct send skips the proxy checks, so leftover text in those fields cannot block it.
    if (!settings.UseProxy)
        return std::nullopt;
    if (!PortNumber(settings.ProxyPort))
        return QStringLiteral("代理端口“%1”不是1到65535之间的数字。").arg(settings.ProxyPort);
    if (settings.Authenticate) {
        if (!CredentialLengthFits(settings.UserName))
            return QStringLiteral("用户名的长度必须在1到255字节之间。");
        if (!CredentialLengthFits(settings.Password))
            return QStringLiteral("密码的长度必须在1到255字节之间。");
    }
    return std::nullopt;
}

TPieceSettings MakePieceSettings(const TSendSettings& settings, const QString& file, qint64 size,
                                 int k)
{
    TPieceSettings piece;
    piece.PiecePath = PiecePath(file, k);
    piece.SourceFile = file;
    piece.Range = PieceRange(size, settings.Pieces, k);
    piece.PeerAddress = settings.PeerAddress;
    piece.PieceCount = settings.Pieces;
    piece.UseProxy = settings.UseProxy;
    piece.ProxyAddress = settings.ProxyAddress;
    // A direct send may carry a port text nobody checked, which becomes 0; TPieceSender::Open
    // reads the port only with UseProxy.
    piece.ProxyPort = PortNumber(settings.ProxyPort).value_or(0);
    piece.Authenticate = settings.Authenticate;
    piece.UserName = settings.UserName;
    piece.Password = settings.Password;
    piece.AnswerWaitMs = settings.AnswerWaitMs;
    return piece;
}
