#pragma once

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

} // namespace TStandardOptions
