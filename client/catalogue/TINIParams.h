#pragma once

#include <QString>
#include <QStringList>

#include <span>

// The catalogue of one project file: everything the program knows about a
// system. Per-table lists are indexed by table position and hold the unsplit
// value of their table.
struct TINIParams {
    bool ParamSetuped = false;
    qint32 SystemType = 0;
    QString QuillmerName;
    QString RootNodeName;
    QStringList DBParamsNameOptions;
    QStringList DBParamsValueOptions;
    qint32 DBParamsCount = 0;
    QString ConnectString;
    qint32 TableCount = 0;
    QStringList TableName;
    QStringList TableAuthorityOptions;
    QStringList TableTreeNameOptions;
    QStringList TableIndexOptions;
    QStringList FieldNameOptions;
    QStringList FieldDetailOptions;
    QStringList printOptions;
    QStringList MailOptions;
    QStringList TelOptions;
    QStringList URLOptions;
    QStringList QQOptions;
    QStringList ICQOptions;
    QStringList DATEOptions;
    QStringList DATAOptions;
    QStringList COLOROptions;
    QStringList SEXOptions;
    QStringList FILEOptions;
    QStringList IPOptions;
    QStringList SumOptions;
    QStringList AverageOptions;
    QStringList MaxOptions;
    QStringList MinOptions;
    QStringList MediaOptions;
    QStringList FlashOptions;
    QStringList PicOptions;
    QStringList WebOptions;
    QStringList NotePadOptions;
    qint32 ToolCount = 0;
    QStringList ToolsRunOptions;
    QStringList ToolsNameOptions;

    bool operator==(const TINIParams&) const = default;
};

// A per-table section of the project file together with the list it fills and
// the default of its entries.
struct TPerTableSection {
    const char* section;
    QStringList TINIParams::*list;
    const char* defaultValue;
};

// The 26 per-table sections in the order they are read (and declared, but for
// the first three).
extern const TPerTableSection PerTableSections[26];

// The 23 "+"-list sections, FieldNameOptions first: all but the first three,
// in declaration order.
inline std::span<const TPerTableSection> PlusListSections()
{
    return std::span<const TPerTableSection>(PerTableSections).subspan(3);
}

// Counts in project and system files are taken up to this many entries: a
// count of two thousand million would otherwise exhaust memory before the
// first window shows. The count member holds the number actually read.
constexpr qint32 MaxCatalogueCount = 65536;
qint32 ReadCount(qint32 count);

class TProfileFile;

// Reads a tool list as project and system files keep it: the count under
// [ToolsOptions] ToolCount (project files spell it "ToolSOptions"; section
// names ignore case), program i under [ToolsRunOptions] "Tool<i>" and its
// display name under [ToolsNameOptions] <program>, appended to the lists.
// Returns the count read.
qint32 ReadToolList(const TProfileFile& ini, QStringList& programs, QStringList& names);

// Sets every member to its empty state ("根节点" as the root name).
void ResetCatalogue(TINIParams& catalogue);

// Reads the project file at `path` into the catalogue, replacing every member
// (no reset needed first). A file that cannot be read reads as a file without
// keys.
void LoadProject(TINIParams& catalogue, const QString& path);

// True when every character is a blank or a control character (up to the
// space character); an empty text is blank.
bool IsBlankText(QStringView text);

// Splits a "+"-list into `list`; false (and an empty list) for a value that is
// empty once blanks and control characters are trimmed off its ends.
bool SplitPlusList(const QString& value, QStringList& list);
QStringList SplitPlusList(const QString& value);

// The value of the first connection parameter named exactly `name`, or empty.
QString GetDBParam(const TINIParams& catalogue, const QString& name);

// The text put before every table name: "User ID" + "." unless the user is
// empty or the product is "MS Jet". A project without "User ID" gets none.
QString TablePrefixFor(const TINIParams& catalogue);

// "Projects/N/N.FFD" below the program folder (which ends in a separator).
QString ProjectFilePath(const QString& programFolder, const QString& projectName);
