#include "TAccessFile.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstdio>

#include <mdbtools.h>

namespace {

// Where page 0 keeps what this reader looks at before handing the file to libmdb.
constexpr int VersionAt = 0x14;
constexpr int MaskedAt = 0x18;   // a block masked with RC4 under a fixed key
constexpr int PasswordAt = 0x42; // inside that block
constexpr int CreatedAt = 0x72;  // Jet 4: the creation date, which masks the password again
constexpr int DeletedRow = 0x4000;
constexpr int RowOffsetMask = 0x1fff;
// A relationship whose grbit has this bit is one Access does not enforce.
constexpr int NotEnforced = 0x2;

void rc4(const std::array<unsigned char, 4>& key, unsigned char* data, int length)
{
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key.size()]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xff];
    }
}

// A database password is kept in page 0; Access asks for it before opening
// the file, so the import does too, by refusing the file.
bool hasPassword(QByteArray page)
{
    auto* bytes = reinterpret_cast<unsigned char*>(page.data());
    const bool jet3 = bytes[VersionAt] == 0;
    rc4({0xc7, 0xda, 0x39, 0x6b}, bytes + MaskedAt, jet3 ? 126 : 128);
    const int length = jet3 ? 20 : 40;
    std::array<unsigned char, 4> mask{0, 0, 0, 0};
    if (!jet3)
        qToLittleEndian<qint32>(static_cast<qint32>(qFromLittleEndian<double>(bytes + CreatedAt)),
                                mask.data());
    for (int i = 0; i < length; ++i)
        if ((bytes[PasswordAt + i] ^ mask[i % 4]) != 0)
            return true;
    return false;
}

QString fromLibrary(char* text)
{
    QString s = QString::fromUtf8(text);
    g_free(text);
    return s;
}

// Access keeps a date as days since 1899-12-30; the fraction is the time of
// day, counted forwards also for days before that one.
QString dateText(double value)
{
    double days = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - days) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        days += value < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    char text[40];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(),
                          date.month(), date.day(), static_cast<int>(ms / 3600000),
                          static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60));
    if (ms % 1000)
        n += std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(ms % 1000));
    return QString::fromLatin1(text, n);
}

// Currency is a whole number of ten-thousandths.
QString currencyText(qint64 value)
{
    const bool negative = value < 0;
    // Through unsigned, so that the lowest value has a magnitude too.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(value) : value;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%s%llu.%04llu", negative ? "-" : "",
                                static_cast<unsigned long long>(magnitude / 10000),
                                static_cast<unsigned long long>(magnitude % 10000));
    return QString::fromLatin1(text, n);
}

// Jet 4 keeps text as UCS-2, or "compressed": after the mark FF FE, single
// bytes for characters below 256, a zero byte switching to and from UCS-2
// pairs. Decoded here straight from the page; Jet 3's code pages are the
// library's business.
QString jet4Text(const unsigned char* at, int size)
{
    if (size >= 2 && at[0] == 0xff && at[1] == 0xfe) {
        QString text;
        text.reserve(size);
        bool compressed = true;
        for (int i = 2; i < size;) {
            if (at[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                text.append(QChar(at[i++]));
            } else if (i + 1 < size) {
                text.append(QChar(static_cast<char16_t>(at[i] | at[i + 1] << 8)));
                i += 2;
            } else {
                break;
            }
        }
        return text;
    }
    QString text(size / 2, Qt::Uninitialized);
    for (int i = 0; i < size / 2; ++i)
        text[i] = QChar(static_cast<char16_t>(at[2 * i] | at[2 * i + 1] << 8));
    return text;
}

} // namespace

