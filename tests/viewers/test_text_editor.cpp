// The notepad's editor under the offscreen platform: keys, mouse, input
// methods, the clipboard, and what it paints of a large text.
#include "TLineLayouts.h"
#include "TTextEditor.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

using P = TTextEditor::Position;

// The editor in a shown, active window, so that keys, focus and the window's
// shortcuts behave as on a screen.
struct Shown {
    QWidget window;
    TTextEditor* editor = new TTextEditor(&window);

    explicit Shown(const QString& text, QSize size = {320, 200})
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(editor);
        window.resize(size);
        window.show();
        window.activateWindow();
        editor->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        editor->SetText(text);
        // The scroll bars show or hide from the event loop.
        QCoreApplication::processEvents();
    }
    void key(QKeySequence::StandardKey standard)
    {
        const QKeyCombination combination = QKeySequence(standard)[0];
        QTest::keyClick(editor, combination.key(), combination.keyboardModifiers());
    }
    // Where a click lands on each position: just right of where the editor
    // draws its cursor there, in the viewport. Taken before the clicks, since
    // asking moves the cursor; it ends at the start of the text.
    QList<QPoint> at(const QList<P>& positions) const
    {
        QList<QPoint> points;
        for (const P& p : positions) {
            editor->SetCursor(p);
            const QRect caret = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            points.append(editor->viewport()->mapFrom(editor, caret.center()) + QPoint(1, 0));
        }
        editor->SetCursor({0, 0});
        return points;
    }
};

QString Numbered(int count, int from = 0)
{
    QStringList lines;
    for (int i = from; i < from + count; ++i)
        lines.append(QStringLiteral("第%1行 line %1").arg(i));
    return lines.join(u'\n');
}

} // namespace

void PrintTo(const TTextLines::Position& p, std::ostream* os)
{
    *os << "(" << p.line << "," << p.column << ")";
}

TEST(TextEditor, KeysTypeMoveSelectAndEdit)
{
    Shown shown(QStringLiteral("abcdef\nab\nabcdef"));
    TTextEditor& e = *shown.editor;
    QTest::keyClicks(&e, QStringLiteral("x\ty"));
    EXPECT_EQ(e.Text(), QStringLiteral("x\tyabcdef\nab\nabcdef"));
    EXPECT_TRUE(e.hasFocus()) << "Tab is a character, not a move to another field";
    // Up and down keep the cursor's x over a shorter line.
    e.SetCursor({0, 8});
    shown.key(QKeySequence::MoveToNextLine);
    EXPECT_EQ(e.Cursor(), (P{1, 2}));
    shown.key(QKeySequence::MoveToNextLine);
    EXPECT_GT(e.Cursor().column, 2);
    EXPECT_EQ(e.Cursor().line, 2);
    shown.key(QKeySequence::MoveToStartOfDocument);
    EXPECT_EQ(e.Cursor(), (P{0, 0}));

    // Select to the line's end, copy, paste at the document's end.
    shown.key(QKeySequence::SelectEndOfLine);
    EXPECT_EQ(e.SelectedText(), QStringLiteral("x\tyabcdef"));
    shown.key(QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("x\tyabcdef"));
    shown.key(QKeySequence::MoveToEndOfDocument);
    QTest::keyClick(&e, Qt::Key_Return);
    shown.key(QKeySequence::Paste);
    EXPECT_EQ(e.Text(), QStringLiteral("x\tyabcdef\nab\nabcdef\nx\tyabcdef"));
    // A pasted "\r\n" becomes a line break of the editor's.
    QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n2\r3"));
    shown.key(QKeySequence::Paste);
    EXPECT_TRUE(e.Text().endsWith(QStringLiteral("\nx\tyabcdef1\n2\n3")));

    // Undo walks back through the paste, the paste, the break; redo comes back.
    shown.key(QKeySequence::Undo);
    shown.key(QKeySequence::Undo);
    shown.key(QKeySequence::Undo);
    EXPECT_EQ(e.Text(), QStringLiteral("x\tyabcdef\nab\nabcdef"));
    shown.key(QKeySequence::Redo);
    EXPECT_EQ(e.Text(), QStringLiteral("x\tyabcdef\nab\nabcdef\n"));

    // Backspace and Delete take a character, or the selection; cut empties it.
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.Text(), QStringLiteral("x\tyabcdef\nab\nabcde"));
    shown.key(QKeySequence::MoveToStartOfDocument);
    shown.key(QKeySequence::Delete);
    shown.key(QKeySequence::SelectNextWord);
    shown.key(QKeySequence::Cut);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\t"));
    EXPECT_EQ(e.Text(), QStringLiteral("yabcdef\nab\nabcde"));
    shown.key(QKeySequence::SelectAll);
    QTest::keyClicks(&e, QStringLiteral("z"));
    EXPECT_EQ(e.Text(), QStringLiteral("z"));
}

