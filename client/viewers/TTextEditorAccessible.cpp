/*
 * Answers a screen reader's questions about a TTextEditor from the live editor and its TTextLines,
 * keeping no text or cursor of its own. Qt calls factory to make the object for an editor and
 * reaches the text calls through interface_cast. Offsets from the reader become line and column
 * through PositionOf, and results go back through Offset. Install has to run before Qt first asks
 * for an editor's interface.
 */
#include "TTextEditorAccessible.h"

#include "TTextEditor.h"

#include <algorithm>

namespace {

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // The name and widget checks come before the static_cast, which checks nothing itself.
    if (className == QLatin1String("TTextEditor") && object && object->isWidgetType())
        return new TTextEditorAccessible(static_cast<TTextEditor*>(object));
    // Null lets Qt go on to its other factories.
    return nullptr;
}

} // namespace

TTextEditorAccessible::TTextEditorAccessible(TTextEditor* editor)
    : QAccessibleWidget(editor, QAccessible::EditableText)
{
}

void TTextEditorAccessible::Install()
{
    // The static's initializer runs once, so calling Install again registers nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

TTextEditor* TTextEditorAccessible::editor() const
{
    return static_cast<TTextEditor*>(widget());
}

void* TTextEditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast to the second base comes before the turn into void*, since that base lies at
    // another address than the object's start.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TTextEditorAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QString TTextEditorAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return editor()->Text();
    return QAccessibleWidget::text(t);
}

void TTextEditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // Without a selection both offsets stay 0; with the anchor at 7 and the cursor at 3 the answer
    // is 3 and 7.
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    const TTextLines& lines = editor()->Lines();
    const int anchor = int(lines.Offset(editor()->anchor_));
    const int cursor = int(lines.Offset(editor()->Cursor()));
    *startOffset = std::min(anchor, cursor);
    *endOffset = std::max(anchor, cursor);
}

int TTextEditorAccessible::selectionCount() const
{
    return editor()->anchor_ != editor()->Cursor() ? 1 : 0;
}

void TTextEditorAccessible::addSelection(int startOffset, int endOffset)
{
    // The editor has a single selection, so adding one replaces it.
    setSelection(0, startOffset, endOffset);
}

void TTextEditorAccessible::removeSelection(int selectionIndex)
{
    // Setting the cursor where it already is, without `select`, lets go of the selection's other
    // end.
    if (selectionIndex == 0)
        editor()->SetCursor(editor()->Cursor());
}

void TTextEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const TTextLines& lines = editor()->Lines();
    // The first call sets the fixed end, the second stretches the selection from it, so the cursor
    // finishes at endOffset.
    editor()->SetCursor(lines.PositionOf(startOffset));
    editor()->SetCursor(lines.PositionOf(endOffset), true);
}

int TTextEditorAccessible::cursorPosition() const
{
    return int(editor()->Lines().Offset(editor()->Cursor()));
}

void TTextEditorAccessible::setCursorPosition(int position)
{
    editor()->SetCursor(editor()->Lines().PositionOf(position));
}

QString TTextEditorAccessible::text(int startOffset, int endOffset) const
{
    const TTextLines& lines = editor()->Lines();
    // PositionOf clamps offsets outside the text and Between takes its ends in either order, so
    // neither needs a check here.
    return lines.Between(lines.PositionOf(startOffset), lines.PositionOf(endOffset));
}

int TTextEditorAccessible::characterCount() const
{
    const TTextLines& lines = editor()->Lines();
    // The end's offset is the length: "ab" and "c" on two lines give 1 + 3 = 4.
    return int(lines.Offset(lines.End()));
}

QRect TTextEditorAccessible::characterRect(int offset) const
{
    const TTextEditor* e = editor();
    const TTextLines::Position p = e->Lines().PositionOf(offset);
    const QRect rect = e->characterRect(p);
    // The editor answers in viewport coordinates, while accessibility clients expect screen ones.
    return QRect(e->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int TTextEditorAccessible::offsetAtPoint(const QPoint& point) const
{
    const TTextEditor* e = editor();
    const QPoint at = e->viewport()->mapFromGlobal(point);
    // positionAt is asked only for points inside the viewport; a point on a scroll bar gives -1.
    if (!e->viewport()->rect().contains(at))
        return -1;
    return int(e->Lines().Offset(e->positionAt(at)));
}

void TTextEditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    setSelection(0, startIndex, endIndex);
}

QString TTextEditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One font and colour for the whole text: no attributes of its own.
    *startOffset = 0;
    *endOffset = characterCount();
    Q_UNUSED(offset);
    return QString();
}
