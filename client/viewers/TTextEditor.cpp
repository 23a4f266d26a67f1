/*
 * A plain-text editor that draws its own lines: lines_ holds the text and its undo steps, layouts_
 * measures and draws single lines, and this class keeps the cursor, the selection, scrolling and
 * the input method's composition. The selection lies between anchor_ and cursor_, and is empty
 * when they are equal. Edits go through lines_ and end in afterEdit, cursor moves mostly through
 * SetCursor; both scroll the cursor into view and call refresh. The vertical scroll bar counts
 * lines, the horizontal one pixels, and every conversion between points and positions depends on
 * that.
 */
#include "TTextEditor.h"

#include "TTextEditorAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <variant>

namespace {

using Position = TTextLines::Position;
using Move = TTextLines::Move;

// Blank pixels left of and above the text. Painting, hit testing and the scroll ranges all reckon
// with it, so they must use the same value.
constexpr int margin = 4;

// The anchor lies after the cursor when a selection was made backwards; editing and painting need
// the ends in text order.
std::pair<Position, Position> ordered(Position a, Position b)
{
    return a < b ? std::pair{a, b} : std::pair{b, a};
}

// Line breaks as the lines hold them: "\r\n" and a lone "\r" become "\n".
QString withLineFeeds(QString text)
{
    // Pairs first: were lone "\r" replaced before them, each "\r\n" would turn into two line
    // breaks. "a\r\nb\rc" becomes "a\nb\nc".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

} // namespace

TTextEditor::TTextEditor(QWidget* parent) : QAbstractScrollArea(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    TTextEditorAccessible::Install();
    // Sets the line height, which hit testing and the scroll ranges divide by.
    updateMetrics();
}

void TTextEditor::SetText(const QString& text)
{
    // A composition belongs to the text it was begun in: the input method
    // drops it too.
    const bool composing = !preedit_.isEmpty();
    dropComposition();
    lines_.SetText(text);
    // Layouts are kept by line number, so those of the old text would be taken for lines of the
    // new one.
    layouts_.Clear();
    cursor_ = anchor_ = {};
    wantedX_ = -1;
    // widest_ otherwise only grows, so it starts afresh with the new text. Only the line that
    // lines_ names as longest is measured, not every line; painting and cursor moves widen it when
    // another proves wider.
    widest_ = lineWidth(lines_.LongestLine());
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    refresh();
    if (composing)
        QGuiApplication::inputMethod()->reset();
}

// Moves the cursor to the nearest valid position; with `select` the anchor stays and the selection
// stretches to it. wantedX_ is left alone, so a caller whose move is not a row move sets it to -1
// first.
void TTextEditor::SetCursor(Position p, bool select)
{
    cursor_ = lines_.Clamped(p);
    if (!select)
        anchor_ = cursor_;
    ensureCursorVisible();
    restartBlink();
    refresh();
}

// The one path by which text is put in or taken out, undo and redo aside: it replaces the
// selection, so an empty `text` deletes it. Line breaks must already be "\n". `typing` is true for
// typed keys and for text from the input method, false for pasting and deleting.
void TTextEditor::Insert(const QString& text, bool typing)
{
    const auto [from, to] = ordered(anchor_, cursor_);
    afterEdit(lines_.Replace(from, to, text, typing));
}

void TTextEditor::SelectAll()
{
    anchor_ = {};
    cursor_ = lines_.End();
    ensureCursorVisible();
    // Published here as well as in keyPressEvent, because the context menu calls this directly.
    publishSelection();
    refresh();
}

void TTextEditor::Copy() const
{
    if (anchor_ != cursor_)
        QGuiApplication::clipboard()->setText(SelectedText());
}

// Copies before deleting, since Insert leaves no selection behind. Without a selection neither
// step does anything.
void TTextEditor::Cut()
{
    Copy();
    if (anchor_ != cursor_)
        Insert(QString());
}

void TTextEditor::Paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    // An empty clipboard must stop here: inserting nothing would delete the selection.
    if (!text.isEmpty())
        Insert(withLineFeeds(text));
}

