#include "TStandardOptions.h"

#include <cstdio>

namespace {

void Print(FILE* stream, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

namespace TStandardOptions {

QString Version()
{
    return QStringLiteral(SHELL_VERSION);
}

std::optional<int> Answer(const QStringList& arguments, const QString& program,
                          const QString& usage)
{
    if (arguments.isEmpty())
        return std::nullopt;
    if (arguments.first() == u"--help" || arguments.first() == u"-h") {
        Print(stdout, usage);
        return 0;
    }
    if (arguments.first() == u"--version") {
        Print(stdout, program + u' ' + Version());
        return 0;
    }
    return std::nullopt;
}

bool IsOption(const QString& argument)
{
    return argument.startsWith(u'-');
}

int UsageError(const QString& program, const QString& problem, const QString& usage)
{
    Print(stderr, program + QStringLiteral(": ") + problem);
    Print(stderr, usage);
    return ExitUsage;
}

} // namespace TStandardOptions
