#pragma once

#include <QCommandLineParser>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The command-line conventions every program follows: "--help" (or "-h")
// prints the usage on standard output, "--version" the build's version, both
// with exit status 0; wrong use prints the problem and the usage on standard
// error with exit status 2.
namespace TStandardOptions {

constexpr int ExitUsage = 2;

// The project's version, as the build was configured.
QString Version();

// When the first of `arguments` (those after the program's name) is "--help",
// "-h" or "--version", prints the answer and returns 0; else nothing.
std::optional<int> Answer(const QStringList& arguments, const QString& program,
                          const QString& usage);

// True for an argument that looks like an option: it begins with '-'.
bool IsOption(const QString& argument);

// Prints "PROGRAM: PROBLEM" and the usage on standard error; returns ExitUsage.
int UsageError(const QString& program, const QString& problem, const QString& usage);

// The options of one command, "--name" flags and "--name value" pairs, read
// by QCommandLineParser in the one form the programs take: every option
// spelt out as "--name", its value the next argument whatever it looks like.
// The parser's further forms ("--name=value", the "--" marker, clustered
// "-abc", operands among the options) are wrong use here, as they always were.
class TOptions {
public:
    // `operands` lets arguments that do not begin with '-' stand among the
    // options (Positional() gives them); otherwise each one is wrong.
    TOptions(const QStringList& flags, const QStringList& valued, bool operands = false);

    // False when an argument is wrong: Wrong() is the first one, and
    // MissingValue() tells whether it is the last argument, an option that
    // takes a value without one.
    bool Parse(const QStringList& arguments);
    const QString& Wrong() const { return wrong_; }
    bool MissingValue() const { return missingValue_; }

    bool IsSet(const QString& name) const { return parser_.isSet(name); }
    // The value given last, or "" when the option is not set.
    QString Value(const QString& name) const { return parser_.value(name); }
    QStringList Values(const QString& name) const { return parser_.values(name); }
    // True when some option was given more than once.
    bool Repeated() const;
    QStringList Positional() const { return parser_.positionalArguments(); }

private:
    QCommandLineParser parser_;
    QSet<QString> valued_;
    bool operands_;
    QString wrong_;
    bool missingValue_ = false;
};

} // namespace TStandardOptions
