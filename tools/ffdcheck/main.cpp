// ffdcheck: a companion for people who write project files.
#include "BrowseCommands.h"
#include "CatalogueJson.h"
#include "ProjectCheck.h"
#include "TAccessImport.h"
#include "TDBDataModule.h"
#include "TINIParams.h"
#include "TNewSystem.h"
#include "TProgramFolders.h"
#include "TStandardOptions.h"
#include "TSystemList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Status when a command ran and found problems or failed; wrong use has its own, so scripts can
// tell the two apart.
constexpr int ExitProblems = 1;
constexpr int ExitUsage = TStandardOptions::ExitUsage;

// Goes to the standard-option handling in main and to usage errors alike, and is kept by hand: a
// command or option added to the parsing below needs its line here too.
const QString Usage = QStringLiteral(
    "usage: ffdcheck catalogue FILE.FFD   print the loaded catalogue as JSON\n"
    "       ffdcheck systems system.ini   print the system list as JSON\n"
    "       ffdcheck check FILE.FFD       check a project against its database\n"
    "       ffdcheck check system.ini     check every system listed there\n"
    "       ffdcheck tree system.ini [--recycle-bin]\n"
    "                                     print every system's tree as Client builds it\n"
    "       ffdcheck query system.ini --system NAME --table CAPTION --field CAPTION\n"
    "                     [--op OP] [--value TEXT] [--out FILE.xlsx|FILE.csv] [--recycle-bin]\n"
    "                     OP: > >= = <= < <> contains startswith\n"
    "                                     run the query window's query, print its rows\n"
    "                                     (or write them to FILE, print the count)\n"
    "       ffdcheck report system.ini --system NAME [--node KEYS] --kind list|summary\n"
    "                     --out FILE.pdf|FILE.odt|FILE.txt [--recycle-bin]\n"
    "                     (a summary also --out FILE.xlsx: one row per figure)\n"
    "                                     write the print command's report of a node\n"
    "       ffdcheck import-access SOURCE.mdb --to TARGET [--overwrite] [--password-file FILE]\n"
    "                                     copy an Access database's tables into TARGET:\n"
    "                                     a SQLite file, or Provider=PostgreSQL;...\n"
    "       ffdcheck new-system system.ini --name NAME --connection CONNECTION\n"
    "                     --tables T0[,T1,...] [--key T=COLUMN ...] [--name-field T=COLUMN ...]\n"
    "                     [--add-recflag]\n"
    "                                     make a system of existing tables: write\n"
    "                                     Projects/NAME/NAME.FFD and add it to system.ini\n"
    "       ffdcheck --help | --version\n"
    "check prints one line per problem; exit status 0 clean, 1 problems, 2 usage\n"
    "tree, query and report: exit status 0 done, 1 a database failed (message on stderr),\n"
    "2 usage; report also 1 when its file could not be written\n"
    "import-access: exit status 0 done, 1 the source cannot be read or the target\n"
    "written (the reason on stderr), 2 usage; a server's password comes from\n"
    "--password-file (its first line) or libpq's environment (PGPASSWORD, PGPASSFILE)\n"
    "new-system: exit status 0 done, 1 the database or a file failed, 2 usage (nothing\n"
    "written); the database is changed only by --add-recflag\n"
    "A project file outside a program folder takes relative database paths from\n"
    "the folder Client reads: beside ffdcheck when system.ini is there, else the\n"
    "user's data folder (~/.local/share/Shell).");

// Hands back the exit status, so a caller can report and leave in one statement: return
// usage(...).
int usage(const QString& problem)
{
    return TStandardOptions::UsageError(QStringLiteral("ffdcheck"), problem, Usage);
}

// Writes by size and adds no line break, as the JSON text already ends in one.
void print(const QByteArray& json)
{
    std::fwrite(json.constData(), 1, json.size(), stdout);
}

// Reads a command's options; the usage error's status when one is wrong.
std::optional<int> readOptions(TStandardOptions::TOptions& options, const QStringList& rest)
{
    // An empty result means the options were read; callers return at once on a value, before they
    // use any option.
    if (options.Parse(rest))
        return std::nullopt;
    return usage(options.MissingValue() ? options.Wrong() + " needs a value"
                                        : "unknown option: " + options.Wrong());
}

