#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rows of one select, fetched whole: the row count is exact and the rows
// can be walked in both directions, whatever the database. The caller creates
// it, hands it to TDBDataModule::OpenQuery and frees it.
//
// Walking: after opening, the cursor stands on the first row (or at the end
// when there are none).
//     for (q.First(); !q.Eof(); q.Next()) ... q.FieldByName("Name") ...
//     for (q.Last(); !q.Bof(); q.Prior()) ...
class TDBQuery {
public:
    // Open after a successful OpenQuery, until Close.
    bool Active() const { return active_; }
    // Closed, or open without rows.
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const { return rows_; }

    void First();
    void Last();
    void Next();  // past the last row: Eof
    void Prior(); // before the first row: Bof
    bool Eof() const;
    bool Bof() const;
    // 1-based number of the current row, 0 when there is none.
    int RecNo() const;
    // Moves to row `recNo` (1-based); false, without moving, when there is no such row.
    bool SetRecNo(int recNo);

    int FieldCount() const { return int(names_.size()); }
    // Column names as the database reports them (PostgreSQL folds unquoted names to lower case).
    const QStringList& FieldNames() const { return names_; }
    QString FieldName(int column) const { return names_.value(column); }
    // Position of the first column with that name in any letter case, or -1.
    int FieldIndex(const QString& name) const { return FieldIndex(names_, name); }
    static int FieldIndex(const QStringList& names, const QString& name);

    // The current row's value as text: numbers in decimal, dates as
    // yyyy-MM-dd, date-times as yyyy-MM-dd HH:mm:ss, NULL as empty text.
    // Empty for an unknown column or when no row is current.
    QString FieldByName(const QString& name) const;
    QString AsString(int column) const;
    QVariant Value(int column) const;
    bool IsNull(int column) const;

    void Close();

    // Used by the database module to fill the query: `values` holds `rows`
    // rows of names.size() values each.
    void Open(QStringList names, QList<QVariant> values, int rows);
    // The same, with the rows counted from the values (at least one column).
    void Open(QStringList names, QList<QVariant> values);

    // The text form of one value, as FieldByName gives it.
    static QString Text(const QVariant& value);

private:
    const QVariant* cell(int column) const;

    bool active_ = false;
    QStringList names_;
    QList<QVariant> values_; // row after row
    int rows_ = 0;
    int row_ = 0; // -1: Bof, RecordCount(): Eof
};