struct TAccessFile::Handle {
    MdbHandle* mdb = nullptr;
    QHash<QString, MdbCatalogEntry*> entries; // by table name, user tables and MSysRelationships
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

TAccessFile::TAccessFile() = default;
TAccessFile::~TAccessFile() = default;

QString TAccessFile::RefusalOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    const QByteArray page = file.read(2048);
    static const QByteArray compound("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8);
    if (page.startsWith(compound))
        return QStringLiteral("%1 is an encrypted Access database (Access encrypts a database "
                              "whose password is set with \"Encrypt with Password\"); remove "
                              "the password in Access, then import it")
            .arg(path);
    const bool access =
        page.size() == 2048 && page.startsWith(QByteArray("\0\1\0\0", 4)) &&
        (page.mid(4, 15) == "Standard Jet DB" || page.mid(4, 15) == "Standard ACE DB");
    if (!access)
        return QStringLiteral("%1 is not an Access database (.mdb or .accdb)").arg(path);
    if (hasPassword(page))
        return QStringLiteral("%1 is protected by a database password; remove the password "
                              "in Access (\"Unset Database Password\"), then import it")
            .arg(path);
    return {};
}

bool TAccessFile::Open(const QString& path)
{
    handle_.reset();
    tables_.clear();
    relations_.clear();
    error_ = RefusalOf(path);
    if (!error_.isEmpty())
        return false;
    auto handle = std::make_unique<Handle>();
    handle->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!handle->mdb || !mdb_read_catalog(handle->mdb, MDB_TABLE)) {
        error_ = QStringLiteral("%1 cannot be read: its catalogue is unreadable (an encrypted "
                                "or damaged database)")
                     .arg(path);
        return false;
    }
    MdbHandle* mdb = handle->mdb;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        const QString name = QString::fromUtf8(entry->object_name);
        const bool relationships = name == u"MSysRelationships";
        if (entry->object_type != MDB_TABLE || (!mdb_is_user_table(entry) && !relationships))
            continue;
        handle->entries.insert(name, entry);
        if (relationships)
            continue;
        MdbTableDef* def = mdb_read_table(entry);
        if (!def || !mdb_read_columns(def)) {
            if (def)
                mdb_free_tabledef(def);
            error_ = QStringLiteral("%1: the table %2 cannot be read").arg(path, name);
            return false;
        }
        mdb_read_indices(def); // its result tells nothing: NULL also on success
        Table table;
        table.Name = name;
        for (unsigned c = 0; c < def->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
            Column column;
            column.Name = QString::fromUtf8(col->name);
            column.TypeCode = col->col_type;
            // Jet 4 counts a text column's size in bytes of UCS-2.
            column.Length = IS_JET3(mdb) ? col->col_size : col->col_size / 2;
            if (col->col_type == MDB_NUMERIC) {
                column.Precision = col->col_prec;
                column.Scale = col->col_scale;
            }
            table.Columns.append(column);
        }
        for (unsigned x = 0; x < def->num_idxs; ++x) {
            auto* index = static_cast<MdbIndex*>(g_ptr_array_index(def->indices, x));
            if (index->index_type != 1) // the primary key
                continue;
            for (unsigned k = 0; k < index->num_keys; ++k)
                table.PrimaryKey.append(table.Columns.value(index->key_col_num[k] - 1).Name);
        }
        mdb_free_tabledef(def);
        tables_.append(table);
    }
    handle_ = std::move(handle);

    // Relationships, one row per column pair; only enforced ones between
    // user tables, since only those the rows are known to keep.
    if (handle_->entries.contains(QStringLiteral("MSysRelationships"))) {
        Table system{QStringLiteral("MSysRelationships"), {}, {}};
        QMap<int, Relation> byOrder;
        QHash<QString, int> orderOf;
        QHash<QString, QMap<int, QPair<QString, QString>>> pairs;
        bool ok = ReadRows(system, [&](const QVariantList& v) {
            // szRelationship, grbit, ccolumn, icolumn, szObject, szColumn,
            // szReferencedObject, szReferencedColumn
            if (v.size() < 8 || (v[1].toInt() & NotEnforced))
                return true;
            const QString name = v[0].toString();
            if (!orderOf.contains(name)) {
                orderOf.insert(name, orderOf.size());
                byOrder.insert(orderOf[name],
                               Relation{name, v[4].toString(), {}, v[6].toString(), {}});
            }
            pairs[name].insert(v[3].toInt(), {v[5].toString(), v[7].toString()});
            return true;
        });
        if (!ok)
            return false;
        auto isUserTable = [this](const QString& name) {
            for (const Table& t : tables_)
                if (t.Name == name)
                    return true;
            return false;
        };
        for (Relation& r : byOrder) {
            if (!isUserTable(r.Table) || !isUserTable(r.ReferencedTable))
                continue;
            for (const auto& p : pairs.value(r.Name)) {
                r.Columns.append(p.first);
                r.ReferencedColumns.append(p.second);
            }
            relations_.append(r);
        }
    }
    return true;
}