void TTextEditor::Undo()
{
    if (lines_.CanUndo())
        afterEdit(lines_.Undo());
}

void TTextEditor::Redo()
{
    if (lines_.CanRedo())
        afterEdit(lines_.Redo());
}

qsizetype TTextEditor::FirstShownLine() const
{
    return verticalScrollBar()->value();
}

// Follows every change to lines_ except SetText. `cursor` is where the edit left off, and the
// selection collapses there.
void TTextEditor::afterEdit(Position cursor)
{
    cursor_ = anchor_ = cursor;
    wantedX_ = -1;
    widen(lineWidth(cursor_.line));
    // The ranges come before the scrolling: a scroll bar limits its value to its range, so a line
    // just added at the end could not be scrolled to under the old one.
    updateScrollBars();
    ensureCursorVisible();
    restartBlink();
    refresh();
}

qreal TTextEditor::lineWidth(qsizetype line) const
{
    return layouts_.Width(line);
}

qreal TTextEditor::cursorX(Position p) const
{
    return layouts_.X(p.line, p.column);
}

Position TTextEditor::positionAt(QPoint point) const
{
    const qsizetype row = qsizetype(std::floor(double(point.y() - margin) / lineHeight_));
    const qsizetype line = std::clamp<qsizetype>(FirstShownLine() + row, 0, lines_.LineCount() - 1);
    const qreal x = point.x() - margin + horizontalScrollBar()->value();
    return {line, layouts_.Column(line, std::max<qreal>(x, 0))};
}

// In viewport coordinates, and outside the viewport when the cursor is scrolled out of sight.
QRect TTextEditor::cursorRect() const
{
    // Within a composition the cursor is the input method's.
    const qreal x = layouts_.X(cursor_.line, cursor_.column, preeditCursor_) + margin -
                    horizontalScrollBar()->value();
    const qsizetype row = cursor_.line - FirstShownLine();
    return QRect(int(x), int(margin + row * lineHeight_), 1, lineHeight_);
}

// Accepts any position, since it is clamped first. At the end of a line there is no next
// character, so the box is a blank's width; it is at least one pixel wide even for a character
// that takes no room.
QRect TTextEditor::characterRect(Position p) const
{
    p = lines_.Clamped(p);
    const qreal x = layouts_.X(p.line, p.column);
    const qreal next = p.column < lines_.Line(p.line).size()
                           ? layouts_.X(p.line, p.column + 1)
                           : x + fontMetrics().horizontalAdvance(u' ');
    const int left = int(x) + margin - horizontalScrollBar()->value();
    const qsizetype row = p.line - FirstShownLine();
    return QRect(left, int(margin + row * lineHeight_), std::max(1, int(next - x)), lineHeight_);
}

int TTextEditor::rowsShown() const
{
    return std::max(1, (viewport()->height() - margin) / lineHeight_);
}

// Only grows, so deleting the longest line leaves the horizontal range as it was until SetText or
// a font change measures again.
void TTextEditor::widen(qreal width)
{
    if (width <= widest_)
        return;
    widest_ = width;
    updateScrollBars();
}

void TTextEditor::updateMetrics()
{
    // One height for every line: the font's, or that of the fallback face a
    // line of ideographs is drawn in, whichever is taller.
    QTextLayout sample(QStringLiteral("Ag中文"), font());
    sample.beginLayout();
    QTextLine row = sample.createLine();
    sample.endLayout();
    ascent_ = std::max<qreal>(row.ascent(), fontMetrics().ascent());
    const qreal descent = std::max<qreal>(row.descent(), fontMetrics().descent());
    // A whole number of pixels, so that rows sit at exact multiples of it: 12.3 above and 3.4
    // below the baseline make 16. It is at least 1 because other methods divide by it.
    lineHeight_ =
        std::max(1, int(std::ceil(ascent_ + descent + std::max<qreal>(row.leading(), 0))));
    layouts_.SetFont(font(), 8 * fontMetrics().horizontalAdvance(u' '));
    // After SetFont, because the width is measured with the font given there.
    widest_ = lineWidth(lines_.LongestLine());
    updateScrollBars();
}

