#pragma once

#include <QByteArray>
#include <QString>

// The one way the programs write a file for the user: the content goes into a
// temporary file in the target's folder, its size on disk is checked (a full
// disk or a size limit can take part of a write without an error), it is
// synced, and it is then renamed over the target in one step. So a failed
// write leaves the old file exactly as it was and no half-written file under
// the target's name. A target reached through symbolic links is written where
// the links point, the links staying as they are; a file that is replaced
// keeps its permissions (a new one gets the usual 0666 less the umask).
namespace TSafeFile {

// The file a write to `path` replaces: `path` with its symbolic links
// followed to their end (which need not exist yet).
QString Target(const QString& path);

// Writes `bytes` to `path`. False with `error` saying why (in the user's
// language, naming the file).
bool Write(const QString& path, const QByteArray& bytes, QString& error);

// Copies the file `from` to `to`, replacing `to`. A copy onto the file itself
// (the same name, or a link to it) leaves it untouched and succeeds. False with
// `error` set when `from` cannot be read or `to` cannot be written.
bool Copy(const QString& from, const QString& to, QString& error);

} // namespace TSafeFile
