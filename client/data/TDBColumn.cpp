/*
 * Sorts database column types into the classes of TColumnClass and derives from a class how a
 * column's text is written. Each classifier takes a different source of type information: the text
 * of a declared type, the numeric codes of PostgreSQL, ODBC or MySQL, or the Qt type of a field.
 * These free functions carry no results from one call to the next, so their order is free. The
 * TDBColumn methods work only from the Class and Scale already set in the column.
 */
#include "TDBColumn.h"

#include "TINIParams.h"

#include <QRegularExpression>
#include <QSqlField>

// Not a test for numbers: dates and bytes give "Int" too, while Decimal gives "Chr". Unknown gives
// a null string. Without a default label, compilers can warn when a new class is not handled here.
QString TDBColumn::Kind() const
{
    switch (Class) {
    case TColumnClass::WholeNumber:
    case TColumnClass::RealNumber:
    case TColumnClass::Currency:
    case TColumnClass::DateTime:
    case TColumnClass::Bytes:
        return QStringLiteral("Int");
    case TColumnClass::Decimal:
    case TColumnClass::Text:
    case TColumnClass::Boolean:
    case TColumnClass::LargeObject:
    case TColumnClass::Other:
        return QStringLiteral("Chr");
    case TColumnClass::Unknown:
        break;
    }
    return {};
}

// A Decimal counts only when its scale is known to be 0: NUMERIC(10) does, while NUMERIC(10,2) and
// a bare NUMERIC, whose scale ClassOfDeclaredType reports as -1, do not.
bool TDBColumn::HoldsWholeNumbers() const
{
    return Class == TColumnClass::WholeNumber || (Class == TColumnClass::Decimal && Scale == 0);
}

QVariant TDBColumn::WriteValue(const QString& text) const
{
    // Text columns keep blank input as typed, and a null string becomes an empty one, so they are
    // never given NULL. Other classes get non-blank text unchanged; nothing here checks that it
    // fits the column.
    if (!IsBlankText(text) || Class == TColumnClass::Text)
        return text.isNull() ? QStringLiteral("") : text;
    // Only whole-number columns turn blank input into zero; a Decimal of scale 0 still falls
    // through to NULL.
    if (Class == TColumnClass::WholeNumber)
        return QStringLiteral("0");
    return QVariant(QMetaType::fromType<QString>()); // NULL
}

