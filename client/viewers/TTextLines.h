#pragma once

#include <QList>
#include <QString>

#include <compare>
#include <utility>

// The notepad's text as a list of lines (no line break kept in a line), with
// the edits a user makes, their undo and redo, and the cursor moves that do
// not depend on how the text is drawn. Holding lines rather than one document
// lets a large file open in about the time its decoding takes: the editor lays
// out only the lines it shows.
class TTextLines {
public:
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;
        friend auto operator<=>(const Position&, const Position&) = default;
    };
    enum class Move { Left, Right, WordLeft, WordRight, LineStart, LineEnd, Start, End };

    TTextLines();

    // Replaces the whole text ("\n" separates lines), forgets the undo and
    // takes the new text as unmodified.
    void SetText(const QString& text);
    QString Text() const;
    qsizetype LineCount() const { return lines_.size(); }
    const QString& Line(qsizetype line) const { return lines_.at(line); }
    // The line with the most characters (the first of equals).
    qsizetype LongestLine() const;

    Position End() const;
    Position Clamped(Position p) const;
    Position Moved(Position p, Move move) const;
    // The word (or the run of other characters) around `p`.
    std::pair<Position, Position> WordAt(Position p) const;
    QString Between(Position a, Position b) const;
    // Where `p` stands in Text(), and the position at such an offset
    // (clamped to the text).
    qsizetype Offset(Position p) const;
    Position PositionOf(qsizetype offset) const;

    // Replaces the text between `a` and `b` (either order) by `text` and
    // returns where the inserted text ends. `typing` joins the edit to the one
    // before when it goes on where that one ended, so that one undo takes back
    // a word typed, not one character.
    Position Replace(Position a, Position b, const QString& text, bool typing = false);

    bool CanUndo() const { return !undo_.isEmpty(); }
    bool CanRedo() const { return !redo_.isEmpty(); }
    // Take back or do again the last edit; both return where the cursor goes.
    Position Undo();
    Position Redo();

    // Whether the text differs from the one last set or marked unmodified
    // (as written to its file): an edit makes it modified, undoing back to
    // that text makes it unmodified again.
    bool IsModified() const { return undo_.size() != unmodifiedAt_; }
    void MarkUnmodified();

private:
    struct Edit {
        Position from;
        QString removed;
        QString inserted;
    };
    Position apply(Position from, Position to, const QString& text);
    Position after(Position from, const QString& text) const;

    QList<QString> lines_;
    QList<Edit> undo_;
    QList<Edit> redo_;
    // How many edits the undo held when the text was unmodified; -1 when
    // that text can no longer be reached by undo and redo.
    qsizetype unmodifiedAt_ = 0;
};