// The options of report: "--name value" pairs and the flag --recycle-bin.
int report(const QString& file, const QStringList& rest)
{
    TStandardOptions::TOptions options({"recycle-bin"}, {"system", "node", "kind", "out"});
    if (const auto wrong = readOptions(options, rest))
        return *wrong;
    TReportOptions report;
    report.RecycleBin = options.IsSet("recycle-bin");
    report.System = options.Value("system");
    report.Node = options.Value("node");
    report.Kind = options.Value("kind");
    report.Out = options.Value("out");
    // Tests for empty text, so an option left out and one given as "" are both refused. --node is
    // not tested because an empty path means the root.
    if (report.System.isEmpty() || report.Kind.isEmpty() || report.Out.isEmpty())
        return usage("report needs --system, --kind and --out");
    return RunReport(file, report);
}

// The options of tree (the flag --recycle-bin) and query ("--name value"
// pairs besides).
int browse(const QString& command, const QString& file, const QStringList& rest)
{
    if (command == "report")
        return report(file, rest);
    const bool query = command == "query";
    // The command decides what may follow: tree declares no option that takes a value.
    TStandardOptions::TOptions options(
        {"recycle-bin"},
        query ? QStringList{"system", "table", "field", "op", "value", "out"} : QStringList{});
    if (const auto wrong = readOptions(options, rest))
        return *wrong;
    if (!query)
        return RunTree(file, options.IsSet("recycle-bin"));
    // Only asks whether the three were given; their text goes on to RunQuery as it is.
    if (!options.IsSet("system") || !options.IsSet("table") || !options.IsSet("field"))
        return usage("query needs --system, --table and --field");
    TQueryOptions q;
    q.RecycleBin = options.IsSet("recycle-bin");
    q.System = options.Value("system");
    q.Table = options.Value("table");
    q.Field = options.Value("field");
    // Assigned only when given, since an unset --op would replace the default ">" with empty text.
    if (options.IsSet("op"))
        q.Op = options.Value("op");
    q.Value = options.Value("value");
    q.Out = options.Value("out");
    return RunQuery(file, q);
}

// import-access SOURCE --to TARGET [--overwrite] [--password-file FILE]
int importAccess(const QString& source, const QStringList& rest)
{
    TStandardOptions::TOptions given({"overwrite"}, {"to", "password-file"});
    if (const auto wrong = readOptions(given, rest))
        return *wrong;
    TAccessImport::Options options;
    options.Source = source;
    options.Overwrite = given.IsSet("overwrite");
    options.Target = given.Value("to");
    options.PasswordFile = given.Value("password-file");
    if (options.Target.isEmpty())
        return usage("import-access needs --to TARGET");
    // Makes a line writer for one stream. The inner lambda copies the pointer because the
    // parameter is gone when it runs, and flushing after each line keeps progress visible when the
    // output goes to a pipe or file.
    auto line = [](FILE* stream) {
        return [stream](const QString& text) {
            std::fprintf(stream, "%s\n", text.toUtf8().constData());
            std::fflush(stream);
        };
    };
    TAccessImport import(line(stdout), line(stderr));
    if (import.Run(options))
        return 0;
    // Wrong use prints the usage text and gives 2; any other failure prints its reason alone and
    // gives 1.
    if (import.failure() == TAccessImport::Failure::Usage)
        return usage(import.Error());
    std::fprintf(stderr, "ffdcheck: %s\n", import.Error().toUtf8().constData());
    return ExitProblems;
}

