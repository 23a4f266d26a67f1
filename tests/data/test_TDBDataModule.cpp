/*
 * Runs the data module against real databases and checks what it reads, writes and reports. The
 * shared tests run once each for SQLite, PostgreSQL and SQLite through ODBC; a few at the end
 * cover what one product does differently. The fixture keeps two routes to the same database:
 * `module` is the code under test, while `db` creates the tables and reads the results back by
 * itself, so a mistake in the module cannot hide its own effect. Messages meant for the user land
 * in a recorder, and most tests compare its entries exactly, so an extra message fails as surely
 * as a missing one.
 */
#include "TestDatabase.h"

#include "TBrowControl.h"
#include "TConnectString.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TINIParams.h"
#include "TMessages.h"
#include "TSelectBuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = TTestDatabase::Kind;
using MsgKind = TMessages::Kind;
using Entry = TMessageRecorder::Entry;

// The expected form of an error message. The last member stays empty, so a recorded entry that
// fills it does not compare equal.
Entry error(const QString& text)
{
    return {MsgKind::Error, text, {}};
}

// Reads the rows as text from the first one on, wherever the cursor stood, and leaves the query at
// its end. NULL comes out as empty text here, unlike in db->Rows, which shows it as <null>.
QList<QStringList> allRows(TDBQuery& q)
{
    QList<QStringList> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList row;
        for (int c = 0; c < q.FieldCount(); ++c)
            row.append(q.AsString(c));
        rows.append(row);
    }
    return rows;
}

const char* const PeopleTable = "create table People (ID integer primary key, Name varchar(200), "
                                "Born date, Note text, RecFlag varchar(1))";

// Tests that run alike on every database the module reaches.
class DataModule : public testing::TestWithParam<Kind> {
protected:
    // Each test gets a database of its own, so tests may reuse table names. If it cannot be made,
    // the fatal assertion keeps the test body from running.
    void SetUp() override
    {
        db = TTestDatabase::Create(GetParam());
        ASSERT_TRUE(db);
        cs = db->ConnectString();
    }

    // Fills the table through `db`, so the module has opened nothing yet when a test begins to
    // count. The rows differ on purpose: one Note has text, one is empty and one is NULL, and the
    // names hold a quote and Chinese characters.
    void people()
    {
        ASSERT_TRUE(db->Exec(PeopleTable));
        ASSERT_TRUE(db->Exec("insert into People values (1, 'Ann', '2001-02-03', 'x', '0')"));
        ASSERT_TRUE(db->Exec("insert into People values (2, '张三', '1999-12-31', '', '1')"));
        ASSERT_TRUE(db->Exec("insert into People values (3, 'O''Neil', '1980-01-01', null, '0')"));
    }

    // Declared first and so destroyed last: the module and the recorder are gone before the
    // database is.
    std::unique_ptr<TTestDatabase> db;
    QString cs;
    TScopedMessageRecorder messages;
    TDBDataModule module{"/nonexistent/"};
};

TEST_P(DataModule, SameConnectStringOpensOnce)
{
    people();
    TDBQuery q;
    ASSERT_TRUE(module.Connect(cs));
    EXPECT_TRUE(module.Connect(cs));
    module.OpenQuery(cs, "select ID from People", {}, q);
    module.OpenQuery(cs, "select Name from People", {}, q);
    // Two calls of Connect and two queries with the same string share one opening.
    EXPECT_EQ(module.OpenCount(), 1);
    EXPECT_EQ(module.CurrentConnectString(), cs);
    EXPECT_TRUE(messages.entries.isEmpty());
}

