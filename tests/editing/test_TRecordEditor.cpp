/*
 * Runs TRecordEditor against real tables, once on SQLite and once on PostgreSQL. A test fills a
 * TBrowserFixture, opens a session on it and walks the path of a property window: PrepareProperty
 * picks the record from a tree node, Plan lays out its fields, Save writes the texts, and
 * FinishProperty brings the tree in line and tells the caller what is left to do. NewRecord puts a
 * provisional row and node in front of that path. The editor keeps the current record and its
 * flags between these calls, so their order matters. Results are checked in the table, in the tree
 * and in the collected messages.
 */
#include "EditFixture.h"
#include "TDBQuery.h"
#include "TRecordEditor.h"
#include "TRecycleBin.h"
#include "TreeText.h"

#include <gtest/gtest.h>

namespace {

using namespace EditFixture;

// The parameter is the database kind; each test below gets it through GetParam() and builds its
// own fixture with it.
class RecordEditor : public ::testing::TestWithParam<TBackend> {};

// Only the beginning of the two messages is compared, because the text after it depends on the
// failing statement. Which of the two appears tells whether a read or a write failed.
const QString ReadError = QStringLiteral("取得数据发生错误,请和系统管理员联系.发生错误语句为:");
const QString WriteError = QStringLiteral("修改数据发生错误,请和系统管理员联系.发生错误语句为:");

bool AnyStartsWith(const QStringList& texts, const QString& start)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const QString& text) { return text.startsWith(start); });
}

// The edits' texts of a plan, changed where `edits` says (field name -> text).
std::function<QString(const QString&)> Texts(const TPropertyPlan& plan,
                                             const QHash<QString, QString>& edits)
{
    // The result is keyed by editor name ("LE0"), while `edits` is keyed by field name in lower
    // case: a key such as "Name" would never match and the stored value would stay. Fields without
    // an entry keep their value from the plan.
    QHash<QString, QString> texts;
    for (const TFieldEditor& field : plan.Fields)
        texts[field.Name] = edits.value(field.Field.toLower(), field.Value);
    // The map is captured by value because the function outlives this call. An unknown editor
    // gives an empty text.
    return [texts](const QString& editor) { return texts.value(editor); };
}

// Three levels: 甲(1) and 乙(2), each with children; 丙(3) is binned with
// an active child 丙一(30).
QList<TRow> Levels()
{
    // A row gives the table index, the key, the name and the parent's key; a final "1" puts it in
    // the bin. 丙一 itself is active, but its parent is not, so the tree shows neither.
    return {
        {0, 1, QStringLiteral("甲")},
        {0, 2, QStringLiteral("乙")},
        {0, 3, QStringLiteral("丙"), 0, 0, QStringLiteral("1")},
        {1, 10, QStringLiteral("甲一"), 1},
        {1, 11, QStringLiteral("甲二"), 1},
        {1, 20, QStringLiteral("乙一"), 2},
        {1, 21, QStringLiteral("乙二"), 2},
        {1, 30, QStringLiteral("丙一"), 3},
        {2, 100, QStringLiteral("a"), 10},
        {2, 110, QStringLiteral("b"), 11},
        {2, 111, QStringLiteral("c"), 11},
    };
}

TEST_P(RecordEditor, PropertyReadsTheSelectionFromTheNodeTexts)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("系统"), QStringLiteral("S"), 3,
                {{0, 1, QStringLiteral("甲")},
                 {1, 12, QStringLiteral("张(三)"), 1},
                 {2, 7, QStringLiteral("x"), 12}});
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);

    // A root node stands for a system and not for a record, so there is nothing to edit.
    EXPECT_FALSE(editor.PrepareProperty(s.Tree.Root(0)));
    EXPECT_FALSE(editor.PrepareProperty(TBrowserSession::None));

    ASSERT_TRUE(editor.PrepareProperty(Node(s.Tree, "张(三)(12)")));
    EXPECT_EQ(editor.CurrentTableIndex, 1);
    EXPECT_EQ(editor.CurrentKey, "12");
    EXPECT_EQ(editor.CurrentTreeName, "张(三)"); // the key starts after the last "("
    // The parent's key is read the same way from the node above, here 甲(1).
    EXPECT_EQ(editor.ParentKey, "1");

    ASSERT_TRUE(editor.PrepareProperty(Node(s.Tree, "x(7)")));
    EXPECT_EQ(editor.CurrentTableIndex, 2);
    // Here the parent's own name holds brackets, and still its last pair gives the key, 12.
    EXPECT_EQ(editor.ParentKey, "12");

    ASSERT_TRUE(editor.PrepareProperty(Node(s.Tree, "甲(1)")));
    EXPECT_EQ(editor.CurrentTableIndex, 0);
    EXPECT_EQ(editor.CurrentKey, "1");
}

