/*
 * Fills a catalogue struct from a project's profile file and answers small questions about the
 * result. LoadProject parses the file into an index, clears the lists, reads the single values and
 * counts, then fills the per-table lists through a table of member pointers. That table drives
 * both clearing and loading, so the two cover the same lists. The later helpers split stored list
 * values, look up connection parameters and build the table prefix and the project path.
 */
#include "TINIParams.h"

#include "TProfileFile.h"

#include <algorithm>
#include <array>

// Order matters: PlusListSections skips the first three rows by position, so rows that are not
// "+"-lists must stay in front. The size is fixed here and in the header; a row left out would
// leave null pointers that the loops then use.
const TPerTableSection PerTableSections[26] = {
    {"TableAuthorityOptions", &TINIParams::TableAuthorityOptions, "1"},
    {"TableIndexOptions", &TINIParams::TableIndexOptions, ""},
    {"TableTreeNameOptions", &TINIParams::TableTreeNameOptions, ""},
    {"FieldNameOptions", &TINIParams::FieldNameOptions, ""},
    {"FieldDetailOptions", &TINIParams::FieldDetailOptions, ""},
    {"printOptions", &TINIParams::printOptions, ""},
    {"MailOptions", &TINIParams::MailOptions, ""},
    {"TelOptions", &TINIParams::TelOptions, ""},
    {"URLOptions", &TINIParams::URLOptions, ""},
    {"QQOptions", &TINIParams::QQOptions, ""},
    {"ICQOptions", &TINIParams::ICQOptions, ""},
    {"DATEOptions", &TINIParams::DATEOptions, ""},
    {"DATAOptions", &TINIParams::DATAOptions, ""},
    {"COLOROptions", &TINIParams::COLOROptions, ""},
    {"SEXOptions", &TINIParams::SEXOptions, ""},
    {"FILEOptions", &TINIParams::FILEOptions, ""},
    {"IPOptions", &TINIParams::IPOptions, ""},
    {"SumOptions", &TINIParams::SumOptions, ""},
    {"AverageOptions", &TINIParams::AverageOptions, ""},
    {"MaxOptions", &TINIParams::MaxOptions, ""},
    {"MinOptions", &TINIParams::MinOptions, ""},
    {"MediaOptions", &TINIParams::MediaOptions, ""},
    {"FlashOptions", &TINIParams::FlashOptions, ""},
    {"PicOptions", &TINIParams::PicOptions, ""},
    {"WebOptions", &TINIParams::WebOptions, ""},
    {"NotePadOptions", &TINIParams::NotePadOptions, ""},
};

namespace {

void clearLists(TINIParams& c)
{
    c.DBParamsNameOptions.clear();
    c.DBParamsValueOptions.clear();
    c.TableName.clear();
    // Going through the table means a newly added row is cleared without a change here.
    for (const TPerTableSection& s : PerTableSections)
        (c.*s.list).clear();
    c.ToolsRunOptions.clear();
    c.ToolsNameOptions.clear();
}

QString numbered(const char* stem, qint32 i)
{
    return QLatin1String(stem) + QString::number(i);
}

} // namespace

// Caps the count from above: 2000000000 becomes 65536, while 12 stays 12.
qint32 ReadCount(qint32 count)
{
    return std::min(count, MaxCatalogueCount);
}

qint32 ReadToolList(const TProfileFile& ini, QStringList& programs, QStringList& names)
{
    const qint32 count = ReadCount(ini.ReadInteger("ToolsOptions", "ToolCount", 0));
    for (qint32 i = 0; i < count; ++i) {
        const QString program = ini.ReadString("ToolsRunOptions", numbered("Tool", i));
        // A missing "Tool<i>" entry still appends an empty program, so both lists grow by one per
        // step and stay matched by index.
        programs.append(program);
        names.append(ini.ReadString("ToolsNameOptions", program));
    }
    return count;
}

void ResetCatalogue(TINIParams& catalogue)
{
    catalogue.ParamSetuped = false;
    catalogue.SystemType = 0;
    catalogue.QuillmerName.clear();
    catalogue.RootNodeName = QStringLiteral("根节点");
    catalogue.DBParamsCount = 0;
    catalogue.TableCount = 0;
    catalogue.ToolCount = 0;
    catalogue.ConnectString.clear();
    clearLists(catalogue);
}