TEST_P(DataModule, AnotherStringClosesAndReopens)
{
    people();
    // System B lives in a SQLite file of its own, so the driver changes too.
    QTemporaryDir other;
    const QString otherFile = other.filePath("b.db");
    {
        QFile f(otherFile);
        // Opening for writing creates an empty file, which SQLite accepts as a database without
        // tables.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString b = "Provider=SQLite;Data Source=" + otherFile;
    TDBQuery q;
    module.OpenQuery(cs, "select Name from People where ID=?", {"1"}, q);
    EXPECT_EQ(allRows(q), (QList<QStringList>{{"Ann"}}));
    // Needs no table, so it works in the empty file; the 7 shows that the second database
    // answered.
    module.OpenQuery(b, "select 7", {}, q);
    EXPECT_EQ(allRows(q), (QList<QStringList>{{"7"}}));
    EXPECT_EQ(module.CurrentConnectString(), b);
    module.OpenQuery(cs, "select Name from People where ID=?", {"3"}, q);
    EXPECT_EQ(allRows(q), (QList<QStringList>{{"O'Neil"}}));
    // The first string, the other one and the first again: going back opens anew, as just one
    // connection is kept.
    EXPECT_EQ(module.OpenCount(), 3);
    EXPECT_TRUE(messages.entries.isEmpty());
}

// Walks one result of three rows in both directions and past both ends. The cursor has a place
// before the first row and one after the last.
TEST_P(DataModule, QueryIsFetchedWholeAndWalksBothWays)
{
    people();
    TDBQuery q;
    EXPECT_TRUE(module.OpenQuery(cs, "select ID, Name, Born, Note from People order by ID", {}, q));
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.FieldByName("name"), "Ann"); // names match in any case
    EXPECT_EQ(q.FieldByName("Born"), "2001-02-03");
    EXPECT_EQ(q.FieldByName("ID"), "1");
    q.Last();
    EXPECT_EQ(q.FieldByName("Name"), "O'Neil");
    EXPECT_EQ(q.FieldByName("Note"), ""); // NULL reads as empty text
    // IsNull takes the column's index, here Note. It is the way to tell NULL from an empty text,
    // which read alike.
    EXPECT_TRUE(q.IsNull(3));
    q.Prior();
    EXPECT_EQ(q.FieldByName("Name"), "张三");
    q.Prior();
    // The first of these two steps goes from row 2 to row 1, the second to the place before it,
    // where RecNo is 0.
    q.Prior();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.RecNo(), 0);
    // From before the first row, Next lands on row 1 and does not skip it.
    q.Next();
    EXPECT_EQ(q.FieldByName("ID"), "1");
    q.Last();
    q.Next();
    EXPECT_TRUE(q.Eof());
    // Off the rows a field reads as empty text; it does not keep the last row's value.
    EXPECT_EQ(q.FieldByName("ID"), "");
    EXPECT_TRUE(q.SetRecNo(2));
    EXPECT_EQ(q.FieldByName("ID"), "2");
    // A number beyond the three rows is refused and the cursor stays on row 2.
    EXPECT_FALSE(q.SetRecNo(4));
    EXPECT_EQ(q.FieldByName("ID"), "2");
    EXPECT_EQ(q.FieldIndex("NOTE"), 3);
    EXPECT_EQ(q.FieldIndex("Missing"), -1);
    // An unknown name also reads as empty text with no message, so FieldIndex is the way to find
    // out whether a column exists.
    EXPECT_EQ(q.FieldByName("Missing"), "");
    EXPECT_TRUE(messages.entries.isEmpty());
}

TEST_P(DataModule, EmptyResultIsOpenAtItsEnd)
{
    people();
    TDBQuery q;
    EXPECT_TRUE(module.OpenQuery(cs, "select * from People where ID=?", {"99"}, q));
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());
    // The columns are known even when no row came back.
    EXPECT_EQ(q.FieldCount(), 5);
    EXPECT_TRUE(messages.entries.isEmpty());
}

TEST_P(DataModule, FailedQueryNamesTheStatementAndClosesTheQuery)
{
    people();
    TDBQuery q;
    // Gives the query a good result first, so that the failure below has something to clear.
    module.OpenQuery(cs, "select * from People", {}, q);
    ASSERT_EQ(q.RecordCount(), 3);
    const QString bad = "select Nothing from People where ID=?";
    // True although the statement fails: the return value does not report a bad statement. A
    // caller has to look at Active or at the message.
    EXPECT_TRUE(module.OpenQuery(cs, bad, {"1"}, q));
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.RecordCount(), 0);
    // The message holds the statement with its "?" and not the bound value.
    EXPECT_EQ(messages.entries, QList<Entry>{error(ReadFailed + bad + "\n")});
    // The database's own words stay out of the box; the module keeps them for tools.
    EXPECT_FALSE(module.LastErrorText().isEmpty());
    EXPECT_FALSE(messages.entries[0].text.contains(module.LastErrorText()));
    messages.Clear();
    // The failed statement must leave the connection usable and the query object ready to be
    // opened again.
    module.OpenQuery(cs, "select Name from People where ID=?", {"2"}, q);
    EXPECT_EQ(allRows(q), (QList<QStringList>{{"张三"}}));
    EXPECT_TRUE(messages.entries.isEmpty());
}

