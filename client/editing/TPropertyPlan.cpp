/*
 * Works out the whole property window as data, without creating a widget. The catalogue's lists
 * for the table say which fields have which roles; each column of the record then gets an edit
 * with a name, a rectangle and the companions of its roles. Positions tie the lists together, so
 * their order matters throughout. The plan also carries "field=edit" pairs, which EditorOf
 * searches to get from a field to its edit.
 */
#include "TPropertyPlan.h"

#include "Gbk.h"
#include "TINIParams.h"

namespace {

constexpr int Height = 22;
constexpr int ButtonWidth = 96;

// Widths are reckoned at 8 pixels a byte. In GBK a Latin letter takes one byte and a Chinese
// character two, so "abc" counts 3 and "男" 2.
int ByteLength(const QString& text)
{
    return int(Gbk::byteLength(text));
}

// The role table, in the order the roles are looked at.
struct Role {
    // Points to a member of the catalogue, so one loop can read a different list for each role.
    QStringList TINIParams::*list;
    TCompanion::Kind kind;
    const char* caption;
    int glyph;
};

// The order is also that of a field's companions, and a later one is raised above an earlier one.
// A launch button's glyph picks its program in LaunchTarget as well as its icon, so the numbers
// cannot be changed for looks alone.
const Role Roles[] = {
    {&TINIParams::MailOptions, TCompanion::LaunchButton, "写封信吧....", 0},
    {&TINIParams::TelOptions, TCompanion::LaunchButton, "发送短信....", 1},
    {&TINIParams::URLOptions, TCompanion::LaunchButton, "访问主页....", 2},
    {&TINIParams::QQOptions, TCompanion::LaunchButton, "QQ上聊聊....", 3},
    {&TINIParams::ICQOptions, TCompanion::LaunchButton, "ICQ上聊聊...", 4},
    {&TINIParams::DATEOptions, TCompanion::DatePicker, "", -1},
    {&TINIParams::DATAOptions, TCompanion::LaunchButton, "快速输入....", 6},
    {&TINIParams::COLOROptions, TCompanion::ColourBox, "", -1},
    {&TINIParams::SEXOptions, TCompanion::SexChooser, "", -1},
    {&TINIParams::FILEOptions, TCompanion::FileButton, "选择文件....", 9},
    {&TINIParams::IPOptions, TCompanion::LaunchButton, "进行网络检测", 10},
};

// Command and parameters of a launch button by its glyph (which names the role).
void LaunchTarget(int glyph, const QString& value, const TPropertyInput& in, TCompanion& button)
{
    // ProgramFolder is joined without a separator and has to end in one; ProgramsFolder gets its
    // backslash here. A glyph without a case leaves command and parameters empty.
    switch (glyph) {
    case 0:
        button.Command = QStringLiteral("mailto:") + value;
        break;
    case 1:
        button.Command = in.ProgramFolder + QStringLiteral("PLUS\\SMS\\SMS.EXE ");
        button.Parameters = value;
        break;
    case 2:
        button.Command = QStringLiteral("http://") + value;
        break;
    case 3:
        button.Command = in.ProgramsFolder + QStringLiteral("\\Tencent\\QQ.EXE ");
        button.Parameters = value;
        break;
    case 4:
        button.Command = in.ProgramsFolder + QStringLiteral("\\ICQ\\ICQ.EXE ");
        button.Parameters = value;
        break;
    case 6:
        button.Command = in.ProgramFolder + QStringLiteral("Plus\\CALC\\CALC.EXE");
        button.Parameters = value;
        break;
    case 10:
        button.Command = in.ProgramFolder + QStringLiteral("Plus\\Traceroute\\Traceroute.exe ");
        button.Parameters = value;
        break;
    default:
        break;
    }
}

} // namespace

