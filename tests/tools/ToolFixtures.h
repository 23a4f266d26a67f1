#pragma once

#include <QString>
#include <QStringList>

// The real Access files the import is tried on. They are not part of the
// repository: tests find them beside it (../shared/fixtures/access, or the
// folder SHELL_ACCESS_FIXTURES names) and skip, saying so, without them.
QString AccessFixture(const char* name);

#define REQUIRE_ACCESS_FIXTURE(path, name)                                                         \
    const QString path = AccessFixture(name);                                                      \
    if (path.isEmpty())                                                                            \
    GTEST_SKIP() << "the Access fixture " << name << " is not there (looked for it in "            \
                 << ACCESS_FIXTURES << " and $SHELL_ACCESS_FIXTURES)"

// One run of the built ffdcheck: its exit status and what it printed.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};
ToolRun RunFfdcheck(const QStringList& args);
