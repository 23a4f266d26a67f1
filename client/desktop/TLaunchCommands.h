#pragma once

#include <QString>

// The main window's commands that do nothing but launch, each through
// RunProgram with its command and parameters. The window's handlers call
// these (ActionRecExecute calls RecycleBin, ActionSkiffExecute Skiff, ...).
namespace TLaunchCommands {

// ActionRecExecute: this program again, with "R": the recycle-bin instance.
void RecycleBin(const QString& programPath);
// ActionSkiffExecute: "SKIFF.EXE".
void Skiff();
// ActionTraceRouteExecute: "traceroute.exe".
void TraceRoute();
// ActionHelpTopicExecute: the help file "shell.chm".
void HelpTopic();
// ToolButtonEmailClick: "mailto:", a new message to nobody.
void Email();
// SpeedButtonEClick: "about:blank" in the web browser.
void Browse();
// SpeedButtonNClick: "notepad.exe".
void Notepad();
// SpeedButton22Click: "command.com".
void CommandPrompt();
// LabelToolClick: a project tool, its run name + ".exe", as written.
void Tool(const QString& runName);

} // namespace TLaunchCommands