TEST_P(DataModule, ExecuteStatementBindsAndReports)
{
    people();
    EXPECT_TRUE(module.ExecuteStatement(cs, "update People set RecFlag=? where ID>=?", {"1", "2"}));
    // IDs 2 and 3 satisfy ID>=2, so two rows count as changed, although row 2 already had the flag
    // 1.
    EXPECT_EQ(module.RowsAffected(), 2);
    EXPECT_EQ(db->Rows("select RecFlag from People order by ID"),
              (QList<QStringList>{{"0"}, {"1"}, {"1"}}));
    EXPECT_TRUE(messages.entries.isEmpty());
    const QString bad = "update People set Nothing=? where ID=?";
    EXPECT_FALSE(module.ExecuteStatement(cs, bad, {"1", "1"}));
    EXPECT_EQ(messages.entries, QList<Entry>{error(WriteFailed + bad + "\n")});
    messages.Clear();
    // Too few values for the places is the statement's failure as well.
    EXPECT_FALSE(module.ExecuteStatement(cs, "update People set Name=? where ID=?", {"x"}));
    EXPECT_EQ(messages.entries.size(), 1);
    // The refused statement must not have run with a missing value: row 1 keeps its name.
    EXPECT_EQ(db->Rows("select Name from People where ID=1"), (QList<QStringList>{{"Ann"}}));
}

// A declared column type and the kind that the module must give it.
struct KindCase {
    const char* type;
    const char* kind;
};

TEST_P(DataModule, FieldKindsFollowTheDeclaredType)
{
    // Kinds follow the declaration, not the look of the values. Real numbers, dates and times
    // count as "Int", but numeric and boolean as "Chr", so the word is a label and no promise of
    // whole numbers.
    const QList<KindCase> cases = {
        {"smallint", "Int"},
        {"integer", "Int"},
        {"bigint", "Int"},
        {"real", "Int"},
        {"double precision", "Int"},
        {"numeric(10,2)", "Chr"},
        {"date", "Int"},
        {"time", "Int"},
        {"timestamp", "Int"},
        {"varchar(10)", "Chr"},
        {"char(3)", "Chr"},
        {"text", "Chr"},
        {"boolean", "Chr"},
        {"BLOB", "Chr"},
        {"varchar(1)", "Chr"},
    };
    QStringList columns, expected;
    for (int i = 0; i < cases.size(); ++i) {
        // BLOB stands for whatever binary type the database has, since PostgreSQL knows no type of
        // that name.
        const QString type =
            cases[i].type == QLatin1String("BLOB") ? db->BlobType() : QString(cases[i].type);
        columns.append(QStringLiteral("c%1 %2").arg(i).arg(type));
        expected.append(cases[i].kind);
    }
    ASSERT_TRUE(db->Exec("create table Kinds (" + columns.join(", ") + ")"));
    // The old entry must be gone afterwards; the list is replaced, not added to.
    QStringList kinds{"stale"};
    EXPECT_TRUE(module.ReadFieldKinds(cs, "Kinds", kinds));
    EXPECT_EQ(kinds, expected);
    EXPECT_TRUE(messages.entries.isEmpty());
}

TEST_P(DataModule, FieldKindsOfAMissingTableLeaveTheListAlone)
{
    QStringList kinds{"Int", "Chr"};
    // Nothing could be read, so the caller's list keeps its two entries. The condition 1=0 in the
    // reported statement fetches columns without rows.
    EXPECT_FALSE(module.ReadFieldKinds(cs, "NoSuchTable", kinds));
    EXPECT_EQ(kinds, (QStringList{"Int", "Chr"}));
    EXPECT_EQ(messages.entries,
              QList<Entry>{error(ColumnsFailed + "select * from NoSuchTable where 1=0 \n")});
}

TEST_P(DataModule, InsertRowsWritesBlanksByColumnType)
{
    // Whole numbers take 0; texts stay as given; dates, decimals, floating
    // figures, flags and times have no blank form a server takes: NULL.
    ASSERT_TRUE(db->Exec("create table Money (ID integer, Amount double precision, "
                         "Price numeric(10,2), Born date, At time, Ready boolean, "
                         "Name varchar(20), RecFlag varchar(1))"));
    // The first row leaves most columns blank. The second has a blank ID and nine values for eight
    // columns; the surplus one is dropped without an error.
    QList<QStringList> rows = {
        {"1", "  ", "", "", " ", "", "", "0"},
        {" ", "2.5", "3.25", "2001-02-03", "08:30:00", "true", "  ", "0", "ignored"}};
    EXPECT_TRUE(module.InsertRows(cs, "Money", rows));
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(u'\n').toStdString();
    // Blanks that are written as NULL stay as they were in the caller's row; only the 0 for a
    // whole number is put back into it.
    EXPECT_EQ(rows[0], (QStringList{"1", "  ", "", "", " ", "", "", "0"}));
    EXPECT_EQ(rows[1][0], "0"); // in the caller's row too
    // Sorted downwards, the row with ID 1 comes first and the one whose blank became 0 second. In
    // Name both the empty text and the two blanks survive.
    EXPECT_EQ(db->Rows("select ID, Amount, Price, Born, At, Ready, Name, RecFlag from Money "
                       "order by ID desc"),
              (QList<QStringList>{{"1", "<null>", "<null>", "<null>", "<null>", "<null>", "", "0"},
                                  {"0", "2.5", "3.25", "2001-02-03",
                                   GetParam() == Kind::PostgreSQL ? "08:30:00.000" : "08:30:00",
                                   "true", "  ", "0"}}));
}

