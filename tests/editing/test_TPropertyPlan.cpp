/*
 * Checks how BuildPropertyPlan turns a catalogue and one record into the layout of a property
 * window: edits, companion controls, launch commands, window size and the OK button. Each test
 * fills a two-table Catalogue, wraps it with Input and compares the plan that comes back, so no
 * window or database is needed. The catalogue decides what each field is, by lists held per table
 * and, within a table, by "+"-lists that run parallel to the field names. The last test covers
 * ProgramsFolder, which reads the process environment and so has to restore it.
 */
#include "TINIParams.h"
#include "TPropertyPlan.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Width of one column of fields; a plan's width is a whole multiple of it.
constexpr int W = 387;

// A catalogue of two tables: "Grp" (key GID, tree name GName) and "Item"
// (key IID, tree name Name, parent link GID). Table 1's per-table lists are
// given as "+"-lists; a role list names the flag list to fill.
struct Catalogue {
    TINIParams c;
    Catalogue()
    {
        // The reset has to come first, since the lists set below must survive it.
        ResetCatalogue(c);
        c.TableCount = 2;
        c.TableName = {"Grp", "Item"};
        c.TableIndexOptions = {"GID", "IID"};
        c.TableTreeNameOptions = {"GName", "Name"};
        // Lists that are still empty get the section's default once per table, so that index 0 and
        // 1 are valid in each of them. The lists set above are not empty and keep their values,
        // which is why this loop runs last.
        for (const TPerTableSection& section : PerTableSections)
            if ((c.*section.list).isEmpty())
                (c.*section.list) = QStringList(2, QString::fromUtf8(section.defaultValue));
    }
};

// Builds the input for one record; names and values belong together by position. The result points
// into the catalogue instead of copying it, so the Catalogue has to outlive it, and later changes
// to the catalogue show in the next plan built from the same input.
TPropertyInput Input(const Catalogue& cat, int table, const QStringList& names,
                     const QStringList& values)
{
    TPropertyInput in;
    in.Catalogue = &cat.c;
    in.Table = table;
    in.FieldNames = names;
    in.Values = values;
    in.ProgramFolder = QStringLiteral("/opt/shell/");
    in.ProgramsFolder = QStringLiteral("/pf");
    in.DesignWidth = W;
    return in;
}

// Looks a companion up by control name. The pointer leads into the field's own list, so the plan
// has to stay alive while it is used; null means there is no such control.
const TCompanion* Find(const TFieldEditor& field, const QString& name)
{
    for (const TCompanion& companion : field.Companions)
        if (companion.Name == name)
            return &companion;
    return nullptr;
}

TEST(PropertyPlan, FieldsStandInColumnsOfThirteen)
{
    const struct {
        int fields;
        int columns;
    } cases[] = {{1, 1}, {12, 1}, {13, 1}, {14, 2}, {26, 2}, {27, 3}, {40, 4}};
    // The counts sit on both sides of each column break: 13 fields still fill one column, the 14th
    // opens the second, and 26 and 27 do the same for the third.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        Catalogue cat;
        QStringList names, values;
        for (int i = 0; i < c.fields; ++i) {
            names.append(QStringLiteral("F%1").arg(i));
            values.append(QString());
        }
        cat.c.FieldNameOptions[1] = names.join(u'+');
        const TPropertyPlan plan = BuildPropertyPlan(Input(cat, 1, names, values));
        EXPECT_EQ(plan.Columns, c.columns);
        EXPECT_EQ(plan.Width, c.columns * W);
        ASSERT_EQ(plan.Fields.size(), c.fields);
        for (int i = 0; i < c.fields; ++i) {
            // Fields run down a column first, 25 pixels apart. Field 14 is in column 1, row 1, so
            // it stands at x = 75 + 387 = 462 and y = 30 + 25 = 55.
            const QRect expected(75 + (i / 13) * W, 30 + 25 * (i % 13), 110, 22);
            EXPECT_EQ(plan.Fields[i].Geometry, expected) << i;
        }
    }
}

