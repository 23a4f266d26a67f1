/*
 * Keeps text as a list of lines and makes edits through one routine, apply, which Replace, Undo
 * and Redo share. An edit stores where it began, what it took out and what it put in, so undoing
 * swaps the two texts, and after works out how far either reaches. The list holds at least one
 * line even for empty text, which End, Clamped and apply count on. The size of undo_ doubles as
 * the mark of the current state, compared with unmodifiedAt_.
 */
#include "TTextLines.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

using Position = TTextLines::Position;

// The next or previous boundary of `type` in `line` from `column`; the line's
// end or start when there is none.
qsizetype boundary(QTextBoundaryFinder::BoundaryType type, const QString& line, qsizetype column,
                   bool forward)
{
    QTextBoundaryFinder finder(type, line);
    finder.setPosition(column);
    const qsizetype to = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    // The finder returns -1 when it finds no boundary.
    return to < 0 ? (forward ? line.size() : 0) : to;
}

} // namespace

TTextLines::TTextLines() : lines_{QString()} {}

void TTextLines::SetText(const QString& text)
{
    // Splitting an empty string still gives one empty line, so the list doesn't become empty.
    lines_ = text.split(u'\n');
    undo_.clear();
    redo_.clear();
    // The mark counts entries of undo_, so it goes back to 0 together with the cleared list.
    unmodifiedAt_ = 0;
}

void TTextLines::MarkUnmodified()
{
    // Replace won't join typing to the edit at this mark, so the next key typed changes the count
    // and shows as a modification.
    unmodifiedAt_ = undo_.size();
}

QString TTextLines::Text() const
{
    return lines_.join(u'\n');
}

qsizetype TTextLines::LongestLine() const
{
    return std::max_element(
               lines_.cbegin(), lines_.cend(),
               [](const QString& a, const QString& b) { return a.size() < b.size(); }) -
           lines_.cbegin();
}

Position TTextLines::End() const
{
    return {lines_.size() - 1, lines_.constLast().size()};
}

Position TTextLines::Clamped(Position p) const
{
    // The line is clamped first, because the column's limit is the length of that line.
    p.line = std::clamp<qsizetype>(p.line, 0, lines_.size() - 1);
    p.column = std::clamp<qsizetype>(p.column, 0, lines_.at(p.line).size());
    return p;
}

Position TTextLines::Moved(Position p, Move move) const
{
    p = Clamped(p);
    const QString& line = lines_.at(p.line);
    const auto isSpace = [&](qsizetype i) { return line.at(i).isSpace(); };
    switch (move) {
    case Move::Left:
        if (p.column == 0)
            return p.line == 0 ? p : Position{p.line - 1, lines_.at(p.line - 1).size()};
        // Steps by grapheme, so a surrogate pair or a letter with its combining marks is crossed
        // whole.
        return {p.line, boundary(QTextBoundaryFinder::Grapheme, line, p.column, false)};
    case Move::Right:
        if (p.column == line.size())
            return p.line + 1 == lines_.size() ? p : Position{p.line + 1, 0};
        return {p.line, boundary(QTextBoundaryFinder::Grapheme, line, p.column, true)};
    case Move::WordLeft: {
        if (p.column == 0)
            return Moved(p, Move::Left);
        // Blanks before the cursor are skipped first: in "foo bar  " from column 9 this reaches 7,
        // and the word boundary before it is 4.
        qsizetype column = p.column;
        while (column > 0 && isSpace(column - 1))
            --column;
        return {p.line, boundary(QTextBoundaryFinder::Word, line, column, false)};
    }
    case Move::WordRight: {
        // To the start of the next word, past the blanks after this one.
        if (p.column == line.size())
            return Moved(p, Move::Right);
        // In "foo  bar" from column 0 the boundary is 3, and skipping the blanks gives 5.
        qsizetype column = boundary(QTextBoundaryFinder::Word, line, p.column, true);
        while (column < line.size() && isSpace(column))
            ++column;
        return {p.line, column};
    }
    case Move::LineStart:
        return {p.line, 0};
    case Move::LineEnd:
        return {p.line, line.size()};
    case Move::Start:
        return {};
    case Move::End:
        return End();
    }
    return p;
}

std::pair<Position, Position> TTextLines::WordAt(Position p) const
{
    p = Clamped(p);
    const QString& line = lines_.at(p.line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, line);
    finder.setPosition(p.column);
    // At a line's end the word is the one before.
    qsizetype start = p.column;
    // In "foo bar", column 5 is inside a word and column 7 is the line's end, so both step back to
    // 4 and give 4 to 7. An empty line gives an empty range.
    if (!finder.isAtBoundary() || (p.column == line.size() && p.column > 0))
        start = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    finder.setPosition(start);
    const qsizetype end = finder.toNextBoundary();
    return {{p.line, start}, {p.line, end < 0 ? line.size() : end}};
}

