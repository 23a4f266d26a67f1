#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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
//   without the ending in the folder of the systems' files, beside the
//   program, then on the search path.
// - The route tracer runs in a terminal that stays open once it has ended,
//   with a shell, so that its report (or its usage, without a host) can be
//   read and it can be run again.
// - A path may use "\" and any letter case, as on Windows; a missing ".exe"
//   ending is dropped. An existing program runs; any other existing file or
//   folder opens with xdg-open, unless the command named an ".exe".
class TLaunchResolver {
public:
    // `programFolder` holds Client, Skiff and the help page (which an
    // installed program finds in its installed data folder); `searchPath` is
    // the list of folders of PATH; `toolFolder`, when given, is the folder
    // of the systems' files ("system.ini", "Projects", "Plus"), where project
    // tools are looked for first.
    TLaunchResolver(const QString& programFolder, const QStringList& searchPath,
                    const QString& toolFolder = {});
    // The program's own folder, the PATH of the environment and the folder
    // Client reads its systems from (the user's data folder when installed).
    static TLaunchResolver ForThisProgram();

    TLaunchPlan Resolve(const QString& command, const QString& parameters) const;

    // What the desktop opener's exit code says about a document or address:
    // the start failure it amounts to (nothing opened it), or nothing when
    // it opened.
    static std::optional<int> OpenerFailure(int exitCode);
    // The shell script that runs its arguments and then keeps the terminal
    // open with the user's shell.
    static QString KeepOpenScript();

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
    QString toolFolder_;
};
