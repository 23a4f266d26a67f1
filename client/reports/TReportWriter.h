#pragma once

#include <QList>
#include <QString>

// The commands a report is written with, in the order the walks give them.
// The walks talk only to this interface; the document, the recorder of the
// tests and the renderers all take the same commands.
class TReportWriter {
public:
    virtual ~TReportWriter() = default;

    virtual void StartOfDocument() = 0;
    virtual void Font(const QString& name) = 0;
    virtual void FontSize(int points) = 0;
    virtual void CenterPara() = 0;
    virtual void LeftPara() = 0;
    virtual void RightPara() = 0;
    virtual void Insert(const QString& text) = 0;
    virtual void InsertPara() = 0;
    // Seven integers: conversion, columns, rows, column width, format, apply, wizard.
    virtual void TableInsertTable(const QList<int>& arguments) = 0;
    virtual void TableInsertCells() = 0;
    virtual void LineDown() = 0;
    virtual void TableDeleteRow() = 0;
    virtual void EndOfDocument() = 0;
};

// One command as recorded: its name as the walks issue it, with its arguments.
struct TReportCommand {
    enum Op {
        StartOfDocument,
        Font,
        FontSize,
        CenterPara,
        LeftPara,
        RightPara,
        Insert,
        InsertPara,
        TableInsertTable,
        TableInsertCells,
        LineDown,
        TableDeleteRow,
        EndOfDocument,
    };
    Op op;
    QString text;       // Font, Insert
    QList<int> numbers; // FontSize, TableInsertTable
    bool operator==(const TReportCommand&) const = default;

    // "Insert(【名称】:甲  )", "FontSize(11)", "linedown" ...: for tests and dumps.
    QString ToString() const;
};

using TReportStream = QList<TReportCommand>;

// Keeps every command in order: the stream every output is rendered from.
class TReportRecorder : public TReportWriter {
public:
    void StartOfDocument() override { add(TReportCommand::StartOfDocument); }
    void Font(const QString& name) override { add(TReportCommand::Font, name); }
    void FontSize(int points) override { add(TReportCommand::FontSize, {}, {points}); }
    void CenterPara() override { add(TReportCommand::CenterPara); }
    void LeftPara() override { add(TReportCommand::LeftPara); }
    void RightPara() override { add(TReportCommand::RightPara); }
    void Insert(const QString& text) override { add(TReportCommand::Insert, text); }
    void InsertPara() override { add(TReportCommand::InsertPara); }
    void TableInsertTable(const QList<int>& arguments) override
    {
        add(TReportCommand::TableInsertTable, {}, arguments);
    }
    void TableInsertCells() override { add(TReportCommand::TableInsertCells); }
    void LineDown() override { add(TReportCommand::LineDown); }
    void TableDeleteRow() override { add(TReportCommand::TableDeleteRow); }
    void EndOfDocument() override { add(TReportCommand::EndOfDocument); }

    TReportStream Stream;

private:
    void add(TReportCommand::Op op, const QString& text = {}, const QList<int>& numbers = {})
    {
        Stream.append({op, text, numbers});
    }
};

// Plays a recorded stream into another writer.
void Replay(const TReportStream& stream, TReportWriter& writer);
// One command a line, as ToString gives them.
QString StreamText(const TReportStream& stream);
