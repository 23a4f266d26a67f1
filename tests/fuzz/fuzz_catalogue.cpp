// Feeds arbitrary bytes to the profile-file reader and the catalogue load,
// as a project file and as a system list.
#include "TINIParams.h"
#include "TProfileFile.h"
#include "TSystemList.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// One input takes two routes: it is parsed in memory, then written to a file that the project
// loader and the system list each read back. No result is checked, so only a crash or a
// sanitizer's report counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const TProfileFile ini = TProfileFile::Parse(bytes);
    ini.ReadInteger("DatabaseOptions", "TableCount", 0);

    const QString path = dir.filePath("fuzz.FFD");
    {
        // The block ends this QFile's life, which flushes and closes it before the path is read.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    TINIParams catalogue;
    ResetCatalogue(catalogue);
    LoadProject(catalogue, path);
    // value() gives a default when there are fewer options than tables.
    for (qsizetype t = 0; t < catalogue.TableName.size(); ++t)
        SplitPlusList(catalogue.FieldNameOptions.value(t));
    TablePrefixFor(catalogue);

    TSystemList systems;
    systems.ReadSystemList(path);
    if (!systems.SystemNames.isEmpty())
        systems.FindSystem(systems.SystemNames.last());
    return 0;
}