void TTextEditor::updateScrollBars()
{
    QScrollBar* vertical = verticalScrollBar();
    const int rows = rowsShown();
    // The last value puts the last line in the bottom row: 100 lines with 30 rows give 0 to 70.
    vertical->setRange(0, int(std::max<qsizetype>(0, lines_.LineCount() - rows)));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    // The text, a margin on both sides and one pixel for the caret, less what is visible: a widest
    // line of 500 in a viewport of 300 gives 500 + 8 + 1 - 300 = 209.
    horizontal->setRange(0, std::max(0, int(std::ceil(widest_)) + 2 * margin + 1 - width));
    horizontal->setPageStep(width);
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
}

void TTextEditor::ensureCursorVisible()
{
    QScrollBar* vertical = verticalScrollBar();
    const int rows = rowsShown();
    if (cursor_.line < vertical->value())
        vertical->setValue(int(cursor_.line));
    else if (cursor_.line >= vertical->value() + rows)
        vertical->setValue(int(cursor_.line - rows + 1));
    QScrollBar* horizontal = horizontalScrollBar();
    const qreal cursorAt = cursorX(cursor_);
    // A long line's width may have been estimated short of where the cursor is.
    widen(cursorAt);
    const int x = int(cursorAt);
    // The counterpart of the horizontal range in updateScrollBars: in a viewport of 300 the room
    // is 291, so a cursor at 500 scrolls to 209, exactly the end of the range for a line that
    // wide.
    const int room = viewport()->width() - 2 * margin - 1;
    if (x < horizontal->value())
        horizontal->setValue(x);
    else if (x > horizontal->value() + room)
        horizontal->setValue(x - room);
}

// Repaints and tells the input method and any screen reader that the cursor may have moved. The
// cursor's offset in the text is worked out only while accessibility is active.
void TTextEditor::refresh()
{
    viewport()->update();
    updateMicroFocus();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, int(lines_.Offset(cursor_)));
        QAccessible::updateAccessibility(&moved);
    }
}