TEST_P(RecordEditor, NewUnderTheRootOfAnEmptyTableTakesKeyZero)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("空"), QStringLiteral("E"), 2, {});
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);

    // The provisional name is made of the number of nodes plus one, and the key in brackets is 0
    // because the table has no rows.
    const NodeId node = editor.NewRecord(s.Tree.Root(0));
    ASSERT_NE(node, TBrowserSession::None);
    EXPECT_TRUE(editor.NewRecordPending);
    // One node in the tree before: the root.
    EXPECT_EQ(s.Tree.Text(node), "记录2(0)");
    EXPECT_EQ(s.Tree.Parent(node), s.Tree.Root(0));
    // The pictures go by level: 1 and 2 for a record of the first table, 3 and 4 for the second,
    // as the next test shows.
    EXPECT_EQ(s.Tree.Image(node), 1);
    EXPECT_EQ(s.Tree.SelectedImage(node), 2);
    // Key 0, an empty name, 0 in the number column, an empty RecFlag.
    EXPECT_EQ(Row(f, f.Table("E", 0), "K0", "0"), QStringList({"0", "", "0", ""}));
    EXPECT_TRUE(f.Messages.entries.isEmpty());
}

TEST_P(RecordEditor, NewUnderARecordTakesTheLargestKeyOverAllRows)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("系统"), QStringLiteral("S"), 2,
                {{0, 1, QStringLiteral("甲")},
                 {0, 2, QStringLiteral("乙")},
                 {1, 3, QStringLiteral("一"), 1},
                 {1, 8, QStringLiteral("废"), 2, 0, QStringLiteral("1")}});
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    // Taken before the insert, since the new node's name is built from the count at that moment.
    const int before = s.Tree.Count();

    const NodeId node = editor.NewRecord(Node(s.Tree, "甲(1)"));
    ASSERT_NE(node, TBrowserSession::None);
    // Key 9: the binned record's 8 is not used again.
    EXPECT_EQ(s.Tree.Text(node), QStringLiteral("记录%1(9)").arg(before + 1));
    EXPECT_EQ(s.Tree.Image(node), 3);
    EXPECT_EQ(s.Tree.SelectedImage(node), 4);
    EXPECT_EQ(s.Tree.LastChild(Node(s.Tree, "甲(1)")), node);
    // The columns are key, name, parent key, number and RecFlag. The parent key comes from the
    // node under which the record was made; the empty RecFlag stays until the first save.
    EXPECT_EQ(Row(f, f.Table("S", 1), "K1", "9"), QStringList({"9", "", "1", "0", ""}));
}

TEST_P(RecordEditor, NewDoesNothingBelowTheLastTableOrWithoutTables)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("系统"), QStringLiteral("S"), 1, {{0, 1, QStringLiteral("甲")}});
    f.AddSystem(QStringLiteral("无表"), QStringLiteral("N"), 0, {});
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    const QString tree = TreeToText(s.Tree);

    // Records of the last table have no child table, so nothing can be made below them.
    EXPECT_EQ(editor.NewRecord(Node(s.Tree, "甲(1)")), TBrowserSession::None);
    EXPECT_EQ(editor.NewRecord(TBrowserSession::None), TBrowserSession::None);
    EXPECT_FALSE(editor.NewRecordPending);
    // Makes the system without tables the current one, so that its catalogue is in force for the
    // next call.
    s.TreeViewChange(s.Tree.Root(1));
    EXPECT_EQ(editor.NewRecord(s.Tree.Root(1)), TBrowserSession::None);
    EXPECT_FALSE(editor.NewRecordPending);
    EXPECT_EQ(TreeToText(s.Tree), tree);
    s.TreeViewChange(s.Tree.Root(0));
    EXPECT_EQ(RowCount(f, f.Table("S", 0)), 1);
}

TEST_P(RecordEditor, NewWhoseInsertIsRefusedAddsNothing)
{
    TBrowserFixture f(GetParam());
    // The check constraint refuses an empty name, which is what a new record is inserted with. The
    // insert therefore fails after the key was found, and no node may appear for it.
    f.AddCustomSystem(QStringLiteral("拒绝"), QStringLiteral("R"),
                      {QStringLiteral("K integer primary key, N varchar(10) check (N <> ''), "
                                      "RecFlag varchar(1)")},
                      QStringLiteral("[TableDetailOptions]\nTableName0=%T0%\n"
                                     "[TableIndexOptions]\n%T0%=K\n[TableTreeNameOptions]\n%T0%=N\n"
                                     "[FieldNameOptions]\n%T0%=N+K\n"));
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    EXPECT_EQ(editor.NewRecord(s.Tree.Root(0)), TBrowserSession::None);
    EXPECT_FALSE(editor.NewRecordPending);
    EXPECT_EQ(s.Tree.ChildCount(s.Tree.Root(0)), 0);
    EXPECT_TRUE(AnyStartsWith(f.Messages.Texts(), WriteError));
    EXPECT_EQ(RowCount(f, f.Table("R", 0)), 0);
}

