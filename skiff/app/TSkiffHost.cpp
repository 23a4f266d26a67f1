/*
 * Ties the file server and the presence endpoint into one start and close sequence and passes
 * their signals on as its own. Start() activates presence, checks the folder, listens, announces
 * arrival and logs the start line, in that order; Close() stops listening before it announces
 * departure.
 */
#include "TSkiffHost.h"

#include "SkiffServerLog.h"
#include "TMessages.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

const QString TSkiffHost::FolderLine =
    QStringLiteral("==接收文件在和本软件同目录的MyFiles目录下==");
const QString TSkiffHost::StartLine = QStringLiteral("==接收服务开始...");

// Compares cleaned absolute paths as text, so "/opt/skiff/./MyFiles" matches the program folder
// "/opt/skiff"; links aren't resolved.
QString TSkiffHost::FolderLineFor(const QString& folder, const QString& programFolder)
{
    const bool beside =
        QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) ==
        QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath() + QStringLiteral("/MyFiles"));
    return beside ? FolderLine : NamedFolderLine(folder);
}

QString TSkiffHost::NamedFolderLine(const QString& folder)
{
    return QStringLiteral("==接收文件在%1目录下==").arg(folder);
}

TSkiffHost::TSkiffHost(const QString& folder, const QString& ownAddress, QObject* parent)
    : QObject(parent), folder_(folder), presence_(ownAddress)
{
    connect(&server_, &TFileServer::ReceiveLog, this, &TSkiffHost::ReceiveLog);
    // The server's first argument is dropped here; listeners get only the result and the peer.
    connect(
        &server_, &TFileServer::FileEnded, this,
        [this](const QString&, bool whole, const QString& peer) { emit FileEnded(whole, peer); });
    connect(&presence_, &TPresenceEndpoint::ListChanged, this, &TSkiffHost::OnlineListChanged);
}

TSkiffHost::~TSkiffHost()
{
    StopListening();
}

void TSkiffHost::Start()
{
    presence_.Activate();
    // A folder that is not the user's own is refused: the program then runs
    // without receiving, as when the port is taken.
    if (const std::optional<QString> refused = CheckReceivedFolder(folder_)) {
        const QFileInfo folder(folder_);
        qCInfo(lcSkiffServer).noquote()
            << "receiving is off: the folder" << folder_ << "links to" << folder.symLinkTarget()
            << "and belongs to user" << folder.ownerId() << "where Skiff runs as" << ::geteuid();
        TMessages::Instance().Warning(*refused, QStringLiteral("接收文件"));
        return;
    }
    if (!server_.Start(folder_, SkiffPort))
        return;
    // The server keeps listening when this fails; only the start line is left out.
    if (!presence_.AnnounceArrival())
        return;
    emit ReceiveLog(StartLine);
}

// Unlike the destructor, this also tells the peers, so call it for an orderly end.
void TSkiffHost::Close()
{
    StopListening();
    presence_.AnnounceDeparture();
}

void TSkiffHost::StopListening()
{
    server_.Stop();
}
