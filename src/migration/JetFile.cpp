/*
 * Reads an Access 2000 database through mdbtools without writing it. open checks the file (not Jet
 * 3, its length a whole number of pages, a readable catalog) and keeps the handle. table looks up
 * a user table by name and returns a Table sharing that handle, which only JetFile::Data closes,
 * so the JetFile must outlive its tables. Table::next fetches each row and cracks it again for
 * per-field null flags. Data::read then turns each field into a JetValue by column type, marking
 * what it cannot convert as Unsupported with a reason.
 */
#include "JetFile.h"

#include <QFile>
#include <QFileInfo>

// The library's header needs glib's declarations first.
#include <glib.h>

#include <mdbtools.h>

namespace {

// A memo can be far longer than a text column; the library converts at most its bind size.
constexpr size_t kTextBindSize = MDB_BIND_SIZE;
// Memos are bound with up to 8 MiB (8,388,608 bytes); after each memo the bind size goes back to
// MDB_BIND_SIZE.
constexpr size_t kMemoBindSize = 8 * 1024 * 1024;

QString fromLibrary(const char* text)
{
    return QString::fromUtf8(text);
}

QString kindName(int type)
{
    switch (type) {
    case MDB_BINARY:
        return QStringLiteral("二进制");
    case MDB_OLE:
        return QStringLiteral("OLE 对象");
    case MDB_COMPLEX:
        return QStringLiteral("多值字段");
    default:
        return QStringLiteral("类型 %1").arg(type);
    }
}

} // namespace

struct JetFile::Data
{
    MdbHandle* mdb = nullptr;
    qint64 pageCount = 0;
    QString path;

    ~Data()
    {
        if (mdb)
            mdb_close(mdb);
    }

    // Catalog entries of one object type; for tables only those mdb_is_user_table accepts are
    // kept. The list is empty when nothing is open.
    QList<MdbCatalogEntry*> entries(int type) const
    {
        QList<MdbCatalogEntry*> out;
        if (!mdb || !mdb->catalog)
            return out;
        for (guint i = 0; i < mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type != type)
                continue;
            if (type == MDB_TABLE && !mdb_is_user_table(entry))
                continue;
            out << entry;
        }
        return out;
    }
};

struct JetFile::Table::Data
{
    MdbHandle* mdb = nullptr;
    MdbTableDef* table = nullptr;
    qint64 pageCount = 0;
    QVector<MdbField> fields;

    ~Data()
    {
        if (table)
            mdb_free_tabledef(table);
    }

