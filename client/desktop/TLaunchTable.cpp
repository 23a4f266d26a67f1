#include "TLaunchTable.h"

#include "TProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// How a Windows name is carried out here.
enum class Target {
    BesideProgram, // the first name, in the program folder
    FirstOnPath,   // the first of the names found on the search path
    Terminal,      // a terminal window
    InTerminal,    // the first name, found on the search path, inside a terminal
    HelpPage,      // our help page, opened as a document
};

struct Mapping {
    QString windowsName; // matched without regard to case, as Windows does
    Target target;
    QStringList names;
    bool passParameters;
};

// The one table of Windows names and what stands in for them.
const QList<Mapping>& Mappings()
{
    static const QList<Mapping> table = {
        {QStringLiteral("SKIFF.EXE"), Target::BesideProgram, {QStringLiteral("Skiff")}, true},
        {QStringLiteral("notepad.exe"),
         Target::FirstOnPath,
         {QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kwrite"),
          QStringLiteral("kate"), QStringLiteral("mousepad"), QStringLiteral("pluma"),
          QStringLiteral("xed"), QStringLiteral("featherpad"), QStringLiteral("leafpad"),
          QStringLiteral("xedit")},
         true},
        {QStringLiteral("command.com"), Target::Terminal, {}, false},
        {QStringLiteral("traceroute.exe"),
         Target::InTerminal,
         {QStringLiteral("traceroute"), QStringLiteral("tracepath")},
         true},
        {QStringLiteral("shell.chm"), Target::HelpPage, {}, false},
    };
    return table;
}

// Terminals in order of preference, each with the option after which the
// rest of its command line is the program to run and that program's own
// arguments (never one text that something would parse again).
struct Terminal {
    QString name;
    QString executeOption;
};
const QList<Terminal>& Terminals()
{
    static const QList<Terminal> list = {
        {QStringLiteral("x-terminal-emulator"), QStringLiteral("-e")},
        {QStringLiteral("gnome-terminal"), QStringLiteral("--")},
        {QStringLiteral("konsole"), QStringLiteral("-e")},
        {QStringLiteral("xfce4-terminal"), QStringLiteral("-x")},
        {QStringLiteral("mate-terminal"), QStringLiteral("-x")},
        {QStringLiteral("xterm"), QStringLiteral("-e")},
    };
    return list;
}

TLaunchPlan Failure(int code)
{
    TLaunchPlan plan;
    plan.errorCode = code;
    return plan;
}

TLaunchPlan Run(const QString& program, const QStringList& arguments)
{
    return {TLaunchPlan::Kind::Program, program, arguments, 0};
}

bool EndsWithExe(const QString& name)
{
    return name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive);
}

// An ELF binary or a script with an interpreter line: what exec can start.
// `readable` tells whether the file could be looked at at all.
bool LooksLikeProgram(const QString& path, bool& readable)
{
    QFile file(path);
    readable = file.open(QIODevice::ReadOnly);
    if (!readable)
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArrayLiteral("\x7f"
                                     "ELF") ||
           head.startsWith("#!");
}

// The existing file or folder that `path` names, taking each component
// without regard to letter case where the exact one is missing, as Windows
// paths are written. Empty when nothing matches; `folderMissing` then tells
// whether a folder on the way was missing (rather than the last component).
QString ResolveCaseless(const QString& path, bool& folderMissing)
{
    folderMissing = false;
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo::exists(clean))
        return QFileInfo(clean).absoluteFilePath();
    const bool absolute = clean.startsWith(u'/');
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString base = absolute ? QStringLiteral("/") : QDir::currentPath();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        const QString exact = QDir(base).filePath(parts[i]);
        QString found;
        if (QFileInfo::exists(exact)) {
            found = exact;
        } else {
            const QStringList entries = QDir(base).entryList(
                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QString& entry : entries) {
                if (entry.compare(parts[i], Qt::CaseInsensitive) == 0) {
                    found = QDir(base).filePath(entry);
                    break;
                }
            }
        }
        if (found.isEmpty() || (!last && !QFileInfo(found).isDir())) {
            folderMissing = !last;
            return {};
        }
        base = found;
    }
    return QFileInfo(base).absoluteFilePath();
}

} // namespace