// An update must leave the columns it is not given untouched, above all binary data and NULL,
// which would not survive a trip through text.
TEST_P(DataModule, UpdateRowWritesOnlyTheColumnsItIsGiven)
{
    ASSERT_TRUE(db->Exec(QStringLiteral("create table Kept (ID integer primary key, Name "
                                        "varchar(20), Born date, Data %1, Score integer, "
                                        "RecFlag varchar(1))")
                             .arg(db->BlobType())));
    // The same three bytes, 00 ff 0a, in each product's own notation. The second row is there to
    // show that the key limits the update.
    ASSERT_TRUE(
        db->Exec(QStringLiteral("insert into Kept values (1, 'old', '2001-02-03', %1, "
                                "null, '1'), (2, 'other', null, null, 7, '1')")
                     .arg(GetParam() == Kind::PostgreSQL ? "'\\x00ff0a'::bytea" : "X'00FF0A'")));
    QList<TDBColumn> all;
    ASSERT_TRUE(module.ReadColumns(cs, "Kept", all));
    ASSERT_EQ(all.size(), 6);
    // Name, Born and RecFlag. The key, Data and Score are left out, and the values in the call
    // below must follow this order.
    const QList<TDBColumn> written{all[1], all[2], all[5]};

    EXPECT_TRUE(module.UpdateRow(cs, "Kept", written, {"new", " ", "0"}, "ID", "1"));
    EXPECT_EQ(module.RowsAffected(), 1);
    TDBQuery q;
    module.OpenQuery(cs, "select Name, Born, Data, Score, RecFlag from Kept where ID=1", {}, q);
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.AsString(0), "new");
    EXPECT_TRUE(q.IsNull(1)); // a blank date
    // The length is given because the first byte is zero; without it the expected array would be
    // empty.
    EXPECT_EQ(q.Value(2).toByteArray(), QByteArray("\x00\xff\n", 3));
    EXPECT_TRUE(q.IsNull(3));
    EXPECT_EQ(q.AsString(4), "0");
    EXPECT_EQ(db->Rows("select Name, Score, RecFlag from Kept where ID=2"),
              (QList<QStringList>{{"other", "7", "1"}}));

    // No such key: nothing written, and the count says so.
    EXPECT_TRUE(module.UpdateRow(cs, "Kept", written, {"x", "", "0"}, "ID", "3"));
    // True with a count of 0 is how a caller learns that the row is no longer there.
    EXPECT_EQ(module.RowsAffected(), 0);
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(u'\n').toStdString();
}

TEST_P(DataModule, InsertRowsStopsAtTheFirstFailure)
{
    ASSERT_TRUE(db->Exec("create table Keys (ID integer primary key, RecFlag varchar(1))"));
    // The second row repeats the key of the first and must fail; the third is valid, so its
    // absence shows that the loop stopped.
    QList<QStringList> rows = {{"1", "0"}, {"1", "0"}, {"2", "0"}};
    EXPECT_FALSE(module.InsertRows(cs, "Keys", rows));
    EXPECT_EQ(messages.entries,
              QList<Entry>{error(WriteFailed + "INSERT INTO Keys VALUES (?,?)\n")});
    // Without a transaction around the call the first row stays. A caller who wants all or nothing
    // has to begin one.
    EXPECT_EQ(db->Rows("select ID from Keys"), (QList<QStringList>{{"1"}}));
}

// Rows are checked one by one as they are sent, not all beforehand: the first is stored, the
// second has two values for three columns and stops the run, and the third is not tried.
TEST_P(DataModule, InsertRowsRefusesAShortRowBeforeSendingIt)
{
    ASSERT_TRUE(db->Exec("create table Keys (ID integer, Name varchar(9), RecFlag varchar(1))"));
    QList<QStringList> rows = {{"1", "a", "0"}, {"2", "b"}, {"3", "c", "0"}};
    EXPECT_FALSE(module.InsertRows(cs, "Keys", rows));
    EXPECT_EQ(messages.entries, QList<Entry>{error(u"你的数据值列表不完整,请检查!"_qs)});
    EXPECT_EQ(db->Rows("select ID from Keys"), (QList<QStringList>{{"1"}}));
}

// The columns are read before anything is inserted, so the message names that select and no
// INSERT.
TEST_P(DataModule, InsertRowsIntoAMissingTableSendsNothing)
{
    QList<QStringList> rows = {{"1"}};
    EXPECT_FALSE(module.InsertRows(cs, "Nowhere", rows));
    EXPECT_EQ(messages.entries,
              QList<Entry>{error(ColumnsFailed + "select * from Nowhere where 1=0 \n")});
}