    MdbColumn* column(int i) const { return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i)); }

    JetValue read(const MdbField& field, const MdbColumn* col) const
    {
        JetValue v;
        const int type = col->col_type;
        if (type == MDB_BOOL) {
            // A yes/no column keeps its value in the null mask and is never empty.
            v.kind = JetValue::Integer;
            v.integer = field.is_null ? 0 : 1;
            return v;
        }
        // Every type other than yes/no reports a null field as a default JetValue, the same value
        // next leaves for a column the row does not cover.
        if (field.is_null)
            return v;
        void* page = mdb->pg_buf;
        const int start = field.start;
        // A fixed-size type is read only when the field has exactly its size; a mismatch breaks
        // out of the switch to the wrong-length result at the end.
        auto fixed = [&](int size) { return field.siz == size; };
        switch (type) {
        case MDB_BYTE:
            if (!fixed(1))
                break;
            v.kind = JetValue::Integer;
            v.integer = mdb_get_byte(page, start);
            return v;
        case MDB_INT:
            if (!fixed(2))
                break;
            v.kind = JetValue::Integer;
            // Casting through the unsigned type of the same width and then the signed one keeps
            // the sign of the stored 16-bit value, so the bits 0xFFFF read as -1.
            v.integer = static_cast<qint16>(static_cast<quint16>(mdb_get_int16(page, start)));
            return v;
        case MDB_LONGINT:
            if (!fixed(4))
                break;
            v.kind = JetValue::Integer;
            v.integer = static_cast<qint32>(static_cast<quint32>(mdb_get_int32(page, start)));
            return v;
        case MDB_FLOAT:
            if (!fixed(4))
                break;
            v.kind = JetValue::Single;
            v.number = mdb_get_single(page, start);
            return v;
        case MDB_DOUBLE:
        case MDB_DATETIME:
            if (!fixed(8))
                break;
            v.kind = type == MDB_DOUBLE ? JetValue::Double : JetValue::DateTime;
            v.number = mdb_get_double(page, start);
            return v;
        case MDB_TEXT:
        case MDB_MEMO:
        case MDB_MONEY:
        case MDB_NUMERIC:
        case MDB_REPID: {
            v.kind = (type == MDB_MONEY || type == MDB_NUMERIC) ? JetValue::Decimal : JetValue::Text;
            if (field.siz == 0) {
                v.text = QStringLiteral(""); // an empty text, kept empty: not missing
                return v;
            }
            if (type == MDB_MEMO) {
                // Its first four bytes give the stored length; refuse what the bind size would cut.
                const quint32 stored = static_cast<quint32>(mdb_get_int32(page, start)) & 0x3fffffffu;
                // A memo field shorter than 12 bytes, or one storing 4,194,304 bytes or more (half
                // the bind size), is marked Unsupported instead of converted.
                if (field.siz < 12 || stored >= kMemoBindSize / 2) {
                    v.kind = JetValue::Unsupported;
                    v.text = QStringLiteral("过长的备注");
                    return v;
                }
                // The bind size is raised only for this one conversion and set back right after,
                // so all other text columns keep the library's normal size.
                mdb_set_bind_size(mdb, kMemoBindSize);
            }
            char* text = mdb_col_to_string(mdb, page, start, type, field.siz);
            if (type == MDB_MEMO)
                mdb_set_bind_size(mdb, kTextBindSize);
            v.text = fromLibrary(text ? text : "");
            g_free(text);
            return v;
        }
        default:
            v.kind = JetValue::Unsupported;
            v.text = kindName(type);
            return v;
        }
        v.kind = JetValue::Unsupported;
        v.text = QStringLiteral("长度不对的字段");
        return v;
    }
};

JetFile::JetFile()
    : d(std::make_unique<Data>())
{
}

JetFile::~JetFile() = default;

bool JetFile::open(const QString& path, QString* error)
{
    // Each open starts from a fresh Data, so a second open first closes the earlier file, whose
    // destructor calls mdb_close.
    d = std::make_unique<Data>();
    d->path = path;
    const QByteArray name = QFile::encodeName(path);
    d->mdb = mdb_open(name.constData(), MDB_NOFLAGS);
    if (!d->mdb) {
        *error = QStringLiteral("无法读取旧数据库文件: ") + path;
        return false;
    }
    if (d->mdb->f->jet_version == MDB_VER_JET3) {
        // Such a file does not record the code page of its texts, so Chinese would come out garbled.
        *error
            = QStringLiteral("旧数据库文件是 Access 97 格式,无法直接导入;请先在 Access 中把它转换为 Access "
                             "2000 格式: ")
            + path;
        return false;
    }
    const qint64 pageSize = d->mdb->fmt->pg_size;
    const qint64 size = QFileInfo(path).size();
    // A length that is not a multiple of the page size means a cut-short file. With 4096-byte
    // pages, 40960 bytes give 10 pages, while 40961 bytes fail.
    d->pageCount = pageSize > 0 ? size / pageSize : 0;
    if (pageSize <= 0 || size % pageSize != 0) {
        *error = QStringLiteral("旧数据库文件不完整或已损坏(文件长度不对): ") + path;
        return false;
    }
    if (!mdb_read_catalog(d->mdb, MDB_ANY)) {
        *error = QStringLiteral("旧数据库文件已损坏,读不出其中的表: ") + path;
        return false;
    }
    return true;
}

QStringList JetFile::tableNames() const
{
    QStringList out;
    for (MdbCatalogEntry* entry : d->entries(MDB_TABLE))
        out << fromLibrary(entry->object_name);
    return out;
}

