#pragma once

#include <QString>
#include <QStringList>

// Skiff without windows, for scripts and servers:
//   skiff send FILE --to ADDRESS [--pieces N] [--proxy HOST:PORT [--user U --password-file F]]
//   skiff receive [--folder DIR] [--timeout SECONDS]
// Both run the program's own sending and receiving parts, print the lines
// the window's logs would show, and exit 0 only when the file went through
// whole. `receive` waits for one file, and gives up after --timeout seconds
// when none has ended by then. SIGINT and SIGTERM cancel a send's
// pieces, or end a receive as not whole.
//
// `arguments` are those after the program name. Needs a running
// QCoreApplication; returns the exit code.
int RunSkiffCommandLine(const QStringList& arguments, const QString& programFolder);

// The usage that --help prints (and wrong use, on standard error).
QString SkiffUsage();
