/*
 * Drives the property window through its controls and compares the outcome with the rows in the
 * database. Window opens the session, prepares a TRecordEditor for one tree node and builds the
 * TPropertyForm on it. Tests reach controls by name, a prefix for the kind plus the field's index,
 * as in CB2 or SB6. Pickers write into the LE edits, and the texts of those edits are what a save
 * stores. Dialog answers, the launcher and today's date are replaced where a test needs them. The
 * save tests run on both SQLite and PostgreSQL.
 */
#include "EditFixture.h"
#include "LaunchFixture.h"
#include "PropertyUnit.h"
#include "TColourBox.h"
#include "TDialogs.h"
#include "TLauncher.h"
#include "TRecordEditor.h"
#include "TSystemDate.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace EditFixture;

// The property window on the record of one node, shown (and so built).
struct Window {
    // The node's text is the tree name with the key in brackets, as in 王建国(1). A node that is not
    // found is recorded as a failure, but construction goes on.
    Window(TBrowserFixture& f, const QString& node) : session(Open(f)), editor(session, f.Db)
    {
        EXPECT_TRUE(editor.PrepareProperty(Node(session.Tree, node))) << node.toStdString();
        form = std::make_unique<TPropertyForm>(editor);
        form->show();
    }
    // A control that is missing or of another type is recorded as a failure and returned as null;
    // the test itself is not stopped, hence the ASSERT_TRUE after many of the calls.
    template <class T> T* Get(const QString& name) const
    {
        T* control = qobject_cast<T*>(form->Control(name));
        EXPECT_TRUE(control) << name.toStdString();
        return control;
    }
    // `i` is the field's position in the field list, not its table column: Text(4) is Birthday,
    // Text(11) Colour.
    QString Text(int i) const { return form->Edit(QStringLiteral("LE%1").arg(i))->text(); }

    // The order matters: the editor is built on the session and the form on the editor. Members
    // are destroyed in reverse, so the form goes before the editor it refers to.
    TBrowserSession& session;
    TRecordEditor editor;
    std::unique_ptr<TPropertyForm> form;
};

// Returns -1 after recording the failure when the text is not in the list.
int IndexOf(const QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    EXPECT_GE(index, 0) << text.toStdString();
    return index;
}

