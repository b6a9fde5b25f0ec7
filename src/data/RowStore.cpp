/*
 * Holds a record set's rows in compact byte form. Each row is a run of tagged cells laid end to
 * end in large blocks, and m_offsets maps a row number to a packed block number and position. Each
 * cell is a one-byte tag followed by a varint, eight raw bytes, or a length and its bytes. Texts
 * are packed further: dates in the stored form become one number, and short texts become indices
 * into a per-column dictionary. Reaching a column means walking the cells before it, so skipCell,
 * readCell, encode and append must agree on the layout.
 */
#include "RowStore.h"

#include "Bind.h"
#include "Cursor.h"
#include "Numbers.h"

#include <QByteArray>
#include <QHashFunctions>
#include <algorithm>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The byte that starts each cell. skipCell and readCell decode by it, so a new tag needs a case in
// both as well as in the writers.
enum Tag : std::uint8_t {
    TagNull = 0,
    TagInt = 1,
    TagReal = 2,
    TagText = 3,
    TagBlob = 4,
    TagWord = 5, // a text of the column's dictionary, by its number
    TagDateTime = 6, // "yyyy-MM-dd hh:mm:ss" as one number
    TagDay = 7, // "yyyy-MM-dd" as one number
    TagMoney = 8, // a sum of money in whole fen
};

// Texts longer than this are rarely repeated word for word; and a dictionary stops taking new
// texts at this many, so that a column of texts that differ costs a bounded amount.
constexpr int kWordBytes = 48;
// 16384 texts per column at most, so a dictionary index fits in two varint bytes (14 bits).
constexpr std::uint32_t kWords = 1 << 14;

// Each block is 1 MiB, unless one row's encoding is larger; that row then gets a block just big
// enough for it.
constexpr std::size_t kBlockSize = 1 << 20;
// An offset keeps the block number above the low 24 bits and the position within the block below
// them; block 3, position 100 packs as (3 << 24) | 100.
constexpr int kPositionBits = 24; // kBlockSize fits; a larger row starts its own block at 0

// Little-endian base 128: seven bits per byte, with the high bit set on every byte but the last;
// 300 becomes 0xAC 0x02.
void putVarint(std::vector<char>& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Reads what putVarint wrote and advances p past it. There is no bound, so p must point at a
// varint written by putVarint.
std::uint64_t getVarint(const char*& p)
{
    std::uint64_t v = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<std::uint8_t>(*p++);
        v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return v;
        shift += 7;
    }
}