// Offers the selection for middle-button pasting where the platform has such a clipboard. An empty
// selection leaves the earlier offer in place.
void TTextEditor::publishSelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (anchor_ != cursor_ && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

// Clears only the editor's side of the composition; callers that end one of their own accord must
// reset the input method too.
void TTextEditor::dropComposition()
{
    preedit_.clear();
    preeditFormats_.clear();
    preeditCursor_ = 0;
    preeditCursorShown_ = true;
}

// Makes the composed text part of the document before something else moves the cursor.
void TTextEditor::commitComposition()
{
    if (preedit_.isEmpty())
        return;
    QGuiApplication::inputMethod()->commit();
    // A commit normally comes back through inputMethodEvent, which inserts the text and empties
    // preedit_. If it is still there, the input method did not answer, and the editor inserts the
    // text itself.
    if (preedit_.isEmpty())
        return;
    // Copied because dropComposition clears it, and dropped before the insertion so that the text
    // is not held both as composition and as document text.
    const QString composed = preedit_;
    dropComposition();
    Insert(composed, true);
    QGuiApplication::inputMethod()->reset();
}

// Any cursor move shows the caret at once and starts the interval anew, so it does not vanish
// while moving. The flash time covers on and off together: 1000 ms gives 500 ms each. A time of
// zero means a steady caret.
void TTextEditor::restartBlink()
{
    caretShown_ = true;
    const int interval = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (interval > 0 && hasFocus())
        blink_.start(interval, this);
    else
        blink_.stop();
}

bool TTextEditor::event(QEvent* e)
{
    // The editor's own keys go before the window's shortcuts (Ctrl+C copies
    // here even when a menu has Ctrl+C).
    if (e->type() == QEvent::ShortcutOverride && keyAction(static_cast<QKeyEvent*>(e))) {
        // Accepting makes Qt deliver the key as an ordinary key press, and keyPressEvent then runs
        // the action. Here it is only looked up.
        e->accept();
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void TTextEditor::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const auto [from, to] = ordered(anchor_, cursor_);
    QTextCharFormat selection;
    selection.setBackground(palette().brush(QPalette::Highlight));
    selection.setForeground(palette().brush(QPalette::HighlightedText));
    const int scrolled = horizontalScrollBar()->value();
    const qreal left = margin - scrolled;
    // Only the rows and the stretch of them that need painting (the caret's
    // blink asks for its own small rectangle).
    const QRect exposed = e->rect();
    const qsizetype first = FirstShownLine();
    const qsizetype rows = (viewport()->height() - margin + lineHeight_ - 1) / lineHeight_;
    const qsizetype last = std::min(first + rows, lines_.LineCount()) - 1;
    const qsizetype top = first + std::max(0, exposed.top() - margin) / lineHeight_;
    const qsizetype bottom =
        std::min(last, first + std::max(0, exposed.bottom() - margin) / lineHeight_);
    qreal widest = widest_;
    for (qsizetype line = top; line <= bottom; ++line) {
        const int y = margin + int(line - first) * lineHeight_;
        std::pair<qsizetype, qsizetype> selected;
        if (from != to && line >= from.line && line <= to.line) {
            // The first and last selected lines are cut at the selection's ends, and the lines
            // between are selected whole. On other lines the pair stays {0, 0}, which selects
            // nothing.
            selected = {line == from.line ? from.column : 0,
                        line == to.line ? to.column : lines_.Line(line).size()};
            // A selected line break shows as a blank's width after the text.
            if (line < to.line)
                painter.fillRect(QRectF(left + layouts_.X(line, lines_.Line(line).size()), y,
                                        fontMetrics().horizontalAdvance(u' '), lineHeight_),
                                 selection.background());
        }
        // The exposed stretch is given relative to the start of the line, so scrolling is already
        // taken out. QRect::right() is the last pixel inside, hence the 1 added.
        layouts_.Draw(painter, line, {left, y + ascent_}, exposed.left() - left,
                      exposed.right() + 1 - left, selected, selection);
        widest = std::max(widest, layouts_.Width(line));
    }
    if (caretShown_ && preeditCursorShown_ && hasFocus())
        painter.fillRect(cursorRect(), palette().color(QPalette::Text));
    // What is shown stays laid out for the next paint; the rest is let go.
    layouts_.Keep(first, last, scrolled - margin, scrolled - margin + viewport()->width(), cursor_);
    // Widths met while drawing are gathered and applied once, after the rows, so that the scroll
    // range does not change between them.
    if (widest > widest_)
        widen(widest);
}

// The number of whole rows and the visible width both enter the scroll ranges, and the caret's
// place is reported to the input method again.
void TTextEditor::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
    updateMicroFocus();
}

void TTextEditor::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        updateMetrics();
}