TPropertyPlan BuildPropertyPlan(const TPropertyInput& in)
{
    TPropertyPlan plan;
    const TINIParams& c = *in.Catalogue;
    const int t = in.Table;
    plan.Width = in.DesignWidth;
    // Only an exact "0" hides OK; a table missing from the list reads as empty and keeps it.
    plan.OkVisible = c.TableAuthorityOptions.value(t) != u"0";
    // Without a record the plan is one column wide and has no fields.
    if (!in.Values)
        return plan;

    const QStringList fields = SplitPlusList(c.FieldNameOptions.value(t));
    const QStringList captions = SplitPlusList(c.FieldDetailOptions.value(t));
    QList<QStringList> roleLists;
    // Filled in the order of Roles, so that index r below means the same role in both.
    for (const Role& role : Roles)
        roleLists.append(SplitPlusList((c.*role.list).value(t)));

    const int n = int(in.FieldNames.size());
    // Division rounded up: one field more than RowsPerColumn starts a second column, and no fields
    // still give one.
    plan.Columns =
        std::max(1, (n + TPropertyPlan::RowsPerColumn - 1) / TPropertyPlan::RowsPerColumn);
    plan.Width = plan.Columns * in.DesignWidth;

    // The parent is the table just before this one in the catalogue; table 0 has none.
    const QString parentLink = t > 0 ? c.TableIndexOptions.value(t - 1) : QString();
    const QString keyField = c.TableIndexOptions.value(t);
    const QString treeNameField = c.TableTreeNameOptions.value(t);

    for (int i = 0; i < n; ++i) {
        TFieldEditor editor;
        editor.Index = i;
        editor.Field = in.FieldNames[i];
        editor.Name = QStringLiteral("LE%1").arg(i);
        // Captions go by the column's position in the record, while roles below go by the field's
        // position in the field list. A missing caption leaves just the colon.
        editor.Caption = captions.value(i) + u':';
        // The edit shows the trimmed text, but the role controls are sized from the untrimmed one.
        const QString raw = in.Values->value(i);
        editor.Value = raw.trimmed();

        const int x = (i / TPropertyPlan::RowsPerColumn) * in.DesignWidth;
        const int row = i % TPropertyPlan::RowsPerColumn;
        const int left = 75 + x;
        const int top = 30 + 25 * row;
        // "abc" adds 24 pixels, for a width of 134; from 7 bytes on the addition stays at 50, for
        // 160.
        const int w = std::min(50, 8 * ByteLength(editor.Value));
        editor.Geometry = QRect(left, top, 110 + w, Height);

        if (t > 0 && editor.Field.compare(parentLink, Qt::CaseInsensitive) == 0) {
            TCompanion chooser;
            chooser.kind = TCompanion::ParentChooser;
            chooser.Name = QStringLiteral("CB%1").arg(i);
            chooser.Geometry = QRect(left, top, 200 + w, Height);
            // A parent entry is "key=tree name": the edit takes the key.
            chooser.Items = in.ParentList;
            // "12=Tools" gives "12"; an entry without "=" is taken whole.
            for (const QString& entry : in.ParentList)
                chooser.Values.append(entry.section(u'=', 0, 0));
            // -1 when the stored key is not among the parents, which leaves the chooser without a
            // choice.
            chooser.Selected = int(chooser.Values.indexOf(editor.Value));
            editor.Companions.append(chooser);
        }
        if (editor.Field.compare(treeNameField, Qt::CaseInsensitive) == 0)
            plan.TreeNameEditor = editor.Name;
        // The key's edit is only hidden: it still gets its place, its companions and its pair.
        if (editor.Field.compare(keyField, Qt::CaseInsensitive) == 0)
            editor.Visible = false;

        // A field outside the field list, or beyond the end of a role list, has no role.
        qsizetype p = -1;
        for (qsizetype k = 0; k < fields.size() && p < 0; ++k)
            if (fields[k].compare(editor.Field, Qt::CaseInsensitive) == 0)
                p = k;
        // A field may have several roles and gets a companion for each one marked "1".
        for (size_t r = 0; p >= 0 && r < std::size(Roles); ++r) {
            if (roleLists[qsizetype(r)].value(p) != u"1")
                continue;
            const Role& role = Roles[r];
            TCompanion companion;
            companion.kind = role.kind;
            companion.Caption = QString::fromUtf8(role.caption);
            companion.Glyph = role.glyph;
            // Not capped, unlike w: a text of 10 bytes adds 80, making a date picker 180 wide and
            // the edit under it 181 by 23.
            const int over = 8 * ByteLength(raw);
            switch (role.kind) {
            case TCompanion::DatePicker:
                companion.Name = QStringLiteral("DateP%1").arg(i);
                companion.Geometry = QRect(left, top, 100 + over, Height);
                // The edit lies under the picker, one pixel larger.
                editor.Geometry.setSize(
                    {companion.Geometry.width() + 1, companion.Geometry.height() + 1});
                break;
            case TCompanion::ColourBox:
                companion.Name = QStringLiteral("CCB%1").arg(i);
                companion.Geometry = QRect(left, top, 200 + over, Height);
                break;
            case TCompanion::SexChooser:
                companion.Name = QStringLiteral("GCB%1").arg(i);
                companion.Geometry = QRect(left, top, 200 + over, Height);
                companion.Items = {QStringLiteral("男"), QStringLiteral("女")};
                companion.Values = companion.Items;
                // "女" selects 1; a text that is neither entry gives -1.
                companion.Selected = int(companion.Items.indexOf(editor.Value));
                break;
            case TCompanion::FileButton:
                companion.Name = QStringLiteral("SBN%1").arg(i);
                // The button starts where the edit ends: 75 + 134 puts it at 209 in the first
                // column.
                companion.Geometry =
                    QRect(left + editor.Geometry.width(), top, ButtonWidth, Height);
                break;
            case TCompanion::LaunchButton:
            case TCompanion::ParentChooser:
                companion.Name = QStringLiteral("SB%1").arg(i);
                companion.Geometry =
                    QRect(left + editor.Geometry.width(), top, ButtonWidth, Height);
                LaunchTarget(role.glyph, editor.Value, in, companion);
                break;
            }
            editor.Companions.append(companion);
        }
        plan.FieldEditors.append(editor.Field + u'=' + editor.Name);
        plan.Fields.append(editor);
    }
    return plan;
}

// Splits each pair at its first "=" and returns the first match, ignoring case: "name" finds "LE3"
// in "Name=LE3". An unknown field gives an empty string.
QString EditorOf(const QStringList& fieldEditors, const QString& field)
{
    for (const QString& pair : fieldEditors) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq >= 0 && QStringView(pair).left(eq).compare(field, Qt::CaseInsensitive) == 0)
            return pair.mid(eq + 1);
    }
    return {};
}

QString ProgramsFolder()
{
    // When the variable is not set, its unexpanded name stands in for the path.
    if (!qEnvironmentVariableIsSet("ProgramFiles"))
        return QStringLiteral("%ProgramFiles%");
    // A longer path is cut to its first 100 characters.
    return qEnvironmentVariable("ProgramFiles").left(100);
}