// Maps signed to unsigned so small negatives stay short: 0 gives 0, -1 gives 1, 1 gives 2, -2
// gives 3.
std::uint64_t zigzag(qint64 v)
{
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

qint64 unzigzag(std::uint64_t v)
{
    return static_cast<qint64>(v >> 1) ^ -static_cast<qint64>(v & 1);
}

// Returns where the next cell starts, sizing each tag as the writers laid it out; a null cell is
// the tag byte alone.
const char* skipCell(const char* p)
{
    switch (static_cast<std::uint8_t>(*p++)) {
    case TagInt:
        getVarint(p);
        return p;
    case TagReal:
        return p + sizeof(double);
    case TagText:
    case TagBlob: {
        const std::uint64_t n = getVarint(p);
        return p + n;
    }
    case TagWord:
    case TagDateTime:
    case TagDay:
    case TagMoney:
        getVarint(p);
        return p;
    default:
        return p;
    }
}

// A run of -1 for a non-digit is rejected by packDate's range checks, since every field's minimum
// is 0 or more.
int digits(const char* p, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// A date in the stored form, as one number that gives back exactly the same text; false for
// any other text (another form, a year before 1000, a field out of its range).
bool packDate(QByteArrayView text, std::uint64_t* packed, bool* withTime)
{
    const char* p = text.data();
    if ((text.size() != 10 && text.size() != 19) || p[4] != '-' || p[7] != '-')
        return false;
    const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
    if (y < 1000 || mo < 1 || mo > 12 || d < 1 || d > 31)
        return false;
    // Year, month and day form one mixed-radix number with 31 days to a month; 2024-03-05 gives
    // (1024*12+2)*31+4 = 380994.
    std::uint64_t v = (std::uint64_t(y - 1000) * 12 + std::uint64_t(mo - 1)) * 31 + std::uint64_t(d - 1);
    *withTime = text.size() == 19;
    if (*withTime) {
        if (p[10] != ' ' || p[13] != ':' || p[16] != ':')
            return false;
        const int h = digits(p + 11, 2), mi = digits(p + 14, 2), sec = digits(p + 17, 2);
        if (h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59)
            return false;
        // The day number is extended by hours, minutes and seconds, so 2024-03-05 00:00:01 packs
        // as 380994*86400+1 = 32917881601.
        v = ((v * 24 + std::uint64_t(h)) * 60 + std::uint64_t(mi)) * 60 + std::uint64_t(sec);
    }
    *packed = v;
    return true;
}

// Reverses packDate by taking seconds, minutes, hours, day, month and year off the number in that
// order, writing zero-padded fixed-width digits.
QString unpackDate(std::uint64_t v, bool withTime)
{
    char text[20];
    auto put = [&text](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            text[at + i] = char('0' + value % 10);
            value /= 10;
        }
    };
    int length = 10;
    if (withTime) {
        put(17, int(v % 60), 2);
        v /= 60;
        put(14, int(v % 60), 2);
        v /= 60;
        put(11, int(v % 24), 2);
        v /= 24;
        text[10] = ' ';
        text[13] = text[16] = ':';
        length = 19;
    }
    put(8, int(v % 31) + 1, 2);
    v /= 31;
    put(5, int(v % 12) + 1, 2);
    v /= 12;
    put(0, int(v) + 1000, 4);
    text[4] = text[7] = '-';
    return QString::fromLatin1(text, length);
}

} // namespace

// One dictionary per column; a negative count gives none.
RowStore::RowStore(int columnCount)
    : m_columns(columnCount)
    , m_dictionaries(std::size_t(std::max(0, columnCount)))
{
}

RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;

RowStore::~RowStore()
{
    // Counted before clearing: more than eight blocks means at least 9 MiB were held.
    const bool large = m_blocks.size() > 8;
    // Freed here instead of by the member destructors, which would run only after malloc_trim.
    m_blocks.clear();
    m_offsets = {};
    m_dictionaries.clear();
#if defined(__GLIBC__)
    // A large set gone: what it held goes back to the system, not to the process's free lists.
    if (large)
        malloc_trim(0);
#endif
}

// Open addressing with linear probing over a power-of-two table. The walk starts at the hash
// masked by the table size and stops at a matching text or an empty slot (-1). The empty slot's
// position goes back through slot for an insert.
int RowStore::Dictionary::lookup(QByteArrayView text, std::size_t hash, std::size_t* slot) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::int32_t index = m_slots[i];
        if (index < 0) {
            *slot = i;
            return -1;
        }
        // Text i occupies m_bytes from m_starts[i] to m_starts[i+1].
        const std::uint32_t start = m_starts[std::size_t(index)];
        const std::uint32_t length = m_starts[std::size_t(index) + 1] - start;
        if (length == std::uint32_t(text.size())
            && std::memcmp(m_bytes.data() + start, text.data(), length) == 0)
            return index;
    }
}