// Texts that break statements built by pasting values.
const QStringList AwkwardTexts = {
    "O'Neil",
    "\"quoted\" and 'single' ''doubled''",
    "a;b; drop table People; --",
    "line one\nline two\r\nline three\rend",
    u"中文：张三、李四（北京）"_qs,
    "'); delete from People where ('1'='1",
    "Robert'); DROP TABLE Students;--",
    "what? ?? :name $1 %s \\ \\\\ /* */",
    "  leading and trailing  ",
    u"混合 mixed 'テキスト' ; \t tab"_qs,
};

// Sends each text through insert, search and update, and compares it byte for byte. Any step that
// pasted the value into the statement would break on a quote, a semicolon or a question mark.
TEST_P(DataModule, AwkwardTextsRoundTripUnchanged)
{
    ASSERT_TRUE(db->Exec("create table Texts (ID integer, Body varchar(200), RecFlag varchar(1))"));
    QList<QStringList> rows;
    for (int i = 0; i < AwkwardTexts.size(); ++i)
        rows.append({QString::number(i + 1), AwkwardTexts[i], "0"});
    ASSERT_TRUE(module.InsertRows(cs, "Texts", rows));
    EXPECT_TRUE(messages.entries.isEmpty());

    // Stored as given, seen through the test's own connection.
    const QList<QStringList> stored = db->Rows("select Body from Texts order by ID");
    ASSERT_EQ(stored.size(), AwkwardTexts.size());
    for (int i = 0; i < AwkwardTexts.size(); ++i)
        EXPECT_EQ(stored[i][0], AwkwardTexts[i]);

    // Read back through the module, each one found by itself as a bound value.
    TINIParams c;
    c.TableName = QStringList{"Texts"};
    // Body is made the key column, so that the builder compares the awkward text itself and not a
    // harmless number.
    c.TableIndexOptions = QStringList{"Body"};
    c.FieldNameOptions = QStringList{"ID+Body"};
    const TSelectBuilder builder(c, "", "0");
    for (int i = 0; i < AwkwardTexts.size(); ++i) {
        TDBQuery q;
        module.OpenQuery(cs, builder.BuildViewSelect(0, "", AwkwardTexts[i], false, true), q);
        // Exactly one row must match. A text that altered the condition would bring none or
        // several.
        ASSERT_EQ(q.RecordCount(), 1) << i;
        EXPECT_EQ(q.FieldByName("Body"), AwkwardTexts[i]);
        EXPECT_EQ(q.FieldByName("ID"), QString::number(i + 1));
    }
    // And changed through a statement, still bound.
    for (int i = 0; i < AwkwardTexts.size(); ++i)
        ASSERT_TRUE(
            module.ExecuteStatement(cs, "update Texts set Body=? where ID=?",
                                    {AwkwardTexts[i] + AwkwardTexts[i], QString::number(i + 1)}));
    const QList<QStringList> changed = db->Rows("select Body from Texts order by ID");
    for (int i = 0; i < AwkwardTexts.size(); ++i)
        EXPECT_EQ(changed[i][0], AwkwardTexts[i] + AwkwardTexts[i]);
    EXPECT_TRUE(db->TableExists("Texts"));
    EXPECT_TRUE(messages.entries.isEmpty());
}

