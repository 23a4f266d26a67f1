#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// One Access database (.mdb of Jet 3 or 4, .accdb), read through libmdb and
// nothing else. Only the user's tables are offered; Access's own (MSys...)
// are left out.
//
//     TAccessFile file;
//     if (!file.Open(path)) ... file.Error() ...
//     for (const TAccessTable& t : file.Tables())
//         file.ReadRows(t, [](const QVariantList& values) { ...; return true; });
class TAccessFile {
public:
    // Access's column types, by the codes the file stores.
    enum class Type {
        Boolean = 0x01,
        Byte = 0x02,
        Integer = 0x03,
        LongInteger = 0x04,
        Currency = 0x05,
        Single = 0x06,
        Double = 0x07,
        DateTime = 0x08,
        Binary = 0x09,
        Text = 0x0a,
        OleObject = 0x0b,
        Memo = 0x0c,
        ReplicationId = 0x0f,
        Numeric = 0x10,
        Complex = 0x12,
    };

    struct Column {
        QString Name;
        int TypeCode = 0;             // one of Type, or a code this reader only passes on as bytes
        int Length = 0;               // Text: characters
        int Precision = 0, Scale = 0; // Numeric
        Type type() const { return static_cast<Type>(TypeCode); }
    };
    struct Table {
        QString Name;
        QList<Column> Columns;
        QStringList PrimaryKey; // column names, in key order; empty when none
    };
    // A relationship that Access enforces: every row's Columns of Table
    // name a row of ReferencedTable by its ReferencedColumns.
    struct Relation {
        QString Name;
        QString Table;
        QStringList Columns;
        QString ReferencedTable;
        QStringList ReferencedColumns;
    };

    TAccessFile();
    ~TAccessFile();
    TAccessFile(const TAccessFile&) = delete;
    TAccessFile& operator=(const TAccessFile&) = delete;

    // Opens the file and reads its tables and relationships. False, with
    // Error() saying why, for a file that is not an Access database, one that
    // is encrypted or protected by a password, or one that cannot be read.
    bool Open(const QString& path);
    const QString& Error() const { return error_; }

    const QList<Table>& Tables() const { return tables_; }
    const QList<Relation>& Relations() const { return relations_; }

    // Hands each row of `table` to `row`, its values in column order: NULL
    // as a null QVariant; yes/no as bool; whole numbers as int; currency and
    // decimals as their exact decimal text ("12.5000"); single and double as
    // double; dates as "yyyy-MM-dd HH:mm:ss" text (".zzz" when there are
    // milliseconds); text, memo and replication ids as QString; binary and
    // OLE objects as QByteArray. Stops early, returning false, when `row`
    // does; false as well when the table cannot be read (Error() says why).
    bool ReadRows(const Table& table, const std::function<bool(const QVariantList&)>& row);

    // Why a file cannot be imported, from its first page alone; empty when it
    // can. Open() asks this first.
    static QString RefusalOf(const QString& path);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    QString error_;
    QList<Table> tables_;
    QList<Relation> relations_;
};

using TAccessTable = TAccessFile::Table;
