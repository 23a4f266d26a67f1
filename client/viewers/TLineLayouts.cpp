/*
 * Turns columns into x positions and back, and paints unwrapped lines, from layouts cached per
 * line and per piece. A public call that needs a line's geometry fetches its entry first, which
 * drops what an edit or a moved composition made stale, then picks a piece by column or by x and
 * lays it out on demand. The piece ends measured so far are a gapless run from the line's start,
 * so a far piece costs one measuring pass over those before it, while its layout can be dropped
 * and rebuilt alone.
 */
#include "TLineLayouts.h"

#include <QPainter>

#include <algorithm>

namespace {

// Wide enough that no piece wraps; the option says so as well.
constexpr qreal unbounded = 1e7;

// A character that would end the line early (U+2028, U+2029) or show as a
// box shows as a blank, which keeps the columns.
bool shownAsBlank(QChar c)
{
    return (c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

} // namespace

TLineLayouts::TLineLayouts(const TTextLines& lines, const Position& compositionAt,
                           const QString& composition,
                           const QList<QTextLayout::FormatRange>& compositionFormats)
    : lines_(lines), compositionAt_(compositionAt), composition_(composition),
      compositionFormats_(compositionFormats)
{
    option_.setWrapMode(QTextOption::NoWrap);
    // Without AlignAbsolute a right-to-left line would be mirrored to the far end of the unbounded
    // width.
    option_.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

void TLineLayouts::SetFont(const QFont& font, qreal tabStop)
{
    font_ = font;
    option_.setTabStopDistance(tabStop);
    Clear();
}

void TLineLayouts::Clear()
{
    entries_.clear();
}

TLineLayouts::Entry& TLineLayouts::entry(qsizetype line)
{
    const QString& text = lines_.Line(line);
    const qsizetype at =
        !composition_.isEmpty() && compositionAt_.line == line ? compositionAt_.column : -1;
    Entry& e = entries_[line];
    // Comparing buffers instead of characters is enough: the entry shares the string, so its
    // buffer cannot be reused, and an edit to the text detaches to another one.
    const bool same = e.source.constData() == text.constData() && e.source.size() == text.size();
    if (same && e.compositionAt == at && (at < 0 || e.composition == composition_))
        return e;
    // The pieces that end before the first changed character stay: a piece's
    // end depends only on the characters before it.
    qsizetype changed =
        same ? text.size()
             : std::mismatch(e.source.cbegin(),
                             e.source.cbegin() + std::min(e.source.size(), text.size()),
                             text.cbegin())
                       .first -
                   e.source.cbegin();
    // The pieces that held the old composition and that will hold the new one both have to go,
    // even when the text itself is unchanged.
    if (e.compositionAt >= 0)
        changed = std::min(changed, e.compositionAt);
    if (at >= 0)
        changed = std::min(changed, at);
    // The start of piece 1 can depend on character 1024, which may be a low surrogate. A change at
    // 1024 therefore keeps no piece, and a change at 1025 keeps piece 0.
    const qsizetype kept = changed > 0 ? (changed - 1) / Piece : 0;
    if (e.ends.size() > kept)
        e.ends.resize(kept);
    e.pieces.removeIf([kept](const auto& piece) { return piece.key() >= kept; });
    e.source = text;
    e.compositionAt = at;
    e.composition = at >= 0 ? composition_ : QString();
    return e;
}

qsizetype TLineLayouts::pieceCount(const Entry& e) const
{
    // An empty line still has one piece, so it can be measured and hold a composition; 1024
    // characters make one piece, 1025 make two.
    return std::max<qsizetype>(1, (e.source.size() + Piece - 1) / Piece);
}

qsizetype TLineLayouts::pieceStart(const Entry& e, qsizetype piece) const
{
    if (piece == 0)
        return 0;
    // Needs `piece` below pieceCount, which keeps `nominal` inside the text. The start moves back
    // by at most 255 characters, so piece 1 starts between 769 and 1024.
    const qsizetype nominal = piece * Piece;
    // A piece lays out its tabs from its own left end: starting it just after
    // a tab puts that end on a tab stop, so the tabs line up as in one layout.
    for (qsizetype i = nominal - 1; i >= nominal - Piece / 4; --i)
        if (e.source.at(i) == u'\t')
            return i + 1;
    // Starting one character earlier keeps a surrogate pair in one piece.
    return e.source.at(nominal).isLowSurrogate() ? nominal - 1 : nominal;
}

qsizetype TLineLayouts::pieceEnd(const Entry& e, qsizetype piece) const
{
    return piece + 1 < pieceCount(e) ? pieceStart(e, piece + 1) : e.source.size();
}

qsizetype TLineLayouts::pieceOf(const Entry& e, qsizetype column) const
{
    const qsizetype count = pieceCount(e);
    // A first guess, since starts may lie before their nominal place: with a tab at 999 piece 1
    // starts at 1000, so column 1000 guesses 0 and the loop below moves to 1. The cap covers the
    // column at the end of a line of exactly 1024 characters.
    qsizetype piece = std::min(column / Piece, count - 1);
    while (piece > 0 && column < pieceStart(e, piece))
        --piece;
    while (piece + 1 < count && column >= pieceStart(e, piece + 1))
        ++piece;
    return piece;
}

qreal TLineLayouts::pieceX(const Entry& e, qsizetype piece) const
{
    // Valid only once every piece before this one has been measured.
    return piece == 0 ? 0 : e.ends.at(piece - 1);
}

bool TLineLayouts::holdsComposition(const Entry& e, qsizetype piece) const
{
    if (e.compositionAt < 0 || e.compositionAt < pieceStart(e, piece))
        return false;
    const qsizetype end = pieceEnd(e, piece);
    // On a boundary between two pieces the composition belongs to the later one, so it is shown
    // once; at the line's end there is no later one.
    return e.compositionAt < end || (e.compositionAt == end && piece + 1 == pieceCount(e));
}

QTextLayout& TLineLayouts::layout(Entry& e, qsizetype piece)
{
    if (const auto found = e.pieces.constFind(piece); found != e.pieces.cend())
        return **found;
    // A piece stands where the one before it ends: those before are measured
    // first, and only their widths are kept.
    std::shared_ptr<QTextLayout> made;
    // With two ends known, asking for piece 5 lays out 2 to 5 and stores only 5. A piece already
    // measured whose layout was forgotten is laid out alone.
    for (qsizetype p = std::min(e.ends.size(), piece); p <= piece; ++p) {
        const qsizetype start = pieceStart(e, p), end = pieceEnd(e, p);
        QString shown = e.source.sliced(start, end - start);
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shownAsBlank(shown.at(i)))
                shown[i] = u' ';
        made = std::make_shared<QTextLayout>(shown, font_);
        made->setTextOption(option_);
        made->setCacheEnabled(true);
        if (holdsComposition(e, p))
            made->setPreeditArea(int(e.compositionAt - start), e.composition);
        made->beginLayout();
        QTextLine row = made->createLine();
        row.setLineWidth(unbounded);
        made->endLayout();
        ++made_;
        // A piece laid out again already has its end; appending another would shift the ends of
        // all later pieces.
        if (p == e.ends.size())
            e.ends.append(pieceX(e, p) + row.naturalTextWidth());
    }
    e.pieces.insert(piece, made);
    return *made;
}

qsizetype TLineLayouts::pieceAtX(Entry& e, qreal x)
{
    // An x exactly on an end belongs to the next piece.
    const auto measured = std::upper_bound(e.ends.cbegin(), e.ends.cend(), x);
    if (measured != e.ends.cend())
        return measured - e.ends.cbegin();
    const qsizetype count = pieceCount(e);
    qsizetype piece = e.ends.size();
    // The last piece is the answer whatever its width, so it is not measured here.
    for (; piece + 1 < count; ++piece) {
        layout(e, piece);
        if (e.ends.at(piece) > x)
            return piece;
        e.pieces.remove(piece);
    }
    return count - 1;
}

qreal TLineLayouts::X(qsizetype line, qsizetype column, int intoComposition)
{
    Entry& e = entry(line);
    column = std::clamp<qsizetype>(column, 0, e.source.size());
    const qsizetype piece = pieceOf(e, column);
    const QTextLayout& l = layout(e, piece);
    qsizetype at = column - pieceStart(e, piece);
    if (holdsComposition(e, piece)) {
        if (column > e.compositionAt)
            at += e.composition.size();
        else if (column == e.compositionAt)
            at += std::clamp<qsizetype>(intoComposition, 0, e.composition.size());
    }
    // The layout call above has measured the earlier pieces, which pieceX needs.
    return pieceX(e, piece) + l.lineAt(0).cursorToX(int(at));
}

qsizetype TLineLayouts::Column(qsizetype line, qreal x)
{
    Entry& e = entry(line);
    const qsizetype piece = pieceAtX(e, x);
    const QTextLayout& l = layout(e, piece);
    const qsizetype start = pieceStart(e, piece);
    qsizetype at = l.lineAt(0).xToCursor(x - pieceX(e, piece));
    // A position within the composition is the column it stands at.
    if (holdsComposition(e, piece)) {
        // With three characters composed at 10, layout position 12 gives column 10 and position 15
        // gives column 12.
        const qsizetype composition = e.compositionAt - start;
        if (at > composition)
            at = std::max(composition, at - e.composition.size());
    }
    return std::min(start + at, e.source.size());
}

qreal TLineLayouts::Width(qsizetype line)
{
    Entry& e = entry(line);
    if (e.ends.isEmpty())
        layout(e, 0);
    const qsizetype measured = e.ends.size();
    if (measured == pieceCount(e))
        return e.ends.constLast();
    // If the first 1024 of 10240 characters are 8000 wide, the estimate is 80000.
    return e.ends.constLast() * qreal(e.source.size()) / qreal(pieceEnd(e, measured - 1));
}

void TLineLayouts::Draw(QPainter& painter, qsizetype line, QPointF origin, qreal left, qreal right,
                        std::pair<qsizetype, qsizetype> selected, const QTextCharFormat& selection)
{
    Entry& e = entry(line);
    const qsizetype count = pieceCount(e);
    for (qsizetype piece = pieceAtX(e, left); piece < count; ++piece) {
        // The previous end is this piece's left edge, already measured by pieceAtX or by the round
        // before.
        if (piece > 0 && e.ends.at(piece - 1) > right)
            break;
        QTextLayout& l = layout(e, piece);
        const qsizetype start = pieceStart(e, piece), end = pieceEnd(e, piece);
        const bool composing = holdsComposition(e, piece);
        const qsizetype composition = composing ? e.compositionAt - start : -1;
        // Columns after the composition stand after it in the layout.
        const auto position = [&](qsizetype column) {
            const qsizetype at = column - start;
            // A selection from 8 to 12 around three characters composed at 10 covers positions 8
            // to 15; one that ends at 10 leaves the composition out.
            return int(composing && at > composition ? at + e.composition.size() : at);
        };
        QList<QTextLayout::FormatRange> ranges;
        const qsizetype from = std::max(selected.first, start), to = std::min(selected.second, end);
        if (from < to)
            ranges.append({position(from), position(to) - position(from), selection});
        if (composing)
            for (QTextLayout::FormatRange range : compositionFormats_) {
                range.start += int(composition);
                ranges.append(range);
            }
        // The layout draws from its top, so the ascent is taken off to put the base line at
        // `origin.y()`.
        l.draw(&painter, {origin.x() + pieceX(e, piece), origin.y() - l.lineAt(0).ascent()},
               ranges);
    }
}

void TLineLayouts::Keep(qsizetype first, qsizetype last, qreal left, qreal right, Position also)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        const bool cursorLine = it.key() == also.line;
        if (!cursorLine && (it.key() < first || it.key() > last)) {
            it = entries_.erase(it);
            continue;
        }
        Entry& e = *it;
        // The entry is not brought up to date here, so the column is capped to the text it was
        // made from; -1 matches no piece.
        const qsizetype cursorPiece =
            cursorLine ? pieceOf(e, std::min(also.column, e.source.size())) : -1;
        // Only layouts go. The ends stay, and each stored piece has one, so the lookup by `p` is
        // in range.
        e.pieces.removeIf([&](const auto& piece) {
            const qsizetype p = piece.key();
            return p != cursorPiece && (pieceX(e, p) > right || e.ends.at(p) < left);
        });
        ++it;
    }
}