int RowStore::Dictionary::find(QByteArrayView text)
{
    // Sized lazily to 64 slots. The leading 0 in m_starts lets m_starts[i+1] mark the end of text
    // i.
    if (m_slots.empty()) {
        m_slots.assign(64, -1);
        m_starts.push_back(0);
    }
    const std::size_t hash = qHashBits(text.data(), std::size_t(text.size()));
    std::size_t slot = 0;
    const int found = lookup(text, hash, &slot);
    // A full dictionary still finds the texts it holds but adds none; the caller then writes the
    // text inline.
    if (found >= 0 || m_full)
        return found;
    if (m_texts.size() >= kWords) {
        m_full = true;
        return -1;
    }
    const auto index = std::int32_t(m_texts.size());
    m_bytes.append(text.data(), std::size_t(text.size()));
    m_starts.push_back(std::uint32_t(m_bytes.size()));
    m_texts.push_back(QString::fromUtf8(text.data(), text.size()));
    // The empty slot found by lookup is filled before any growth, so the rehash below includes
    // this text.
    m_slots[slot] = index;
    // Kept at most half full, so that a search ends soon.
    if (m_texts.size() * 2 > m_slots.size()) {
        // Doubles the table and reinserts every text by its hash; the 33rd text in 64 slots grows
        // the table to 128.
        std::vector<std::int32_t> grown(m_slots.size() * 2, -1);
        m_slots.swap(grown);
        for (std::size_t i = 0; i < m_texts.size(); ++i) {
            const std::uint32_t start = m_starts[i];
            const QByteArrayView t(m_bytes.data() + start, m_starts[i + 1] - start);
            std::size_t free = 0;
            lookup(t, qHashBits(t.data(), std::size_t(t.size())), &free);
            m_slots[free] = std::int32_t(i);
        }
    }
    return index;
}

void RowStore::putText(int column, QByteArrayView text)
{
    // Appends to the row being built in m_scratch; callers clear it at the start of each row.
    std::vector<char>& bytes = m_scratch;
    std::uint64_t packed = 0;
    bool withTime = false;
    // Dates are tried first, so a date text never enters the dictionary; the 19-byte text
    // 2024-03-05 00:00:01 becomes a tag and a five-byte varint.
    if (packDate(text, &packed, &withTime)) {
        bytes.push_back(static_cast<char>(withTime ? TagDateTime : TagDay));
        putVarint(bytes, packed);
        return;
    }
    // Only texts of 48 bytes or fewer are looked up. Longer ones, and new ones met after the
    // dictionary filled, are written inline with their length.
    if (text.size() <= kWordBytes) {
        const int word = m_dictionaries[std::size_t(column)].find(text);
        if (word >= 0) {
            bytes.push_back(static_cast<char>(TagWord));
            putVarint(bytes, std::uint64_t(word));
            return;
        }
    }
    bytes.push_back(static_cast<char>(TagText));
    putVarint(bytes, static_cast<std::uint64_t>(text.size()));
    bytes.insert(bytes.end(), text.data(), text.data() + text.size());
}

// p points at a cell's tag, and column picks the dictionary for a word cell. Dates come back as
// their stored text, not as QDateTime.
QVariant RowStore::readCell(const char* p, int column) const
{
    switch (static_cast<std::uint8_t>(*p++)) {
    case TagInt:
        return QVariant(unzigzag(getVarint(p)));
    case TagReal: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return QVariant(d);
    }
    case TagText: {
        const auto n = static_cast<qsizetype>(getVarint(p));
        return QVariant(QString::fromUtf8(p, n));
    }
    case TagBlob: {
        const auto n = static_cast<qsizetype>(getVarint(p));
        return QVariant(QByteArray(p, n));
    }
    case TagWord:
        return QVariant(m_dictionaries[std::size_t(column)].at(std::uint32_t(getVarint(p))));
    case TagDateTime:
        return QVariant(unpackDate(getVarint(p), true));
    case TagDay:
        return QVariant(unpackDate(getVarint(p), false));
    case TagMoney:
        return QVariant::fromValue(Numbers::Money {unzigzag(getVarint(p))});
    default:
        return QVariant();
    }
}