QString TTextLines::Between(Position a, Position b) const
{
    a = Clamped(a);
    b = Clamped(b);
    if (b < a)
        std::swap(a, b);
    if (a.line == b.line)
        return lines_.at(a.line).sliced(a.column, b.column - a.column);
    QString text = lines_.at(a.line).sliced(a.column);
    for (qsizetype i = a.line + 1; i < b.line; ++i)
        text += u'\n' + lines_.at(i);
    return text + u'\n' + lines_.at(b.line).left(b.column);
}

qsizetype TTextLines::Offset(Position p) const
{
    p = Clamped(p);
    qsizetype offset = p.column;
    for (qsizetype i = 0; i < p.line; ++i)
        offset += lines_.at(i).size() + 1;
    return offset;
}

Position TTextLines::PositionOf(qsizetype offset) const
{
    offset = std::max<qsizetype>(offset, 0);
    for (qsizetype i = 0; i + 1 < lines_.size(); ++i) {
        if (offset <= lines_.at(i).size())
            return {i, offset};
        offset -= lines_.at(i).size() + 1;
    }
    return Clamped({lines_.size() - 1, offset});
}

Position TTextLines::Replace(Position a, Position b, const QString& text, bool typing)
{
    a = Clamped(a);
    b = Clamped(b);
    if (b < a)
        std::swap(a, b);
    if (a == b && text.isEmpty())
        return a;
    // The removed text has to be read before apply overwrites the lines.
    Edit edit{a, Between(a, b), text};
    redo_.clear();
    // The unmodified text lay among the undone edits just cleared. Marked at 3 edits and undone to
    // 1, it can't be reached again, and without -1 the count would later match a different text.
    if (unmodifiedAt_ > undo_.size())
        unmodifiedAt_ = -1;
    // Typing joins the last edit, unless the unmodified text ends with it.
    Edit* last = undo_.isEmpty() || unmodifiedAt_ == undo_.size() ? nullptr : &undo_.last();
    // Only a pure insertion within a line that starts where the last one ended is joined: "a" at
    // column 0, then "b" at column 1, become one edit inserting "ab".
    if (typing && last && edit.removed.isEmpty() && !text.contains(u'\n') &&
        !last->inserted.contains(u'\n') && last->removed.isEmpty() &&
        after(last->from, last->inserted) == a)
        last->inserted += text;
    else
        undo_.append(std::move(edit));
    return apply(a, b, text);
}

Position TTextLines::Undo()
{
    // Call only when CanUndo() is true, as takeLast needs an entry. The inserted text's range is
    // found from its start and replaced by the removed text.
    const Edit edit = undo_.takeLast();
    redo_.append(edit);
    return apply(edit.from, after(edit.from, edit.inserted), edit.removed);
}

Position TTextLines::Redo()
{
    // Needs CanRedo(). Mirrors Undo: the text now standing there is the removed one, so its length
    // gives the range to replace.
    const Edit edit = redo_.takeLast();
    undo_.append(edit);
    return apply(edit.from, after(edit.from, edit.removed), edit.inserted);
}

Position TTextLines::after(Position from, const QString& text) const
{
    const qsizetype breaks = text.count(u'\n');
    if (breaks == 0)
        return {from.line, from.column + text.size()};
    return {from.line + breaks, text.size() - text.lastIndexOf(u'\n') - 1};
}

Position TTextLines::apply(Position from, Position to, const QString& text)
{
    // The kept text after the range is copied before any line is assigned, since its line may be
    // overwritten.
    const QString tail = lines_.at(to.line).sliced(to.column);
    QList<QString> pieces = text.split(u'\n');
    pieces.first().prepend(lines_.at(from.line).left(from.column));
    // Taken after the head is added but before the tail, so it marks the end of the new text.
    // Replacing from column 2 of "abcd" to column 1 of the next line "efgh" by "X" gives "abX", so
    // column 3; the line then becomes "abXfgh".
    const Position end{from.line + pieces.size() - 1, pieces.constLast().size()};
    pieces.last() += tail;
    // Lines the edit keeps in number are assigned in place; only the
    // difference is inserted or erased.
    const qsizetype replaced = to.line - from.line + 1;
    const qsizetype common = std::min(replaced, pieces.size());
    for (qsizetype i = 0; i < common; ++i)
        lines_[from.line + i] = std::move(pieces[i]);
    // In that example two lines become one, so one is removed. With more pieces than lines, empty
    // lines are inserted in one go and filled by the loop below, so the lines after them shift
    // once.
    if (pieces.size() > replaced)
        lines_.insert(from.line + common, pieces.size() - replaced, QString());
    else
        lines_.remove(from.line + common, replaced - common);
    for (qsizetype i = common; i < pieces.size(); ++i)
        lines_[from.line + i] = std::move(pieces[i]);
    return end;
}