// Rows are 25 pixels apart and start at y = 30, with the edits at x = 75. Field 2 is thus at 30 +
// 2 * 25 = 80 and field 12 at 330, which is where the geometries below come from.
TEST(PropertyForm, EditorsByRoleStandInTheirPlaces)
{
    TBrowserFixture f(TBackend::SQLite);
    AddPeople(f);
    Window w(f, QStringLiteral("王建国(1)"));
    TPropertyForm& form = *w.form;

    EXPECT_EQ(form.windowTitle(), "属性");
    EXPECT_EQ(form.Label1->text(), "下面为记录详细信息,按\"确定\"键确定操作,按\"取消\"键取消");
    // Fourteen fields: two columns.
    EXPECT_EQ(form.width(), 2 * 387);
    EXPECT_EQ(form.ButtonOk->text(), "确定");
    EXPECT_EQ(form.ButtonOk->geometry(), QRect(176, 401, 90, 35));
    EXPECT_EQ(form.ButtonCancel->text(), "取消");
    EXPECT_EQ(form.ButtonCancel->geometry().topLeft(), QPoint(288, 401));
    EXPECT_TRUE(form.ButtonOk->isEnabled());
    EXPECT_TRUE(form.ButtonOk->isVisible());
    EXPECT_EQ(form.FieldEditors.size(), 14);
    EXPECT_EQ(form.TreeNameEditor, "LE0");

    TLabeledEdit* name = form.Edit("LE0");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "王建国");
    EXPECT_EQ(name->toolTip(), "王建国");
    EXPECT_EQ(name->geometry(), QRect(75, 30, 158, 22));
    EXPECT_EQ(name->EditLabel->text(), "姓名:");
    EXPECT_LT(name->EditLabel->geometry().right(), 75);
    EXPECT_TRUE(name->EditLabel->isVisible());
    // The key's edit and label are hidden; the key still has its editor.
    TLabeledEdit* key = form.Edit("LE1");
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->isVisible());
    EXPECT_FALSE(key->EditLabel->isVisible());
    EXPECT_EQ(EditorOf(form.FieldEditors, "PID"), "LE1");

    const auto* parent = w.Get<QComboBox>("CB2");
    ASSERT_TRUE(parent);
    EXPECT_FALSE(parent->isEditable());
    // AddPeople stores three groups, but the third is binned and is not offered as a parent.
    EXPECT_EQ(parent->count(), 2);
    EXPECT_EQ(parent->itemText(1), "2=同事");
    EXPECT_EQ(parent->currentText(), "1=家人");
    EXPECT_EQ(parent->geometry(), QRect(75, 80, 208, 22));

    const auto* sex = w.Get<QComboBox>("GCB3");
    ASSERT_TRUE(sex);
    EXPECT_EQ(sex->count(), 2);
    EXPECT_EQ(sex->currentText(), "男");
    EXPECT_EQ(sex->geometry(), QRect(75, 105, 216, 22));

    const auto* date = w.Get<QDateEdit>("DateP4");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->date(), QDate(1958, 3, 12));
    EXPECT_EQ(date->text(), "1958年3月12日");
    EXPECT_TRUE(date->calendarPopup());
    EXPECT_EQ(date->geometry(), QRect(75, 130, 180, 22));
    // Picker and edit share the same corner. The picker shows the date in the Chinese long form
    // while the edit keeps the stored text.
    EXPECT_EQ(form.Edit("LE4")->geometry(), QRect(75, 130, 181, 23));
    EXPECT_EQ(w.Text(4), "1958-03-12");

    const auto* colour = w.Get<TColourBox>("CCB11");
    ASSERT_TRUE(colour);
    // The number holds red in its lowest byte, so 255 is pure red.
    EXPECT_EQ(colour->Selected(), 255);
    EXPECT_EQ(colour->currentText(), "红色");
    EXPECT_EQ(colour->geometry(), QRect(75, 305, 224, 22));

    const struct {
        const char* name;
        const char* caption;
        QRect geometry;
    } buttons[] = {
        {"SB5", "发送短信....", QRect(75 + 160, 155, 96, 22)},
        {"SB6", "写封信吧....", QRect(75 + 160, 180, 96, 22)},
        {"SB7", "访问主页....", QRect(75 + 160, 205, 96, 22)},
        {"SB8", "QQ上聊聊....", QRect(75 + 150, 230, 96, 22)},
        {"SB9", "ICQ上聊聊...", QRect(75 + 150, 255, 96, 22)},
        {"SB10", "快速输入....", QRect(75 + 118, 280, 96, 22)},
        {"SBN12", "选择文件....", QRect(75 + 160, 330, 96, 22)},
        // The fourteenth field stands at the top of the second column.
        {"SB13", "进行网络检测", QRect(387 + 75 + 160, 30, 96, 22)},
    };
    // The x offsets differ with the field's role, so a button is checked against its own full
    // rectangle. Captions go through fromUtf8 because the table holds plain char strings.
    for (const auto& b : buttons) {
        const auto* button = w.Get<QToolButton>(b.name);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
        EXPECT_EQ(button->geometry(), b.geometry) << b.name;
        EXPECT_TRUE(button->autoRaise());
        EXPECT_FALSE(button->icon().isNull()) << b.name;
    }
    EXPECT_EQ(form.Edit("LE13")->geometry().topLeft(), QPoint(387 + 75, 30));
    EXPECT_EQ(form.AppImageList.size(), 11);
}