TEST_P(RecordEditor, NewWhoseKeyQueryFailsAddsNothing)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("系统"), QStringLiteral("S"), 1, {{0, 1, QStringLiteral("甲")}});
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    // Dropped after the tree was loaded: the node is still there, but the query for the largest
    // key fails. The read message shows that the attempt ended before the insert.
    ASSERT_TRUE(f.Exec(QStringLiteral("drop table ") + f.Table("S", 0)));
    EXPECT_EQ(editor.NewRecord(s.Tree.Root(0)), TBrowserSession::None);
    EXPECT_FALSE(editor.NewRecordPending);
    EXPECT_EQ(s.Tree.ChildCount(s.Tree.Root(0)), 1);
    EXPECT_TRUE(AnyStartsWith(f.Messages.Texts(), ReadError));
}

TEST_P(RecordEditor, SaveReplacesTheRowAndKeepsColumnsWithoutAnEditor)
{
    TBrowserFixture f(GetParam());
    AddPeople(f);
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    const QString people = f.Table("P", 1);
    // Emptied first, so that the "0" found after the save can only come from the save.
    ASSERT_TRUE(f.Exec(QStringLiteral("update %1 set RecFlag='' where PID=1").arg(people)));

    ASSERT_TRUE(editor.PrepareProperty(Node(s.Tree, "王建国(1)")));
    const TPropertyPlan plan = editor.Plan(387);
    ASSERT_EQ(plan.Fields.size(), PeopleFields.size());
    // The field count lies between 14 and 26, so the layout takes a second column.
    EXPECT_EQ(plan.Columns, 2);
    EXPECT_EQ(plan.TreeNameEditor, "LE0");
    // The pid edit is changed on purpose, to show that the row is found and written by the key
    // from PrepareProperty and not by the text in its edit.
    ASSERT_TRUE(editor.Save(plan.FieldEditors, plan.TreeNameEditor,
                            Texts(plan, {{"name", "王国"}, {"amount", "7"}, {"pid", "99"}})));
    EXPECT_TRUE(editor.RecordSaved);
    EXPECT_EQ(editor.CurrentTreeName, "王国");
    // The key stays whatever its edit says; Note keeps its stored value; RecFlag "0".
    EXPECT_EQ(Row(f, people, "PID", "1"),
              QStringList({"1", "1", "王国", "男", "1958-03-12", "13800000001", "wang@example.com",
                           "www.example.com", "10001", "20001", "7", "255", "/tmp/photo.png",
                           "127.0.0.1", "备注一", "0"}));
    EXPECT_TRUE(Row(f, people, "PID", "99").isEmpty());
    // Still four rows: the record was replaced and not added a second time.
    EXPECT_EQ(RowCount(f, people), 4);
    EXPECT_TRUE(f.Messages.entries.isEmpty());
}

TEST_P(RecordEditor, SaveThatTheDatabaseRefusesKeepsTheStoredRow)
{
    TBrowserFixture f(GetParam());
    AddPeople(f);
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    const QString people = f.Table("P", 1);
    // Taken whole before the attempts, so that a change to any column would show.
    const QStringList stored = Row(f, people, "PID", "2");

    ASSERT_TRUE(editor.PrepareProperty(Node(s.Tree, "李秀英(2)")));
    const TPropertyPlan plan = editor.Plan(387);
    const struct {
        const char* field;
        const char* value;
    } refused[] = {{"name", "禁止"}, {"amount", "-1"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.value);
        // Without this the message of the first refused value would satisfy the check for the
        // second.
        f.Messages.Clear();
        EXPECT_FALSE(editor.Save(plan.FieldEditors, plan.TreeNameEditor,
                                 Texts(plan, {{r.field, QString::fromUtf8(r.value)}})));
        EXPECT_FALSE(editor.RecordSaved);
        // The current name changes only with a successful save; otherwise the node could later be
        // given a name that was never stored.
        EXPECT_EQ(editor.CurrentTreeName, "李秀英");
        EXPECT_EQ(Row(f, people, "PID", "2"), stored);
        EXPECT_TRUE(AnyStartsWith(f.Messages.Texts(), WriteError));
        // A transaction left open would take in the next statements on this connection, including
        // the retry below.
        EXPECT_FALSE(f.Db.InTransaction());
    }
    // OK may be pressed again once the value is right.
    ASSERT_TRUE(
        editor.Save(plan.FieldEditors, plan.TreeNameEditor, Texts(plan, {{"name", "李秀"}})));
    // The second save uses the same plan and the same prepared record, so a refusal must leave the
    // editor fit for another try.
    EXPECT_EQ(Row(f, people, "PID", "2").value(2), "李秀");
    // The texts that are no date and no number were kept as they were.
    EXPECT_EQ(Row(f, people, "PID", "2").value(4), "spring 1961");
    EXPECT_EQ(Row(f, people, "PID", "2").value(11), "red");
}

