// The notepad's lines: edits with their undo and redo, and the cursor moves.
#include "TTextLines.h"

#include <gtest/gtest.h>

namespace {

using P = TTextLines::Position;
using Move = TTextLines::Move;

// Goes through SetText, so each test starts from a text with nothing to undo that counts as
// unmodified.
TTextLines Lines(const QString& text)
{
    TTextLines lines;
    lines.SetText(text);
    return lines;
}

} // namespace

// GoogleTest finds this by argument-dependent lookup, which doesn't see into the unnamed
// namespace; so it stands outside, and a failed comparison shows "(line,column)" instead of raw
// bytes.
void PrintTo(const TTextLines::Position& p, std::ostream* os)
{
    *os << "(" << p.line << "," << p.column << ")";
}

TEST(TTextLines, TextComesBackAsItWasSet)
{
    // Only '\n' breaks a line: a lone '\r' stays inside its line and comes back unchanged, and the
    // empty text still counts as one line.
    for (const QString& text : {QString(), QStringLiteral("\n"), QStringLiteral("a\n\nb\n"),
                                QStringLiteral("一行\r二行"), QStringLiteral("\t x \u00a0")}) {
        const TTextLines lines = Lines(text);
        EXPECT_EQ(lines.Text(), text);
        EXPECT_EQ(lines.LineCount(), text.count(u'\n') + 1);
        EXPECT_FALSE(lines.CanUndo());
    }
    // The lengths are 2, 4, 0, 3 and 4; of the two longest lines the first wins, so the index is
    // 1.
    EXPECT_EQ(Lines(QStringLiteral("ab\nabcd\n\nabc\nabcd")).LongestLine(), 1);
    EXPECT_EQ(Lines(QStringLiteral("ab\nabcd\n\nabc")).End(), (P{3, 3}));
}

TEST(TTextLines, EditsReplaceTextAcrossLinesAndUndoRedoTakeThemBackAndAgain)
{
    const QString start = QStringLiteral("第一行\nsecond line\nthird");
    const struct {
        const char* what;
        P from, to;
        QString text;
        QString result;
        P end;
    } cases[] = {
        {"insert in a line", {1, 7}, {1, 7}, "new ", "第一行\nsecond new line\nthird", {1, 11}},
        {"insert lines", {0, 2}, {0, 2}, "A\nB\nC", "第一A\nB\nC行\nsecond line\nthird", {2, 1}},
        {"join two lines", {0, 3}, {1, 0}, "", "第一行second line\nthird", {0, 3}},
        {"delete over three lines", {0, 1}, {2, 2}, "", "第ird", {0, 1}},
        {"reversed ends", {2, 2}, {0, 1}, "", "第ird", {0, 1}},
        {"replace lines by lines", {0, 1}, {1, 6}, "x\ny", "第x\ny line\nthird", {1, 1}},
        {"break at a line's end", {2, 5}, {2, 5}, "\n", "第一行\nsecond line\nthird\n", {3, 0}},
        {"past the end is clamped", {9, 9}, {9, 9}, "!", "第一行\nsecond line\nthird!", {2, 6}},
    };
    for (const auto& c : cases) {
        TTextLines lines = Lines(start);
        // Replace returns the position just after the inserted text. "A\nB\nC" put in at {0, 2}
        // has two breaks and a last piece of one character, which gives {2, 1}.
        EXPECT_EQ(lines.Replace(c.from, c.to, c.text), c.end) << c.what;
        EXPECT_EQ(lines.Text(), c.result) << c.what;
        const P back = lines.Undo();
        EXPECT_EQ(lines.Text(), start) << c.what;
        // Undo returns the later end of the replaced range, whichever order the ends were given
        // in. {9, 9} lies past the text, so it comes back clamped to {2, 5}, the end of "third".
        EXPECT_EQ(back, lines.Clamped(std::max(c.from, c.to))) << c.what;
        // Removing the old text and putting in the new is a single undo step.
        EXPECT_FALSE(lines.CanUndo()) << c.what;
        EXPECT_EQ(lines.Redo(), c.end) << c.what;
        EXPECT_EQ(lines.Text(), c.result) << c.what;
    }
}

