#pragma once

#include <QString>

#include <memory>

class QFile;

// The rules the viewer tabs share about the files a record names.
namespace ViewerFiles {

// A field value addresses nothing when it is blank once trimmed.
bool IsBlank(const QString& value);

// The file a value names: an absolute path as it stands, a relative one
// against the program folder (where the demo's and projects' files lie),
// whatever the current folder of the run.
QString Resolve(const QString& value, const QString& programFolder);

// The page a web field names: an address with a scheme ("http://...",
// "file:", "about:blank") as it stands; a value that is no existing file and
// reads as an address ("www.example.com") as it stands too, as the address box
// takes it; anything else as a file (Resolve).
QString ResolveAddress(const QString& value, const QString& programFolder);

// Whether `path` names a regular file (through links): what a viewer may
// open. A pipe would block the window for good, a device such as /dev/zero
// never ends, a folder is no document.
bool IsRegularFile(const QString& path);

// Opens `path` for reading when it is a regular file, without waiting on it
// when it is not (a pipe with no writer); null with `error` set otherwise.
// Checked on the file opened, so a name swapped meanwhile is caught too.
std::unique_ptr<QFile> OpenRegular(const QString& path, QString& error);

// "另存为" of the media and animation viewers: copies `from` to `to`,
// replacing `to` the safe way (TSafeFile), so a failed copy keeps what `to`
// held and a copy onto the file itself changes nothing. False when the copy
// failed (the callers stay silent).
bool CopyReplacing(const QString& from, const QString& to);

} // namespace ViewerFiles
