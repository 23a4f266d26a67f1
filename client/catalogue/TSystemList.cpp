/*
 * Loads the systems into parallel project and name lists, and looks up a system's position by its
 * display name.
 */
#include "TSystemList.h"

#include "TINIParams.h"
#include "TProfileFile.h"

void TSystemList::ReadSystemList(const QString& path)
{
    SystemProjects.clear();
    SystemNames.clear();
    SystemCount = ReadToolList(TProfileFile::Load(path), SystemProjects, SystemNames);
}

qsizetype TSystemList::FindSystem(const QString& displayName) const
{
    return SystemNames.indexOf(displayName);
}