// Finds what a key does here without doing it, so that event can ask before keyPressEvent acts. An
// empty function means the key is not the editor's. Moves are tried first, then commands,
// Backspace and at last plain text.
std::function<void()> TTextEditor::keyAction(const QKeyEvent* e)
{
    enum class Rows { Up, Down, PageUp, PageDown };
    struct Step {
        QKeySequence::StandardKey key;
        // A Move is worked out by lines_ from the text alone; Rows also need the wanted x and the
        // viewport's height, so they go to moveRows.
        std::variant<Move, Rows> step;
        bool select;
    };
    static const Step steps[] = {
        {QKeySequence::MoveToNextChar, Move::Right, false},
        {QKeySequence::MoveToPreviousChar, Move::Left, false},
        {QKeySequence::MoveToNextWord, Move::WordRight, false},
        {QKeySequence::MoveToPreviousWord, Move::WordLeft, false},
        {QKeySequence::MoveToStartOfLine, Move::LineStart, false},
        {QKeySequence::MoveToEndOfLine, Move::LineEnd, false},
        {QKeySequence::MoveToStartOfDocument, Move::Start, false},
        {QKeySequence::MoveToEndOfDocument, Move::End, false},
        {QKeySequence::MoveToPreviousLine, Rows::Up, false},
        {QKeySequence::MoveToNextLine, Rows::Down, false},
        {QKeySequence::MoveToPreviousPage, Rows::PageUp, false},
        {QKeySequence::MoveToNextPage, Rows::PageDown, false},
        {QKeySequence::SelectNextChar, Move::Right, true},
        {QKeySequence::SelectPreviousChar, Move::Left, true},
        {QKeySequence::SelectNextWord, Move::WordRight, true},
        {QKeySequence::SelectPreviousWord, Move::WordLeft, true},
        {QKeySequence::SelectStartOfLine, Move::LineStart, true},
        {QKeySequence::SelectEndOfLine, Move::LineEnd, true},
        {QKeySequence::SelectStartOfDocument, Move::Start, true},
        {QKeySequence::SelectEndOfDocument, Move::End, true},
        {QKeySequence::SelectPreviousLine, Rows::Up, true},
        {QKeySequence::SelectNextLine, Rows::Down, true},
        {QKeySequence::SelectPreviousPage, Rows::PageUp, true},
        {QKeySequence::SelectNextPage, Rows::PageDown, true},
    };
    for (const Step& s : steps) {
        if (!e->matches(s.key))
            continue;
        if (const Move* move = std::get_if<Move>(&s.step))
            return [this, move = *move, select = s.select] {
                // A move along the text forgets the x that row moves aim for; the next row move
                // takes it from the new cursor.
                wantedX_ = -1;
                SetCursor(lines_.Moved(cursor_, move), select);
            };
        const Rows rows = std::get<Rows>(s.step);
        return [this, rows, select = s.select] {
            const qsizetype page = rowsShown();
            moveRows(rows == Rows::Up       ? -1
                     : rows == Rows::Down   ? 1
                     : rows == Rows::PageUp ? -page
                                            : page,
                     select);
        };
    }
    // Deleting takes the selection, or what lies between the cursor and a move.
    const auto deleting = [this](Move move) {
        return [this, move] {
            // Without a selection one is made from the cursor to where `move` leads, and Insert
            // then removes it like any other.
            if (anchor_ == cursor_)
                anchor_ = lines_.Moved(cursor_, move);
            Insert(QString());
        };
    };
    const std::pair<QKeySequence::StandardKey, std::function<void()>> commands[] = {
        {QKeySequence::SelectAll, [this] { SelectAll(); }},
        {QKeySequence::Copy, [this] { Copy(); }},
        {QKeySequence::Cut, [this] { Cut(); }},
        {QKeySequence::Paste, [this] { Paste(); }},
        {QKeySequence::Undo, [this] { Undo(); }},
        {QKeySequence::Redo, [this] { Redo(); }},
        {QKeySequence::Delete, deleting(Move::Right)},
        {QKeySequence::DeleteStartOfWord, deleting(Move::WordLeft)},
        {QKeySequence::DeleteEndOfWord, deleting(Move::WordRight)},
        {QKeySequence::InsertParagraphSeparator, [this] { Insert(QStringLiteral("\n")); }},
        {QKeySequence::InsertLineSeparator, [this] { Insert(QStringLiteral("\n")); }},
    };
    for (const auto& [key, command] : commands)
        if (e->matches(key))
            return command;
    // Backspace alone or with Shift. With other modifiers it is handled above if it is one of the
    // platform's deleting keys.
    if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier))
        return deleting(Move::Left);
    const QString text = e->text();
    // Tab is the one control character taken as text; others below 0x20, and 0x7f, are refused.
    // Enter therefore has to be caught by the separator commands above.
    const bool printable = !text.isEmpty() && (text == u"\t" || text.at(0).unicode() >= 0x20) &&
                           text.at(0) != QChar(0x7f);
    // With Ctrl or Meta held the text belongs to a shortcut, so it is not typed.
    if (printable && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return [this, text] { Insert(text, true); };
    return {};
}

// Moves the cursor by rows while aiming for the x it started from. From x = 200 through a line
// only 50 wide and on to a long one, it comes back to about 200, because wantedX_ keeps the aim
// and not the place reached.
void TTextEditor::moveRows(qsizetype rows, bool select)
{
    if (wantedX_ < 0)
        wantedX_ = cursorX(cursor_);
    const qsizetype line = std::clamp<qsizetype>(cursor_.line + rows, 0, lines_.LineCount() - 1);
    const qreal keep = wantedX_;
    if (rows < -1 || rows > 1) {
        QScrollBar* vertical = verticalScrollBar();
        vertical->setValue(int(vertical->value() + rows));
    }
    SetCursor({line, layouts_.Column(line, keep)}, select);
    wantedX_ = keep;
}

