// ffdcheck: a companion for people who write project files.
#include "CatalogueJson.h"
#include "ProjectCheck.h"
#include "TDBDataModule.h"
#include "TINIParams.h"
#include "TSystemList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int ExitProblems = 1;
constexpr int ExitUsage = 2;

int usage(const char* problem)
{
    std::fprintf(stderr,
                 "ffdcheck: %s\n"
                 "usage: ffdcheck catalogue FILE.FFD   print the loaded catalogue as JSON\n"
                 "       ffdcheck systems system.ini   print the system list as JSON\n"
                 "       ffdcheck check FILE.FFD       check a project against its database\n"
                 "       ffdcheck check system.ini     check every system listed there\n"
                 "check prints one line per problem; exit status 0 clean, 1 problems, 2 usage\n",
                 problem);
    return ExitUsage;
}

void print(const QByteArray& json)
{
    std::fwrite(json.constData(), 1, json.size(), stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2)
        return usage("expected a command and one file");

    const QString& command = args[0];
    const QString& file = args[1];
    if (command != "catalogue" && command != "systems" && command != "check")
        return usage("unknown command");
    // The program reads a missing file as an empty one; an author asking about
    // a file that is not there has most likely mistyped its name.
    if (!QFileInfo(file).isFile())
        return usage(qPrintable("no such file: " + file));

    if (command == "check") {
        // Relative database paths resolve against the folder that holds
        // "system.ini" and "Projects", as in Client.
        const bool systemList =
            QFileInfo(file).fileName().compare("system.ini", Qt::CaseInsensitive) == 0;
        TDBDataModule module(systemList ? QFileInfo(file).absolutePath() + '/'
                                        : ProgramFolderOf(file));
        const QStringList problems =
            systemList ? CheckSystems(module, file) : CheckProject(module, file);
        for (const QString& p : problems)
            std::printf("%s\n", qPrintable(p));
        return problems.isEmpty() ? 0 : ExitProblems;
    }
    if (command == "catalogue") {
        TINIParams catalogue;
        LoadProject(catalogue, file);
        print(CatalogueJson(catalogue, TablePrefixFor(catalogue)));
    } else {
        TSystemList systems;
        systems.ReadSystemList(file);
        print(SystemListJson(systems));
    }
    return 0;
}
