/*
 * Checks the Access import from two sides: TAccessImport called in-process, and the ffdcheck
 * program run as a user would run it. For the contents, the same source is read once by libmdb
 * alone and once back from the SQLite or PostgreSQL target, and both are brought to one text form
 * before comparing. Further tests cover what texts cannot show, such as NULLs and keys, then
 * refusals, overwriting, the advice for a project and progress lines. Tests that need a fixture
 * skip when it is absent.
 */
#include "TAccessImport.h"
#include "TSqlName.h"
#include "TestDatabase.h"
#include "TestFiles.h"
#include "ToolFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

#include <gtest/gtest.h>

#include <mdbtools.h>

#include <array>

namespace {

using Rows = QList<QStringList>;

// A table as libmdb alone reads it: every value through the library's own
// text conversion, NULL as "" (the library's bindings do not tell them
// apart), OLE objects as hex.
Rows libraryRows(const QString& file, const QString& table)
{
    // Stays empty both when the file cannot be opened and when the table is not found, so a caller
    // has to reject an empty result before comparing with it.
    Rows rows;
    MdbHandle* mdb = mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
    if (!mdb)
        return rows;
    const size_t bindSize = 1 << 20; // memos whole
    mdb_set_bind_size(mdb, bindSize);
    // The date format and the numeric booleans set here are what asLibraryText produces for the
    // target's values; change them together.
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb);
    mdb_read_catalog(mdb, MDB_TABLE);
    QByteArray name = table.toUtf8();
    MdbTableDef* t = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    if (t) {
        // Fills t->columns, which the loop below indexes, so it must come before the fetching.
        mdb_read_columns(t);
        // One buffer of 1 MiB per column, reused for each row. The library keeps pointers into
        // these vectors, so they must not be resized while rows are fetched.
        std::vector<std::vector<char>> values(t->num_cols, std::vector<char>(bindSize));
        std::vector<int> lengths(t->num_cols);
        // The library numbers bound columns from 1, while t->columns is indexed from 0.
        for (unsigned c = 0; c < t->num_cols; ++c)
            mdb_bind_column(t, c + 1, values[c].data(), &lengths[c]);
        mdb_rewind_table(t);
        while (mdb_fetch_row(t)) {
            QStringList row;
            for (unsigned c = 0; c < t->num_cols; ++c) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
                if (col->col_type == MDB_OLE) {
                    QByteArray bytes;
                    if (lengths[c] > 0) {
                        size_t size = 0;
                        // The bound buffer of an OLE column holds only a reference to the object,
                        // so the object is fetched while its row is current. The library allocates
                        // the result; it is copied into bytes and then freed here.
                        void* data = mdb_ole_read_full(mdb, col, &size);
                        bytes = QByteArray(static_cast<const char*>(data), size);
                        free(data);
                    }
                    row.append(QString::fromLatin1(bytes.toHex()));
                } else {
                    row.append(QString::fromUtf8(values[c].data()));
                }
            }
            rows.append(row);
        }
        mdb_free_tabledef(t);
    }
    mdb_close(mdb);
    return rows;
}

// A value read back from the target, in the form the library's text has.
QString asLibraryText(const QVariant& v, const TAccessFile::Column& column)
{
    // NULL becomes the empty text that libraryRows has for it, which is why the difference between
    // NULL and '' needs a test of its own.
    if (v.isNull())
        return {};
    using T = TAccessFile::Type;
    switch (column.type()) {
    case T::Boolean:
        return v.toBool() ? "1" : "0";
    case T::Single:
        // Eight significant digits hide the float's binary tail: 0.1 stored as a single is
        // 0.10000000149 and prints as 0.1. Sixteen do the same for doubles below.
        return QString::asprintf("%.8g", static_cast<double>(static_cast<float>(v.toDouble())));
    case T::Double:
        return QString::asprintf("%.16g", v.toDouble());
    case T::DateTime:
        // A driver may return a date as a QDateTime or as text; text is passed through and so must
        // already be stored in this very form.
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString("yyyy-MM-dd HH:mm:ss")
                                                  : v.toString();
    case T::OleObject:
    case T::Binary:
        return QString::fromLatin1(v.toByteArray().toHex());
    default:
        return v.toString();
    }
}