// A parent record whose children reference it through a foreign key: the
// save must not set off what the key does when the parent row is deleted.
TEST_P(RecordEditor, SaveKeepsTheChildrenOfAReferencedRecord)
{
    // Removing and reinserting the parent row would delete the children under "cascade", clear
    // their GID under "set null", and be refused under "restrict" and "no action". Each action
    // catches a different effect.
    for (const char* action : {"cascade", "restrict", "set null", "no action"}) {
        SCOPED_TRACE(action);
        TBrowserFixture f(GetParam());
        // Both names are fetched before the system is added because the second table's definition
        // has to name the first one.
        const QString groups = f.Table("F", 0);
        const QString people = f.Table("F", 1);
        f.AddCustomSystem(
            QStringLiteral("外键"), QStringLiteral("F"),
            {QStringLiteral("GID integer primary key, GName varchar(40), RecFlag varchar(1)"),
             QStringLiteral("PID integer primary key, Name varchar(40), "
                            "GID integer references %1(GID) on delete %2, RecFlag varchar(1)")
                 .arg(groups, QLatin1String(action))},
            QStringLiteral("[TableDetailOptions]\nTableName0=%T0%\nTableName1=%T1%\n"
                           "[TableIndexOptions]\n%T0%=GID\n%T1%=PID\n"
                           "[TableTreeNameOptions]\n%T0%=GName\n%T1%=Name\n"
                           "[FieldNameOptions]\n%T0%=GName+GID\n%T1%=Name+PID+GID\n"
                           "[FieldDetailOptions]\n%T0%=组名+编号\n%T1%=姓名+编号+分组\n"));
        ASSERT_TRUE(f.Exec(QStringLiteral("insert into %1 values (1, '家人', '0')").arg(groups)));
        ASSERT_TRUE(
            f.Exec(QStringLiteral("insert into %1 values (10, '王', 1, '0'), (11, '李', 1, '0')")
                       .arg(people)));
        if (GetParam() == TBackend::SQLite) { // PostgreSQL always keeps its keys
            // SQLite ignores foreign keys unless this is switched on for the connection. Without
            // it the four actions would do nothing and the test would prove nothing.
            ASSERT_TRUE(f.Exec(QStringLiteral("PRAGMA foreign_keys=ON")));
        }
        TBrowserSession& s = Open(f);
        TRecordEditor editor(s, f.Db);

        ASSERT_TRUE(editor.PrepareProperty(Node(s.Tree, "家人(1)")));
        const TPropertyPlan plan = editor.Plan(387);
        ASSERT_TRUE(
            editor.Save(plan.FieldEditors, plan.TreeNameEditor, Texts(plan, {{"gname", "亲人"}})))
            << f.Messages.Texts().join(u'\n').toStdString();
        EXPECT_EQ(Row(f, groups, "GID", "1"), QStringList({"1", "亲人", "0"}));
        // The children are compared with their link column, so a cleared GID fails just as a
        // missing row does.
        EXPECT_EQ(Row(f, people, "PID", "10"), QStringList({"10", "王", "1", "0"}));
        EXPECT_EQ(Row(f, people, "PID", "11"), QStringList({"11", "李", "1", "0"}));
        EXPECT_TRUE(f.Messages.entries.isEmpty());
    }
}

