#pragma once

#include <QString>

// The rules the viewer tabs share about the files a record names.
namespace ViewerFiles {

// A field value addresses nothing when it is blank once trimmed.
bool IsBlank(const QString& value);

// The file a value names: an absolute path as it stands, a relative one
// against the program folder (where the demo's and projects' files lie),
// whatever the current folder of the run.
QString Resolve(const QString& value, const QString& programFolder);

// The page a web field names: an address with a scheme ("http://...",
// "file:", "about:blank") as it stands, anything else as a file (Resolve).
QString ResolveAddress(const QString& value, const QString& programFolder);

// "另存为" of the media and animation viewers: copies `from` to `to`,
// replacing `to` the safe way (TSafeFile), so a failed copy keeps what `to`
// held and a copy onto the file itself changes nothing. False when the copy
// failed (the callers stay silent).
bool CopyReplacing(const QString& from, const QString& to);

} // namespace ViewerFiles
