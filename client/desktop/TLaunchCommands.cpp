/*
 * Binds each launch command of the window to one RunProgram call. The functions return nothing, so
 * a caller learns no result from them.
 */
#include "TLaunchCommands.h"

#include "TLauncher.h"

namespace TLaunchCommands {

void RecycleBin(const QString& programPath)
{
    RunProgram(programPath, QStringLiteral("R"));
}

void Skiff()
{
    RunProgram(QStringLiteral("SKIFF.EXE"));
}

void TraceRoute()
{
    RunProgram(QStringLiteral("traceroute.exe"));
}

void HelpTopic()
{
    RunProgram(QStringLiteral("shell.chm"));
}

void Email()
{
    RunProgram(QStringLiteral("mailto:"));
}

void Browse()
{
    RunProgram(QStringLiteral("about:blank"));
}

void Notepad()
{
    RunProgram(QStringLiteral("notepad.exe"));
}

void CommandPrompt()
{
    RunProgram(QStringLiteral("command.com"));
}

void Tool(const QString& runName)
{
    // The suffix is added unconditionally: "calc" becomes "calc.exe", so runName must come without
    // it.
    RunProgram(runName + QStringLiteral(".exe"));
}

} // namespace TLaunchCommands
