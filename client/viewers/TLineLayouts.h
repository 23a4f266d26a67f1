#pragma once

#include "TTextLines.h"

#include <QFont>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>

#include <memory>
#include <utility>

class QPainter;

// The layouts of the lines an editor shows without wrapping, kept from one
// paint to the next, so that a repaint, the caret's blink or a keystroke lays
// out only what changed. A line is laid out in pieces of about `Piece`
// characters, and only the pieces that are drawn or that a position needs
// are laid out: a line of megabytes (minified JSON, base64, a file whose only
// breaks are "\r") costs a paint what a screenful of text costs.
//
// A layout is kept with the line it was made from, shared with the text; a
// line that is no longer that string has changed, and only its pieces from
// the first changed character on are laid out again.
class TLineLayouts {
public:
    using Position = TTextLines::Position;
    static constexpr qsizetype Piece = 1024;

    // The composition of an input method is shown at `compositionAt`, inside
    // the text, with its formats (positions within it); the three are read
    // at each call.
    TLineLayouts(const TTextLines& lines, const Position& compositionAt, const QString& composition,
                 const QList<QTextLayout::FormatRange>& compositionFormats);

    void SetFont(const QFont& font, qreal tabStop);
    // Forgets every layout: the text was replaced.
    void Clear();

    // The x of `column` in `line` from the line's left end; at the
    // composition's column, `intoComposition` characters into it.
    qreal X(qsizetype line, qsizetype column, int intoComposition = 0);
    // The column whose position is nearest to `x`.
    qsizetype Column(qsizetype line, qreal x);
    // The line's width: exact when all its pieces have been laid out, else
    // estimated from those that have.
    qreal Width(qsizetype line);
    // Draws the part of `line` that lies between x `left` and `right`, its
    // left end at `origin.x()` and its base line at `origin.y()`; the columns
    // `selected` (first, last) take the format `selection`.
    void Draw(QPainter& painter, qsizetype line, QPointF origin, qreal left, qreal right,
              std::pair<qsizetype, qsizetype> selected, const QTextCharFormat& selection);
    // Keeps the layouts of the lines `first` to `last` between `left` and
    // `right`, and that of `also`'s piece; forgets the others.
    void Keep(qsizetype first, qsizetype last, qreal left, qreal right, Position also);

    // Pieces laid out since the start, for tests and benchmarks.
    qsizetype LayoutsMade() const { return made_; }

private:
    struct Entry {
        // The line as laid out, shared with the text while it is unchanged.
        QString source;
        qsizetype compositionAt = -1;
        QString composition;
        // Where each piece measured so far ends, from the first piece on.
        QList<qreal> ends;
        QHash<qsizetype, std::shared_ptr<QTextLayout>> pieces;
    };
    Entry& entry(qsizetype line);
    qsizetype pieceCount(const Entry& e) const;
    qsizetype pieceStart(const Entry& e, qsizetype piece) const;
    qsizetype pieceEnd(const Entry& e, qsizetype piece) const;
    qsizetype pieceOf(const Entry& e, qsizetype column) const;
    qreal pieceX(const Entry& e, qsizetype piece) const;
    bool holdsComposition(const Entry& e, qsizetype piece) const;
    // The piece's layout, laid out (and every piece before it measured).
    QTextLayout& layout(Entry& e, qsizetype piece);
    // Measures the pieces until one ends right of `x`, or all; the piece
    // under `x` (the last when the line ends before it).
    qsizetype pieceAtX(Entry& e, qreal x);

    const TTextLines& lines_;
    const Position& compositionAt_;
    const QString& composition_;
    const QList<QTextLayout::FormatRange>& compositionFormats_;
    QFont font_;
    QTextOption option_;
    QHash<qsizetype, Entry> entries_;
    qsizetype made_ = 0;
};