void TTextEditor::keyPressEvent(QKeyEvent* e)
{
    if (const std::function<void()> action = keyAction(e)) {
        action();
        // After every key the editor handles, because SetCursor does not publish the selection
        // itself.
        publishSelection();
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TTextEditor::mousePressEvent(QMouseEvent* e)
{
    // Before the cursor moves: the composition belongs where it was begun and would otherwise be
    // inserted at the place clicked.
    commitComposition();
    const QPoint at = e->position().toPoint();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (e->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        // The X11 way: the middle button pastes what another program selected.
        const QString text = clipboard->text(QClipboard::Selection);
        // Without `select`, so the old selection collapses and the paste goes in at the click
        // instead of replacing it.
        SetCursor(positionAt(at));
        if (!text.isEmpty())
            Insert(withLineFeeds(text));
        e->accept();
        return;
    }
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    wantedX_ = -1;
    // Qt reports no third click, so a press soon after a double click and close to it is taken as
    // one.
    const bool tripleClick =
        sinceDoubleClick_.isValid() &&
        sinceDoubleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (at - doubleClickAt_).manhattanLength() <
            QGuiApplication::styleHints()->startDragDistance();
    // Used up by this press, so a fourth click counts as a single one again.
    sinceDoubleClick_.invalidate();
    if (tripleClick) {
        const qsizetype line = positionAt(at).line;
        anchor_ = {line, 0};
        SetCursor(lines_.Moved(anchor_, Move::LineEnd), true);
        publishSelection();
        return;
    }
    // Shift keeps the anchor and stretches the selection to the click; a plain click starts a new
    // one there, which a drag then extends.
    SetCursor(positionAt(at), e->modifiers() & Qt::ShiftModifier);
}

// The selection is published once at the end of a drag, not at each movement.
void TTextEditor::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        publishSelection();
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void TTextEditor::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    // Dragging past the top or the bottom scrolls a line at a time.
    const QPoint at = e->position().toPoint();
    QScrollBar* vertical = verticalScrollBar();
    if (at.y() < 0)
        vertical->setValue(vertical->value() - 1);
    else if (at.y() > viewport()->height())
        vertical->setValue(vertical->value() + 1);
    // The anchor stays where the press or double click set it, so the selection follows the
    // pointer in both directions.
    SetCursor(positionAt(at), true);
}

void TTextEditor::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const auto [start, end] = lines_.WordAt(positionAt(e->position().toPoint()));
    anchor_ = start;
    SetCursor(end, true);
    publishSelection();
    // Starts the clock and notes the place that mousePressEvent checks for a triple click.
    sinceDoubleClick_.start();
    doubleClickAt_ = e->position().toPoint();
}

void TTextEditor::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    // After the base class, and with the focus already here, since restartBlink starts the timer
    // only for a focused editor.
    restartBlink();
    viewport()->update();
}

void TTextEditor::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    // No timer runs without the focus; the repaint removes the caret, which paintEvent draws only
    // when focused.
    blink_.stop();
    viewport()->update();
}

void TTextEditor::timerEvent(QTimerEvent* e)
{
    // The scroll area has timers of its own, which must reach it.
    if (e->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(e);
        return;
    }
    caretShown_ = !caretShown_;
    // Only the caret's surroundings are repainted, with a pixel to spare on either side;
    // paintEvent then lays out just the rows touched.
    viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
}