TEST(PropertyPlan, EditWidthFollowsTheTrimmedValueInBytes)
{
    const struct {
        const char* value;
        int width;
        const char* shown;
    } cases[] = {
        {"", 110, ""},
        {"abc", 134, "abc"},
        {"  ab ", 126, "ab"},
        {"张三", 142, "张三"},       // two bytes a character
        {"123456", 158, "123456"},   // 48
        {"1234567", 160, "1234567"}, // 56, at most 50
        {"12345678901234567890", 160, "12345678901234567890"},
    };
    // The width is 110 plus 8 per byte of the trimmed value, with at most 50 added. "  ab " counts
    // as 2 bytes and gives 126; "张三" counts as 4 and gives 110 + 32 = 142; seven digits would add
    // 56 and stop at 160.
    for (const auto& c : cases) {
        Catalogue cat;
        cat.c.FieldNameOptions[1] = QStringLiteral("Name");
        const TPropertyPlan plan = BuildPropertyPlan(
            Input(cat, 1, {QStringLiteral("Name")}, {QString::fromUtf8(c.value)}));
        ASSERT_EQ(plan.Fields.size(), 1);
        EXPECT_EQ(plan.Fields[0].Geometry.width(), c.width) << c.value;
        EXPECT_EQ(plan.Fields[0].Value, QString::fromUtf8(c.shown));
    }
}

TEST(PropertyPlan, NamesCaptionsKeyTreeNameAndFieldEditors)
{
    Catalogue cat;
    cat.c.FieldNameOptions[1] = QStringLiteral("Name+IID+GID+Note");
    cat.c.FieldDetailOptions[1] = QStringLiteral("名称+编号+分组");
    // The record query gives the names as the database reports them.
    const TPropertyPlan plan =
        BuildPropertyPlan(Input(cat, 1, {"name", "iid", "gid", "note"}, {"x", "7", "1", "n"}));
    ASSERT_EQ(plan.Fields.size(), 4);
    EXPECT_EQ(plan.Fields[0].Name, "LE0");
    EXPECT_EQ(plan.Fields[0].Caption, "名称:");
    EXPECT_EQ(plan.Fields[3].Caption, ":"); // no caption entry
    EXPECT_TRUE(plan.Fields[0].Visible);
    EXPECT_FALSE(plan.Fields[1].Visible); // the key is not editable
    EXPECT_EQ(plan.TreeNameEditor, "LE0");
    // The editor list keeps the names as the query reported them, while EditorOf finds them in any
    // case: "IID" matches "iid". An unknown field gives an empty string.
    EXPECT_EQ(plan.FieldEditors, QStringList({"name=LE0", "iid=LE1", "gid=LE2", "note=LE3"}));
    EXPECT_EQ(EditorOf(plan.FieldEditors, "IID"), "LE1");
    EXPECT_EQ(EditorOf(plan.FieldEditors, "Note"), "LE3");
    EXPECT_EQ(EditorOf(plan.FieldEditors, "Amount"), "");

    // A tree name column that is not among the record's fields leaves the plan without a tree name
    // editor.
    cat.c.TableTreeNameOptions[1] = QStringLiteral("Missing");
    EXPECT_EQ(BuildPropertyPlan(Input(cat, 1, {"Name"}, {"x"})).TreeNameEditor, "");
}