TEST(TextEditor, TheWindowsShortcutsDoNotTakeItsKeys)
{
    // The main window deletes a record on Delete: in the notepad the key must
    // delete a character and leave the record alone.
    Shown shown(QStringLiteral("abc"));
    int deletes = 0, prints = 0;
    QAction del(&shown.window), print(&shown.window);
    del.setShortcut(QKeySequence(Qt::Key_Delete));
    print.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    shown.window.addActions({&del, &print});
    QObject::connect(&del, &QAction::triggered, [&] { ++deletes; });
    QObject::connect(&print, &QAction::triggered, [&] { ++prints; });
    QTest::keyClick(shown.editor, Qt::Key_Delete);
    EXPECT_EQ(shown.editor->Text(), QStringLiteral("bc"));
    EXPECT_EQ(deletes, 0);
    // A key the editor has no use for still reaches the window.
    QTest::keyClick(shown.editor, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(shown.editor->Text(), QStringLiteral("bc"));
}

TEST(TextEditor, ALargeTextPaintsTheLinesScrolledTo)
{
    // Scrolled to line 150 000 of 300 000, the editor paints what an editor
    // holding only the lines from there paints unscrolled.
    Shown large(Numbered(300000));
    QScrollBar* vertical = large.editor->verticalScrollBar();
    const int rows = vertical->pageStep();
    EXPECT_GT(rows, 3);
    EXPECT_EQ(vertical->maximum(), 300000 - rows);
    vertical->setValue(150000);
    Shown part(Numbered(rows + 2, 150000));
    // Without focus neither draws its blinking caret.
    large.editor->clearFocus();
    part.editor->clearFocus();
    const QImage scrolled = large.editor->viewport()->grab().toImage();
    EXPECT_EQ(scrolled, part.editor->viewport()->grab().toImage());
    EXPECT_NE(scrolled, Shown(QString()).editor->viewport()->grab().toImage());

    // The cursor at the end brings the last line into view.
    large.key(QKeySequence::MoveToEndOfDocument);
    EXPECT_EQ(large.editor->Cursor(), (P{299999, 20}));
    EXPECT_EQ(large.editor->FirstShownLine(), 300000 - rows);
    large.key(QKeySequence::MoveToPreviousPage);
    EXPECT_EQ(large.editor->Cursor().line, 299999 - rows);

    // A line wider than the view can be scrolled to its end, and a selection
    // shows in the highlight colour.
    Shown wide(QStringLiteral("short\n") + QString(400, u'字'));
    QScrollBar* horizontal = wide.editor->horizontalScrollBar();
    EXPECT_GT(horizontal->maximum(),
              QFontMetrics(wide.editor->font()).horizontalAdvance(u'字') * 300);
    wide.key(QKeySequence::MoveToEndOfDocument);
    EXPECT_GT(horizontal->value(), 0);
    const QColor highlight = wide.editor->palette().color(QPalette::Highlight);
    const auto highlighted = [&] {
        const QImage image = wide.editor->viewport()->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == highlight)
                    return true;
        return false;
    };
    EXPECT_FALSE(highlighted());
    wide.key(QKeySequence::SelectStartOfLine);
    EXPECT_TRUE(highlighted());
}

