#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A spreadsheet file as an independent reader sees it: tests/support/read_sheet.py,
// on Python's zipfile, XML and csv modules, so a test compares the file with
// what the program meant to write, not with the program's own reading of it.
struct TSheetRead {
    bool Ok = false;          // the reader ran and understood the file
    QString Error;            // what it said otherwise
    QList<QStringList> Rows;  // the texts a spreadsheet program shows
    QList<QStringList> Kinds; // xlsx: "text", "number", "date" or "" per cell
    QList<double> Widths;     // xlsx: per column
    QList<bool> Bold;         // xlsx: per cell of the first row
    bool Bom = false;         // csv: begins with UTF-8's byte-order mark
};

TSheetRead ReadXlsx(const QString& path);
TSheetRead ReadCsv(const QString& path);