TEST(PropertyPlan, ParentChooserListsTheParentsAndSelectsTheStoredOne)
{
    Catalogue cat;
    cat.c.FieldNameOptions[1] = QStringLiteral("Name+GID");
    const QStringList parents{"1=家人", "2=同事", "12=同学"};
    const struct {
        const char* stored;
        int selected;
    } cases[] = {{"2", 1}, {"12", 2}, {"1", 0}, {"5", -1}, {"", -1}};
    // Keys are compared whole: "2" selects the second entry and not "12=同学". A key that is not
    // listed, or an empty one, selects nothing, which is -1.
    for (const auto& c : cases) {
        TPropertyInput in = Input(cat, 1, {"Name", "GID"}, {"x", QString::fromUtf8(c.stored)});
        in.ParentList = parents;
        const TPropertyPlan plan = BuildPropertyPlan(in);
        const TCompanion* chooser = Find(plan.Fields[1], "CB1");
        ASSERT_TRUE(chooser) << c.stored;
        EXPECT_EQ(chooser->kind, TCompanion::ParentChooser);
        EXPECT_EQ(chooser->Items, parents);
        EXPECT_EQ(chooser->Values, QStringList({"1", "2", "12"}));
        EXPECT_EQ(chooser->Selected, c.selected) << c.stored;
        // The stored keys are plain digits, so their length is also their byte count. For "12" the
        // chooser is 200 + 16 = 216 wide.
        const int w = std::min(50, 8 * int(qstrlen(c.stored)));
        EXPECT_EQ(chooser->Geometry, QRect(75, 55, 200 + w, 22));
        EXPECT_TRUE(plan.Fields[1].Visible); // the edit stays, under the chooser
    }

    // The top table has no parent, whatever its fields are called.
    Catalogue top;
    // GID is the link column for table 1 but the key of table 0, so the same field name must not
    // bring up a chooser here.
    top.c.FieldNameOptions[0] = QStringLiteral("GName+GID+IID");
    const TPropertyPlan plan =
        BuildPropertyPlan(Input(top, 0, {"GName", "GID", "IID"}, {"a", "1", "2"}));
    for (const TFieldEditor& field : plan.Fields)
        EXPECT_TRUE(field.Companions.isEmpty()) << field.Field.toStdString();
}