// Encodes a full row of values into m_scratch, with the same layout append(const Cursor&) gives
// rows read from the database.
void RowStore::encode(const QVariant* values)
{
    std::vector<char>& bytes = m_scratch;
    bytes.clear();
    for (int c = 0; c < m_columns; ++c) {
        const QVariant& v = values[c];
        if (v.isNull()) {
            bytes.push_back(static_cast<char>(TagNull));
            continue;
        }
        // A bool is stored as the integer 0 or 1, so it reads back as a number.
        if (Bind::isInteger(v) || v.typeId() == QMetaType::Bool) {
            bytes.push_back(static_cast<char>(TagInt));
            putVarint(bytes, zigzag(v.toLongLong()));
            continue;
        }
        if (v.typeId() == qMetaTypeId<Numbers::Money>()) {
            bytes.push_back(static_cast<char>(TagMoney));
            putVarint(bytes, zigzag(v.value<Numbers::Money>().cents));
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            bytes.push_back(static_cast<char>(TagReal));
            const double d = v.toDouble();
            const char* raw = reinterpret_cast<const char*>(&d);
            bytes.insert(bytes.end(), raw, raw + sizeof d);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            bytes.push_back(static_cast<char>(TagBlob));
            putVarint(bytes, static_cast<std::uint64_t>(b.size()));
            bytes.insert(bytes.end(), b.constData(), b.constData() + b.size());
            break;
        }
        // Anything else is encoded by its string form, so it gets date packing and the dictionary
        // like a text from the database.
        default:
            putText(c, v.toString().toUtf8());
            break;
        }
    }
}

// Copies the bytes to the end of the last block, opening a new block when they don't fit, and
// returns the packed offset; a row never spans two blocks.
std::uint64_t RowStore::place(const char* bytes, std::size_t size)
{
    if (m_blocks.empty() || m_blockUsed + size > m_blockSizes.back()) {
        const std::size_t blockSize = std::max(kBlockSize, size);
        m_blocks.emplace_back(new char[blockSize]);
        m_blockSizes.push_back(blockSize);
        m_blockUsed = 0;
    }
    // A row of zero columns still gets an offset but copies nothing.
    if (size)
        std::memcpy(m_blocks.back().get() + m_blockUsed, bytes, size);
    const std::uint64_t offset
        = (static_cast<std::uint64_t>(m_blocks.size() - 1) << kPositionBits) | m_blockUsed;
    m_blockUsed += size;
    m_live += size;
    return offset;
}

// Encodes straight from the cursor's typed cells, with no QVariant per cell.
void RowStore::append(const Cursor& row)
{
    std::vector<char>& bytes = m_scratch;
    bytes.clear();
    for (int c = 0; c < m_columns; ++c) {
        switch (row.type(c)) {
        case Cursor::Type::Null:
            bytes.push_back(static_cast<char>(TagNull));
            break;
        case Cursor::Type::Integer:
            bytes.push_back(static_cast<char>(TagInt));
            putVarint(bytes, zigzag(row.integer(c)));
            break;
        case Cursor::Type::Real: {
            bytes.push_back(static_cast<char>(TagReal));
            const double d = row.real(c);
            const char* raw = reinterpret_cast<const char*>(&d);
            bytes.insert(bytes.end(), raw, raw + sizeof d);
            break;
        }
        case Cursor::Type::Text:
            putText(c, row.bytes(c));
            break;
        case Cursor::Type::Blob: {
            const QByteArrayView b = row.bytes(c);
            bytes.push_back(static_cast<char>(TagBlob));
            putVarint(bytes, static_cast<std::uint64_t>(b.size()));
            bytes.insert(bytes.end(), b.data(), b.data() + b.size());
            break;
        }
        }
    }
    m_offsets.push_back(place(bytes.data(), bytes.size()));
}

void RowStore::append(const QVariant* values)
{
    encode(values);
    m_offsets.push_back(place(m_scratch.data(), m_scratch.size()));
}

// A new encoding no longer than the old one overwrites it in place, and the leftover tail becomes
// garbage. Otherwise the new encoding goes to the end and the whole old row becomes garbage. Old
// 40 bytes, new 30: 10 bytes move from live to garbage.
void RowStore::replace(std::size_t row, const QVariant* values)
{
    encode(values);
    const std::size_t old = rowSize(row);
    if (m_scratch.size() <= old) {
        if (!m_scratch.empty())
            std::memcpy(rowStart(row), m_scratch.data(), m_scratch.size());
        m_live -= old - m_scratch.size();
        m_garbage += old - m_scratch.size();
    } else {
        const std::uint64_t offset = place(m_scratch.data(), m_scratch.size());
        m_offsets.at(row) = offset;
        forget(old);
    }
    // Compacts once garbage exceeds both 1 MiB and the live bytes, so more than half of what is
    // held is waste and a small store never compacts.
    if (m_garbage > std::max(kBlockSize, m_live))
        compact();
}