TEST(TTextLines, TypingUndoesAsOneEditUntilABreakOrAJump)
{
    TTextLines lines = Lines(QStringLiteral("ab"));
    P at{0, 2};
    // Each character goes in where the last one ended, with the typing flag set, so all three
    // merge into one undo step.
    for (const char16_t* c : {u"c", u"d", u"中"})
        at = lines.Replace(at, at, QString::fromUtf16(c), true);
    // The break doesn't join the run before it, and the "x" after it doesn't join the break: each
    // is undone alone.
    at = lines.Replace(at, at, QStringLiteral("\n"), true);
    at = lines.Replace(at, at, QStringLiteral("x"), true);
    lines.Replace({0, 0}, {0, 0}, QStringLiteral(">"), true); // elsewhere: an edit of its own
    EXPECT_EQ(lines.Text(), QStringLiteral(">abcd中\nx"));
    const QStringList steps{"abcd中\nx", "abcd中\n", "abcd中", "ab"};
    for (const QString& text : steps) {
        lines.Undo();
        EXPECT_EQ(lines.Text(), text);
    }
    EXPECT_FALSE(lines.CanUndo());
    // A new edit after an undo drops what could have been done again.
    lines.Redo();
    // Redo has brought back "abcd中"; deleting its first character now discards the break, the "x"
    // and the ">" that were still waiting to be redone.
    lines.Replace({0, 0}, {0, 1}, QString());
    EXPECT_FALSE(lines.CanRedo());
    EXPECT_EQ(lines.Text(), QStringLiteral("bcd中"));
}