TEST(PropertyForm, CompanionsWriteIntoTheirEdits)
{
    TBrowserFixture f(TBackend::SQLite);
    AddPeople(f);
    TScopedDialogAnswers dialogs;
    Window w(f, QStringLiteral("王建国(1)"));
    // The edit is expected to hold the path with the platform's own separators, whatever form the
    // file dialog's answer has.
    const QString file = QDir::toNativeSeparators(f.Folder.Path(QStringLiteral("照片.png")));

    auto* parent = w.Get<QComboBox>("CB2");
    ASSERT_TRUE(parent);
    // Picks "2=同事". Only the key in front of the equals sign reaches the edit, and the editor's
    // ParentKey follows at once, before any save.
    parent->setCurrentIndex(1);
    EXPECT_EQ(w.Text(2), "2");
    EXPECT_EQ(w.editor.ParentKey, "2");

    auto* sex = w.Get<QComboBox>("GCB3");
    ASSERT_TRUE(sex);
    sex->setCurrentIndex(1);
    EXPECT_EQ(w.Text(3), "女");

    auto* date = w.Get<QDateEdit>("DateP4");
    ASSERT_TRUE(date);
    date->setDate(QDate(2000, 2, 29));
    EXPECT_EQ(w.Text(4), "2000-02-29");

    auto* colour = w.Get<TColourBox>("CCB11");
    ASSERT_TRUE(colour);
    // Values are red + 256 * green + 65536 * blue for plain colours: blue is 255 * 65536 =
    // 16711680, and the custom colour (1, 2, 3) is 1 + 512 + 196608 = 197121. The rows build on
    // each other, since the cancelled one expects the text left by the row before it.
    const struct {
        const char* entry;
        std::optional<QColor> answer;
        const char* text;
    } colours[] = {
        {"蓝色", std::nullopt, "16711680"},
        {"按钮表面", std::nullopt, "-16777201"},
        {"无", std::nullopt, "536870911"},
        {"默认", std::nullopt, "536870912"},
        {"自定义...", QColor(1, 2, 3), "197121"},
        {"自定义...", std::nullopt, "197121"}, // cancelled: the edit stays
        {"黑色", std::nullopt, "0"},
    };
    for (const auto& c : colours) {
        // An answer is queued only for the row that accepts a colour; the dialog of the next row
        // finds none and counts as cancelled.
        if (c.answer)
            dialogs.colours.append(*c.answer);
        colour->Choose(IndexOf(colour, QString::fromUtf8(c.entry)));
        EXPECT_EQ(w.Text(11), QString::fromUtf8(c.text)) << c.entry;
    }
    EXPECT_EQ(colour->currentText(), "黑色");
    // Only the two custom rows open the dialog; the named colours are written without asking.
    EXPECT_EQ(dialogs.colourQuestions, 2);

    auto* browse = w.Get<QToolButton>("SBN12");
    ASSERT_TRUE(browse);
    // Answers are used up in order: the first click gets the file, the second a cancel.
    dialogs.files = {f.Folder.Path(QStringLiteral("照片.png")), std::nullopt};
    browse->click();
    EXPECT_EQ(w.Text(12), file);
    browse->click(); // cancelled: the field stays
    EXPECT_EQ(w.Text(12), file);
    EXPECT_EQ(dialogs.fileQuestions, 2);

    // Only the edits are saved.
    w.form->ButtonOk->click();
    EXPECT_EQ(w.form->result(), QDialog::Accepted);
    // Columns 1 to 4 are GID, Name, Sex and Birthday, in table order.
    EXPECT_EQ(Row(f, f.Table("P", 1), "PID", "1").mid(1, 4),
              QStringList({"2", "王建国", "女", "2000-02-29"}));
    EXPECT_EQ(Row(f, f.Table("P", 1), "PID", "1").value(11), "0");
    EXPECT_EQ(Row(f, f.Table("P", 1), "PID", "1").value(12), file);
}