// Names come from project files; one that the database refuses is that statement's failure.
TEST_P(DataModule, RejectedNamesGiveTheStatementMessage)
{
    people();
    struct NameCase {
        const char* table;
        const char* fields;
        const char* key;
    } cases[] = {
        {"No Such Table", "ID+Name", "ID"},
        {"People", "ID+Missing", "ID"},
        {"People", "ID+Name", "Missing"},
        {"People", "ID,Name from People; drop table People; --", "ID"},
        {"People; drop table People", "ID", "ID"},
        {"People", "编号+姓名", "ID"},
    };
    for (const NameCase& k : cases) {
        messages.Clear();
        TINIParams c;
        c.TableName = QStringList{QString::fromUtf8(k.table)};
        c.TableIndexOptions = QStringList{QString::fromUtf8(k.key)};
        c.FieldNameOptions = QStringList{QString::fromUtf8(k.fields)};
        c.DBParamsNameOptions = QStringList{"DBMS Name"};
        c.DBParamsValueOptions = QStringList{db->DbmsName()};
        const TSelectBuilder builder(c, "", "0");
        // The plain select and the paged one are built separately, so a bad name has to fail in
        // both.
        for (const TStatement& s : {builder.BuildSelect(0, "", "1", false, true),
                                    builder.BuildPageSelect(0, "", "1", false, true, true)}) {
            // Cleared for each statement, since the comparison below expects its message alone.
            messages.Clear();
            TDBQuery q;
            module.OpenQuery(cs, s, q);
            EXPECT_FALSE(q.Active()) << s.Text.toStdString();
            EXPECT_EQ(messages.entries, QList<Entry>{error(ReadFailed + s.Text + "\n")});
        }
        messages.Clear();
        QStringList kinds;
        // Reading kinds uses only the table name. It succeeds wherever that is plain People,
        // however wrong the field or key is.
        EXPECT_EQ(module.ReadFieldKinds(cs, c.TableName[0], kinds),
                  k.table == QLatin1String("People"));
    }
    // An empty field list: PostgreSQL takes a select of no columns, the others refuse it.
    {
        messages.Clear();
        TINIParams c;
        c.TableName = QStringList{"People"};
        c.TableIndexOptions = QStringList{"ID"};
        c.FieldNameOptions = QStringList{""};
        TDBQuery q;
        const TStatement s = TSelectBuilder(c, "", "0").BuildSelect(0, "", "", false, true);
        module.OpenQuery(cs, s, q);
        if (GetParam() == Kind::PostgreSQL) {
            EXPECT_EQ(q.FieldCount(), 0);
            EXPECT_EQ(q.RecordCount(), 3);
            EXPECT_TRUE(messages.entries.isEmpty());
        } else {
            EXPECT_EQ(messages.entries, QList<Entry>{error(ReadFailed + s.Text + "\n")});
        }
    }
    // Nothing smuggled in ran.
    EXPECT_EQ(db->Rows("select count(*) from People"), (QList<QStringList>{{"3"}}));
}

TEST_P(DataModule, PagesOfTheLimitDialectOnTheDatabase)
{
    ASSERT_TRUE(db->Exec("create table Dept (DeptID integer primary key, Name varchar(20), "
                         "RecFlag varchar(1))"));
    ASSERT_TRUE(db->Exec("create table Person (PersonID integer primary key, DeptID integer, "
                         "Name varchar(20), RecFlag varchar(1))"));
    // 30 people in department 1, every fifth binned; 5 in department 2.
    QList<QStringList> rows;
    // IDs divisible by 5 get RecFlag 1: 5 to 30 in department 1, and 35 in department 2. The gaps
    // they leave show whether a page is counted after filtering or before.
    for (int i = 1; i <= 35; ++i)
        rows.append({QString::number(i), i <= 30 ? "1" : "2", QStringLiteral("p%1").arg(i),
                     i % 5 == 0 ? "1" : "0"});
    ASSERT_TRUE(module.InsertRows(cs, "Person", rows));

    TINIParams c;
    // The lists run in parallel by level: index 0 is Dept and index 1 is Person, which is the
    // level asked for below.
    c.TableName = QStringList{"Dept", "Person"};
    c.TableIndexOptions = QStringList{"DeptID", "PersonID"};
    c.FieldNameOptions = QStringList{"DeptID+Name", "PersonID+Name"};
    c.DBParamsNameOptions = QStringList{"DBMS Name"};
    c.DBParamsValueOptions = QStringList{db->DbmsName()};
    TBrowControl paging;
    paging.SetFresh(true);
    // Four rows to a page, few enough for several pages within one department.
    paging.SetPageSize(4);

    // Fetches one page of persons and returns their IDs in the order delivered. `flag` picks the
    // RecFlag value, an empty `parent` means all departments, and `bound` is the ID where the page
    // begins.
    auto ids = [&](const QString& flag, const QString& parent, const QString& bound, bool asc,
                   bool up) {
        TDBQuery q;
        module.OpenQuery(
            cs,
            TSelectBuilder(c, "", flag, &paging).BuildPageSelect(1, parent, bound, false, asc, up),
            q);
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out.append(q.FieldByName("PersonID"));
        return out;
    };
    EXPECT_EQ(ids("0", "1", "1", true, true), (QStringList{"1", "2", "3", "4"}));
    // The bound itself belongs to the page, as the call above shows, but 5 is binned, so the page
    // starts at 6 and still holds four rows.
    EXPECT_EQ(ids("0", "1", "5", true, true), (QStringList{"6", "7", "8", "9"}));
    // Downwards from 30, which is binned as well, the page starts at 29.
    EXPECT_EQ(ids("0", "1", "30", false, false), (QStringList{"29", "28", "27", "26"}));
    // A short last page: 30 is binned and 31 belongs to department 2. Without a parent, the next
    // call goes on to 31 and 32.
    EXPECT_EQ(ids("0", "1", "28", true, true), (QStringList{"28", "29"}));
    EXPECT_EQ(ids("0", "", "28", true, true), (QStringList{"28", "29", "31", "32"}));
    EXPECT_EQ(ids("1", "1", "1", true, true), (QStringList{"5", "10", "15", "20"}));
    EXPECT_EQ(ids("1", "2", "0", true, true), (QStringList{"35"}));
    // A department without persons gives an empty page and no message.
    EXPECT_EQ(ids("0", "3", "0", true, true), QStringList{});
    EXPECT_TRUE(messages.entries.isEmpty());
}

