/*
 * Replays report commands into a list of paragraphs and tables while moving an insertion point
 * made of a block, a row and a paragraph. Commands that write or insert first call current(),
 * which gives an empty document its first block, and then leave the insertion point on what they
 * made. Deleting keeps the indexes inside their lists and leaves no table without rows, so the
 * next command can index directly.
 */
#include "TReportDocument.h"

QString TReportDocument::Paragraph::Text() const
{
    QString text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

TReportDocument TReportDocument::From(const TReportStream& stream)
{
    TReportDocument document;
    Replay(stream, document);
    return document;
}

TReportDocument::Paragraph& TReportDocument::current()
{
    // Reached when a command comes before StartOfDocument(). The reference returned below holds
    // only until Blocks or the table's rows change.
    if (block_ < 0) {
        Blocks.append(Block{});
        block_ = 0;
    }
    Block& block = Blocks[block_];
    if (!block.table)
        return block.paragraph;
    return block.rows[row_][paragraph_];
}

void TReportDocument::align(Alignment a)
{
    alignment_ = a;
    current().alignment = a;
}

void TReportDocument::StartOfDocument()
{
    if (Blocks.isEmpty())
        Blocks.append(Block{});
    block_ = 0;
    row_ = paragraph_ = 0;
    // Later paragraphs take the first one's alignment; with a table in front, the alignment in
    // force stays.
    if (!Blocks[0].table)
        alignment_ = Blocks[0].paragraph.alignment;
}

void TReportDocument::Insert(const QString& text)
{
    Paragraph& p = current();
    // Runs of one font and size stay one run: a long report is mostly that.
    if (!p.runs.isEmpty() && p.runs.last().font == font_ && p.runs.last().size == size_)
        p.runs.last().text += text;
    else
        p.runs.append({text, font_, size_});
}

void TReportDocument::InsertPara()
{
    current();
    Paragraph next;
    next.alignment = alignment_;
    // `block` must not be used after the insert into Blocks, which may move the list's storage.
    Block& block = Blocks[block_];
    if (block.table) {
        block.rows[row_].insert(++paragraph_, next);
    } else {
        Block b;
        b.paragraph = next;
        Blocks.insert(++block_, b);
    }
}

void TReportDocument::TableInsertTable(const QList<int>&)
{
    current();
    Block table;
    table.table = true;
    Paragraph first;
    first.alignment = alignment_;
    // The arguments are not read: the table starts with one row holding one empty paragraph.
    table.rows.append(Cell{first});
    // A table opened in an empty paragraph takes its place.
    if (!Blocks[block_].table && Blocks[block_].paragraph.runs.isEmpty())
        Blocks[block_] = table;
    else
        Blocks.insert(++block_, table);
    row_ = paragraph_ = 0;
}

void TReportDocument::TableInsertCells()
{
    current();
    Block& block = Blocks[block_];
    if (!block.table)
        return;
    Paragraph empty;
    empty.alignment = alignment_;
    // Inserting at row_ pushes the current row down, so row_ already names the new one: at row 2,
    // the old row 2 becomes row 3.
    block.rows.insert(row_, Cell{empty});
    paragraph_ = 0;
}

void TReportDocument::LineDown()
{
    current();
    Block& block = Blocks[block_];
    if (block.table && row_ + 1 < block.rows.size()) {
        ++row_;
        paragraph_ = 0;
        return;
    }
    // Below the last row, or outside a table: the next paragraph.
    if (block_ + 1 >= Blocks.size() || Blocks[block_ + 1].table) {
        // A table that follows is not entered: an empty paragraph goes between.
        Block b;
        b.paragraph.alignment = alignment_;
        Blocks.insert(block_ + 1, b);
    }
    ++block_;
    row_ = paragraph_ = 0;
}

void TReportDocument::TableDeleteRow()
{
    current();
    Block& block = Blocks[block_];
    if (!block.table)
        return;
    block.rows.removeAt(row_);
    paragraph_ = 0;
    if (block.rows.isEmpty()) {
        // The table goes with its last row. The insertion point moves to the end of the block
        // before it, or stays at block 0 when the table came first.
        Blocks.removeAt(block_);
        if (Blocks.isEmpty())
            Blocks.append(Block{});
        block_ = qMax<qsizetype>(0, block_ - 1);
        row_ = 0;
        if (Blocks[block_].table) {
            row_ = Blocks[block_].rows.size() - 1;
            paragraph_ = Blocks[block_].rows[row_].size() - 1;
        }
    } else if (row_ >= block.rows.size()) {
        // Deleting row 2 of rows 0 to 2 leaves two, so row_ becomes 1.
        row_ = block.rows.size() - 1;
    }
}

void TReportDocument::EndOfDocument()
{
    current();
    block_ = Blocks.size() - 1;
    const Block& last = Blocks[block_];
    if (last.table) {
        row_ = last.rows.size() - 1;
        paragraph_ = last.rows[row_].size() - 1;
    }
}

QString TReportDocument::PlainText() const
{
    QString text;
    for (const Block& block : Blocks) {
        if (!block.table) {
            text += block.paragraph.Text() + u'\n';
            continue;
        }
        for (const Cell& cell : block.rows) {
            for (const Paragraph& p : cell)
                text += p.Text() + u'\n';
            text += u'\n';
        }
    }
    return text;
}
