#include "TSkiffHost.h"

const QString TSkiffHost::FolderLine =
    QStringLiteral("==接收文件在和本软件同目录的MyFiles目录下==");
const QString TSkiffHost::StartLine = QStringLiteral("==接收服务开始...");

TSkiffHost::TSkiffHost(const QString& folder, const QString& ownAddress, QObject* parent)
    : QObject(parent), folder_(folder), presence_(ownAddress)
{
    connect(&server_, &TFileServer::ReceiveLog, this, [this](const QString& line) {
        emit ReceiveLog(line);
        const TFileEnd end = FileEndOf(line);
        if (end != TFileEnd::None)
            emit FileEnded(end == TFileEnd::Whole);
    });
    connect(&presence_, &TPresenceEndpoint::ListChanged, this, &TSkiffHost::OnlineListChanged);
}

TSkiffHost::~TSkiffHost()
{
    StopListening();
}

void TSkiffHost::Start()
{
    presence_.Activate();
    if (!server_.Start(folder_, SkiffPort))
        return;
    if (!presence_.AnnounceArrival())
        return;
    emit ReceiveLog(StartLine);
}

void TSkiffHost::Close()
{
    StopListening();
    presence_.AnnounceDeparture();
}

void TSkiffHost::StopListening()
{
    server_.Stop();
}

TSkiffHost::TFileEnd TSkiffHost::FileEndOf(const QString& line)
{
    // The server's last line about a file: "合并成功" after a merge, its
    // failure, or the notice that the file did not arrive whole.
    if (line == QStringLiteral("合并成功"))
        return TFileEnd::Whole;
    if (line.startsWith(QStringLiteral("合并失败")) || line.contains(QStringLiteral("未完整接收")))
        return TFileEnd::NotWhole;
    return TFileEnd::None;
}