// Enabled states are worked out once, as the menu opens, and exec does not return until it closes.
// The commands call the same methods as the keys do.
void TTextEditor::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    const bool selected = anchor_ != cursor_;
    const auto add = [&](const QString& caption, QKeySequence::StandardKey key, bool enabled,
                         auto command) {
        QAction* action = menu.addAction(caption, this, command);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add(QStringLiteral("撤销(&U)"), QKeySequence::Undo, lines_.CanUndo(), [this] { Undo(); });
    add(QStringLiteral("重做(&R)"), QKeySequence::Redo, lines_.CanRedo(), [this] { Redo(); });
    menu.addSeparator();
    add(QStringLiteral("剪切(&T)"), QKeySequence::Cut, selected, [this] { Cut(); });
    add(QStringLiteral("复制(&C)"), QKeySequence::Copy, selected, [this] { Copy(); });
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    // The clipboard may give no data object at all, hence the check before asking it for text.
    add(QStringLiteral("粘贴(&P)"), QKeySequence::Paste, clip && clip->hasText(),
        [this] { Paste(); });
    add(QStringLiteral("删除(&D)"), QKeySequence::Delete, selected, [this] { Insert(QString()); });
    menu.addSeparator();
    add(QStringLiteral("全选(&A)"), QKeySequence::SelectAll, true, [this] { SelectAll(); });
    menu.exec(e->globalPos());
}

// One event may take back text, commit text and carry a new composition, and they are handled in
// that order, so the new composition starts from the cursor the commit left.
void TTextEditor::inputMethodEvent(QInputMethodEvent* e)
{
    // A composition begun over a selection replaces it, as typing does.
    if (!e->preeditString().isEmpty() && anchor_ != cursor_)
        Insert(QString());
    if (e->replacementLength() > 0 && anchor_ == cursor_) {
        // The input method takes back characters around the cursor on its line.
        const qsizetype start = std::max<qsizetype>(0, cursor_.column + e->replacementStart());
        anchor_ = lines_.Clamped({cursor_.line, start});
        cursor_ = lines_.Clamped({cursor_.line, start + e->replacementLength()});
    }
    // An empty commit still has to run when characters are taken back, because Insert is what
    // removes them.
    if (!e->commitString().isEmpty() || e->replacementLength() > 0)
        Insert(withLineFeeds(e->commitString()), true);
    dropComposition();
    preedit_ = e->preeditString();
    // Without a cursor attribute the caret stands after the composed text.
    preeditCursor_ = int(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = std::clamp(a.start, 0, int(preedit_.size()));
            // A length of 0 is how an input method asks for a hidden caret.
            preeditCursorShown_ = a.length != 0;
        } else if (a.type == QInputMethodEvent::TextFormat && a.length > 0) {
            const QTextCharFormat format = a.value.value<QTextFormat>().toCharFormat();
            if (format.isValid())
                preeditFormats_.append({a.start, a.length, format});
        }
    }
    // The attributes may have hidden the caret although nothing is composed any more; this shows
    // it again.
    if (preedit_.isEmpty())
        dropComposition();
    // An event that only changes the composition does not pass through afterEdit, so width, view,
    // blink and display are brought up to date here.
    widen(lineWidth(cursor_.line));
    ensureCursorVisible();
    restartBlink();
    refresh();
    e->accept();
}

// The input method sees only the cursor's line as surrounding text, so the positions given with it
// are columns in that line and not offsets in the whole text.
QVariant TTextEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // cursorRect counts from the viewport, while the query is answered in the widget's own
        // coordinates.
        return cursorRect().translated(viewport()->geometry().topLeft());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(cursor_.column);
    case Qt::ImAnchorPosition:
        // An anchor on another line has no column in the surrounding text, so the cursor's own is
        // given, as if nothing were selected.
        return int(anchor_.line == cursor_.line ? anchor_.column : cursor_.column);
    case Qt::ImSurroundingText:
        return lines_.Line(cursor_.line);
    case Qt::ImCurrentSelection:
        return SelectedText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// The distances are not used: vertical steps are lines, not pixels, so the viewport is painted
// anew. refresh also reports the caret's changed place to the input method.
void TTextEditor::scrollContentsBy(int, int)
{
    refresh();
}

// Returning false lets Qt pass the key on to keyPressEvent, where keyAction accepts it as text.
bool TTextEditor::focusNextPrevChild(bool)
{
    // Tab is a character here, not a move to the next field.
    return false;
}