QStringList JetFile::linkedTableNames() const
{
    QStringList out;
    for (MdbCatalogEntry* entry : d->entries(MDB_LINKED_TABLE))
        out << fromLibrary(entry->object_name);
    return out;
}

QStringList JetFile::queryNames() const
{
    QStringList out;
    for (MdbCatalogEntry* entry : d->entries(MDB_QUERY))
        out << fromLibrary(entry->object_name);
    return out;
}

std::unique_ptr<JetFile::Table> JetFile::table(const QString& name, QString* error) const
{
    for (MdbCatalogEntry* entry : d->entries(MDB_TABLE)) {
        if (fromLibrary(entry->object_name).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        auto data = std::make_unique<Table::Data>();
        data->mdb = d->mdb;
        data->pageCount = d->pageCount;
        data->table = mdb_read_table(entry);
        if (!data->table || !mdb_read_columns(data->table)) {
            *error = QStringLiteral("旧数据库文件不完整或已损坏,读不出表 %1 的定义: %2").arg(name, d->path);
            return nullptr;
        }
        // The table is rewound so the first next returns the first row. fields is sized to the
        // column count, as the buffer mdb_crack_row fills.
        mdb_rewind_table(data->table);
        data->fields.resize(int(data->table->num_cols));
        return std::unique_ptr<Table>(new Table(std::move(data)));
    }
    *error = QStringLiteral("旧数据库文件中没有表 %1: %2").arg(name, d->path);
    return nullptr;
}

JetFile::Table::Table(std::unique_ptr<Data> data)
    : d(std::move(data))
{
}

JetFile::Table::~Table() = default;

QString JetFile::Table::name() const
{
    return fromLibrary(d->table->name);
}

QStringList JetFile::Table::columnNames() const
{
    QStringList out;
    for (guint i = 0; i < d->table->num_cols; ++i)
        out << fromLibrary(d->column(int(i))->name);
    return out;
}

qint64 JetFile::Table::rowCount() const
{
    return d->table->num_rows;
}

bool JetFile::Table::pagesPresent() const
{
    MdbTableDef* t = d->table;
    if (!t->usage_map)
        return true;
    gint32 page = 0;
    // Walks the usage map page by page, allowing at most two steps more than the file has pages. A
    // map that never ends therefore counts as missing pages. A page number of 0 or below ends the
    // map; one at or past pageCount lies beyond the file's end.
    for (qint64 guard = 0; guard <= d->pageCount + 1; ++guard) {
        page = mdb_map_find_next(d->mdb, t->usage_map, static_cast<unsigned int>(t->map_sz), page);
        if (page <= 0)
            return true;
        if (page >= d->pageCount)
            return false;
    }
    return false;
}

bool JetFile::Table::next(QVector<JetValue>* row)
{
    MdbTableDef* t = d->table;
    if (!mdb_fetch_row(t))
        return false;
    // The library has just read this row; cracking it again gives each field's own null flag,
    // which tells an empty text from a missing one (the bound text is "" for both).
    int start = 0;
    size_t size = 0;
    const int cols = int(t->num_cols);
    row->fill(JetValue(), cols);
    // mdb_fetch_row has already moved cur_row on, so the row just read is cur_row - 1. If it
    // cannot be found or cracked, every field becomes Unsupported and next still returns true, so
    // the caller keeps reading and counts the row.
    const int cracked = mdb_find_row(d->mdb, int(t->cur_row) - 1, &start, &size) == 0
        ? mdb_crack_row(t, start & 0x1fff, size, d->fields.data())
        : -1;
    if (cracked < 0) {
        JetValue broken;
        broken.kind = JetValue::Unsupported;
        broken.text = QStringLiteral("无法读取的行");
        row->fill(broken, cols);
        return true;
    }
    for (int i = 0; i < cracked && i < cols; ++i) {
        const MdbField& field = d->fields[i];
        // A field with a column number outside the table is ignored, leaving that place at the
        // default that fill gave it.
        if (field.colnum < 0 || field.colnum >= cols)
            continue;
        (*row)[field.colnum] = d->read(field, d->column(field.colnum));
    }
    return true;
}
