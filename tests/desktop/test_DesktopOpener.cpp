// Documents and addresses go to the desktop's opener, which answers only
// once it has found a program for them, or none.
#include "LaunchFixture.h"
#include "TLaunchCommands.h"
#include "TLauncher.h"
#include "TMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the event loop until `done` or a generous deadline; false on the deadline.
template <class Done> bool WaitFor(Done done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(TDesktopLauncher, ADocumentNoProgramOpensIsReportedWhenTheOpenerGivesUp)
{
    TLaunchFixture f;
    TDesktopLauncher launcher(f.Resolver());
    const std::unique_ptr<TLauncher, void (*)(TLauncher*)> restore(
        TLauncher::Install(&launcher), [](TLauncher* previous) { TLauncher::Install(previous); });
    TScopedMessageRecorder messages;
    f.AddFile(QStringLiteral("bin/Help/shell.html"), "<html/>", false);

    struct Case {
        int exitCode; // the opener's, as xdg-open's
        std::optional<int> failure;
    };
    const Case cases[] = {
        {3, TLaunchError::FileNotFound}, // no program for it
        {0, std::nullopt},               // opened
        {4, TLaunchError::FileNotFound}, // the desktop's program for it failed
        {2, TLaunchError::FileNotFound}, // the file went away meanwhile
        {5, TLaunchError::NoPermission}, // not readable
        {1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        f.AddFile(QStringLiteral("path/xdg-open"),
                  "#!/bin/sh\nexit " + QByteArray::number(c.exitCode) + "\n", true);
        messages.Clear();
        for (const auto& open : {&TLaunchCommands::Email, &TLaunchCommands::HelpTopic}) {
            open();
            EXPECT_TRUE(messages.entries.isEmpty()) << "the opener's start is no failure";
        }
        ASSERT_TRUE(WaitFor([&] { return launcher.RunningOpeners() == 0; }));
        if (!c.failure) {
            EXPECT_TRUE(messages.entries.isEmpty());
            continue;
        }
        ASSERT_EQ(messages.entries.size(), 2);
        for (const TMessageRecorder::Entry& entry : messages.entries) {
            EXPECT_EQ(entry.kind, TMessages::Kind::Information);
            EXPECT_EQ(entry.text, LaunchErrorText(*c.failure));
        }
    }
}