// Columns that no field lists are not written: binary values, NULLs and
// fractions of seconds, which have no faithful text form, stay exactly.
TEST_P(RecordEditor, SaveLeavesColumnsWithoutAnEditorAlone)
{
    TBrowserFixture f(GetParam());
    const bool sqlite = GetParam() == TBackend::SQLite;
    // Data, Score and Stamp are missing from FieldNameOptions, so the window has no edit for them
    // and the save gets no text.
    f.AddCustomSystem(
        QStringLiteral("原样"), QStringLiteral("K"),
        {QStringLiteral("K integer primary key, Name varchar(40), Data %1, Score integer, "
                        "Stamp timestamp, RecFlag varchar(1)")
             .arg(sqlite ? "blob" : "bytea")},
        QStringLiteral("[TableDetailOptions]\nTableName0=%T0%\n[TableIndexOptions]\n%T0%=K\n"
                       "[TableTreeNameOptions]\n%T0%=Name\n[FieldNameOptions]\n%T0%=Name+K\n"
                       "[FieldDetailOptions]\n%T0%=名称+编号\n"));
    const QString table = f.Table("K", 0);
    // The same five bytes in each server's own notation: a zero byte, 0xFF, "A" and a line break.
    ASSERT_TRUE(f.Exec(QStringLiteral("insert into %1 values (1, '旧', %2, null, "
                                      "'2024-05-06 07:08:09.123456', '0')")
                           .arg(table, sqlite ? "X'00FF410D0A'" : "'\\x00ff410d0a'::bytea")));
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    ASSERT_TRUE(editor.PrepareProperty(Node(s.Tree, "旧(1)")));
    const TPropertyPlan plan = editor.Plan(387);
    ASSERT_TRUE(editor.Save(plan.FieldEditors, plan.TreeNameEditor, Texts(plan, {{"name", "新"}})));

    TDBQuery stored;
    // The time stamp is cast to text by the server, so that all six digits of the fraction can be
    // compared.
    f.Db.OpenQuery(s.Catalogue.ConnectString,
                   QStringLiteral("select Name, Data, Score, cast(Stamp as varchar(40)), RecFlag "
                                  "from %1 where K=1")
                       .arg(table),
                   {}, stored);
    ASSERT_EQ(stored.RecordCount(), 1);
    EXPECT_EQ(stored.AsString(0), "新");
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once.
    EXPECT_EQ(stored.Value(1).toByteArray(), QByteArray("\x00\xff\x41\r\n", 5));
    // NULL and not 0: the rule that turns a blank whole number into 0 holds only for columns that
    // are written.
    EXPECT_TRUE(stored.IsNull(2));
    EXPECT_EQ(stored.AsString(3), "2024-05-06 07:08:09.123456");
    EXPECT_EQ(stored.AsString(4), "0");
    EXPECT_TRUE(f.Messages.entries.isEmpty());
}

// Blank values of dates, decimals, flags and times have no text form a
// server takes: they are written as NULL, blank whole numbers as 0.
TEST_P(RecordEditor, NewAndSaveWriteBlanksByColumnType)
{
    TBrowserFixture f(GetParam());
    const bool sqlite = GetParam() == TBackend::SQLite;
    f.AddCustomSystem(
        QStringLiteral("类型"), QStringLiteral("T"),
        {QStringLiteral("K integer primary key, Name varchar(40), Born date, "
                        "Price numeric(10,2), Ready boolean, At time, Amount integer, "
                        "RecFlag varchar(1)")},
        QStringLiteral("[TableDetailOptions]\nTableName0=%T0%\n[TableIndexOptions]\n%T0%=K\n"
                       "[TableTreeNameOptions]\n%T0%=Name\n"
                       "[FieldNameOptions]\n%T0%=Name+K+Born+Price+Ready+At+Amount\n"
                       "[FieldDetailOptions]\n%T0%=名称+编号+生日+价格+就绪+时间+数量\n"));
    const QString table = f.Table("T", 0);
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    // Reads the row afresh and marks NULL as "<null>", since AsString alone might not tell it from
    // an empty text. Key 0 is the key a new record gets in an empty table.
    const auto stored = [&] {
        QStringList row;
        TDBQuery q;
        f.Db.OpenQuery(s.Catalogue.ConnectString,
                       QStringLiteral("select * from %1 where K=0").arg(table), {}, q);
        for (int c = 0; !q.IsEmpty() && c < q.FieldCount(); ++c)
            row.append(q.IsNull(c) ? QStringLiteral("<null>") : q.AsString(c));
        return row;
    };

    const NodeId node = editor.NewRecord(s.Tree.Root(0));
    ASSERT_NE(node, TBrowserSession::None) << f.Messages.Texts().join(u'\n').toStdString();
    // Only the whole number column gets 0; the four other typed columns are NULL, and the text
    // columns stay empty.
    EXPECT_EQ(stored(), QStringList({"0", "", "<null>", "<null>", "<null>", "<null>", "0", ""}));

    ASSERT_TRUE(editor.PrepareProperty(node));
    TPropertyPlan plan = editor.Plan(387);
    ASSERT_TRUE(editor.Save(plan.FieldEditors, plan.TreeNameEditor, Texts(plan, {})))
        << f.Messages.Texts().join(u'\n').toStdString();
    // Saving the blanks unchanged must give the same row again, apart from RecFlag, which goes
    // from empty to "0".
    EXPECT_EQ(stored(), QStringList({"0", "", "<null>", "<null>", "<null>", "<null>", "0", "0"}));

    // Planned again so that the edits start from the row as it is now stored.
    plan = editor.Plan(387);
    ASSERT_TRUE(editor.Save(plan.FieldEditors, plan.TreeNameEditor,
                            Texts(plan, {{"name", "甲"},
                                         {"born", "2024-02-29"},
                                         {"price", "12.5"},
                                         {"ready", "true"},
                                         {"at", "08:30:00"},
                                         {"amount", " "}})))
        << f.Messages.Texts().join(u'\n').toStdString();
    // numeric(10,2) makes PostgreSQL return two decimals, while SQLite returns 12.5 as it was
    // given; the two also differ in how a flag reads as text. The amount " " counts as blank and
    // becomes 0.
    EXPECT_EQ(stored(), QStringList({"0", "甲", "2024-02-29", sqlite ? "12.5" : "12.50",
                                     sqlite ? "true" : "True", "08:30:00", "0", "0"}));
    EXPECT_TRUE(f.Messages.entries.isEmpty());
}