TEST(TextEditor, MouseClicksPlaceTheCursorAndDragsAndDoubleClicksSelect)
{
    Shown shown(QStringLiteral("hello world\nsecond line\nthird"));
    TTextEditor& e = *shown.editor;
    QWidget* view = e.viewport();
    const QList<QPoint> points = shown.at({{1, 3}, {2, 0}, {0, 0}, {0, 6}, {1, 6}, {0, 8}});
    const QPoint l1c3 = points[0], l2 = points[1], l0 = points[2], l0c6 = points[3],
                 l1c6 = points[4], l0c8 = points[5];
    QTest::mouseClick(view, Qt::LeftButton, {}, l1c3);
    EXPECT_EQ(e.Cursor(), (P{1, 3}));
    QTest::mouseClick(view, Qt::LeftButton, {}, {view->width() - 5, l2.y()});
    EXPECT_EQ(e.Cursor(), (P{2, 5}));
    // Shift and a click take the selection back to the first line.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, {1, l0.y()});
    EXPECT_EQ(e.SelectedText(), QStringLiteral("hello world\nsecond line\nthird"));

    // A drag from line 0 to line 1 selects between.
    QTest::mousePress(view, Qt::LeftButton, {}, l0c6);
    QMouseEvent move(QEvent::MouseMove, l1c6, view->mapToGlobal(l1c6), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, l1c6);
    EXPECT_EQ(e.SelectedText(), QStringLiteral("world\nsecond"));

    QTest::mouseDClick(view, Qt::LeftButton, {}, l0c8);
    EXPECT_EQ(e.SelectedText(), QStringLiteral("world"));
}

TEST(TextEditor, InputMethodsComposeThenCommitIntoTheText)
{
    Shown shown(QStringLiteral("ab"));
    TTextEditor& e = *shown.editor;
    e.SetCursor({0, 1});
    QInputMethodEvent compose(QStringLiteral("zhong"), {});
    QApplication::sendEvent(&e, &compose);
    EXPECT_EQ(e.Text(), QStringLiteral("ab")) << "a composition is not yet text";
    EXPECT_EQ(e.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
    const QRect caret = e.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(caret.isValid());
    EXPECT_GT(caret.x(), 4);

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中文"));
    QApplication::sendEvent(&e, &commit);
    EXPECT_EQ(e.Text(), QStringLiteral("a中文b"));
    EXPECT_EQ(e.Cursor(), (P{0, 3}));
    // A commit may take back characters before the cursor.
    QInputMethodEvent replace;
    replace.setCommitString(QStringLiteral("字"), -2, 2);
    QApplication::sendEvent(&e, &replace);
    EXPECT_EQ(e.Text(), QStringLiteral("a字b"));
    shown.key(QKeySequence::Undo);
    EXPECT_EQ(e.Text(), QStringLiteral("a中文b"));
}

// What the input method gets from the editor when it asks, as it asks it.
QRect AskedCursorRectangle(TTextEditor& e)
{
    QInputMethodQueryEvent query(Qt::ImCursorRectangle);
    QApplication::sendEvent(&e, &query);
    return query.value(Qt::ImCursorRectangle).toRect();
}

// Sends a composition in progress, as an input method does.
void Compose(TTextEditor& e, const QString& text,
             const QList<QInputMethodEvent::Attribute>& attributes = {})
{
    QInputMethodEvent event(text, attributes);
    QApplication::sendEvent(&e, &event);
}

TEST(TextEditor, TheInputMethodIsToldWhereTheCursorGoes)
{
    // The candidate window of an input method follows the rectangle the
    // editor reports after each change; one that is never told stays behind.
    Shown shown(Numbered(100));
    TTextEditor& e = *shown.editor;
    const QPoint click = shown.at({{3, 2}}).first();
    QList<QRect> told;
    QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged, &e,
                     [&] { told.append(AskedCursorRectangle(e)); });
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"a move", [&] { shown.key(QKeySequence::MoveToNextChar); }},
        {"a move down", [&] { shown.key(QKeySequence::MoveToNextLine); }},
        {"a selection", [&] { shown.key(QKeySequence::SelectNextWord); }},
        {"a click", [&] { QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, click); }},
        {"a scroll", [&] { e.verticalScrollBar()->setValue(2); }},
        {"a composition", [&] { Compose(e, QStringLiteral("zhong")); }},
        {"a cursor within it",
         [&] {
             Compose(e, QStringLiteral("zhong"), {{QInputMethodEvent::Cursor, 2, 1, {}}});
         }},
        {"a commit",
         [&] {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("中文字"));
             QApplication::sendEvent(&e, &commit);
         }},
        {"typing", [&] { QTest::keyClicks(&e, QStringLiteral("ab")); }},
        {"a new text", [&] { e.SetText(QStringLiteral("x")); }},
    };
    QRect before = AskedCursorRectangle(e);
    for (const auto& [name, step] : steps) {
        told.clear();
        step();
        ASSERT_FALSE(told.isEmpty()) << name;
        EXPECT_EQ(told.last(), AskedCursorRectangle(e)) << name;
        EXPECT_NE(told.last(), before) << name;
        before = told.last();
    }
    // A scroll of three lines takes the rectangle three rows up.
    e.SetText(Numbered(100));
    e.SetCursor({5, 3});
    const QRect unscrolled = AskedCursorRectangle(e);
    e.verticalScrollBar()->setValue(3);
    EXPECT_EQ(AskedCursorRectangle(e), unscrolled.translated(0, -3 * unscrolled.height()));
}

