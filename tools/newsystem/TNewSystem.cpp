/*
 * Makes a new system from existing database tables: a project file that describes a chain of
 * tables, each linked to the one before it, and an entry in system.ini. Run first checks names,
 * keys, name fields and links and gathers a plan per table, then fills a catalogue from the plans,
 * turns it into file bytes and reads those back from temporary files. Changes come after that: the
 * missing RecFlag columns, then the project file, then system.ini. A failed step returns through
 * one helper that stores its kind and reason for the caller, and finished changes are told through
 * the report callback.
 */
#include "TNewSystem.h"

#include "Gbk.h"
#include "TConnectString.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TINIParams.h"
#include "TProfileFile.h"
#include "TProjectFiles.h"
#include "TSafeFile.h"
#include "TSqlName.h"
#include "TSystemList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

const QString RecFlag = QStringLiteral("RecFlag");

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int columnIndex(const QList<TDBColumn>& columns, const QString& name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (same(columns[i].Name, name))
            return i;
    return -1;
}

// An option's value for `table`, matched in any case as table names are.
QString optionFor(const QMap<QString, QString>& values, const QString& table)
{
    // The map keeps its keys sorted by exact spelling, so with both "Orders" and "orders" the
    // former is met first and wins.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (same(it.key(), table))
            return it.value();
    return {};
}

QString providerName(TConnectString::Provider provider)
{
    switch (provider) {
    case TConnectString::Provider::SQLite:
        return QStringLiteral("SQLite");
    case TConnectString::Provider::PostgreSQL:
        return QStringLiteral("PostgreSQL");
    case TConnectString::Provider::MySQL:
        return QStringLiteral("MySQL");
    case TConnectString::Provider::ODBC:
        break;
    }
    return QStringLiteral("ODBC");
}

// What the project says of one table of the chain.
struct TablePlan {
    // Holds the name as given in --tables; key and nameField below hold the database's own
    // spelling.
    QString table;
    QList<TDBColumn> columns;
    QString key;
    QString nameField;
    bool addRecFlag = false;
};

} // namespace

TNewSystem::TNewSystem(Report report) : report_(std::move(report)) {}

// Its constant false lets a step record the failure and leave Run in one statement.
bool TNewSystem::fail(Failure failure, const QString& why)
{
    failure_ = failure;
    error_ = why;
    return false;
}