// A record that another instance removed while its window was open: the
// save says so instead of claiming a success, and writes nothing.
TEST_P(RecordEditor, SaveOfARecordThatIsGoneSaysSo)
{
    TBrowserFixture f(GetParam());
    AddPeople(f);
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    const QString people = f.Table("P", 1);
    ASSERT_TRUE(editor.PrepareProperty(Node(s.Tree, "张伟(3)")));
    const TPropertyPlan plan = editor.Plan(387);
    // The row goes away after the plan was made, so the edits still hold its values and only the
    // save can notice.
    ASSERT_TRUE(f.Exec(QStringLiteral("delete from %1 where PID=3").arg(people)));
    EXPECT_FALSE(
        editor.Save(plan.FieldEditors, plan.TreeNameEditor, Texts(plan, {{"name", "张"}})));
    EXPECT_FALSE(editor.RecordSaved);
    // The whole list is compared: exactly this message, and no database error beside it.
    EXPECT_EQ(f.Messages.Texts(), QStringList{TRecordEditor::RecordGoneText});
    EXPECT_TRUE(Row(f, people, "PID", "3").isEmpty());
    EXPECT_FALSE(f.Db.InTransaction());
}

// A column added after RecFlag (a routine "alter table ... add column") would
// take the save's "0": the save is refused, naming the table, and writes
// nothing. The name is matched in any case (PostgreSQL stores "recflag").
TEST_P(RecordEditor, SaveRefusesATableWhoseLastColumnIsNotRecFlag)
{
    TBrowserFixture f(GetParam());
    AddPeople(f);
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    const QString people = f.Table("P", 1);
    // The new column lands behind RecFlag, so the last column is no longer the flag.
    ASSERT_TRUE(f.Exec(QStringLiteral("alter table %1 add column Extra varchar(20)").arg(people)));
    ASSERT_TRUE(f.Exec(QStringLiteral("update %1 set Extra='kept'").arg(people)));
    const QStringList stored = Row(f, people, "PID", "1");
    // Makes sure that the added column really is the last one; otherwise the refusal below would
    // have another cause.
    ASSERT_EQ(stored.constLast(), "kept");

    ASSERT_TRUE(editor.PrepareProperty(Node(s.Tree, "王建国(1)")));
    const TPropertyPlan plan = editor.Plan(387);
    EXPECT_FALSE(
        editor.Save(plan.FieldEditors, plan.TreeNameEditor, Texts(plan, {{"name", "王国"}})));
    EXPECT_FALSE(editor.RecordSaved);
    EXPECT_EQ(f.Messages.Texts(), QStringList{TRecordEditor::RecFlagNotLastText.arg(people)});
    EXPECT_TRUE(f.Messages.Texts().value(0).contains(people));
    // With "kept" still in the last column, no "0" was written over it.
    EXPECT_EQ(Row(f, people, "PID", "1"), stored);
    EXPECT_FALSE(f.Db.InTransaction());
}