// new-system system.ini --name N --connection C --tables T0,T1 [--key T=C]... [--name-field T=C]...
int newSystem(const QString& systemIni, const QStringList& rest)
{
    TStandardOptions::TOptions given({"add-recflag"},
                                     {"name", "connection", "tables", "key", "name-field"});
    if (const auto wrong = readOptions(given, rest))
        return *wrong;
    TNewSystem::Options options;
    options.SystemIni = systemIni;
    options.AddRecFlag = given.IsSet("add-recflag");
    options.Name = given.Value("name");
    options.Connection = given.Value("connection");
    // Splits only when the option was given: splitting empty text yields one empty entry, and the
    // list would then pass the isEmpty test below.
    if (given.IsSet("tables")) {
        options.Tables = given.Value("tables").split(u',');
        for (QString& t : options.Tables)
            t = t.trimmed();
    }
    for (const QString& option : QStringList{"key", "name-field"}) {
        auto& map = option == "key" ? options.Keys : options.NameFields;
        for (const QString& value : given.Values(option)) {
            // Splits at the first "=": in "Orders=OrderNo" eq is 6, so the table is "Orders" and
            // the column starts at 7. No sign (-1), an empty table (0) and an empty column (last
            // position) are refused.
            const qsizetype eq = value.indexOf(u'=');
            if (eq <= 0 || eq == value.size() - 1)
                return usage("--" + option + " takes TABLE=COLUMN, not " + value);
            // insert replaces an earlier entry of the same spelling, so the last one given holds.
            map.insert(value.left(eq).trimmed(), value.mid(eq + 1).trimmed());
        }
    }
    const bool name = given.IsSet("name"), connection = given.IsSet("connection");
    // An empty name gets past this test and is refused by Run's own check of names.
    if (!name || !connection || options.Tables.isEmpty())
        return usage("new-system needs --name, --connection and --tables");
    // The module's program folder must be the folder of system.ini, because Run puts the new
    // project below it.
    TDBDataModule module(QFileInfo(systemIni).absolutePath() + '/');
    // Receives the maker's reports of finished steps; reasons for failure come through Error()
    // instead.
    TNewSystem maker([](const QString& line) { std::printf("%s\n", line.toUtf8().constData()); });
    if (maker.Run(module, options))
        return 0;
    if (maker.failure() == TNewSystem::Failure::Usage)
        return usage(maker.Error());
    std::fprintf(stderr, "ffdcheck: %s\n", maker.Error().toUtf8().constData());
    return ExitProblems;
}

} // namespace

int main(int argc, char* argv[])
{
    // A report lays out pages, which takes the fonts of a GUI application;
    // ffdcheck never shows a window.
    const bool reporting = argc > 1 && qstrcmp(argv[1], "report") == 0;
    // The platform is chosen when QGuiApplication is constructed, so this has to come first.
    // "offscreen" works without a display; a value the user has set stays.
    if (reporting && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Held by the base pointer so that the rest of main is the same for both; QCoreApplication's
    // virtual destructor destroys the right one.
    const std::unique_ptr<QCoreApplication> application =
        reporting ? std::make_unique<QGuiApplication>(argc, argv)
                  : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    const QStringList args = app.arguments().mid(1);
    // Standard options such as --help need no command or file, so they are answered before the
    // arguments are counted; a value is the exit status to leave with.
    if (const auto answered = TStandardOptions::Answer(args, QStringLiteral("ffdcheck"), Usage))
        return *answered;
    // Comes before the count so that a lone unknown option is named instead of being reported as a
    // missing command.
    if (!args.isEmpty() && TStandardOptions::IsOption(args[0]))
        return usage("unknown option " + args[0]);
    if (args.size() < 2)
        return usage("expected a command and one file");

    const QString& command = args[0];
    const QString& file = args[1];
    // This command and new-system leave before the file test below: new-system may be given a
    // system.ini that does not exist yet, and the importer reports on its source itself.
    if (command == "import-access")
        return importAccess(file, args.mid(2));
    if (command == "new-system")
        return newSystem(file, args.mid(2));
    const bool browsing = command == "tree" || command == "query" || command == "report";
    if (command != "catalogue" && command != "systems" && command != "check" && !browsing)
        return usage("unknown command");
    // catalogue, systems and check take nothing after the file; the others parse what follows
    // themselves.
    if (!browsing && args.size() != 2)
        return usage("expected a command and one file");
    // The program reads a missing file as an empty one; an author asking about
    // a file that is not there has most likely mistyped its name.
    if (!QFileInfo(file).isFile())
        return usage("no such file: " + file);
    if (browsing)
        return browse(command, file, args.mid(2));

    if (command == "check") {
        // Relative database paths resolve against the folder that holds
        // "system.ini" and "Projects", as in Client.
        const bool systemList =
            QFileInfo(file).fileName().compare("system.ini", Qt::CaseInsensitive) == 0;
        // A system list fixes the folder: its own, where CheckSystems looks for the projects. A
        // single project searches upward from its file and falls back to the folder Client would
        // use.
        TDBDataModule module(systemList ? QFileInfo(file).absolutePath() + '/'
                                        : ProgramFolderOf(file, TProgramFolders::ClientFolder(
                                                                    app.applicationDirPath())));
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
        // Only "systems" gets here: other commands have returned, been refused or taken the branch
        // above.
        TSystemList systems;
        systems.ReadSystemList(file);
        print(SystemListJson(systems));
    }
    return 0;
}
