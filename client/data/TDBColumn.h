#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlField;

// What a column holds, by its declared type, whatever the database product.
enum class TColumnClass {
    WholeNumber, // small, large, auto-increment integers
    RealNumber,  // floating point
    Currency,
    Decimal,  // fixed-point (decimal, numeric)
    DateTime, // date, time, date-time, timestamp
    Bytes,    // fixed- and variable-length byte strings
    Text,     // character strings and memos
    Boolean,
    LargeObject, // byte and character large objects
    Other,       // GUID, arrays, intervals, and other types the program only shows
    Unknown,     // undefined or variant: the program cannot write such a column
};

// One column of a table as the database declares it.
struct TDBColumn {
    QString Name;
    QString DeclaredType; // as the database names it, for messages
    TColumnClass Class = TColumnClass::Unknown;
    int Scale = -1; // digits after the point of a Decimal column, when known

    // "Int" or "Chr", the kinds the row-insert operation works by; empty for Unknown.
    QString Kind() const;
    // Holds whole numbers only: the requirement on key fields.
    bool HoldsWholeNumbers() const;
    // What an edited text writes into this column. A blank text is 0 in a
    // whole-number column and the text itself in a text column; every other
    // column (a date, a decimal, a flag) has no blank form a server takes, so
    // it gets NULL there.
    QVariant WriteValue(const QString& text) const;
};

// By an SQL type name as SQLite keeps it ("VARCHAR(40)", "DATE", "" for none).
TColumnClass ClassOfDeclaredType(const QString& declaredType, int* scale = nullptr);
// By the type codes that each Qt driver puts in QSqlField::typeID().
TColumnClass ClassOfPostgresType(int oid);
// The name PostgreSQL gives a built-in type, or "oid N" for another.
QString PostgresTypeName(int oid);
TColumnClass ClassOfOdbcType(int sqlType);
TColumnClass ClassOfMysqlType(int fieldType, bool binary);
// Last resort, by the value type the driver chose.
TColumnClass ClassOfField(const QSqlField& field);