TEST(TextEditor, ACompositionIsCommittedByAPressAndDroppedByANewText)
{
    Shown shown(QStringLiteral("ab\ncd"));
    TTextEditor& e = *shown.editor;
    const QPoint click = shown.at({{1, 1}}).first();
    e.SetCursor({0, 1});
    Compose(e, QStringLiteral("zhong"));
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, click);
    EXPECT_EQ(e.Text(), QStringLiteral("azhongb\ncd"));
    EXPECT_EQ(e.Cursor(), (P{1, 1}));
    shown.key(QKeySequence::Undo);
    EXPECT_EQ(e.Text(), QStringLiteral("ab\ncd"));

    // A new text starts without the composition: nothing of it is shown and
    // the cursor is where a fresh editor has it.
    Compose(e, QStringLiteral("wen"), {{QInputMethodEvent::Cursor, 1, 1, {}}});
    e.SetText(QStringLiteral("新的文本"));
    Shown fresh(QStringLiteral("新的文本"));
    EXPECT_EQ(AskedCursorRectangle(e), AskedCursorRectangle(*fresh.editor));
    e.clearFocus();
    fresh.editor->clearFocus();
    EXPECT_EQ(e.viewport()->grab().toImage(), fresh.editor->viewport()->grab().toImage());
}

TEST(TextEditor, ACompositionIsDrawnWithItsFormatsAndItsCursor)
{
    Shown shown(QStringLiteral("ab"));
    TTextEditor& e = *shown.editor;
    e.SetCursor({0, 1});
    const int start = AskedCursorRectangle(e).x() - e.viewport()->x();
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    underline.setUnderlineColor(Qt::red);
    const auto redPixels = [&] {
        // The caret blinks; the formats are what is looked for here.
        const QImage image = e.viewport()->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += image.pixelColor(x, y) == QColor(Qt::red);
        return red;
    };
    Compose(e, QStringLiteral("zhong"));
    const int end = AskedCursorRectangle(e).x() - e.viewport()->x();
    EXPECT_GT(end, start);
    EXPECT_EQ(redPixels(), 0);
    Compose(
        e, QStringLiteral("zhong"),
        {{QInputMethodEvent::TextFormat, 0, 5, underline}, {QInputMethodEvent::Cursor, 2, 1, {}}});
    EXPECT_GT(redPixels(), 0);
    // The cursor stands within the composition, and is drawn there.
    const QRect within = AskedCursorRectangle(e).translated(-e.viewport()->pos());
    EXPECT_GT(within.x(), start);
    EXPECT_LT(within.x(), end);
    const QImage image = e.viewport()->grab().toImage();
    const QColor ink = e.palette().color(QPalette::Text);
    EXPECT_EQ(image.pixelColor(within.x(), within.center().y()), ink);
    // A cursor of length 0 is hidden.
    Compose(e, QStringLiteral("zhong"), {{QInputMethodEvent::Cursor, 2, 0, {}}});
    EXPECT_NE(e.viewport()->grab().toImage().pixelColor(within.x(), within.center().y()), ink);
}

// Counts the paints of a widget.
struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint;
        return false;
    }
};