TEST(PropertyForm, StoredTextsThatAreNoDateOrColourStayUntilPicked)
{
    TBrowserFixture f(TBackend::SQLite);
    AddPeople(f);
    // Fixes today's date, which the picker falls back on when the stored text cannot be read as
    // one.
    TScopedToday today(QDate(2024, 1, 2));
    {
        // 李秀英: "spring 1961" and "red".
        Window w(f, QStringLiteral("李秀英(2)"));
        // The picker has to show some date, but the fallback must not leak into the edit:
        // otherwise opening and confirming a record would overwrite "spring 1961" with today. The
        // colour box and "red" follow the same rule.
        EXPECT_EQ(w.Get<QDateEdit>("DateP4")->date(), QDate(2024, 1, 2));
        EXPECT_EQ(w.Text(4), "spring 1961");
        EXPECT_EQ(w.Get<TColourBox>("CCB11")->currentText(), "黑色");
        EXPECT_EQ(w.Text(11), "red");
        w.form->ButtonOKClick();
        EXPECT_EQ(w.form->result(), QDialog::Accepted);
        const QStringList row = Row(f, f.Table("P", 1), "PID", "2");
        EXPECT_EQ(row.value(4), "spring 1961");
        EXPECT_EQ(row.value(11), "red");
    }
    {
        // 张伟: empty date and colour show today and black, and stay empty.
        Window w(f, QStringLiteral("张伟(3)"));
        auto* date = w.Get<QDateEdit>("DateP4");
        EXPECT_EQ(date->date(), QDate(2024, 1, 2));
        EXPECT_EQ(w.Text(4), "");
        EXPECT_EQ(w.Text(11), "");
        // Picking the date already shown writes it.
        emit date->calendarWidget()->clicked(QDate(2024, 1, 2));
        // The picker already held this date, so setDate() would have emitted no change. The
        // calendar's clicked signal is what tells a real pick from the fallback.
        EXPECT_EQ(w.Text(4), "2024-01-02");
        auto* colour = w.Get<TColourBox>("CCB11");
        // Choosing the current entry again counts as a pick as well: black was only shown until
        // now, and this writes its 0.
        colour->Choose(colour->currentIndex());
        EXPECT_EQ(w.Text(11), "0");
    }
}

TEST(PropertyForm, LaunchButtonsHandTheValueTheyWereBuiltWith)
{
    TBrowserFixture f(TBackend::SQLite);
    AddPeople(f);
    // Set before the window is built and removed after the clicks, so both moments at which the
    // path could be read see the same value. The QQ and ICQ entries below start with it.
    qputenv("ProgramFiles", "/opt/programs");
    TScopedLauncherRecorder launcher;
    Window w(f, QStringLiteral("王建国(1)"));
    const QString folder = f.Folder.Path() + u'/';

    // Editing the field does not change what its button sends.
    w.form->Edit("LE6")->setText(QStringLiteral("other@example.com"));
    for (const char* button : {"SB5", "SB6", "SB7", "SB8", "SB9", "SB10", "SB13"})
        w.Get<QToolButton>(button)->click();
    qunsetenv("ProgramFiles");
    const QList<TLauncherRecorder::Entry> expected{
        {folder + "PLUS\\SMS\\SMS.EXE ", "13800000001"},
        {"mailto:wang@example.com", ""},
        {"http://www.example.com", ""},
        {"/opt/programs\\Tencent\\QQ.EXE ", "10001"},
        {"/opt/programs\\ICQ\\ICQ.EXE ", "20001"},
        {folder + "Plus\\CALC\\CALC.EXE", "5"},
        {folder + "Plus\\Traceroute\\Traceroute.exe ", "127.0.0.1"},
    };
    EXPECT_EQ(launcher.entries, expected);
    EXPECT_TRUE(f.Messages.entries.isEmpty());

    // A failed start shows the launcher's text; the window stays.
    launcher.result = 3;
    // Unlike the start window's links, a button here reports the failure to the user.
    w.Get<QToolButton>("SB6")->click();
    EXPECT_EQ(f.Messages.Texts(), QStringList({"Path was not found"}));
    EXPECT_TRUE(w.form->isVisible());
}