TLaunchResolver::TLaunchResolver(const QString& programFolder, const QStringList& searchPath,
                                 const QString& toolFolder)
    : programFolder_(programFolder), searchPath_(searchPath), toolFolder_(toolFolder)
{
}

TLaunchResolver TLaunchResolver::ForThisProgram()
{
    const QString path = qEnvironmentVariable("PATH");
    const QString programFolder = QCoreApplication::applicationDirPath();
    return TLaunchResolver(programFolder, path.split(u':', Qt::SkipEmptyParts),
                           TProgramFolders::ClientFolder(programFolder));
}

std::optional<int> TLaunchResolver::OpenerFailure(int exitCode)
{
    // xdg-open: 2 the file is missing, 3 no program or tool for it, 4 the
    // program for it failed (gio's "no application is registered" comes
    // this way), 5 no permission to read it.
    switch (exitCode) {
    case 2:
    case 3:
    case 4:
        return TLaunchError::FileNotFound;
    case 5:
        return TLaunchError::NoPermission;
    default:
        return std::nullopt;
    }
}

QString TLaunchResolver::KeepOpenScript()
{
    // The program and its arguments come as the script's own arguments
    // ("$0" "$@"), never as text the shell would read.
    return QStringLiteral("\"$0\" \"$@\"; exec \"${SHELL:-/bin/sh}\"");
}

QString TLaunchResolver::HelpPagePath()
{
    return QStringLiteral("Help/shell.html");
}

QStringList TLaunchResolver::SplitParameters(const QString& parameters)
{
    return QProcess::splitCommand(parameters);
}

TLaunchPlan TLaunchResolver::Resolve(const QString& command, const QString& parameters) const
{
    // The commands of the property window's buttons end in a blank.
    const QString trimmed = command.trimmed();
    if (trimmed.isEmpty())
        return Failure(TLaunchError::FileNotFound);
    const QStringList arguments = SplitParameters(parameters);

    // Two letters at least before the colon, so that "C:\..." stays a path.
    static const QRegularExpression address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (address.match(trimmed).hasMatch())
        return OpenDocument(trimmed);

    const QList<Mapping>& table = Mappings();
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (table[i].windowsName.compare(trimmed, Qt::CaseInsensitive) == 0)
            return Mapped(static_cast<int>(i), arguments);
    }
    if (trimmed.contains(u'/') || trimmed.contains(u'\\'))
        return ForPath(trimmed, arguments);
    return ForName(trimmed, arguments);
}

TLaunchPlan TLaunchResolver::Mapped(int entry, const QStringList& parameters) const
{
    const Mapping& mapping = Mappings()[entry];
    const QStringList arguments = mapping.passParameters ? parameters : QStringList();
    switch (mapping.target) {
    case Target::BesideProgram: {
        const QString path = QDir(programFolder_).filePath(mapping.names.first());
        if (!QFileInfo::exists(path))
            return Failure(TLaunchError::FileNotFound);
        return ForFile(path, arguments, true);
    }
    case Target::FirstOnPath: {
        const QString program = FindOnPath(mapping.names);
        return program.isEmpty() ? Failure(TLaunchError::FileNotFound) : Run(program, arguments);
    }
    case Target::Terminal: {
        QString terminal, executeOption;
        if (!FindTerminal(terminal, executeOption))
            return Failure(TLaunchError::FileNotFound);
        return Run(terminal, {});
    }
    case Target::InTerminal: {
        QString terminal, executeOption;
        const QString program = FindOnPath(mapping.names);
        if (program.isEmpty() || !FindTerminal(terminal, executeOption))
            return Failure(TLaunchError::FileNotFound);
        // A diagnostic's terminal must not close as soon as it has ended.
        return Run(terminal, QStringList{executeOption, QStringLiteral("/bin/sh"),
                                         QStringLiteral("-c"), KeepOpenScript(), program} +
                                 arguments);
    }
    case Target::HelpPage: {
        // Beside the program, or where an installed program's data lies.
        for (const QString& folder :
             {programFolder_, TProgramFolders::InstalledDataFolder(programFolder_)}) {
            const QString path = QDir(folder).filePath(HelpPagePath());
            if (QFileInfo(path).isFile())
                return OpenDocument(path);
        }
        return Failure(TLaunchError::FileNotFound);
    }
    }
    return Failure(TLaunchError::FileNotFound);
}