void LoadProject(TINIParams& c, const QString& path)
{
    // Must outlive the section loop below, because the section pointers and the views they hold
    // point into this index.
    const TProfileFile ini = TProfileFile::Load(path);
    // Everything below appends, so loading twice into one catalogue would otherwise double the
    // lists.
    clearLists(c);

    c.ParamSetuped = ini.ReadBool("GerenalOptions", "ParamSetuped", false);
    c.SystemType = ini.ReadInteger("GerenalOptions", "SystemType", 0);
    c.RootNodeName = ini.ReadString("TreeviewOptions", "RootNodeName", QStringLiteral("根结点"));
    c.QuillmerName = ini.ReadString("QuillmerOptions", "QuillmerName");
    c.DBParamsCount = ReadCount(ini.ReadInteger("DatabaseOptions", "DBParamsCount", 0));
    for (qint32 i = 0; i < c.DBParamsCount; ++i) {
        c.DBParamsNameOptions.append(
            ini.ReadString("DBParamsNameOptions", numbered("DBParamsname", i)));
        c.DBParamsValueOptions.append(
            ini.ReadString("DBParamsValueOptions", numbered("DBParamsvalue", i)));
    }

    c.ConnectString = ini.ReadString("DatabaseOptions", "ConnectString");
    c.TableCount = ReadCount(ini.ReadInteger("DatabaseOptions", "TableCount", 0));
    // Each section is looked up once, not once per table.
    constexpr std::size_t sectionCount = std::size(PerTableSections);
    std::array<const TProfileFile::Section*, sectionCount> sections;
    std::array<QString, sectionCount> defaults;
    for (std::size_t i = 0; i < sectionCount; ++i) {
        // A section absent from the file gives nullptr here, and ReadString then returns the
        // default for each table.
        sections[i] = ini.FindSection(QLatin1String(PerTableSections[i].section));
        defaults[i] = QLatin1String(PerTableSections[i].defaultValue);
    }
    QStringList keys;
    keys.reserve(c.TableCount);
    c.TableName.reserve(c.TableCount);
    for (qint32 t = 0; t < c.TableCount; ++t) {
        const QString table = ini.ReadString("TableDetailOptions", numbered("TableName", t));
        c.TableName.append(table);
        // Lowered once per table and reused for all 26 sections, as this ReadString overload
        // expects keys already in index form.
        keys.append(TProfileFile::IndexName(table));
    }
    // Section by section: the lines of one section lie together in the file.
    for (std::size_t i = 0; i < sectionCount; ++i) {
        // Each list gets one entry per table, found or default, so position t means the same table
        // in every list.
        QStringList& list = c.*PerTableSections[i].list;
        list.reserve(c.TableCount);
        for (const QString& key : std::as_const(keys))
            list.append(TProfileFile::ReadString(sections[i], key, defaults[i]));
    }

    c.ToolCount = ReadToolList(ini, c.ToolsRunOptions, c.ToolsNameOptions);
}

bool IsBlankText(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= u' '; });
}

bool SplitPlusList(const QString& value, QStringList& list)
{
    list.clear();
    if (IsBlankText(value))
        return false;
    // Pieces are kept as they are, blanks and empty ones included: "a++b" gives "a", "" and "b".
    list = value.split(u'+');
    return true;
}

// Drops the success flag; a blank value shows as an empty list.
QStringList SplitPlusList(const QString& value)
{
    QStringList list;
    SplitPlusList(value, list);
    return list;
}

QString GetDBParam(const TINIParams& catalogue, const QString& name)
{
    // The match is case-sensitive, unlike section and key names in the file.
    const qsizetype at = catalogue.DBParamsNameOptions.indexOf(name);
    if (at < 0 || at >= catalogue.DBParamsValueOptions.size())
        return {};
    return catalogue.DBParamsValueOptions[at];
}

QString TablePrefixFor(const TINIParams& catalogue)
{
    const QString user = GetDBParam(catalogue, QStringLiteral("User ID"));
    if (user.isEmpty() || GetDBParam(catalogue, QStringLiteral("DBMS Name")) == u"MS Jet")
        return {};
    // User "sa" gives "sa.", ready to be put directly before a table name.
    return user + u'.';
}

QString ProjectFilePath(const QString& programFolder, const QString& projectName)
{
    return programFolder + QStringLiteral("Projects/") + projectName + u'/' + projectName +
           QStringLiteral(".FFD");
}