TEST(PropertyForm, ShellCharactersInAValueReachTheProgramAsArguments)
{
    TBrowserFixture f(TBackend::SQLite);
    AddPeople(f);
    // Has to happen before the window is built, as a button keeps the value it was built with.
    ASSERT_TRUE(f.Exec(QStringLiteral("update %1 set Mobile=? where PID=1").arg(f.Table("P", 1)),
                       {QStringLiteral("x; rm -rf ~")}));
    // The program behind the telephone button records its arguments. A
    // shell would have run the second command on this home folder instead.
    TLaunchFixture programs;
    const QString recorder = programs.AddRecorder(QStringLiteral("sms"));
    ASSERT_TRUE(QDir().mkpath(f.Folder.Path(QStringLiteral("PLUS/SMS"))));
    // The recorder is linked in at the place where the telephone button's program is looked for,
    // under the fixture's own folder.
    ASSERT_TRUE(QFile::link(recorder, f.Folder.Path(QStringLiteral("PLUS/SMS/SMS"))));
    const QString home = programs.AddFile(QStringLiteral("home/canary"), "alive", false);
    const QByteArray savedHome = qgetenv("HOME");
    // HOME points to a throwaway folder while the button is clicked. If a shell did expand the
    // tilde, the canary file would be lost and not the real home.
    qputenv("HOME", QFile::encodeName(QFileInfo(home).absolutePath()));

    TDesktopLauncher desktop(programs.Resolver());
    // Install takes a pointer to a local object, so the former launcher must be put back before
    // `desktop` goes out of scope. That is why the block below uses EXPECT: a failing ASSERT would
    // return before the restore.
    TLauncher* previous = TLauncher::Install(&desktop);
    {
        Window w(f, QStringLiteral("王建国(1)"));
        w.Get<QToolButton>("SB5")->click();
        // The value is split at blanks into four arguments. The semicolon and the tilde arrive as
        // plain characters.
        EXPECT_EQ(ReceivedArguments(recorder), QStringList({"x;", "rm", "-rf", "~"}));
    }
    TLauncher::Install(previous);
    qputenv("HOME", savedHome);
    EXPECT_TRUE(QFileInfo::exists(home));
    EXPECT_TRUE(f.Messages.entries.isEmpty());
}

TEST(PropertyForm, EnterMovesTheFocusOnAsTabDoes)
{
    TBrowserFixture f(TBackend::SQLite);
    AddPeople(f);
    Window w(f, QStringLiteral("王建国(1)"));
    // Keyboard focus is only given within an active window, so the test waits for activation
    // before it touches the edits.
    QApplication::setActiveWindow(w.form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    TLabeledEdit* name = w.form->Edit("LE0");

    name->setFocus();
    // Tab supplies the reference: the test does not name the next control, it only demands that
    // Return and Enter end up on the same one.
    QTest::keyClick(name, Qt::Key_Tab);
    QWidget* afterTab = QApplication::focusWidget();
    ASSERT_NE(afterTab, name);

    // Qt reports the main key and the keypad key as two different codes, so both are tried.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        name->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), name);
        QTest::keyClick(name, key);
        EXPECT_EQ(QApplication::focusWidget(), afterTab);
    }
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_EQ(name->text(), "王建国");
    // Other keys reach the edit as they are.
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A);
    EXPECT_EQ(name->text(), "王建国a");
}

TEST(PropertyForm, OkIsDisabledInTheBinAndHiddenForReadOnlyTables)
{
    {
        TBrowserFixture f(TBackend::SQLite, true);
        AddPeople(f);
        Window w(f, QStringLiteral("赵磊(4)"));
        EXPECT_TRUE(w.form->ButtonOk->isVisible());
        EXPECT_FALSE(w.form->ButtonOk->isEnabled());
        w.form->Edit("LE0")->setText(QStringLiteral("改"));
        // Called directly because a disabled button ignores click(). The handler itself must
        // refuse to save a binned record, not just rely on the button's state.
        w.form->ButtonOKClick();
        EXPECT_EQ(Row(f, f.Table("P", 1), "PID", "4").value(2), "赵磊");
        EXPECT_FALSE(w.editor.RecordSaved);
    }
    {
        TBrowserFixture f(TBackend::SQLite);
        // The extra section marks the people table as read-only with a 0. Here the OK button is
        // hidden, whereas for the binned record it stays visible but disabled.
        AddPeople(f, QStringLiteral("[TableAuthorityOptions]\n%T1%=0\n"));
        TScopedLauncherRecorder launcher;
        Window w(f, QStringLiteral("张伟(3)"));
        EXPECT_FALSE(w.form->ButtonOk->isVisible());
        EXPECT_TRUE(w.form->ButtonCancel->isVisible());
        // Its launch buttons still work.
        w.Get<QToolButton>("SB6")->click();
        EXPECT_EQ(launcher.entries.size(), 1);
    }
}