// Decimal texts compare by value at the column's scale: SQLite keeps them as numbers.
QString atScale(const QString& text, const TAccessFile::Column& column)
{
    // Currency has a fixed four decimals, whatever Scale says. With it "18" and "18.0000" both
    // become "18.0000", while an empty text stays empty so that NULL does not turn into zero.
    const int scale = column.type() == TAccessFile::Type::Currency ? 4 : column.Scale;
    return text.isEmpty() ? text : QString::number(text.toDouble(), 'f', scale);
}

bool isDecimal(const TAccessFile::Column& c)
{
    return c.type() == TAccessFile::Type::Currency || c.type() == TAccessFile::Type::Numeric;
}

TAccessImport::Options importing(const QString& source, const QString& target)
{
    TAccessImport::Options options;
    options.Source = source;
    options.Target = target;
    return options;
}

struct ImportCase {
    const char* fixture;
    TTestDatabase::Kind kind;
};

class AccessImport : public ::testing::TestWithParam<ImportCase> {};

// Every row of every table arrives as the library reads it, with the
// columns' names, keys and relationships.
TEST_P(AccessImport, EveryRowOfEveryTableAsTheLibraryReadsIt)
{
    REQUIRE_ACCESS_FIXTURE(source, GetParam().fixture);
    const bool pg = GetParam().kind == TTestDatabase::Kind::PostgreSQL;
    // For PostgreSQL this database is the import's target; for SQLite the import writes a file of
    // its own in the folder instead.
    auto db = TTestDatabase::Create(GetParam().kind);
    ASSERT_TRUE(db);
    TTestFolder folder;
    TAccessImport::Options options = importing(source, folder.Path("imported.db"));
    if (pg) {
        // The password from a file, never the command line.
        const TPostgresServer server = TPostgresServer::FromEnvironment();
        // Keeps what stands before the first ";Password=", so whatever follows the password is
        // dropped as well.
        options.Target = db->ConnectString().section(";Password=", 0, 0);
        ASSERT_FALSE(options.Target.contains("Password"));
        options.PasswordFile = folder.WriteBytes("pw", server.password.toUtf8() + "\n");
    }
    QStringList lines;
    // The first callback gets the result lines that are checked at the end, the second the
    // progress lines, which are ignored here.
    TAccessImport import([&](const QString& l) { lines.append(l); }, [](const QString&) {});
    ASSERT_TRUE(import.Run(options)) << import.Error().toStdString();

    TAccessFile file;
    ASSERT_TRUE(file.Open(source));
    ASSERT_FALSE(file.Tables().isEmpty());
    QSqlDatabase target = QSqlDatabase::addDatabase(pg ? "QPSQL" : "QSQLITE", "imported");
    if (pg) {
        const TPostgresServer server = TPostgresServer::FromEnvironment();
        target.setHostName(server.host);
        target.setPort(server.port.toInt());
        target.setUserName(server.user);
        target.setPassword(server.password);
        // Cuts the database name out of the connection string: "Initial Catalog=shell_1a;"
        // followed by more gives shell_1a.
        target.setDatabaseName(
            db->ConnectString().section("Initial Catalog=", 1).section(';', 0, 0));
    } else {
        target.setDatabaseName(options.Target);
    }
    ASSERT_TRUE(target.open()) << target.lastError().text().toStdString();
    for (const TAccessTable& table : file.Tables()) {
        SCOPED_TRACE(table.Name.toStdString());
        Rows expected = libraryRows(source, table.Name);
        // Guards the comparison: without it, a table the library failed to read would match one
        // that arrived empty.
        ASSERT_FALSE(expected.isEmpty());
        QSqlQuery q(target);
        ASSERT_TRUE(q.exec("SELECT * FROM " + SqlName(table.Name)))
            << q.lastError().text().toStdString();
        // Names as in Access; a server folds plain ones to lower case and
        // matches them in any case, as Access does.
        QStringList names, wanted;
        for (int c = 0; c < q.record().count(); ++c)
            names.append(q.record().fieldName(c));
        // On PostgreSQL a plain name such as ShipperID is expected back as shipperid; a name that
        // is not plain keeps its case, as all names do in SQLite.
        for (const TAccessFile::Column& c : table.Columns)
            wanted.append(pg && IsPlainSqlName(c.Name) ? c.Name.toLower() : c.Name);
        EXPECT_EQ(names, wanted);

        Rows actual;
        int nulls = 0;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < table.Columns.size(); ++c) {
                nulls += q.value(c).isNull();
                row.append(asLibraryText(q.value(c), table.Columns[c]));
            }
            actual.append(row);
        }
        // Neither side promises a row order, so both are sorted and compared as whole sets,
        // duplicates included. The decimals must be rewritten first, since "9" and "9.0000" could
        // sort differently against their neighbours.
        for (Rows* rows : {&expected, &actual}) {
            for (QStringList& row : *rows)
                for (int c = 0; c < table.Columns.size(); ++c)
                    if (isDecimal(table.Columns[c]))
                        row[c] = atScale(row[c], table.Columns[c]);
            std::sort(rows->begin(), rows->end());
        }
        EXPECT_EQ(actual, expected);
        EXPECT_TRUE(
            lines.contains(QStringLiteral("%1: %2 rows").arg(table.Name).arg(expected.size())))
            << lines.join('\n').toStdString();
    }
    // One line per table, and one more for the relationships.
    EXPECT_EQ(lines.size(), file.Tables().size() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, AccessImport,
    ::testing::Values(ImportCase{"northwind.mdb", TTestDatabase::Kind::SQLite},
                      ImportCase{"northwind.mdb", TTestDatabase::Kind::PostgreSQL},
                      ImportCase{"student.mdb", TTestDatabase::Kind::SQLite},
                      ImportCase{"student.mdb", TTestDatabase::Kind::PostgreSQL}),
    [](const auto& info) {
        // GoogleTest allows no dot in a test name, so the extension is cut: northwind.mdb on
        // SQLite becomes northwind_SQLite.
        return QString(QString::fromLatin1(info.param.fixture).section('.', 0, 0) + '_' +
                       KindName(info.param.kind))
            .toStdString();
    });