TEST_P(RecordEditor, AfterTheWindowTheNodeFollowsTheSave)
{
    TBrowserFixture f(GetParam());
    AddPeople(f);
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    // Held for the whole test: renaming changes the node's text but not its id.
    const NodeId node = Node(s.Tree, "张伟(3)");

    // Cancelled: nothing changes, nothing to refresh.
    ASSERT_TRUE(editor.PrepareProperty(node));
    // Called without a Save before it, which is what cancelling the window amounts to.
    TPropertyOutcome outcome = editor.FinishProperty(node);
    EXPECT_FALSE(outcome.DiscardProvisional);
    EXPECT_FALSE(outcome.Refresh);
    EXPECT_EQ(s.Tree.Text(node), "张伟(3)");

    // Saved: the node bears the saved tree name and the same key.
    ASSERT_TRUE(editor.PrepareProperty(node));
    const TPropertyPlan plan = editor.Plan(387);
    ASSERT_TRUE(
        editor.Save(plan.FieldEditors, plan.TreeNameEditor, Texts(plan, {{"name", "张伟(新)"}})));
    // The saved name has brackets of its own; the key is put behind them, giving "张伟(新)(3)".
    // FinishProperty also clears both flags, so the next window starts clean.
    outcome = editor.FinishProperty(node);
    EXPECT_EQ(s.Tree.Text(node), "张伟(新)(3)");
    EXPECT_FALSE(outcome.Refresh);
    EXPECT_FALSE(editor.RecordSaved);
    EXPECT_FALSE(editor.NewRecordPending);

    // A provisional record that was not saved is to be discarded; the flags
    // stay for the Delete command.
    const NodeId fresh = editor.NewRecord(Node(s.Tree, "同事(2)"));
    ASSERT_TRUE(editor.PrepareProperty(fresh));
    outcome = editor.FinishProperty(fresh);
    EXPECT_TRUE(outcome.DiscardProvisional);
    EXPECT_TRUE(editor.NewRecordPending);
    // Done here in place of the Delete command, so that the pending flag does not carry over to
    // the next new record.
    editor.ClearFlags();
    EXPECT_FALSE(editor.NewRecordPending);

    // A saved provisional record loses its provisional name.
    const NodeId second = editor.NewRecord(Node(s.Tree, "同事(2)"));
    ASSERT_TRUE(editor.PrepareProperty(second));
    const TPropertyPlan fresh_plan = editor.Plan(387);
    ASSERT_TRUE(editor.Save(fresh_plan.FieldEditors, fresh_plan.TreeNameEditor,
                            Texts(fresh_plan, {{"name", "新人"}})));
    outcome = editor.FinishProperty(second);
    EXPECT_FALSE(outcome.DiscardProvisional);
    // The key is 6 because the row of the discarded record, with key 5, is still in the table:
    // FinishProperty only reports that it should go.
    EXPECT_EQ(s.Tree.Text(second), "新人(6)");
    EXPECT_EQ(Row(f, f.Table("P", 1), "PID", "6").value(1), "2");
    EXPECT_EQ(Row(f, f.Table("P", 1), "PID", "6").last(), "0");
}

TEST_P(RecordEditor, ChoosingAnotherParentMovesTheRecordAndItsNode)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("系统"), QStringLiteral("S"), 3, Levels());
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);

    // Cancelled after choosing another parent: nothing is written, but the
    // keys differ and the refresh runs.
    NodeId node = Node(s.Tree, "甲二(11)");
    ASSERT_TRUE(editor.PrepareProperty(node));
    // ParentKey alone is changed and nothing is saved. FinishProperty compares it with the key
    // from PrepareProperty, so the refresh is asked for although the row still says 1.
    editor.ParentKey = QStringLiteral("2");
    TPropertyOutcome outcome = editor.FinishProperty(node);
    EXPECT_TRUE(outcome.Refresh);
    EXPECT_EQ(outcome.OldPlace, TBrowserSession::None);
    EXPECT_EQ(Row(f, f.Table("S", 1), "K1", "11").value(2), "1");

    // Saved with parent 乙(2): the node and its child stand under 乙 in key order.
    ASSERT_TRUE(editor.PrepareProperty(node));
    TPropertyPlan plan = editor.Plan(387);
    editor.ParentKey = QStringLiteral("2");
    // The new parent is given twice, in ParentKey for the tree and in the text of k0 for the row;
    // the two have to agree.
    ASSERT_TRUE(editor.Save(plan.FieldEditors, plan.TreeNameEditor, Texts(plan, {{"k0", "2"}})));
    outcome = editor.FinishProperty(node);
    EXPECT_TRUE(outcome.Refresh);
    // The old node is still in the tree next to the new one, both with the text "甲二(11)". Removing
    // it is left to the caller, who gets both ids for that.
    EXPECT_EQ(outcome.OldPlace, node);
    ASSERT_NE(outcome.NewPlace, TBrowserSession::None);
    EXPECT_EQ(s.Tree.Text(outcome.NewPlace), "甲二(11)");
    EXPECT_EQ(s.Tree.Parent(outcome.NewPlace), Node(s.Tree, "乙(2)"));
    EXPECT_EQ(Row(f, f.Table("S", 1), "K1", "11").value(2), "2");
    RemoveRecordNode(s, outcome.OldPlace);
    // 甲二(11) stands before 乙一(20) because siblings are ordered by key, and it brings b and c
    // along. 丙 and its child are not shown.
    EXPECT_EQ(TreeToText(s.Tree), "系统\n"
                                  " 甲(1)\n"
                                  "  甲一(10)\n"
                                  "   a(100)\n"
                                  " 乙(2)\n"
                                  "  甲二(11)\n"
                                  "   b(110)\n"
                                  "   c(111)\n"
                                  "  乙一(20)\n"
                                  "  乙二(21)\n");

    // A parent that the tree does not show (its own parent is binned): the
    // record leaves the tree.
    node = Node(s.Tree, "a(100)");
    ASSERT_TRUE(editor.PrepareProperty(node));
    plan = editor.Plan(387);
    // Key 30 is an active record of the right table, but it hangs under the binned 丙(3) and has no
    // node to move to.
    editor.ParentKey = QStringLiteral("30");
    ASSERT_TRUE(editor.Save(plan.FieldEditors, plan.TreeNameEditor, Texts(plan, {{"k1", "30"}})));
    outcome = editor.FinishProperty(node);
    EXPECT_EQ(outcome.OldPlace, node);
    // An old place without a new one means that the node is only to be removed; the row itself was
    // saved.
    EXPECT_EQ(outcome.NewPlace, TBrowserSession::None);
    EXPECT_EQ(Row(f, f.Table("S", 2), "K2", "100").value(2), "30");
}