TEST(PropertyForm, CancelWritesNothing)
{
    TBrowserFixture f(TBackend::SQLite);
    AddPeople(f);
    Window w(f, QStringLiteral("张伟(3)"));
    // Read before anything is changed, so that the whole row can be compared afterwards.
    const QStringList stored = Row(f, f.Table("P", 1), "PID", "3");
    w.form->Edit("LE0")->setText(QStringLiteral("改"));
    // 张伟 is in group 2, so index 0 is a real change of parent. It too must be dropped on cancel.
    w.Get<QComboBox>("CB2")->setCurrentIndex(0);
    w.form->ButtonCancel->click();
    EXPECT_EQ(w.form->result(), QDialog::Rejected);
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_FALSE(w.editor.RecordSaved);
    EXPECT_EQ(Row(f, f.Table("P", 1), "PID", "3"), stored);
}

TEST(PropertyForm, ColumnsOfThirteenFields)
{
    // Chosen around the limits: 13 fields just fill one column, 14 start a second, and 27 = 2 * 13
    // + 1 start a third.
    const struct {
        int fields;
        int columns;
    } cases[] = {{13, 1}, {14, 2}, {27, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        TBrowserFixture f(TBackend::SQLite);
        QStringList columns{QStringLiteral("F0 integer primary key")}, fields{"F0"};
        for (int i = 1; i < c.fields; ++i) {
            columns.append(QStringLiteral("F%1 varchar(10)").arg(i));
            fields.append(QStringLiteral("F%1").arg(i));
        }
        columns.append(QStringLiteral("RecFlag varchar(1)"));
        f.AddCustomSystem(
            QStringLiteral("宽"), QStringLiteral("W"), {columns.join(u',')},
            QStringLiteral("[TableDetailOptions]\nTableName0=%T0%\n"
                           "[TableIndexOptions]\n%T0%=F0\n"
                           "[TableTreeNameOptions]\n%T0%=F1\n[FieldNameOptions]\n%T0%=") +
                fields.join(u'+') + u'\n');
        // One value more than there are fields, for RecFlag at the end. The key becomes 1 and
        // RecFlag 0, the rest "v", which gives the node its text "v(1)".
        QStringList values(c.fields + 1, QStringLiteral("v"));
        values[0] = QStringLiteral("1");
        values.last() = QStringLiteral("0");
        QStringList places(c.fields + 1, QStringLiteral("?"));
        ASSERT_TRUE(f.Exec(
            QStringLiteral("insert into %1 values (%2)").arg(f.Table("W", 0), places.join(u',')),
            values));
        Window w(f, QStringLiteral("v(1)"));
        EXPECT_EQ(w.form->width(), c.columns * 387);
        const int last = c.fields - 1;
        // Quotient and remainder by 13 give column and row. With 27 fields the last index is 26:
        // column 2, row 0, so (75 + 774, 30) = (849, 30).
        EXPECT_EQ(w.form->Edit(QStringLiteral("LE%1").arg(last))->geometry().topLeft(),
                  QPoint(75 + (last / 13) * 387, 30 + 25 * (last % 13)));
        // Index 12 is the bottom row of the first column in all three cases: 30 + 25 * 12 = 330.
        EXPECT_EQ(w.form->Edit("LE12")->geometry().topLeft(), QPoint(75, 330));
    }
}

class PropertyFormSave : public ::testing::TestWithParam<TBackend> {};

TEST_P(PropertyFormSave, ARefusedSaveKeepsTheWindowAndTheRecord)
{
    TBrowserFixture f(GetParam());
    AddPeople(f);
    Window w(f, QStringLiteral("王建国(1)"));
    const QString people = f.Table("P", 1);
    const QStringList stored = Row(f, people, "PID", "1");

    // The name breaks the table's check constraint. The amount is valid on its own and is changed
    // as well, to show that a refused save does not store part of the record.
    w.form->Edit("LE0")->setText(QStringLiteral("禁止"));
    w.form->Edit("LE10")->setText(QStringLiteral("8"));
    w.form->ButtonOk->click();
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_NE(w.form->result(), QDialog::Accepted);
    EXPECT_EQ(w.Text(0), "禁止");
    EXPECT_EQ(w.Text(10), "8");
    EXPECT_EQ(Row(f, people, "PID", "1"), stored);
    // Asserted because the next line reads entry 0. The text after the prefix is left unchecked,
    // as it may differ between databases.
    ASSERT_EQ(f.Messages.entries.size(), 1);
    EXPECT_TRUE(f.Messages.entries[0].text.startsWith(QStringLiteral("修改数据发生错误")));
    EXPECT_FALSE(w.editor.RecordSaved);

    // Pressed again with a name the database takes.
    w.form->Edit("LE0")->setText(QStringLiteral("王小"));
    // The window was never closed, so the 8 typed before the refusal is still in its edit and goes
    // into this save together with the new name.
    w.form->ButtonOk->click();
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(w.form->result(), QDialog::Accepted);
    EXPECT_TRUE(w.editor.RecordSaved);
    EXPECT_EQ(w.editor.CurrentTreeName, "王小");
    EXPECT_EQ(Row(f, people, "PID", "1").mid(2, 1), QStringList({"王小"}));
    EXPECT_EQ(Row(f, people, "PID", "1").value(10), "8");
}

// A line edit keeps 32 767 characters unless told otherwise: a longer text
// must reach the save whole, and one too long for its column is the
// database's to refuse.
TEST_P(PropertyFormSave, LongTextsReachTheSaveWhole)
{
    TBrowserFixture f(GetParam());
    f.AddCustomSystem(QStringLiteral("长文"), QStringLiteral("L"),
                      {QStringLiteral("K integer primary key, Name varchar(40), Body text, "
                                      "RecFlag varchar(1)")},
                      QStringLiteral("[TableDetailOptions]\nTableName0=%T0%\n"
                                     "[TableIndexOptions]\n%T0%=K\n"
                                     "[TableTreeNameOptions]\n%T0%=Name\n"
                                     "[FieldNameOptions]\n%T0%=Name+K+Body\n"
                                     "[FieldDetailOptions]\n%T0%=名称+编号+正文\n"));
    const QString table = f.Table("L", 0);
    // Five characters, 8000 times. At 40 000 this is beyond the edit's default limit of 32 767.
    const QString body = QStringLiteral("长文abc").repeated(8000); // 40 000 characters
    ASSERT_TRUE(
        f.Exec(QStringLiteral("insert into %1 values (1, 'n', ?, '0')").arg(table), {body}));
    Window w(f, QStringLiteral("n(1)"));
    // Compared by size first: a failure would otherwise print 40 000 characters.
    ASSERT_EQ(w.Text(2).size(), body.size());
    ASSERT_TRUE(w.Text(2) == body);

    // One more character makes this a real change, and its place at the very end shows whether the
    // tail got through.
    w.form->Edit("LE2")->setText(body + QStringLiteral("尾"));
    w.form->ButtonOk->click();
    EXPECT_EQ(w.form->result(), QDialog::Accepted);
    const QString stored = Row(f, table, "K", "1").value(2);
    EXPECT_EQ(stored.size(), body.size() + 1);
    EXPECT_TRUE(stored == body + QStringLiteral("尾"));
    EXPECT_TRUE(f.Messages.entries.isEmpty());

    // Only PostgreSQL enforces varchar(40); SQLite ignores the declared length and would store the
    // 41 characters.
    if (GetParam() == TBackend::PostgreSQL) {
        Window again(f, QStringLiteral("n(1)"));
        const QString name = QString(41, u'名');
        again.form->Edit("LE0")->setText(name);
        again.form->ButtonOk->click();
        EXPECT_TRUE(again.form->isVisible());
        EXPECT_EQ(again.Text(0), name);
        // The list was checked to be empty above, so this one message belongs to the refused name.
        ASSERT_EQ(f.Messages.entries.size(), 1);
        EXPECT_TRUE(f.Messages.entries[0].text.startsWith(QStringLiteral("修改数据发生错误")));
        EXPECT_EQ(Row(f, table, "K", "1").value(1), "n");
    }
}

// Runs the save tests once per database. The generator replaces the numeric suffix with the
// backend's name, which has to be unique and made of characters that GoogleTest accepts in a test
// name.
INSTANTIATE_TEST_SUITE_P(Databases, PropertyFormSave,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param).toStdString(); });

} // namespace