// Keys, relationships and NULLs, which a comparison of texts cannot see.
TEST(AccessImportKeys, NullsKeysAndRelationshipsComeOver)
{
    REQUIRE_ACCESS_FIXTURE(source, "northwind.mdb");
    int emptyRegions = 0;
    const Rows customers = libraryRows(source, "Customers");
    for (const QStringList& row : customers)
        emptyRegions += row.value(6).isEmpty(); // Region
    // With no empty region in the source, the NULL checks below would prove nothing.
    ASSERT_GT(emptyRegions, 0);
    for (const auto kind : {TTestDatabase::Kind::SQLite, TTestDatabase::Kind::PostgreSQL}) {
        SCOPED_TRACE(KindName(kind));
        auto db = TTestDatabase::Create(kind);
        ASSERT_TRUE(db);
        TTestFolder folder;
        const bool pg = kind == TTestDatabase::Kind::PostgreSQL;
        const QString file = folder.Path("nw.db");
        TAccessImport import([](const QString&) {}, [](const QString&) {});
        ASSERT_TRUE(import.Run(importing(source, pg ? db->ConnectString() : file)))
            << import.Error().toStdString();
        EXPECT_EQ(import.ForeignKeys(), 7);
        if (!pg) {
            // The imported file, reached as any SQLite database.
            QSqlDatabase s = QSqlDatabase::addDatabase("QSQLITE", "nw");
            s.setDatabaseName(file);
            ASSERT_TRUE(s.open());
            QSqlQuery q(s);
            // SQLite comparisons give 1 or 0, so each sum counts rows. For a NULL region the
            // second comparison is itself NULL, which sum leaves out; every empty region must thus
            // be counted by the first sum and none by the second.
            ASSERT_TRUE(q.exec("select sum(Region is null), sum(Region = '') from Customers"));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), emptyRegions);
            EXPECT_EQ(q.value(1).toInt(), 0);
            EXPECT_FALSE(q.exec("insert into Shippers (ShipperID) values (1)"));
            ASSERT_TRUE(q.exec("pragma foreign_key_list(Products)"));
            QStringList references;
            while (q.next())
                references.append(q.value("table").toString() + '.' + q.value("to").toString());
            references.sort();
            EXPECT_EQ(references, QStringList({"Categories.CategoryID", "Suppliers.SupplierID"}));
            s.close();
            continue;
        }
        EXPECT_EQ(db->Rows("select count(*) from customers where region is null"),
                  Rows({{QString::number(emptyRegions)}}));
        EXPECT_EQ(db->Rows("select count(*) from customers where region = ''"), Rows({{"0"}}));
        // The server holds the keys: a second row of a key and a product of
        // no category are refused.
        const QString cs = db->ConnectString();
        QSqlDatabase own = QSqlDatabase::addDatabase("QPSQL", "nwpg");
        const TPostgresServer server = TPostgresServer::FromEnvironment();
        own.setHostName(server.host);
        own.setPort(server.port.toInt());
        own.setUserName(server.user);
        own.setPassword(server.password);
        own.setDatabaseName(cs.section("Initial Catalog=", 1).section(';', 0, 0));
        ASSERT_TRUE(own.open());
        QSqlQuery p(own);
        EXPECT_FALSE(p.exec("insert into shippers (shipperid) values (1)"));
        EXPECT_FALSE(p.exec("insert into products (productid, categoryid) values (1000, 999)"));
        // The counterpart of the insert before it: the same columns with an existing category go
        // in, so the refusal of 999 came from the category and not from a column left out. The
        // refused row left 1000 free.
        EXPECT_TRUE(p.exec("insert into products (productid, categoryid) values (1000, 1)"))
            << p.lastError().text().toStdString();
        own.close();
    }
}