// The tests run from top to bottom and the first match wins, so their order is part of the result.
// `scale` may be null.
TColumnClass ClassOfDeclaredType(const QString& declaredType, int* scale)
{
    using C = TColumnClass;
    // Set before any return, so the caller never keeps an old scale; -1 means not stated, and only
    // the Decimal branch replaces it.
    if (scale)
        *scale = -1;
    QString t = declaredType.trimmed().toUpper();
    if (t.isEmpty())
        return C::Unknown; // SQLite: a column without a type holds anything
    // "DECIMAL(10, 2)": the arguments tell the scale of fixed-point types.
    static const QRegularExpression args(QStringLiteral("\\(\\s*\\d+\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    // Only one or two plain numbers match. VARCHAR(MAX) keeps its parentheses, but still reaches
    // Text because the name contains CHAR.
    const QRegularExpressionMatch m = args.match(t);
    int digits = -1;
    if (m.hasMatch()) {
        // DECIMAL(10, 2) gives 2; DECIMAL(10) gives 0, since a precision without a scale means no
        // decimals.
        digits = m.captured(1).isEmpty() ? 0 : m.captured(1).toInt();
        t.remove(m.capturedStart(), m.capturedLength());
    }
    // Cutting the arguments out of "INT (11) UNSIGNED" leaves two spaces; they are collapsed so
    // that exact comparisons of names with several words work.
    const QString name = t.simplified();
    auto has = [&name](const char* word) { return name.contains(QLatin1String(word)); };
    auto is = [&name](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (name == QLatin1String(w))
                return true;
        return false;
    };

    // Must come before the whole numbers: both INTERVAL and POINT contain "INT".
    if (has("INTERVAL") || has("POINT"))
        return C::Other;
    // LONG and BYTE are compared whole, because LONGTEXT, LONG RAW and BYTEA belong to other
    // classes further down.
    if (has("INT") || is({"SERIAL", "BIGSERIAL", "SMALLSERIAL", "COUNTER", "AUTOINCREMENT", "LONG",
                          "SHORT", "BYTE", "YEAR"}))
        return C::WholeNumber;
    if (has("DATE") || has("TIME"))
        return C::DateTime;
    if (is({"BOOL", "BOOLEAN", "BIT", "LOGICAL", "YESNO"}))
        return C::Boolean;
    if (has("MONEY") || is({"CURRENCY"}))
        return C::Currency;
    if (has("DEC") || has("NUMERIC") || has("NUMBER")) {
        if (scale)
            *scale = digits;
        return C::Decimal;
    }
    if (has("REAL") || has("FLOA") || has("DOUB") || is({"SINGLE"}))
        return C::RealNumber;
    // Has to precede the BINARY test, which would otherwise take LONGBINARY as Bytes.
    if (has("BLOB") || has("BYTEA") || is({"IMAGE", "OLEOBJECT", "LONGBINARY", "LONG RAW"}))
        return C::LargeObject;
    if (has("BINARY") || is({"RAW", "BYTES"}))
        return C::Bytes;
    if (has("CHAR") || has("CLOB") || has("TEXT") || has("STRING") || has("MEMO"))
        return C::Text;
    if (is({"VARIANT", "SQL_VARIANT", "ANY"}))
        return C::Unknown;
    return C::Other;
}

// Takes type oids of PostgreSQL's built-in types. Types not listed, such as uuid and jsonb, become
// Other even though PostgresTypeName can name them, so a new type may need an entry in both
// places.
TColumnClass ClassOfPostgresType(int oid)
{
    using C = TColumnClass;
    switch (oid) {
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 26: // oid
        return C::WholeNumber;
    case 700: // float4
    case 701: // float8
        return C::RealNumber;
    case 790: // money
        return C::Currency;
    case 1700: // numeric
        return C::Decimal;
    case 1082: // date
    case 1083: // time
    case 1114: // timestamp
    case 1184: // timestamptz
    case 1266: // timetz
        return C::DateTime;
    case 16: // bool
        return C::Boolean;
    case 17: // bytea
        return C::LargeObject;
    case 18:   // char
    case 19:   // name
    case 25:   // text
    case 1042: // bpchar
    case 1043: // varchar
        return C::Text;
    default:
        return C::Other;
    }
}

TColumnClass ClassOfOdbcType(int sqlType)
{
    using C = TColumnClass;
    switch (sqlType) {
    case 4:  // SQL_INTEGER
    case 5:  // SQL_SMALLINT
    case -5: // SQL_BIGINT
    case -6: // SQL_TINYINT
        return C::WholeNumber;
    case 6: // SQL_FLOAT
    case 7: // SQL_REAL
    case 8: // SQL_DOUBLE
        return C::RealNumber;
    case 2: // SQL_NUMERIC
    case 3: // SQL_DECIMAL
        return C::Decimal;
    // Codes 9 to 11 are the ODBC 2 date and time types, 91 to 93 their ODBC 3 successors; drivers
    // may report either.
    case 9:  // SQL_DATE (SQL_DATETIME)
    case 10: // SQL_TIME
    case 11: // SQL_TIMESTAMP
    case 91: // SQL_TYPE_DATE
    case 92: // SQL_TYPE_TIME
    case 93: // SQL_TYPE_TIMESTAMP
        return C::DateTime;
    case -2: // SQL_BINARY
    case -3: // SQL_VARBINARY
        return C::Bytes;
    case -4: // SQL_LONGVARBINARY
        return C::LargeObject;
    case 1:   // SQL_CHAR
    case 12:  // SQL_VARCHAR
    case -1:  // SQL_LONGVARCHAR
    case -8:  // SQL_WCHAR
    case -9:  // SQL_WVARCHAR
    case -10: // SQL_WLONGVARCHAR
        return C::Text;
    case -7: // SQL_BIT
        return C::Boolean;
    case 0:    // SQL_UNKNOWN_TYPE
    case -150: // SQL Server's sql_variant
        return C::Unknown;
    default: // GUID, intervals, driver-specific types
        return C::Other;
    }
}

// `binary` matters only for the blob and string codes, which MySQL shares between bytes and
// characters: 252 is LargeObject with it and Text without, 253 is Bytes or Text.
TColumnClass ClassOfMysqlType(int fieldType, bool binary)
{
    using C = TColumnClass;
    switch (fieldType) {
    case 1:  // TINY
    case 2:  // SHORT
    case 3:  // LONG
    case 8:  // LONGLONG
    case 9:  // INT24
    case 13: // YEAR
        return C::WholeNumber;
    case 4: // FLOAT
    case 5: // DOUBLE
        return C::RealNumber;
    case 0:   // DECIMAL
    case 246: // NEWDECIMAL
        return C::Decimal;
    case 7:  // TIMESTAMP
    case 10: // DATE
    case 11: // TIME
    case 12: // DATETIME
    case 14: // NEWDATE
        return C::DateTime;
    case 16: // BIT
        return C::Boolean;
    case 249: // TINY_BLOB
    case 250: // MEDIUM_BLOB
    case 251: // LONG_BLOB
    case 252: // BLOB (TEXT columns too, told apart by their character set)
        return binary ? C::LargeObject : C::Text;
    case 15:  // VARCHAR
    case 253: // VAR_STRING
    case 254: // STRING
        return binary ? C::Bytes : C::Text;
    case 247: // ENUM
    case 248: // SET
        return C::Text;
    case 6: // NULL
        return C::Unknown;
    default:
        return C::Other;
    }
}

// Sees only the Qt type the driver chose, so it is coarser than the other classifiers: it never
// returns Decimal, Currency or Bytes, and a numeric value delivered as a string counts as Text.
TColumnClass ClassOfField(const QSqlField& field)
{
    using C = TColumnClass;
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return C::WholeNumber;
    case QMetaType::Double:
    case QMetaType::Float:
        return C::RealNumber;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return C::DateTime;
    // Short binary columns end up here as well, as the Qt type does not tell them from blobs.
    case QMetaType::QByteArray:
        return C::LargeObject;
    case QMetaType::Bool:
        return C::Boolean;
    case QMetaType::QString:
        return C::Text;
    case QMetaType::UnknownType:
        return C::Unknown;
    default:
        return C::Other;
    }
}

QString PostgresTypeName(int oid)
{
    struct Name {
        int oid;
        const char* name;
    };
    static const Name names[] = {
        {16, "boolean"},
        {17, "bytea"},
        {18, "char"},
        {19, "name"},
        {20, "bigint"},
        {21, "smallint"},
        {23, "integer"},
        {25, "text"},
        {26, "oid"},
        {700, "real"},
        {701, "double precision"},
        {790, "money"},
        {1042, "character"},
        {1043, "character varying"},
        {1082, "date"},
        {1083, "time"},
        {1114, "timestamp"},
        {1184, "timestamptz"},
        {1266, "timetz"},
        {1700, "numeric"},
        {2950, "uuid"},
        {3802, "jsonb"},
    };
    for (const Name& n : names)
        if (n.oid == oid)
            return QString::fromLatin1(n.name);
    // An oid outside the table still gives a usable label: 600 becomes "oid 600".
    return QStringLiteral("oid %1").arg(oid);
}