bool TAccessFile::ReadRows(const Table& table, const std::function<bool(const QVariantList&)>& row)
{
    MdbCatalogEntry* entry = handle_ ? handle_->entries.value(table.Name) : nullptr;
    MdbTableDef* def = entry ? mdb_read_table(entry) : nullptr;
    if (!def || !mdb_read_columns(def)) {
        if (def)
            mdb_free_tabledef(def);
        error_ = QStringLiteral("the table %1 cannot be read").arg(table.Name);
        return false;
    }
    MdbHandle* mdb = def->entry->mdb;
    const size_t bindSize = mdb->bind_size;
    // OLE objects are read through their column's binding; the other values
    // straight from the row.
    std::vector<std::vector<char>> oleBuffers(def->num_cols);
    for (unsigned c = 0; c < def->num_cols; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
        if (col->col_type == MDB_OLE) {
            oleBuffers[c].resize(MDB_BIND_SIZE);
            mdb_bind_column(def, static_cast<int>(c) + 1, oleBuffers[c].data(), nullptr);
        }
    }
    std::vector<MdbField> fields(def->num_cols);
    QVariantList values(def->num_cols);
    bool go = true;
    mdb_rewind_table(def);
    while (go && mdb_fetch_row(def)) {
        // mdb_fetch_row read the row before the current one; read it again
        // for what its bindings do not tell (NULL from empty text).
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(mdb, static_cast<int>(def->cur_row) - 1, &start, &size) != 0 ||
            (start & DeletedRow))
            continue;
        start &= RowOffsetMask;
        const int cracked = mdb_crack_row(def, start, size, fields.data());
        if (cracked < 0)
            continue;
        values.fill(QVariant());
        for (int f = 0; f < cracked && f < static_cast<int>(def->num_cols); ++f) {
            const MdbField& field = fields[f];
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, field.colnum));
            const unsigned char* at = mdb->pg_buf + field.start;
            QVariant& v = values[field.colnum];
            if (col->col_type == MDB_BOOL) {
                v = !field.is_null; // yes/no lives in the null bit
                continue;
            }
            if (field.is_null)
                continue;
            switch (col->col_type) {
            case MDB_BYTE:
                v = static_cast<int>(at[0]);
                break;
            case MDB_INT:
                v = static_cast<int>(qFromLittleEndian<qint16>(at));
                break;
            case MDB_LONGINT:
            case MDB_COMPLEX:
                v = static_cast<int>(qFromLittleEndian<qint32>(at));
                break;
            case MDB_FLOAT:
                v = static_cast<double>(qFromLittleEndian<float>(at));
                break;
            case MDB_DOUBLE:
                v = qFromLittleEndian<double>(at);
                break;
            case MDB_DATETIME:
                v = dateText(qFromLittleEndian<double>(at));
                break;
            case MDB_MONEY:
                v = currencyText(qFromLittleEndian<qint64>(at));
                break;
            case MDB_NUMERIC:
                v = fromLibrary(
                    mdb_numeric_to_string(mdb, field.start, col->col_scale, col->col_prec));
                break;
            case MDB_TEXT:
                v = IS_JET3(mdb) ? fromLibrary(mdb_col_to_string(mdb, mdb->pg_buf, field.start,
                                                                 col->col_type, field.siz))
                                 : jet4Text(at, field.siz);
                break;
            case MDB_MEMO: {
                // The library converts into a buffer of its bind size: make
                // it hold the whole memo (UCS-2 grows by half in UTF-8).
                const size_t stored = field.siz >= MDB_MEMO_OVERHEAD
                                          ? (qFromLittleEndian<quint32>(at) & 0x3fffffff)
                                          : 0;
                mdb_set_bind_size(mdb, std::max(bindSize, 2 * (stored + field.siz) + 16));
                v = fromLibrary(
                    mdb_col_to_string(mdb, mdb->pg_buf, field.start, col->col_type, field.siz));
                mdb_set_bind_size(mdb, bindSize);
                break;
            }
            case MDB_REPID:
                v = fromLibrary(mdb_uuid_to_string(mdb->pg_buf, field.start));
                break;
            case MDB_OLE: {
                size_t length = 0;
                void* data = mdb_ole_read_full(mdb, col, &length);
                v = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(length));
                free(data);
                break;
            }
            default: // binary, and types this reader does not know
                v = QByteArray(reinterpret_cast<const char*>(at), field.siz);
                break;
            }
        }
        go = row(values);
    }
    mdb_free_tabledef(def);
    return go;
}
