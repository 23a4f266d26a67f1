#pragma once

#include "TFileServer.h"
#include "TPresence.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The part of a running Skiff that is there from start to end, without
// widgets: the receiving server and the presence endpoint, with their start
// and close sequences. The main window and `skiff receive` both hold one.
class TSkiffHost : public QObject {
    Q_OBJECT
public:
    static const QString FolderLine; // "==接收文件在和本软件同目录的MyFiles目录下=="
    static const QString StartLine;  // "==接收服务开始..."
    // The line that says where received files go: FolderLine for "MyFiles"
    // beside the program in `programFolder`, else one that names `folder`.
    static QString FolderLineFor(const QString& folder, const QString& programFolder);
    static QString NamedFolderLine(const QString& folder); // "==接收文件在FOLDER目录下=="

    // Pieces go into `folder`; `ownAddress` is this machine's as its peers see it.
    TSkiffHost(const QString& folder, const QString& ownAddress, QObject* parent = nullptr);
    ~TSkiffHost() override;

    // FormCreate: the presence endpoint becomes active; then, as one sequence
    // that stops silently at the first error: listening begins on the Skiff
    // port, "Add" is broadcast, and the start line is logged.
    void Start();
    // FormClose: listening stops and "Del" is broadcast (a failure is ignored).
    void Close();
    // FormDestroy: listening stops.
    void StopListening();

    TFileServer& Server() { return server_; }
    TPresenceEndpoint& Presence() { return presence_; }

signals:
    void ReceiveLog(const QString& line);
    void OnlineListChanged(const QStringList& entries);
    // A file's connections have all ended: merged whole, or not received
    // whole; `peer` sent it.
    void FileEnded(bool whole, const QString& peer);

private:
    QString folder_;
    TFileServer server_;
    TPresenceEndpoint presence_;
};
