#pragma once

#include "TReportWriter.h"

#include <QList>
#include <QString>

// What the commands make of a document, as a word processor lays it out:
// paragraphs before a one-column table whose rows are the cells of the
// report. Every renderer (preview and PDF, OpenDocument text, plain text)
// reads this model.
//
// The commands act as on a word processor's insertion point: text goes into
// the current paragraph in the current font and size; the alignment commands
// set the current paragraph's alignment, which later paragraphs keep;
// "tableinserttable" opens a table of one empty row after the current
// paragraph and moves into it; "TableInsertCELLS" inserts an empty row above
// the current one and moves into it; "linedown" moves to the row below;
// "tabledeleterow" removes the current row.
class TReportDocument : public TReportWriter {
public:
    enum class Alignment { Left, Center, Right };
    struct Run {
        QString text;
        QString font;
        int size = 12;
        bool operator==(const Run&) const = default;
    };
    struct Paragraph {
        Alignment alignment = Alignment::Left;
        QList<Run> runs;
        QString Text() const;
    };
    using Cell = QList<Paragraph>;
    // A paragraph, or a table of one column when `table` is set.
    struct Block {
        bool table = false;
        Paragraph paragraph;
        QList<Cell> rows;
    };

    void StartOfDocument() override;
    void Font(const QString& name) override { font_ = name; }
    void FontSize(int points) override { size_ = points; }
    void CenterPara() override { align(Alignment::Center); }
    void LeftPara() override { align(Alignment::Left); }
    void RightPara() override { align(Alignment::Right); }
    void Insert(const QString& text) override;
    void InsertPara() override;
    void TableInsertTable(const QList<int>& arguments) override;
    void TableInsertCells() override;
    void LineDown() override;
    void TableDeleteRow() override;
    void EndOfDocument() override;

    QList<Block> Blocks;

    // The document built from a stream.
    static TReportDocument From(const TReportStream& stream);
    // One line per paragraph, an empty line after each table cell.
    QString PlainText() const;

private:
    Paragraph& current();
    void align(Alignment a);

    QString font_;
    int size_ = 12;
    Alignment alignment_ = Alignment::Left;
    // Where the insertion point stands: a block, and in a table a row and a
    // paragraph of that row.
    qsizetype block_ = -1;
    qsizetype row_ = 0;
    qsizetype paragraph_ = 0;
};