TEST(TTextLines, MovesKeepCharactersWholeAndCrossLines)
{
    // "😀" is two UTF-16 units, "é" here a letter and a combining accent.
    const TTextLines lines = Lines(QStringLiteral("a😀e\u0301z\nhello  world, 世界\n"));
    // Columns count UTF-16 units: the emoji fills 1 to 3 and the accented letter 3 to 5, so no
    // move may stop at 2 or 4. WordRight also skips the blanks after a word, from 0 to 7, but
    // stops before the comma at 12. A start outside the text, as {7, 99}, is clamped before the
    // move.
    const struct {
        P from;
        Move move;
        P to;
    } cases[] = {
        {{0, 1}, Move::Right, {0, 3}},       {{0, 3}, Move::Left, {0, 1}},
        {{0, 3}, Move::Right, {0, 5}},       {{0, 5}, Move::Left, {0, 3}},
        {{0, 6}, Move::Right, {1, 0}},       {{1, 0}, Move::Left, {0, 6}},
        {{0, 0}, Move::Left, {0, 0}},        {{2, 0}, Move::Right, {2, 0}},
        {{1, 0}, Move::WordRight, {1, 7}},   {{1, 7}, Move::WordRight, {1, 12}},
        {{1, 12}, Move::WordRight, {1, 14}}, {{1, 7}, Move::WordLeft, {1, 0}},
        {{1, 16}, Move::WordRight, {2, 0}},  {{1, 0}, Move::WordLeft, {0, 6}},
        {{1, 4}, Move::LineEnd, {1, 16}},    {{1, 4}, Move::LineStart, {1, 0}},
        {{1, 4}, Move::End, {2, 0}},         {{1, 4}, Move::Start, {0, 0}},
        {{7, 99}, Move::LineStart, {2, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines.Moved(c.from, c.move), c.to)
            << c.from.line << "," << c.from.column << " move " << int(c.move);

    // The character right of the position decides: {1, 5} yields the two blanks. At the end of a
    // line the one to its left is taken, and an empty line yields an empty range.
    const struct {
        P at, start, end;
    } words[] = {
        {{1, 2}, {1, 0}, {1, 5}},    {{1, 0}, {1, 0}, {1, 5}}, {{1, 5}, {1, 5}, {1, 7}},
        {{1, 16}, {1, 15}, {1, 16}}, {{2, 0}, {2, 0}, {2, 0}},
    };
    for (const auto& w : words)
        EXPECT_EQ(lines.WordAt(w.at), std::pair(w.start, w.end)) << w.at.line << "," << w.at.column;
}

TEST(TTextLines, BetweenTakesEitherOrderAcrossLines)
{
    const TTextLines lines = Lines(QStringLiteral("abc\ndef\nghi"));
    EXPECT_EQ(lines.Between({0, 1}, {2, 1}), QStringLiteral("bc\ndef\ng"));
    EXPECT_EQ(lines.Between({2, 1}, {0, 1}), QStringLiteral("bc\ndef\ng"));
    // From the end of one line to the start of the next there is only the break itself.
    EXPECT_EQ(lines.Between({1, 3}, {2, 0}), QStringLiteral("\n"));
    EXPECT_EQ(lines.Between({1, 1}, {1, 1}), QString());
}

TEST(TTextLines, KnowsWhetherTheTextDiffersFromTheOneMarkedUnmodified)
{
    TTextLines lines = Lines(QStringLiteral("ab"));
    EXPECT_FALSE(lines.IsModified()) << "a text just set";
    // Appends with the typing flag, so that only MarkUnmodified can keep "d" from merging with
    // "c".
    const auto type = [&](const QString& text) {
        lines.Replace(lines.End(), lines.End(), text, true);
    };
    type(QStringLiteral("c"));
    EXPECT_TRUE(lines.IsModified());
    lines.Undo();
    EXPECT_FALSE(lines.IsModified()) << "undone back to the text set";
    lines.Redo();
    EXPECT_TRUE(lines.IsModified());

    // Saved after "c": typing on is an edit of its own, so that undoing it
    // comes back to the saved text and not to "ab".
    lines.MarkUnmodified();
    EXPECT_FALSE(lines.IsModified());
    type(QStringLiteral("d"));
    EXPECT_TRUE(lines.IsModified());
    lines.Undo();
    EXPECT_EQ(lines.Text(), QStringLiteral("abc"));
    EXPECT_FALSE(lines.IsModified());
    lines.Undo();
    EXPECT_TRUE(lines.IsModified()) << "before the saved text";
    // An edit made after undoing past the saved text leaves it out of reach.
    type(QStringLiteral("x"));
    EXPECT_TRUE(lines.IsModified());
    lines.Undo();
    EXPECT_EQ(lines.Text(), QStringLiteral("ab"));
    // The text is "ab" again, but the marked one is "abc", and typing "x" discarded the redo step
    // leading to it.
    EXPECT_TRUE(lines.IsModified());
    lines.SetText(QStringLiteral("new"));
    EXPECT_FALSE(lines.IsModified());
}

TEST(TTextLines, OffsetsCountEveryCharacterAndEachBreakAsOne)
{
    // The lines start at offsets 0, 3, 6 and 7: each start is the previous one plus that line's
    // length plus one for the break.
    const TTextLines lines = Lines(QStringLiteral("ab\n中文\n\nxyz"));
    const struct {
        P position;
        qsizetype offset;
    } cases[] = {{{0, 0}, 0}, {{0, 2}, 2}, {{1, 0}, 3}, {{1, 2}, 5},
                 {{2, 0}, 6}, {{3, 0}, 7}, {{3, 3}, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(lines.Offset(c.position), c.offset);
        EXPECT_EQ(lines.PositionOf(c.offset), c.position);
        // An offset is thus also an index into the string that Text returns.
        EXPECT_EQ(lines.Text().left(c.offset), lines.Between({0, 0}, c.position));
    }
    // Offsets outside the text are clamped to its start or its end.
    EXPECT_EQ(lines.PositionOf(-4), (P{0, 0}));
    EXPECT_EQ(lines.PositionOf(99), (P{3, 3}));
}
