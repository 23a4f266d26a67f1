#pragma once

#include "TLaunchTable.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The one way the program starts programs and opens documents and
// addresses. The program installs a TDesktopLauncher at start; tests install
// a TScopedLauncherRecorder. Until something is installed, launches are
// recorded and do nothing.
class TLauncher {
public:
    virtual ~TLauncher() = default;

    // Starts `command` with `parameters` (one text, split at blanks) as the
    // Windows desktop's "open" would, in the current folder; the program
    // then runs on its own. Returns the error code of a failed start (see
    // LaunchErrorText), nothing when it started.
    virtual std::optional<int> Launch(const QString& command, const QString& parameters) = 0;

    // The installed instance.
    static TLauncher& Instance();
    // Installs `launcher` (not owned; nullptr restores the default) and returns the previous one.
    static TLauncher* Install(TLauncher* launcher);
};

// Starts programs with QProcess::startDetached and an argument list, and
// opens documents and addresses with xdg-open, after TLaunchResolver's table.
// Never through a shell. The opener answers only once it has found (or not)
// a program for the document, so its start counts as success; when it ends
// having opened nothing, ReportLaunchFailure says so then.
class TDesktopLauncher : public TLauncher {
public:
    // The program's own folder and the search path of the environment.
    TDesktopLauncher();
    explicit TDesktopLauncher(const TLaunchResolver& resolver) : resolver_(resolver) {}

    std::optional<int> Launch(const QString& command, const QString& parameters) override;

    // Openers started and not ended yet.
    int RunningOpeners() const { return *runningOpeners_; }

private:
    std::optional<int> open(const TLaunchPlan& plan);

    TLaunchResolver resolver_;
    // Shared with the openers, which may outlive the launcher.
    std::shared_ptr<int> runningOpeners_ = std::make_shared<int>(0);
};

// Keeps every launch and answers with `result`.
class TLauncherRecorder : public TLauncher {
public:
    struct Entry {
        QString command;
        QString parameters;
        bool operator==(const Entry&) const = default;
    };

    std::optional<int> Launch(const QString& command, const QString& parameters) override;

    QList<Entry> entries;
    // What Launch answers: nothing for a start, or an error code.
    std::optional<int> result;
};

// Installs a recorder for the lifetime of the guard (tests).
class TScopedLauncherRecorder : public TLauncherRecorder {
public:
    TScopedLauncherRecorder() : previous_(TLauncher::Install(this)) {}
    ~TScopedLauncherRecorder() override { TLauncher::Install(previous_); }
    TScopedLauncherRecorder(const TScopedLauncherRecorder&) = delete;
    TScopedLauncherRecorder& operator=(const TScopedLauncherRecorder&) = delete;

private:
    TLauncher* previous_;
};

// The English text for the error code of a failed start; empty for a code
// outside the table.
QString LaunchErrorText(int code);

// Starts `command` with `parameters` through the installed launcher; a
// failed start shows LaunchErrorText(code) in an information box.
void RunProgram(const QString& command, const QString& parameters = {});
// The information box of a failed start.
void ReportLaunchFailure(int code);