TLaunchPlan TLaunchResolver::OpenDocument(const QString& document) const
{
    const QString opener = FindOnPath({QStringLiteral("xdg-open")});
    if (opener.isEmpty())
        return Failure(TLaunchError::FileNotFound);
    return {TLaunchPlan::Kind::Document, opener, {document}, 0};
}

TLaunchPlan TLaunchResolver::ForFile(const QString& path, const QStringList& arguments,
                                     bool programIntended) const
{
    // Mirrors what exec would answer, so that the failure is known before
    // the start: no execute permission is refused, and a file marked
    // executable that is no program has the wrong format. A file that was
    // not named as a program is a document, as with the Windows "open".
    const QFileInfo info(path);
    const QByteArray native = QFile::encodeName(path);
    const bool executable = ::access(native.constData(), X_OK) == 0;
    if (info.isDir()) {
        if (programIntended)
            return Failure(TLaunchError::NoPermission);
        return OpenDocument(path);
    }
    bool readable = false;
    const bool program = LooksLikeProgram(path, readable);
    if (executable) {
        if (program || !readable)
            return Run(path, arguments);
        return programIntended ? Failure(TLaunchError::NotExecutable) : OpenDocument(path);
    }
    if (program || programIntended)
        return Failure(TLaunchError::NoPermission);
    return OpenDocument(path);
}

TLaunchPlan TLaunchResolver::ForPath(const QString& command, const QStringList& arguments) const
{
    QString path = command;
    path.replace(u'\\', u'/');
    const bool programIntended = EndsWithExe(path);
    bool folderMissing = false;
    QString found = ResolveCaseless(path, folderMissing);
    // "Plus\CALC\CALC.EXE" is the program "Plus/CALC/CALC" here.
    if (found.isEmpty() && !folderMissing && programIntended)
        found = ResolveCaseless(path.chopped(4), folderMissing);
    if (found.isEmpty())
        return Failure(folderMissing ? TLaunchError::PathNotFound : TLaunchError::FileNotFound);
    return ForFile(found, arguments, programIntended);
}

TLaunchPlan TLaunchResolver::ForName(const QString& command, const QStringList& arguments) const
{
    // A project tool "calc.exe" is the program "calc": in the folder of the
    // systems' files first (an installed Client's user data folder, beside
    // "Projects" and "Plus"), then beside Client, then wherever the search
    // path finds it.
    const bool programIntended = EndsWithExe(command);
    const QString stem = programIntended ? command.chopped(4) : command;
    if (stem.isEmpty())
        return Failure(TLaunchError::FileNotFound);
    for (const QString& folder : {toolFolder_, programFolder_}) {
        if (folder.isEmpty())
            continue;
        bool folderMissing = false;
        const QString found = ResolveCaseless(QDir(folder).filePath(stem), folderMissing);
        if (!found.isEmpty())
            return ForFile(found, arguments, programIntended);
    }
    const QString onPath = FindOnPath({stem});
    if (!onPath.isEmpty())
        return ForFile(onPath, arguments, programIntended);
    return Failure(TLaunchError::FileNotFound);
}

QString TLaunchResolver::FindOnPath(const QStringList& names) const
{
    // An empty search path finds nothing (Qt would fall back to PATH).
    if (searchPath_.isEmpty())
        return {};
    for (const QString& name : names) {
        const QString found = QStandardPaths::findExecutable(name, searchPath_);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool TLaunchResolver::FindTerminal(QString& terminal, QString& executeOption) const
{
    for (const Terminal& candidate : Terminals()) {
        terminal = FindOnPath({candidate.name});
        if (!terminal.isEmpty()) {
            executeOption = candidate.executeOption;
            return true;
        }
    }
    return false;
}