TEST_P(DataModule, TransactionsKeepWorkWholeOrNotAtAll)
{
    people();
    // A record save: delete, then insert, in one transaction.
    ASSERT_TRUE(module.BeginTransaction(cs));
    EXPECT_TRUE(module.InTransaction());
    // This delete succeeds and the insert after it fails, so only the rollback can bring Ann back.
    EXPECT_TRUE(module.ExecuteStatement(cs, "delete from People where ID=?", {"1"}));
    QList<QStringList> bad = {{"2", "dup", "2000-01-01", "", "0"}}; // ID 2 exists
    EXPECT_FALSE(module.InsertRows(cs, "People", bad));
    EXPECT_TRUE(module.RollbackTransaction());
    EXPECT_FALSE(module.InTransaction());
    // Read over the other connection, so it shows what the database really holds after the
    // rollback.
    EXPECT_EQ(db->Rows("select Name from People where ID=1"), (QList<QStringList>{{"Ann"}}));

    // The failed insert has left its message; from here on none is expected.
    messages.Clear();
    ASSERT_TRUE(module.BeginTransaction(cs));
    EXPECT_TRUE(module.ExecuteStatement(cs, "delete from People where ID=?", {"1"}));
    QList<QStringList> good = {{"1", "Anne", "2001-02-03", "y", "0"}};
    EXPECT_TRUE(module.InsertRows(cs, "People", good));
    EXPECT_TRUE(module.CommitTransaction());
    EXPECT_EQ(db->Rows("select Name from People where ID=1"), (QList<QStringList>{{"Anne"}}));
    // Committing with nothing open returns false and stays silent, as the next line confirms.
    EXPECT_FALSE(module.CommitTransaction()); // none open
    EXPECT_TRUE(messages.entries.isEmpty());
}