TEST(PropertyPlan, EachRoleGetsItsControlPlaceAndLaunch)
{
    // The first member points to one of the catalogue's flag lists, so a single loop can switch on
    // one role after another.
    struct Case {
        QStringList TINIParams::*list;
        TCompanion::Kind kind;
        const char* name;
        const char* caption;
        int glyph;
        QRect geometry;
        const char* command;
        const char* parameters;
    };
    // Value "abc": edit 134 wide; companions over the edit grow with 8 x 3 bytes.
    const int after = 75 + 134;
    // Buttons stand to the right of the edit at x = 75 + 134 = 209, while pickers and choosers
    // cover it at x = 75. Their widths for "abc" are 100 + 24 for the date picker and 200 + 24 for
    // the two boxes. A glyph of -1 means the control has no picture.
    const Case cases[] = {
        {&TINIParams::MailOptions, TCompanion::LaunchButton, "SB0", "写封信吧....", 0,
         QRect(after, 30, 96, 22), "mailto:abc", ""},
        {&TINIParams::TelOptions, TCompanion::LaunchButton, "SB0", "发送短信....", 1,
         QRect(after, 30, 96, 22), "/opt/shell/PLUS\\SMS\\SMS.EXE ", "abc"},
        {&TINIParams::URLOptions, TCompanion::LaunchButton, "SB0", "访问主页....", 2,
         QRect(after, 30, 96, 22), "http://abc", ""},
        {&TINIParams::QQOptions, TCompanion::LaunchButton, "SB0", "QQ上聊聊....", 3,
         QRect(after, 30, 96, 22), "/pf\\Tencent\\QQ.EXE ", "abc"},
        {&TINIParams::ICQOptions, TCompanion::LaunchButton, "SB0", "ICQ上聊聊...", 4,
         QRect(after, 30, 96, 22), "/pf\\ICQ\\ICQ.EXE ", "abc"},
        {&TINIParams::DATEOptions, TCompanion::DatePicker, "DateP0", "", -1, QRect(75, 30, 124, 22),
         "", ""},
        {&TINIParams::DATAOptions, TCompanion::LaunchButton, "SB0", "快速输入....", 6,
         QRect(after, 30, 96, 22), "/opt/shell/Plus\\CALC\\CALC.EXE", "abc"},
        {&TINIParams::COLOROptions, TCompanion::ColourBox, "CCB0", "", -1, QRect(75, 30, 224, 22),
         "", ""},
        {&TINIParams::SEXOptions, TCompanion::SexChooser, "GCB0", "", -1, QRect(75, 30, 224, 22),
         "", ""},
        {&TINIParams::FILEOptions, TCompanion::FileButton, "SBN0", "选择文件....", 9,
         QRect(after, 30, 96, 22), "", ""},
        {&TINIParams::IPOptions, TCompanion::LaunchButton, "SB0", "进行网络检测", 10,
         QRect(after, 30, 96, 22), "/opt/shell/Plus\\Traceroute\\Traceroute.exe ", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.caption);
        Catalogue cat;
        cat.c.FieldNameOptions[1] = QStringLiteral("Value");
        (cat.c.*c.list)[1] = QStringLiteral("1");
        const TPropertyPlan plan = BuildPropertyPlan(Input(cat, 1, {"Value"}, {"abc"}));
        // Exactly one companion also shows that the default entries of the other lists give no
        // role.
        ASSERT_EQ(plan.Fields[0].Companions.size(), 1);
        const TCompanion& companion = plan.Fields[0].Companions[0];
        EXPECT_EQ(companion.kind, c.kind);
        EXPECT_EQ(companion.Name, c.name);
        EXPECT_EQ(companion.Caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(companion.Glyph, c.glyph);
        EXPECT_EQ(companion.Geometry, c.geometry);
        EXPECT_EQ(companion.Command, QString::fromUtf8(c.command));
        EXPECT_EQ(companion.Parameters, QString::fromUtf8(c.parameters));
    }
}

TEST(PropertyPlan, RolesComeInTableOrderAndTheDatePickerResizesTheEdit)
{
    Catalogue cat;
    cat.c.FieldNameOptions[1] = QStringLiteral("Day");
    cat.c.DATAOptions[1] = QStringLiteral("1");
    cat.c.DATEOptions[1] = QStringLiteral("1");
    cat.c.MailOptions[1] = QStringLiteral("1");
    // The untrimmed value sizes the picker; the trimmed one the edit.
    const TPropertyPlan plan = BuildPropertyPlan(Input(cat, 1, {"Day"}, {" 2003-01-01 "}));
    const TFieldEditor& field = plan.Fields[0];
    ASSERT_EQ(field.Companions.size(), 3);
    EXPECT_EQ(field.Companions[0].Command, "mailto:2003-01-01");
    EXPECT_EQ(field.Companions[0].Geometry, QRect(75 + 160, 30, 96, 22));
    EXPECT_EQ(field.Companions[1].Name, "DateP0");
    EXPECT_EQ(field.Companions[1].Geometry, QRect(75, 30, 196, 22));
    // The calculator comes after the picker, beside the edit it resized.
    EXPECT_EQ(field.Companions[2].Glyph, 6);
    EXPECT_EQ(field.Companions[2].Geometry, QRect(75 + 197, 30, 96, 22));
    // The picker leaves the edit one pixel wider and higher than itself. Controls placed before it
    // keep their position from the old width, so the order of the roles matters.
    EXPECT_EQ(field.Geometry, QRect(75, 30, 197, 23));
}

TEST(PropertyPlan, OnlyAnEntryOfExactlyOneGivesARole)
{
    Catalogue cat;
    cat.c.FieldNameOptions[1] = QStringLiteral("A+B+C+D+E");
    // Split at "+", the entries are "1", " 1", "2" and "1": A and D match, B fails for its blank,
    // C for its value, and E has no entry at all.
    cat.c.SEXOptions[1] = QStringLiteral("1+ 1+2+1"); // shorter than the field list
    // "X" is not in the field list: it has no role.
    const TPropertyPlan plan = BuildPropertyPlan(
        Input(cat, 1, {"a", "B", "C", "d", "E", "X"}, {"男", "", "", "女", "", ""}));
    ASSERT_EQ(plan.Fields.size(), 6);
    QStringList withRole;
    for (const TFieldEditor& field : plan.Fields)
        if (!field.Companions.isEmpty())
            withRole.append(field.Field);
    EXPECT_EQ(withRole, QStringList({"a", "d"}));
    EXPECT_EQ(plan.Fields[0].Companions[0].Selected, 0);
    EXPECT_EQ(plan.Fields[3].Companions[0].Selected, 1);
    EXPECT_EQ(plan.Fields[3].Companions[0].Items, QStringList({"男", "女"}));
    EXPECT_EQ(plan.Fields[3].Companions[0].Values, QStringList({"男", "女"}));
    // A field unknown to the catalogue still gets an edit and an entry in the editor list.
    EXPECT_EQ(plan.FieldEditors.last(), "X=LE5");
}

TEST(PropertyPlan, LaunchValuesAreFixedAsTheyWereStored)
{
    Catalogue cat;
    cat.c.FieldNameOptions[1] = QStringLiteral("Tel");
    cat.c.TelOptions[1] = QStringLiteral("1");
    const TPropertyPlan plan = BuildPropertyPlan(Input(cat, 1, {"Tel"}, {" x; rm -rf ~ "}));
    EXPECT_EQ(plan.Fields[0].Companions[0].Parameters, "x; rm -rf ~");
}

TEST(PropertyPlan, NoRecordGivesAnEmptyWindowAndTheAuthorityDecidesOk)
{
    Catalogue cat;
    cat.c.FieldNameOptions[1] = QStringLiteral("Name");
    TPropertyInput in = Input(cat, 1, {}, {});
    // Without a value list there is no record. The plan then has no fields but still the width of
    // one column.
    in.Values.reset();
    TPropertyPlan plan = BuildPropertyPlan(in);
    EXPECT_TRUE(plan.Fields.isEmpty());
    EXPECT_TRUE(plan.FieldEditors.isEmpty());
    EXPECT_EQ(plan.Width, W);
    EXPECT_TRUE(plan.OkVisible);

    // The input points at this catalogue, so the changed entry takes effect without building it
    // anew. "0" hides OK with or without a record; "2" and the default show it.
    cat.c.TableAuthorityOptions[1] = QStringLiteral("0");
    EXPECT_FALSE(BuildPropertyPlan(in).OkVisible);
    EXPECT_FALSE(BuildPropertyPlan(Input(cat, 1, {"Name"}, {"x"})).OkVisible);
    cat.c.TableAuthorityOptions[1] = QStringLiteral("2");
    EXPECT_TRUE(BuildPropertyPlan(in).OkVisible);
}

TEST(PropertyPlan, ProgramsFolderComesFromTheEnvironment)
{
    const QByteArray saved = qgetenv("ProgramFiles");
    // Kept apart from the saved text because an unset variable and an empty one both read as
    // empty.
    const bool wasSet = qEnvironmentVariableIsSet("ProgramFiles");
    qunsetenv("ProgramFiles");
    EXPECT_EQ(ProgramsFolder(), "%ProgramFiles%");
    qputenv("ProgramFiles", "/opt/programs");
    EXPECT_EQ(ProgramsFolder(), "/opt/programs");
    // The folder is cut to 100 characters.
    qputenv("ProgramFiles", QByteArray(120, 'p'));
    EXPECT_EQ(ProgramsFolder(), QString(100, u'p'));
    // Reached even when a check above fails, since EXPECT does not end the test; later tests see
    // the environment unchanged.
    if (wasSet)
        qputenv("ProgramFiles", saved);
    else
        qunsetenv("ProgramFiles");
}

} // namespace
