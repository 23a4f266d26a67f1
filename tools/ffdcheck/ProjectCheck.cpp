/*
 * Compares project files with the databases they describe and returns the differences as lines of
 * text. CheckSystems walks a system list and runs CheckProject on the project files it finds;
 * CheckProject loads the catalogue, connects, and has checkTable compare one table at a time with
 * its columns in the database. Problems are collected rather than stopping at the first, except
 * that a failed connection ends that project's check. ProgramFolderOf finds the folder the caller
 * builds the module with, so it comes before the checks.
 */
#include "ProjectCheck.h"

#include "TConnectString.h"
#include "TDBColumn.h"
#include "TDBDataModule.h"
#include "TINIParams.h"
#include "TSystemList.h"

#include <QDir>
#include <QFileInfo>

namespace {

int columnIndex(const QList<TDBColumn>& columns, const QString& name)
{
    // Unquoted names match in any letter case (PostgreSQL reports them folded).
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The problems of table t; `columns` as the database describes it.
void checkTable(const TINIParams& c, int t, const QString& table, const QList<TDBColumn>& columns,
                QStringList& problems)
{
    auto problem = [&](const QString& text) {
        problems.append(QStringLiteral("table %1: %2").arg(table, text));
    };
    const QStringList fields = SplitPlusList(c.FieldNameOptions.value(t));
    const QString key = c.TableIndexOptions.value(t);
    const QString treeName = c.TableTreeNameOptions.value(t);

    for (const QString& f : fields)
        if (columnIndex(columns, f) < 0)
            problem(QStringLiteral("listed field \"%1\" does not exist").arg(f));

    const int recFlag = columnIndex(columns, QStringLiteral("RecFlag"));
    // The last position is size - 1: of 5 columns, RecFlag must have index 4.
    if (recFlag < 0)
        problem(QStringLiteral("has no RecFlag column"));
    else if (recFlag != columns.size() - 1)
        problem(QStringLiteral("RecFlag is not the last column"));

    if (key.isEmpty()) {
        problem(QStringLiteral("no key field is named"));
    } else {
        // Existence and membership are separate tests: a key can be a real column of the table and
        // still be left out of the listed fields, or fail both.
        const int k = columnIndex(columns, key);
        if (k < 0)
            problem(QStringLiteral("key field \"%1\" does not exist").arg(key));
        else if (!columns[k].HoldsWholeNumbers())
            problem(QStringLiteral("key field \"%1\" is not of whole numbers (%2)")
                        .arg(key, columns[k].DeclaredType));
        if (!fields.contains(key, Qt::CaseInsensitive))
            problem(QStringLiteral("key field \"%1\" is not among the listed fields").arg(key));
    }
    if (treeName.isEmpty())
        problem(QStringLiteral("no tree-name field is named"));
    else if (!fields.contains(treeName, Qt::CaseInsensitive))
        problem(
            QStringLiteral("tree-name field \"%1\" is not among the listed fields").arg(treeName));

    // A table links to the one before it by a column named as that table's key: with key "DeptNo"
    // in table 0, table 1 needs a column DeptNo. An empty key is skipped here, since the parent's
    // own check reports it.
    if (t >= 1) {
        const QString parentLink = c.TableIndexOptions.value(t - 1);
        if (!parentLink.isEmpty() && columnIndex(columns, parentLink) < 0)
            problem(QStringLiteral("parent-link column \"%1\" is missing").arg(parentLink));
    }

    for (const TDBColumn& col : columns)
        if (col.Class == TColumnClass::Unknown)
            problem(QStringLiteral("column \"%1\" has no known type; records cannot be written")
                        .arg(col.Name));

    // Role and caption lists: every entry stands for the field at its position.
    // The first "+"-list is FieldNameOptions itself.
    for (const TPerTableSection& m : PlusListSections().subspan(1)) {
        // Only a longer list is a problem, as its extra entries have no field to stand for: 4
        // entries for 3 fields are reported, 2 are not.
        const qsizetype n = SplitPlusList((c.*m.list).value(t)).size();
        if (n > fields.size())
            problem(QStringLiteral("%1 has %2 entries, more than the %3 listed fields")
                        .arg(QLatin1String(m.section))
                        .arg(n)
                        .arg(fields.size()));
    }
}

} // namespace

QString ProgramFolderOf(const QString& projectFile, const QString& otherwise)
{
    const QFileInfo file(projectFile);
    QDir dir = file.absoluteDir();
    const QString path = file.absoluteFilePath();
    // Tests the file's own folder first, then climbs. For /data/Projects/A/A.FFD without any
    // system.ini, A and Projects fail, and /data matches because the path starts with
    // "/data/Projects/".
    do {
        if (QFileInfo(dir.filePath(QStringLiteral("system.ini"))).isFile() ||
            path.startsWith(dir.filePath(QStringLiteral("Projects")) + u'/'))
            return dir.absolutePath() + u'/';
    } while (dir.cdUp());
    return otherwise;
}

QStringList CheckProject(TDBDataModule& module, const QString& projectFile)
{
    QStringList problems;
    TINIParams c;
    LoadProject(c, projectFile);
    if (c.TableCount <= 0)
        problems.append(QStringLiteral("no tables (TableCount is %1)").arg(c.TableCount));

    // Without a connection no table can be described, so the check ends here with what was found
    // so far.
    if (!module.Connect(c.ConnectString)) {
        problems.append(
            QStringLiteral("cannot connect with \"%1\": %2")
                .arg(TConnectString::Masked(c.ConnectString), module.LastErrorText().trimmed()));
        return problems;
    }
    const QString prefix = TablePrefixFor(c);
    for (int t = 0; t < c.TableCount; ++t) {
        const QString table = prefix + c.TableName.value(t);
        QList<TDBColumn> columns;
        // Tests the name without its prefix, since prefix plus an empty name need not be empty.
        if (c.TableName.value(t).isEmpty()) {
            problems.append(QStringLiteral("table %1 has no name").arg(t));
        } else if (!module.DescribeTable(c.ConnectString, table, columns)) {
            problems.append(QStringLiteral("table %1: cannot be read: %2")
                                .arg(table, module.LastErrorText().trimmed()));
        } else {
            checkTable(c, t, table, columns, problems);
        }
    }
    return problems;
}

QStringList CheckSystems(TDBDataModule& module, const QString& systemIni)
{
    QStringList problems;
    TSystemList systems;
    systems.ReadSystemList(systemIni);
    for (int i = 0; i < systems.SystemCount; ++i) {
        const QString file =
            ProjectFilePath(module.ProgramFolder(), systems.SystemProjects.value(i));
        // A missing project is one problem line; the remaining systems are still checked.
        if (!QFileInfo(file).isFile()) {
            problems.append(QStringLiteral("%1: the project file of system \"%2\" is missing")
                                .arg(file, systems.SystemNames.value(i)));
            continue;
        }
        for (const QString& p : CheckProject(module, file))
            problems.append(file + QStringLiteral(": ") + p);
    }
    return problems;
}