// Changing databases closes the connection with the work still open. That work must be dropped,
// not committed on the way out.
TEST_P(DataModule, SwitchingDatabasesRollsAnOpenTransactionBack)
{
    people();
    QTemporaryDir other;
    const QString otherFile = other.filePath("b.db");
    {
        QFile f(otherFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(module.BeginTransaction(cs));
    EXPECT_TRUE(module.ExecuteStatement(cs, "delete from People", {}));
    // Has no Provider, so it counts as SQLite.
    ASSERT_TRUE(module.Connect("Data Source=" + otherFile));
    EXPECT_FALSE(module.InTransaction());
    // All three rows are back, though the delete had already run inside the transaction.
    EXPECT_EQ(db->Rows("select count(*) from People"), (QList<QStringList>{{"3"}}));
}

INSTANTIATE_TEST_SUITE_P(Databases, DataModule,
                         testing::Values(Kind::SQLite, Kind::PostgreSQL, Kind::OdbcSQLite),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// Tests of one product's own behaviour.

TEST(DataModuleSQLite, ColumnWithoutTypeCannotBeWritten)
{
    auto db = TTestDatabase::Create(Kind::SQLite);
    ASSERT_TRUE(db);
    // SQLite allows a column without a type. It stands in the middle, so there is one good column
    // before it.
    ASSERT_TRUE(db->Exec("create table Loose (ID integer, Anything, RecFlag varchar(1))"));
    TScopedMessageRecorder messages;
    TDBDataModule module;
    QStringList kinds{"x"};
    EXPECT_FALSE(module.ReadFieldKinds(db->ConnectString(), "Loose", kinds));
    // Unlike with a missing table, the list has been started afresh: "x" is gone and only the kind
    // of ID was added before the stop.
    EXPECT_EQ(kinds, QStringList{"Int"}); // the columns before it stay
    EXPECT_EQ(messages.entries,
              QList<Entry>{error(u"表 Loose 的字段 Anything 的类型定义未知,不能进行数据操作"_qs)});
    messages.Clear();
    QList<QStringList> rows = {{"1", "a", "0"}};
    // Inserting needs the column types too, so it is refused with one message and no row is
    // written.
    EXPECT_FALSE(module.InsertRows(db->ConnectString(), "Loose", rows));
    EXPECT_EQ(messages.entries.size(), 1);
    EXPECT_EQ(db->Rows("select count(*) from Loose"), (QList<QStringList>{{"0"}}));
}

TEST(DataModuleSQLite, RelativeFileIsFoundBelowTheProgramFolder)
{
    QTemporaryDir program;
    QDir(program.path()).mkpath("Data");
    {
        QFile f(program.filePath("Data/book.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TScopedMessageRecorder messages;
    TDBDataModule module(program.path() + "/");
    EXPECT_EQ(module.ProgramFolder(), program.path() + "/");
    // A backslash path, as a Windows project would have it, must lead to Data/book.db below the
    // program folder.
    const QString cs = "Provider=SQLite;Data Source=Data\\book.db";
    ASSERT_TRUE(module.ExecuteStatement(cs, "create table T (ID integer, RecFlag varchar(1))", {}));
    QList<QStringList> rows = {{"5", "0"}};
    ASSERT_TRUE(module.InsertRows(cs, "T", rows));
    // A separate Qt connection with a name of its own looks into the expected file. Had the module
    // created a database elsewhere, the table would be missing here.
    QSqlDatabase check = QSqlDatabase::addDatabase("QSQLITE", "relative-check");
    check.setDatabaseName(program.filePath("Data/book.db"));
    ASSERT_TRUE(check.open());
    EXPECT_TRUE(check.tables().contains("T"));
    check.close();
    // Qt wants no handle left when a connection is removed, so the variable is emptied first;
    // otherwise it warns that the connection is still in use.
    check = QSqlDatabase();
    QSqlDatabase::removeDatabase("relative-check");
    EXPECT_TRUE(messages.entries.isEmpty());
}

// An Access project shows how to import its file, not the connection message.
TEST(DataModuleAccess, AccessFileIsToldToBeImported)
{
    TScopedMessageRecorder messages;
    TDBDataModule module("/opt/shell/");
    const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Data\\x.mdb";
    EXPECT_FALSE(module.Connect(cs));
    ASSERT_EQ(messages.entries.size(), 1);
    EXPECT_EQ(messages.entries[0].kind, MsgKind::Error);
    // The module must pass on the parser's reason word for word, with its own folder as the base,
    // and add no second message.
    EXPECT_EQ(messages.entries[0].text, TConnectString::Parse(cs, "/opt/shell/").Error());
    EXPECT_TRUE(messages.entries[0].text.contains(
        "ffdcheck import-access \"/opt/shell/Data/x.mdb\" --to \"/opt/shell/Data/x.db\""));
}

TEST(DataModulePostgreSQL, TableWithoutColumnsIsAWarning)
{
    auto db = TTestDatabase::Create(Kind::PostgreSQL);
    ASSERT_TRUE(db);
    // PostgreSQL permits a table with no columns at all.
    ASSERT_TRUE(db->Exec("create table Bare ()"));
    TScopedMessageRecorder messages;
    TDBDataModule module;
    QStringList kinds{"Int"};
    // Reading succeeds and empties the list, but warns; the missing columns are not treated as an
    // error here. An insert into the same table, further down, does return false.
    EXPECT_TRUE(module.ReadFieldKinds(db->ConnectString(), "Bare", kinds));
    EXPECT_TRUE(kinds.isEmpty());
    EXPECT_EQ(messages.entries,
              (QList<Entry>{{MsgKind::Warning, u"表 Bare 没有任何字段!"_qs, {}}}));
    messages.Clear();
    QList<QStringList> rows = {{"1"}};
    EXPECT_FALSE(module.InsertRows(db->ConnectString(), "Bare", rows));
    EXPECT_EQ(messages.entries.size(), 1); // the same warning, no statement
}

TEST(DataModulePostgreSQL, SchemaPrefixedTables)
{
    auto db = TTestDatabase::Create(Kind::PostgreSQL);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("create schema clerk"));
    ASSERT_TRUE(
        db->Exec("create table clerk.Book (ID integer, Title varchar(40), RecFlag char(1))"));
    TScopedMessageRecorder messages;
    TDBDataModule module;
    QList<QStringList> rows = {{"1", u"书"_qs, "0"}};
    // Here the schema is part of the table name, whereas the builder below takes "clerk." as a
    // separate prefix and the bare name Book. Both must reach the same table.
    ASSERT_TRUE(module.InsertRows(db->ConnectString(), "clerk.Book", rows));
    TINIParams c;
    c.TableName = QStringList{"Book"};
    c.TableIndexOptions = QStringList{"ID"};
    c.FieldNameOptions = QStringList{"ID+Title"};
    TDBQuery q;
    module.OpenQuery(db->ConnectString(),
                     TSelectBuilder(c, "clerk.", "0").BuildViewSelect(0, "", "1", false, true), q);
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("Title"), u"书"_qs);
    EXPECT_TRUE(messages.entries.isEmpty());
}

} // namespace