void RowStore::remove(std::size_t row)
{
    const std::size_t old = rowSize(row);
    // Erasing shifts the numbers of all later rows down by one.
    m_offsets.erase(m_offsets.begin() + static_cast<std::ptrdiff_t>(row));
    forget(old);
    if (m_garbage > std::max(kBlockSize, m_live))
        compact();
}

void RowStore::forget(std::size_t bytes)
{
    m_live -= bytes;
    m_garbage += bytes;
}

// Copies every row's bytes, in row order, into fresh blocks and leaves the garbage behind. The old
// blocks stay alive until the copy ends because rows are read from them. Row numbers are
// unchanged; only offsets change.
void RowStore::compact()
{
    std::vector<std::unique_ptr<char[]>> oldBlocks;
    oldBlocks.swap(m_blocks);
    std::vector<std::size_t> oldSizes;
    oldSizes.swap(m_blockSizes);
    const std::vector<std::uint64_t> oldOffsets = m_offsets;
    m_blockUsed = 0;
    m_live = 0;
    m_garbage = 0;
    for (std::size_t row = 0; row < oldOffsets.size(); ++row) {
        const std::uint64_t offset = oldOffsets[row];
        const char* start
            = oldBlocks[offset >> kPositionBits].get() + (offset & ((std::uint64_t(1) << kPositionBits) - 1));
        const char* end = start;
        // A row's length is not stored, so it is measured by skipping each of its cells.
        for (int c = 0; c < m_columns; ++c)
            end = skipCell(end);
        m_offsets[row] = place(start, static_cast<std::size_t>(end - start));
    }
}

// Walks every cell of the row, so the cost grows with the column count.
std::size_t RowStore::rowSize(std::size_t row) const
{
    const char* start = rowStart(row);
    const char* end = start;
    for (int c = 0; c < m_columns; ++c)
        end = skipCell(end);
    return static_cast<std::size_t>(end - start);
}

char* RowStore::rowStart(std::size_t row)
{
    return const_cast<char*>(static_cast<const RowStore*>(this)->rowStart(row));
}

const char* RowStore::rowStart(std::size_t row) const
{
    // at() throws std::out_of_range for a row past the end.
    const std::uint64_t offset = m_offsets.at(row);
    return m_blocks[offset >> kPositionBits].get() + (offset & ((std::uint64_t(1) << kPositionBits) - 1));
}

// Reaching column c means skipping the c cells before it; readRow decodes a whole row in one pass
// instead.
const char* RowStore::cell(std::size_t row, int column) const
{
    const char* p = rowStart(row);
    for (int c = 0; c < column; ++c)
        p = skipCell(p);
    return p;
}

QVariant RowStore::value(std::size_t row, int column) const
{
    // An out-of-range column reads as null rather than failing.
    if (column < 0 || column >= m_columns)
        return QVariant();
    return readCell(cell(row, column), column);
}

void RowStore::readRow(std::size_t row, QVariant* out) const
{
    const char* p = rowStart(row);
    for (int c = 0; c < m_columns; ++c) {
        out[c] = readCell(p, c);
        p = skipCell(p);
    }
}

// Gives back the spare capacity of the offsets and the scratch buffer; a later write grows the
// scratch buffer again.
void RowStore::squeeze()
{
    m_offsets.shrink_to_fit();
    m_scratch = std::vector<char>();
}

// Whole blocks count as held, used or not, plus the offsets' capacity; dictionaries and the
// scratch buffer are not counted.
std::size_t RowStore::bytesUsed() const
{
    std::size_t blocks = 0;
    for (std::size_t size : m_blockSizes)
        blocks += size;
    return blocks + m_offsets.capacity() * sizeof(std::uint64_t);
}