TEST(TextEditor, RepaintsBlinksAndKeystrokesLayOutOnlyWhatChanged)
{
    Shown shown(Numbered(200));
    TTextEditor& e = *shown.editor;
    e.SetCursor({2, 3});
    e.viewport()->grab();
    const qsizetype shownOnce = e.LayoutsMade();
    e.viewport()->grab();
    EXPECT_EQ(e.LayoutsMade(), shownOnce) << "a repaint";
    Paints paints;
    e.viewport()->installEventFilter(&paints);
    QTest::qWait(QGuiApplication::styleHints()->cursorFlashTime() + 200);
    EXPECT_GE(paints.count, 2) << "the caret blinked";
    EXPECT_EQ(e.LayoutsMade(), shownOnce) << "the caret's blink";
    QTest::keyClicks(&e, QStringLiteral("x"));
    e.viewport()->grab();
    EXPECT_EQ(e.LayoutsMade(), shownOnce + 1) << "a keystroke lays out its line";
    EXPECT_EQ(e.Lines().Line(2), QStringLiteral("第2行x line 2"));
}

TEST(TextEditor, AMegabyteLineIsLaidOutWhereItIsShown)
{
    // Minified data: one line of 1 MB. Typing at its end, the caret's blink
    // there and a repaint lay out a piece or two, not the line.
    QString data(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = QLatin1Char(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64]);
    Shown shown(data);
    TTextEditor& e = *shown.editor;
    e.viewport()->grab();
    EXPECT_LE(e.LayoutsMade(), 4) << "the start of the line is all that is shown";
    shown.key(QKeySequence::MoveToEndOfLine);
    e.viewport()->grab();
    const qsizetype atEnd = e.LayoutsMade();
    QTest::keyClicks(&e, QStringLiteral("=="));
    const QImage typed = e.viewport()->grab().toImage();
    EXPECT_LE(e.LayoutsMade() - atEnd, 4);
    EXPECT_EQ(e.Cursor(), (P{0, data.size() + 2}));
    EXPECT_EQ(e.Text(), data + QStringLiteral("=="));
    // The end of the line is drawn, the caret at its end within the view.
    const QRect caret = AskedCursorRectangle(e).translated(-e.viewport()->pos());
    EXPECT_TRUE(e.viewport()->rect().contains(caret.center()));
    EXPECT_NE(typed, Shown(QString()).editor->viewport()->grab().toImage());
    const qsizetype typedCount = e.LayoutsMade();
    QTest::qWait(QGuiApplication::styleHints()->cursorFlashTime() + 200);
    e.viewport()->grab();
    EXPECT_EQ(e.LayoutsMade(), typedCount) << "blinks and a repaint at the end";
    // A click there finds the column the caret stands at.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, caret.center());
    EXPECT_EQ(e.Cursor(), (P{0, data.size() + 2}));
}

TEST(TextEditor, ALineInPiecesStandsWhereOneLayoutPutsIt)
{
    // A long line of ideographs, Latin and tabs, measured in pieces, against
    // one layout of the whole line.
    QString text;
    for (int i = 0; text.size() < 5 * TLineLayouts::Piece; ++i)
        text += QStringLiteral("第%1行\tabc, ").arg(i);
    TTextLines lines;
    lines.SetText(text);
    const TLineLayouts::Position at;
    const QString none;
    const QList<QTextLayout::FormatRange> formats;
    TLineLayouts layouts(lines, at, none, formats);
    const QFont font = QApplication::font();
    const qreal tab = 8 * QFontMetricsF(font).horizontalAdvance(u' ');
    layouts.SetFont(font, tab);
    QTextLayout whole(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tab);
    whole.setTextOption(option);
    whole.beginLayout();
    const QTextLine row = whole.createLine();
    whole.endLayout();
    for (qsizetype column = 0; column <= text.size(); column += 97) {
        const qreal x = layouts.X(0, column);
        EXPECT_NEAR(x, row.cursorToX(int(column)), 1.0) << column;
        EXPECT_EQ(layouts.Column(0, x), column);
    }
    EXPECT_NEAR(layouts.X(0, text.size()), row.naturalTextWidth(), 1.0);
    EXPECT_NEAR(layouts.Width(0), row.naturalTextWidth(), 1.0);
}

TEST(TextEditor, LineAndParagraphSeparatorsShowAsBlanks)
{
    // U+2028 and U+2029 would end the line's layout there and hide the rest.
    for (const char16_t separator : {u'\u2028', u'\u2029'}) {
        Shown separated(QStringLiteral("前") + QChar(separator) + QStringLiteral("后 after"));
        Shown blank(QStringLiteral("前 后 after"));
        separated.editor->clearFocus();
        blank.editor->clearFocus();
        EXPECT_EQ(separated.editor->viewport()->grab().toImage(),
                  blank.editor->viewport()->grab().toImage());
    }
}

