#include "TSystemList.h"

#include "TINIParams.h"
#include "TProfileFile.h"

void TSystemList::ReadSystemList(const QString& path)
{
    SystemProjects.clear();
    SystemNames.clear();
    SystemCount = 0;

    const TProfileFile ini = TProfileFile::Load(path);
    SystemCount = ReadCount(ini.ReadInteger("ToolsOptions", "ToolCount", 0));
    for (qint32 i = 0; i < SystemCount; ++i) {
        const QString project = ini.ReadString("ToolsRunOptions", "Tool" + QString::number(i));
        SystemProjects.append(project);
        SystemNames.append(ini.ReadString("ToolsNameOptions", project));
    }
}

qsizetype TSystemList::FindSystem(const QString& displayName) const
{
    return SystemNames.indexOf(displayName);
}
