#pragma once

#include <QString>
#include <QStringList>

// What one launch comes down to here: a program with its argument list, or
// the error code of the start failure (the codes of LaunchErrorText).
struct TLaunchPlan {
    enum class Kind {
        Program,  // run `program` with `arguments`
        Document, // `program` is the desktop opener, `arguments` the document or address
        Failed,   // nothing to run: see `errorCode`
    };
    Kind kind = Kind::Failed;
    QString program;
    QStringList arguments;
    int errorCode = 0;

    bool operator==(const TLaunchPlan&) const = default;
};

// The start failures, numbered as the error texts are.
namespace TLaunchError {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int NoPermission = 5;
constexpr int NotExecutable = 11;
} // namespace TLaunchError

// Turns a command and its parameters, written as for the Windows desktop's
// "open", into what runs here. Nothing is started and no shell is involved:
// the parameters become an argument list.
//
// - An address ("mailto:", "about:blank", "http://...") opens with xdg-open.
// - The Windows names of the one table below map to their counterparts.
// - A name ending in ".exe" without a folder (a project tool) is looked for
//   without the ending, beside the program, then on the search path.
// - A path may use "\" and any letter case, as on Windows; a missing ".exe"
//   ending is dropped. An existing program runs; any other existing file or
//   folder opens with xdg-open, unless the command named an ".exe".
class TLaunchResolver {
public:
    // `programFolder` holds Client, Skiff and the help page (which an
    // installed program finds in its installed data folder); `searchPath` is
    // the list of folders of PATH.
    TLaunchResolver(const QString& programFolder, const QStringList& searchPath);
    // The program's own folder and the PATH of the environment.
    static TLaunchResolver ForThisProgram();

    TLaunchPlan Resolve(const QString& command, const QString& parameters) const;

    // The parameters as arguments: split at blanks; double quotes keep blanks
    // inside one argument, as on a Windows command line.
    static QStringList SplitParameters(const QString& parameters);
    // Where "shell.chm" leads, relative to the program folder.
    static QString HelpPagePath();

private:
    TLaunchPlan Mapped(int entry, const QStringList& parameters) const;
    TLaunchPlan OpenDocument(const QString& document) const;
    TLaunchPlan ForFile(const QString& path, const QStringList& arguments,
                        bool programIntended) const;
    TLaunchPlan ForPath(const QString& command, const QStringList& arguments) const;
    TLaunchPlan ForName(const QString& command, const QStringList& arguments) const;
    // The first of `names` found on the search path.
    QString FindOnPath(const QStringList& names) const;
    // The terminal found, and the option after which it takes a command and
    // its arguments.
    bool FindTerminal(QString& terminal, QString& executeOption) const;

    QString programFolder_;
    QStringList searchPath_;
};