TEST(TextEditor, ATripleClickSelectsTheLine)
{
    Shown shown(QStringLiteral("first line\nthe second line\nthird"));
    TTextEditor& e = *shown.editor;
    const QPoint at = shown.at({{1, 5}}).first();
    QTest::mouseDClick(e.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(e.SelectedText(), QStringLiteral("second"));
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(e.SelectedText(), QStringLiteral("the second line"));
    // A click long after the double click only places the cursor.
    QTest::mouseDClick(e.viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(e.SelectedText(), QString());
    EXPECT_EQ(e.Cursor(), (P{1, 5}));
}

// Run again under Xvfb (test_text_editor_x11), where the primary selection
// exists; SHELL_X11 makes its absence a failure there.
TEST(TextEditor, PrimarySelectionIsSetBySelectingAndPastedByTheMiddleButton)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) {
        if (qEnvironmentVariableIsSet("SHELL_X11"))
            FAIL() << "no primary selection on this X server";
        GTEST_SKIP() << "no primary selection on this platform; test_text_editor_x11 runs this";
    }
    Shown shown(QStringLiteral("hello world\nsecond"));
    TTextEditor& e = *shown.editor;
    const QList<QPoint> at = shown.at({{0, 2}, {1, 6}});
    shown.key(QKeySequence::SelectEndOfLine);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("hello world"));
    QTest::mouseDClick(e.viewport(), Qt::LeftButton, {}, at[1]);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("second"));

    clipboard->setText(QStringLiteral("剪贴板"));
    clipboard->setText(QStringLiteral("主选择\r\n区"), QClipboard::Selection);
    QTest::mouseClick(e.viewport(), Qt::MiddleButton, {}, at[0]);
    EXPECT_EQ(e.Text(), QStringLiteral("he主选择\n区llo world\nsecond"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("剪贴板")) << "the clipboard is another thing";
}

TEST(TextEditor, ScreenReadersReadTextCursorSelectionAndCharacterPlaces)
{
    Shown shown(QStringLiteral("ab\n中文字\nxyz"));
    TTextEditor& e = *shown.editor;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&e);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().multiLine);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 10);
    EXPECT_EQ(text->text(0, 10), e.Text());
    EXPECT_EQ(text->text(3, 6), QStringLiteral("中文字"));

    e.SetCursor({1, 2});
    EXPECT_EQ(text->cursorPosition(), 5);
    text->setCursorPosition(8);
    EXPECT_EQ(e.Cursor(), (P{2, 1}));
    EXPECT_EQ(text->selectionCount(), 0);
    text->setSelection(0, 1, 4);
    EXPECT_EQ(e.SelectedText(), QStringLiteral("b\n中"));
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(1, 4));
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);

    // Each character's rectangle: an ideograph wider than a letter, the
    // second line below the first, and a point just inside it names it.
    for (const int offset : {0, 1, 3, 4, 5, 7, 9}) {
        const QRect rect = text->characterRect(offset);
        EXPECT_EQ(text->offsetAtPoint(rect.topLeft() + QPoint(1, rect.height() / 2)), offset)
            << offset;
    }
    EXPECT_GT(text->characterRect(3).width(), text->characterRect(0).width());
    EXPECT_GT(text->characterRect(3).top(), text->characterRect(0).bottom());
}

// A picture of the editor with ideographs, a tab, a selection over a line
// break and the caret, for a person to look at; run by hand:
//   xvfb-run -a test_text_editor --gtest_also_run_disabled_tests --gtest_filter=*Screenshot*
// with QT_QPA_PLATFORM unset; SHELL_SCREENSHOT names the picture.
TEST(TextEditor, DISABLED_Screenshot)
{
    Shown shown(
        QStringLiteral("媒体档案馆演示文本\n\t缩进的一行 with Latin text\n第三行：选中到这里\n"
                       "最后一行") +
            QString(60, u'长'),
        {420, 160});
    shown.editor->SetCursor({1, 3});
    shown.editor->SetCursor({2, 4}, true);
    QTest::qWait(100);
    const QString path = qEnvironmentVariable("SHELL_SCREENSHOT", "/tmp/text-editor.png");
    EXPECT_TRUE(shown.window.screen()->grabWindow(shown.window.winId()).save(path));
}