TEST_P(RecordEditor, ParentListAndRecordFollowTheInstance)
{
    for (bool recycleBin : {false, true}) {
        SCOPED_TRACE(recycleBin);
        TBrowserFixture f(GetParam(), recycleBin);
        AddPeople(f);
        TBrowserSession& s = Open(f);
        TRecordEditor editor(s, f.Db);
        // 赵磊(4) is binned; in the bin its active group shows as its ancestor.
        const NodeId node = Node(s.Tree, recycleBin ? "赵磊(4)" : "张伟(3)");
        ASSERT_NE(node, TBrowserSession::None) << TreeToText(s.Tree).toStdString();
        ASSERT_TRUE(editor.PrepareProperty(node));
        // The list follows the kind of instance: active groups with their keys in the normal one,
        // only the binned group in the bin.
        EXPECT_EQ(editor.ReadParentList(),
                  recycleBin ? QStringList({"3=旧"}) : QStringList({"1=家人", "2=同事"}));
        const TPropertyPlan plan = editor.Plan(387);
        ASSERT_FALSE(plan.Fields.isEmpty());
        // value(0) gives a default companion when the list is empty, so a missing chooser fails on
        // its name below instead of ending the run.
        const TCompanion& chooser = plan.Fields[2].Companions.value(0);
        EXPECT_EQ(chooser.Name, "CB2");
        // The stored parent 2 is not among the bin's parents: nothing is selected.
        EXPECT_EQ(chooser.Selected, recycleBin ? -1 : 1);

        ASSERT_TRUE(editor.PrepareProperty(Node(s.Tree, recycleBin ? "旧(3)" : "家人(1)")));
        // Groups are records of the first table, so there is no table above to list parents from.
        EXPECT_TRUE(editor.ReadParentList().isEmpty());
    }
}

TEST_P(RecordEditor, ARecordThatIsGoneOrUnreadableGivesAnEmptyWindow)
{
    TBrowserFixture f(GetParam());
    AddPeople(f);
    TBrowserSession& s = Open(f);
    TRecordEditor editor(s, f.Db);
    ASSERT_TRUE(editor.PrepareProperty(Node(s.Tree, "张伟(3)")));
    // The table stays and only its rows go, so the query succeeds without a result, and that alone
    // brings no message.
    ASSERT_TRUE(f.Exec(QStringLiteral("delete from ") + f.Table("P", 1)));
    const TPropertyPlan plan = editor.Plan(387);
    EXPECT_TRUE(plan.Fields.isEmpty());
    EXPECT_EQ(plan.Width, 387);
    EXPECT_TRUE(f.Messages.entries.isEmpty());

    // Failing queries count as queries without rows, after their message.
    ASSERT_TRUE(f.Exec(QStringLiteral("drop table ") + f.Table("P", 0)));
    EXPECT_TRUE(editor.ReadParentList().isEmpty());
    ASSERT_EQ(f.Messages.entries.size(), 1);
    EXPECT_TRUE(f.Messages.entries[0].text.startsWith(ReadError));
    ASSERT_TRUE(f.Exec(QStringLiteral("drop table ") + f.Table("P", 1)));
    f.Messages.Clear();
    EXPECT_TRUE(editor.Plan(387).Fields.isEmpty());
    // Plan goes on after the first failure, so each of its two queries reports its own.
    EXPECT_EQ(f.Messages.entries.size(), 2); // the parent list, then the record
}

// The last argument names each run after its database, so a failure shows at once on which of the
// two it happened.
INSTANTIATE_TEST_SUITE_P(Databases, RecordEditor,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param).toStdString(); });

} // namespace