ToolRun ffdcheck(const QStringList& args)
{
    return RunFfdcheck(args);
}

// Applies RC4 to length bytes in place. The cipher only XORs a key stream onto the data, so a
// second call with the same key restores it; withPassword relies on this. The key must not be
// empty, as its size is a divisor.
void rc4(const QByteArray& key, char* data, int length)
{
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = i;
    // Shuffles the table by the key, repeated as needed. With a first key byte of 0xc7, the first
    // round gives j = 0 + 0 + 199 and swaps entries 0 and 199.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xff];
    }
}

// A copy of a Jet 4 file with a database password set in its first page, as
// Access keeps one: masked by the creation date, the block under RC4.
QByteArray withPassword(QByteArray file, const QString& password)
{
    const QByteArray key("\xc7\xda\x39\x6b", 4);
    // Decrypts bytes 0x18 to 0x97, which hold both the password field (0x42 to 0x69) and the date
    // (0x72 to 0x79). Both can be handled only between this call and the matching one below, and
    // the file must have at least 0x98 bytes.
    rc4(key, file.data() + 0x18, 128);
    // The cast drops the time of day: a date of 36000.75 gives 36000, or 0x8CA0, and so the mask
    // bytes a0 8c 00 00.
    const auto date = static_cast<qint32>(qFromLittleEndian<double>(file.constData() + 0x72));
    char mask[4];
    qToLittleEndian(date, mask);
    QByteArray raw(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    // The field is 40 bytes, or 20 UTF-16 units: a longer password is cut, a shorter one padded
    // with zeros. Where the padding is zero, the mask itself is stored.
    raw.resize(40, '\0');
    for (int i = 0; i < 40; ++i)
        file[0x42 + i] = raw[i] ^ mask[i % 4];
    rc4(key, file.data() + 0x18, 128);
    return file;
}

// What the command refuses, with its exit status and reason; nothing is
// left at the target after a refusal.
TEST(AccessImportCommand, RefusesWithExitStatusAndReason)
{
    REQUIRE_ACCESS_FIXTURE(source, "student.mdb");
    TTestFolder folder;
    const QByteArray original = ReadAll(source);
    ASSERT_FALSE(original.isEmpty());
    const QString text = folder.WriteBytes("notes.mdb", "just some text\n");
    const QString office = folder.WriteBytes(
        "office.accdb", QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray(4096, 0));
    const QString locked = folder.WriteBytes("locked.mdb", withPassword(original, "秘密"));
    const QString kept = folder.WriteBytes("kept.db", "mine");
    // Status 1 is expected where the source or the target's state stops the import, 2 where the
    // command line itself is wrong. The reason need only occur somewhere in the error output.
    struct Case {
        const char* what;
        QStringList args;
        int exit;
        QString reason;
    } cases[] = {
        {"not an Access file", {text, "--to", folder.Path("a.db")}, 1, "not an Access database"},
        {"Office-encrypted", {office, "--to", folder.Path("b.db")}, 1, "encrypted"},
        {"password", {locked, "--to", folder.Path("c.db")}, 1, "password"},
        {"no source", {folder.Path("none.mdb"), "--to", folder.Path("d.db")}, 1, "cannot open"},
        {"existing target", {source, "--to", kept}, 1, "--overwrite"},
        {"target folder missing", {source, "--to", folder.Path("no/such/e.db")}, 1, "cannot write"},
        {"no --to", {source}, 2, "--to"},
        {"unknown option", {source, "--to", folder.Path("f.db"), "--fast"}, 2, "--fast"},
        {"MySQL target", {source, "--to", "Provider=MySQL;Data Source=h"}, 2, "SQLite file or"},
        {"bad string", {source, "--to", "Provider=PostgreSQL;Port=x"}, 2, "port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = ffdcheck(QStringList{"import-access"} + c.args);
        EXPECT_EQ(run.exitCode, c.exit) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        // A refusal writes to the error stream alone, so a script reading the output gets nothing
        // it could take for a result.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    EXPECT_EQ(ReadAll(kept), "mine");
    // The refused imports made nothing, not even their temporary files.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList({"kept.db", "locked.mdb", "notes.mdb", "office.accdb"}));
    // The fixture itself has no password: the check reads the real field.
    EXPECT_EQ(TAccessFile::RefusalOf(source), QString());

    // --overwrite replaces the file, and says what came over.
    const ToolRun run = ffdcheck({"import-access", source, "--to", kept, "--overwrite"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "suser: 1 rows\nstudent: 2 rows\nSheet1: 1770 rows\n"
                       "0 relationships as foreign keys\n");
    EXPECT_TRUE(ReadAll(kept).startsWith("SQLite format 3"));
}

// On a server, existing tables are refused unless --overwrite, and then replaced.
TEST(AccessImportCommand, ServerTablesRefusedUnlessOverwrite)
{
    REQUIRE_ACCESS_FIXTURE(source, "student.mdb");
    auto db = TTestDatabase::Create(TTestDatabase::Kind::PostgreSQL);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("create table student (x integer)"));
    ToolRun run = ffdcheck({"import-access", source, "--to", db->ConnectString()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("already has the tables student")) << run.err.toStdString();
    // A table that did not exist before is still missing, so the refusal came before any part of
    // the import was kept.
    EXPECT_FALSE(db->TableExists("sheet1"));
    run = ffdcheck({"import-access", source, "--to", db->ConnectString(), "--overwrite"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The two rows are those of the fixture; the table made above had none.
    EXPECT_EQ(db->Rows("select count(*) from student"), Rows({{"2"}}));
}

// ffdcheck check on an Access project gives the command that imports its
// file; run as given, it makes the copy that the advised string then reaches.
TEST(AccessProject, CheckGivesTheCommandThatImportsItsFile)
{
    REQUIRE_ACCESS_FIXTURE(source, "student.mdb");
    TTestFolder folder;
    // Lays out an installation with the database under Data, while the project's string names a
    // Windows path. The check has to find the file by its name, student.mdb, below this folder.
    folder.WriteBytes("Data/student.mdb", ReadAll(source));
    folder.WriteGbk("system.ini", "[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\nTool0=stu\n"
                                  "[ToolsNameOptions]\nstu=学生\n");
    const QString project = folder.WriteGbk(
        "Projects/stu/stu.FFD",
        "[DatabaseOptions]\nConnectString=Provider=Microsoft.Jet.OLEDB.4.0;Data "
        "Source=D:\\学校\\student.mdb\nTableCount=1\n[TableDetailOptions]\nTableName0=student\n");
    ToolRun run = ffdcheck({"check", project});
    EXPECT_EQ(run.exitCode, 1);
    const QString file = QDir(folder.Path()).filePath("Data/student.mdb");
    // The section call drops what follows the last dot, so /tmp/x/Data/student.mdb is to be
    // imported into /tmp/x/Data/student.db. The quotes keep a path with spaces in one piece.
    const QString command =
        "ffdcheck import-access \"" + file + "\" --to \"" + file.section('.', 0, -2) + ".db\"";
    ASSERT_TRUE(run.out.contains(command)) << run.out.toStdString();
    ASSERT_TRUE(run.out.contains(u"须先导入"_qs));

    // Splitting honours the quotes, and mid(1) removes the program's name, which the helper
    // supplies with its full path.
    run = ffdcheck(QProcess::splitCommand(command).mid(1));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The project is checked again without having been edited: now that the copy exists, the
    // output should contain the connection string to change to.
    const QString advised = run.out.isEmpty() ? QString() : ffdcheck({"check", project}).out;
    const QString newString =
        advised.section(u"ConnectString 改为："_qs, 1).section('\n', 0, 0).trimmed();
    ASSERT_EQ(newString, "Provider=SQLite;Data Source=" + file.section('.', 0, -2) + ".db");
    // Rewrites the project with the advised string taken from the output, not with one made up
    // here, so the test shows that the advice works as printed.
    folder.WriteGbk("Projects/stu/stu.FFD",
                    "[DatabaseOptions]\nConnectString=" + newString +
                        "\nTableCount=1\n[TableDetailOptions]\nTableName0=student\n"
                        "[TableIndexOptions]\nstudent=sid\n[TableTreeNameOptions]\nstudent=sname\n"
                        "[FieldNameOptions]\nstudent=sid+sname\n");
    // Reached now: what is left is the table's own business (no RecFlag yet).
    run = ffdcheck({"check", project});
    EXPECT_EQ(run.out.trimmed(), "table student: has no RecFlag column") << run.err.toStdString();
}

// A progress line comes at the interval asked for, with the rows so far.
TEST(AccessImportProgress, ReportsRowsSoFar)
{
    REQUIRE_ACCESS_FIXTURE(source, "student.mdb");
    TTestFolder folder;
    QStringList progress;
    TAccessImport import([](const QString&) {}, [&](const QString& l) { progress.append(l); });
    TAccessImport::Options options = importing(source, folder.Path("s.db"));
    // An interval of zero makes a line due after every row, which gives the count an exact value.
    options.ProgressMs = 0;
    ASSERT_TRUE(import.Run(options)) << import.Error().toStdString();
    // The fixture's tables have 1, 2 and 1770 rows, in that order. Entry 0 therefore belongs to
    // suser, 1 and 2 to student, and entry 3 is the first of Sheet1, where the count starts again
    // at 1.
    EXPECT_EQ(progress.size(), 1 + 2 + 1770);
    EXPECT_EQ(progress.value(3), "Sheet1: 1 rows so far");
    EXPECT_EQ(progress.last(), "Sheet1: 1770 rows so far");
}

} // namespace
