/*
 * Handles the standard first argument, reports wrong use, and checks a command's options more
 * strictly than QCommandLineParser does. A caller builds a TOptions from its option names, calls
 * Parse(), and then reads the values out of the parser that Parse() filled. Parse() lets the
 * parser read the arguments first and then walks them again beside its findings, so an option
 * taken in another form shows up as a mismatch.
 */
#include "TStandardOptions.h"

#include <QHash>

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

TOptions::TOptions(const QStringList& flags, const QStringList& valued, bool operands)
    : valued_(valued.begin(), valued.end()), operands_(operands)
{
    for (const QString& name : flags)
        parser_.addOption(QCommandLineOption(name));
    // The non-empty value name is what makes the parser expect a value after the option.
    for (const QString& name : valued)
        parser_.addOption(QCommandLineOption(name, QString(), name.toUpper()));
}

bool TOptions::Parse(const QStringList& arguments)
{
    wrong_.clear();
    missingValue_ = false;
    // The parser skips the first entry as the program's name, so an empty one is put in front.
    const bool parsed = parser_.parse(QStringList{QString()} + arguments);
    // The arguments must be exactly what the parser found, in order: each
    // option as "--name" (followed by its value), each operand as itself.
    // The first argument that is not is the wrong one.
    const QStringList names = parser_.optionNames();
    const QStringList operands = parser_.positionalArguments();
    // Counts the values already matched for each name: in "--a 1 --a 2" the second "--a" must be
    // followed by values[1], "2".
    QHash<QString, qsizetype> valuesTaken;
    qsizetype nextName = 0, nextOperand = 0;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (nextName < names.size() && argument == QStringLiteral("--") + names[nextName]) {
            const QString& name = names[nextName++];
            if (!valued_.contains(name))
                continue;
            const QStringList values = parser_.values(name);
            qsizetype& taken = valuesTaken[name];
            if (taken < values.size() && i + 1 < arguments.size() &&
                arguments[i + 1] == values[taken]) {
                ++taken;
                ++i;
                continue;
            }
            wrong_ = argument;
            missingValue_ = i + 1 == arguments.size();
            return false;
        }
        // The parser counts a lone "-" as positional; IsOption() still turns it down here.
        if (operands_ && nextOperand < operands.size() && argument == operands[nextOperand] &&
            !IsOption(argument)) {
            ++nextOperand;
            continue;
        }
        wrong_ = argument;
        return false;
    }
    // Each argument matched but the parser still refused them, so its message stands in for the
    // wrong argument.
    if (!parsed)
        wrong_ = parser_.errorText();
    return parsed;
}

bool TOptions::Repeated() const
{
    const QStringList names = parser_.optionNames();
    // The parser lists a name once for each time it was given: "--a --a" makes two names but a set
    // of one.
    return QSet<QString>(names.begin(), names.end()).size() != names.size();
}

} // namespace TStandardOptions
