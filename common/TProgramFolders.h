#pragma once

#include <QString>

// Where the programs keep their files. A program runs either from a folder of
// its own (a build's bin/, a copied portable folder), with everything it reads
// beside it, or installed under a prefix: the programs in PREFIX/bin, the help
// page and the demo in PREFIX/share/shell, and the folder beside the program
// not writable by its user. These functions are the one place that tells the
// two apart; Client, Skiff and ffdcheck all ask them.
namespace TProgramFolders {

// PREFIX/share/shell for a program in PREFIX/bin: the installed help page
// ("Help/shell.html") and the demo ("demo/", laid out as a program folder).
QString InstalledDataFolder(const QString& programFolder);

// The user's own folder for Client's files, as Qt's standard locations give
// it: ~/.local/share/Shell unless XDG_DATA_HOME says otherwise. Ends in '/'.
QString UserDataFolder();

// The folder Client reads "system.ini", "Projects" and "Data" from, and that
// relative database paths are taken from (ends in '/'): the program's own
// folder when "system.ini" is there, else the user's data folder.
QString ClientFolder(const QString& programFolder);

// ClientFolder, after filling the user's data folder from the installed demo
// when it is the one chosen and holds no "system.ini" yet (the first start of
// an installed Client). Only files the folder does not hold yet are copied:
// the user's own stay as they are. A copy cut short is finished on the next
// start, since "system.ini" is copied last.
QString PrepareClientFolder(const QString& programFolder);

// A folder of the user's own (mode 0700) below the user's cache folder
// (~/.cache/Shell/NAME unless XDG_CACHE_HOME says otherwise) for files handed
// to another program, such as a report opened in the word processor: nobody
// else can read them. Made when missing; what earlier runs left there is
// removed. Empty when no such folder can be had (it is a link, or another
// user's).
QString PrivateFolder(const QString& name);

// Where Skiff puts received files: "MyFiles" beside the program when it can
// be written there, else "MyFiles" in the user's download folder.
QString ReceivedFilesFolder(const QString& programFolder);

} // namespace TProgramFolders