bool TNewSystem::Run(TDBDataModule& module, const Options& o)
{
    failure_ = Failure::None;
    error_.clear();
    auto usage = [this](const QString& why) { return fail(Failure::Usage, why); };

    // The names the files will hold.
    if (o.Name.isEmpty() || o.Name.contains(u'/') || o.Name.contains(u'\\') || o.Name == u"." ||
        o.Name == u".." || o.Name.contains(u'=') || o.Name.trimmed() != o.Name)
        return usage(QStringLiteral("\"%1\" cannot name a system: it becomes a folder name and "
                                    "a key of system.ini")
                         .arg(o.Name));
    if (o.Tables.isEmpty())
        return usage(QStringLiteral("--tables names no table"));
    // Compares each name with those before it, ignoring case: "Orders,orders" is refused at i = 1,
    // j = 0.
    for (qsizetype i = 0; i < o.Tables.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (same(o.Tables[i], o.Tables[j]))
                return usage(QStringLiteral("--tables names %1 twice").arg(o.Tables[i]));
    // Later steps look options up by listed table only, so a mistyped table name would go
    // unnoticed without this check.
    for (const auto* option : {&o.Keys, &o.NameFields})
        for (const QString& table : option->keys())
            if (std::none_of(o.Tables.begin(), o.Tables.end(),
                             [&table](const QString& t) { return same(t, table); }))
                return usage(QStringLiteral("%1 %2=... names a table that is not in --tables")
                                 .arg(option == &o.Keys ? "--key" : "--name-field", table));

    const QString folder = module.ProgramFolder();
    QByteArray systemBytes;
    // A missing file is fine and leaves the bytes empty, which starts a new list. One that exists
    // but cannot be opened has to stop the run, or the list would be written anew without its old
    // systems.
    if (QFileInfo::exists(o.SystemIni)) {
        QFile file(o.SystemIni);
        if (!file.open(QIODevice::ReadOnly))
            return fail(Failure::Files, QStringLiteral("cannot read %1").arg(o.SystemIni));
        systemBytes = file.readAll();
    }
    TSystemList systems;
    systems.ReadSystemList(o.SystemIni);
    // The project name is compared without regard to case, as it becomes a folder name and some
    // file systems do not tell case apart; the shown name has to match exactly.
    for (int i = 0; i < systems.SystemCount; ++i)
        if (same(systems.SystemProjects.value(i), o.Name) || systems.SystemNames.value(i) == o.Name)
            return usage(QStringLiteral("system.ini already has a system named %1").arg(o.Name));
    const QString projectFile = ProjectFilePath(folder, o.Name);
    // Tests the folder, not the file, so a folder already there for another purpose is not written
    // into.
    if (QFileInfo::exists(QFileInfo(projectFile).path()))
        return usage(QStringLiteral("%1 exists already").arg(QFileInfo(projectFile).path()));

    // Parsed here for its errors and its provider; connecting uses the text itself. Doing this
    // first makes a malformed string wrong use and not a database failure.
    const TConnectString cs = TConnectString::Parse(o.Connection, folder);
    if (!cs.IsValid())
        return usage(QStringLiteral("--connection: %1").arg(cs.Error()));
    if (!module.Connect(o.Connection))
        return fail(Failure::Database,
                    QStringLiteral("cannot connect: %1").arg(module.LastErrorText().trimmed()));

    // Filled in the order of --tables, so the last plan is the parent of the table at hand.
    QList<TablePlan> plans;
    for (const QString& table : o.Tables) {
        TablePlan plan;
        plan.table = table;
        // Client names tables and columns in its statements as they are.
        if (!IsPlainSqlName(table))
            return usage(QStringLiteral("the table name \"%1\" cannot stand unquoted in Client's "
                                        "statements (blanks, signs or a reserved word)")
                             .arg(table));
        // A table that cannot be described counts as wrong use, as its name came from the command
        // line; keys that cannot be read count as a database failure.
        if (!module.DescribeTable(o.Connection, table, plan.columns))
            return usage(QStringLiteral("table %1 cannot be read: %2")
                             .arg(table, module.LastErrorText().trimmed()));
        // Covers all columns, not just the key and the name field, since the project lists every
        // one but RecFlag.
        for (const TDBColumn& c : plan.columns)
            if (!IsPlainSqlName(c.Name))
                return usage(QStringLiteral("table %1: the column name \"%2\" cannot stand "
                                            "unquoted in Client's statements (blanks, signs or a "
                                            "reserved word)")
                                 .arg(table, c.Name));
        QStringList primaryKey;
        QList<TForeignKey> foreignKeys;
        if (!module.DescribeKeys(o.Connection, table, primaryKey, foreignKeys))
            return fail(Failure::Database, QStringLiteral("table %1: the keys cannot be read: %2")
                                               .arg(table, module.LastErrorText().trimmed()));

        const int flag = columnIndex(plan.columns, RecFlag);
        // Absent is accepted only when the column may be added; present is accepted only at the
        // last position, index 3 of 4 columns.
        if (flag < 0 && !o.AddRecFlag)
            return usage(QStringLiteral("table %1 has no RecFlag column, which Client keeps last "
                                        "in every table; --add-recflag adds it")
                             .arg(table));
        if (flag >= 0 && flag != plan.columns.size() - 1)
            return usage(QStringLiteral("table %1: RecFlag is not its last column, as Client "
                                        "needs it; this command changes no column order")
                             .arg(table));
        plan.addRecFlag = flag < 0;

        // The key: given, else a primary key of one whole-number column, else
        // a whole-number column "id" of unique values.
        auto unique = [&](const QString& column) {
            // count(*) counts rows, count(distinct) leaves out repeats and nulls: 1, 2, 2 gives 3
            // against 2, and so does 1, 2, null. An empty table gives 0 and 0 and passes; a failed
            // query counts as not unique.
            TDBQuery q;
            module.OpenQuery(
                o.Connection,
                QStringLiteral("select count(*), count(distinct %1) from %2").arg(column, table),
                {}, q);
            return q.Active() && !q.Eof() && q.AsString(0) == q.AsString(1);
        };
        const QString given = optionFor(o.Keys, table);
        if (!given.isEmpty()) {
            // A key that was given is never replaced by a guess: if it fails a test, the run ends
            // even when the table has a usable primary key.
            const int k = columnIndex(plan.columns, given);
            if (k < 0)
                return usage(QStringLiteral("--key %1=%2: no such column").arg(table, given));
            if (!plan.columns[k].HoldsWholeNumbers())
                return usage(QStringLiteral("--key %1=%2: the column is not of whole numbers (%3)")
                                 .arg(table, given, plan.columns[k].DeclaredType));
            if (!unique(plan.columns[k].Name))
                return usage(QStringLiteral("--key %1=%2: the values are not unique (or some are "
                                            "empty)")
                                 .arg(table, given));
            plan.key = plan.columns[k].Name;
        } else if (primaryKey.size() == 1 && columnIndex(plan.columns, primaryKey[0]) >= 0 &&
                   plan.columns[columnIndex(plan.columns, primaryKey[0])].HoldsWholeNumbers()) {
            // No count is run here; the primary key constraint already keeps the values apart.
            plan.key = plan.columns[columnIndex(plan.columns, primaryKey[0])].Name;
        } else {
            const int id = columnIndex(plan.columns, QStringLiteral("id"));
            if (id >= 0 && plan.columns[id].HoldsWholeNumbers() && unique(plan.columns[id].Name))
                plan.key = plan.columns[id].Name;
            else
                return usage(QStringLiteral("table %1 has no key of whole numbers (a one-column "
                                            "primary key or a unique \"id\"); name one with "
                                            "--key %1=COLUMN")
                                 .arg(table));
        }

        const QString nameField = optionFor(o.NameFields, table);
        if (!nameField.isEmpty()) {
            // Any column but RecFlag will do here; the text type is required only of the automatic
            // choice below.
            const int n = columnIndex(plan.columns, nameField);
            if (n < 0 || same(nameField, RecFlag))
                return usage(
                    QStringLiteral("--name-field %1=%2: no such column").arg(table, nameField));
            plan.nameField = plan.columns[n].Name;
        } else {
            // The isEmpty test keeps the first match while the loop runs on: of id (number), title
            // and note (text) it takes title.
            for (const TDBColumn& c : plan.columns)
                if (plan.nameField.isEmpty() && c.Class == TColumnClass::Text &&
                    !same(c.Name, plan.key) && !same(c.Name, RecFlag))
                    plan.nameField = c.Name;
            if (plan.nameField.isEmpty())
                return usage(QStringLiteral("table %1 has no text column to name its records in "
                                            "the tree; name one with --name-field %1=COLUMN")
                                 .arg(table));
        }

        // Each table below the first links to the one above by a column
        // named as that table's key: found from a foreign key, else by name.
        if (!plans.isEmpty()) {
            const TablePlan& parent = plans.last();
            QString link;
            for (const TForeignKey& fk : foreignKeys)
                if (same(fk.ReferencedTable, parent.table) && fk.Columns.size() == 1 &&
                    same(fk.ReferencedColumns.value(0), parent.key))
                    link = fk.Columns[0];
            // With parent key DeptNo, a foreign key on the column Owner is refused, while one on
            // deptno passes.
            if (!link.isEmpty() && !same(link, parent.key))
                return usage(QStringLiteral("table %1 links to %2 by the column %3, but Client "
                                            "links a table to the one above it by a column named "
                                            "as that table's key, %4")
                                 .arg(table, parent.table, link, parent.key));
            if (link.isEmpty() && columnIndex(plan.columns, parent.key) < 0)
                return usage(QStringLiteral("table %1 lacks its link to %2: neither a foreign key "
                                            "to %2.%3 nor a column named %3")
                                 .arg(table, parent.table, parent.key));
        }
        plans.append(plan);
    }

    // The catalogue: every column listed under its own name, dates marked.
    TINIParams c;
    ResetCatalogue(c);
    c.ParamSetuped = true;
    c.RootNodeName = o.Name;
    c.DBParamsCount = 1;
    c.DBParamsNameOptions = {QStringLiteral("DBMS Name")};
    c.DBParamsValueOptions = {providerName(cs.provider())};
    c.ConnectString = o.Connection;
    c.TableCount = static_cast<qint32>(plans.size());
    for (const TablePlan& p : plans) {
        // The three lists grow together, one entry per column, so a position means the same column
        // in each. Columns id, title and due (a date) give "id+title+due", "1+1+1" and "0+0+1".
        QStringList fields, prints, dates;
        bool anyDate = false;
        for (const TDBColumn& col : p.columns) {
            // With RecFlag left out, the lists are the same whether the column exists already or
            // is added later.
            if (same(col.Name, RecFlag))
                continue;
            fields.append(col.Name);
            prints.append(QStringLiteral("1"));
            const bool date = col.Class == TColumnClass::DateTime;
            anyDate = anyDate || date;
            dates.append(date ? QStringLiteral("1") : QStringLiteral("0"));
        }
        c.TableName.append(p.table);
        // Adds an empty entry for this table to every per-table list, so index t means table t
        // throughout and last() below is this table's entry.
        for (const TPerTableSection& s : PerTableSections)
            (c.*s.list).append(QString());
        c.TableAuthorityOptions.last() = QStringLiteral("1");
        c.TableIndexOptions.last() = p.key;
        c.TableTreeNameOptions.last() = p.nameField;
        c.FieldNameOptions.last() = fields.join(u'+');
        c.FieldDetailOptions.last() = fields.join(u'+');
        c.printOptions.last() = prints.join(u'+');
        if (anyDate)
            c.DATEOptions.last() = dates.join(u'+');
        // Measured in GBK bytes, not characters: a Chinese character takes two. Refusing here
        // comes before any change.
        for (const TPerTableSection& s : PerTableSections)
            if (Gbk::byteLength((c.*s.list).last()) > TProfileFile::MaxValueBytes)
                return usage(QStringLiteral("table %1: its %2 would be longer than the %3 bytes a "
                                            "project file holds")
                                 .arg(p.table, QLatin1String(s.section))
                                 .arg(TProfileFile::MaxValueBytes));
    }
    if (Gbk::byteLength(o.Connection) > TProfileFile::MaxValueBytes)
        return usage(QStringLiteral("the connection string is longer than a project file holds"));

    // Both files are made and read back before anything is changed.
    const QByteArray project = ProjectFileBytes(c);
    const QByteArray list = WithSystemAdded(systemBytes, o.Name, o.Name);
    {
        // Both temporary files are deleted when this block ends. flush matters because the loaders
        // open them by name and would miss bytes still in the buffer.
        QTemporaryFile check;
        TINIParams back;
        if (!check.open() || check.write(project) != project.size() || !check.flush())
            return fail(Failure::Files, QStringLiteral("cannot write a temporary file"));
        LoadProject(back, check.fileName());
        TSystemList after;
        QTemporaryFile listCheck;
        if (!listCheck.open() || listCheck.write(list) != list.size() || !listCheck.flush())
            return fail(Failure::Files, QStringLiteral("cannot write a temporary file"));
        after.ReadSystemList(listCheck.fileName());
        // With 2 systems before, the new list must hold 3: the first 2 projects as they were and
        // the new one at index 2. The catalogue must come back equal in full.
        if (!(back == c) || after.SystemCount != systems.SystemCount + 1 ||
            after.SystemProjects.mid(0, systems.SystemCount) != systems.SystemProjects ||
            after.SystemProjects.value(systems.SystemCount) != o.Name ||
            after.SystemNames.value(systems.SystemCount) != o.Name)
            return fail(Failure::Files, QStringLiteral("the files would not read back as "
                                                       "written; nothing was changed"));
    }

    // The one change to the database, and only when asked for.
    for (const TablePlan& p : plans) {
        if (!p.addRecFlag)
            continue;
        // The new column goes to the end of the table, where it is needed. The default serves rows
        // added later; the update fills rows still null and runs only if the first statement
        // succeeded.
        if (!module.ExecuteStatement(o.Connection,
                                     QStringLiteral("alter table %1 add RecFlag varchar(1) "
                                                    "default '0'")
                                         .arg(p.table),
                                     {}) ||
            !module.ExecuteStatement(o.Connection,
                                     QStringLiteral("update %1 set RecFlag = ? where RecFlag is "
                                                    "null")
                                         .arg(p.table),
                                     {QStringLiteral("0")}))
            return fail(Failure::Database, QStringLiteral("table %1: RecFlag cannot be added: %2")
                                               .arg(p.table, module.LastErrorText().trimmed()));
        report_(
            QStringLiteral("table %1: added the column RecFlag, \"0\" in every row").arg(p.table));
    }

    QString why;
    // system.ini comes last, so that it does not name a project whose file was not written; ||
    // stops at the first failure. mkpath gives no reason, so an empty `why` is reported as the
    // folder that could not be made.
    if (!QDir().mkpath(QFileInfo(projectFile).path()) ||
        !TSafeFile::Write(projectFile, project, why) || !TSafeFile::Write(o.SystemIni, list, why))
        return fail(Failure::Files,
                    why.isEmpty()
                        ? QStringLiteral("cannot make %1").arg(QFileInfo(projectFile).path())
                        : why);
    report_(QStringLiteral("wrote %1").arg(QDir::cleanPath(projectFile)));
    report_(QStringLiteral("added the system %1 to %2").arg(o.Name, o.SystemIni));
    return true;
}
