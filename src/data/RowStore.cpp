#include "RowStore.h"

#include "Cursor.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

namespace {

enum Tag : std::uint8_t { TagNull = 0, TagInt = 1, TagReal = 2, TagText = 3, TagBlob = 4 };

constexpr std::size_t kBlockSize = 1 << 20;
constexpr int kPositionBits = 24; // kBlockSize fits; a larger row starts its own block at 0

void putVarint(std::vector<char>& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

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

std::uint64_t zigzag(qint64 v)
{
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

qint64 unzigzag(std::uint64_t v)
{
    return static_cast<qint64>(v >> 1) ^ -static_cast<qint64>(v & 1);
}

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
    default:
        return p;
    }
}

QVariant readCell(const char* p)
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
    default:
        return QVariant();
    }
}

} // namespace

RowStore::RowStore(int columnCount)
    : m_columns(columnCount)
{
}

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
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            bytes.push_back(static_cast<char>(TagInt));
            putVarint(bytes, zigzag(v.toLongLong()));
            break;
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
        default: {
            const QByteArray t = v.toString().toUtf8();
            bytes.push_back(static_cast<char>(TagText));
            putVarint(bytes, static_cast<std::uint64_t>(t.size()));
            bytes.insert(bytes.end(), t.constData(), t.constData() + t.size());
            break;
        }
        }
    }
}

std::uint64_t RowStore::place(const char* bytes, std::size_t size)
{
    if (m_blocks.empty() || m_blockUsed + size > m_blockSizes.back()) {
        const std::size_t blockSize = std::max(kBlockSize, size);
        m_blocks.emplace_back(new char[blockSize]);
        m_blockSizes.push_back(blockSize);
        m_blockUsed = 0;
    }
    if (size)
        std::memcpy(m_blocks.back().get() + m_blockUsed, bytes, size);
    const std::uint64_t offset
        = (static_cast<std::uint64_t>(m_blocks.size() - 1) << kPositionBits) | m_blockUsed;
    m_blockUsed += size;
    m_live += size;
    return offset;
}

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
        case Cursor::Type::Blob: {
            const bool text = row.type(c) == Cursor::Type::Text;
            const QByteArrayView b = row.bytes(c);
            bytes.push_back(static_cast<char>(text ? TagText : TagBlob));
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
    if (m_garbage > std::max(kBlockSize, m_live))
        compact();
}

void RowStore::remove(std::size_t row)
{
    const std::size_t old = rowSize(row);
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
        for (int c = 0; c < m_columns; ++c)
            end = skipCell(end);
        m_offsets[row] = place(start, static_cast<std::size_t>(end - start));
    }
}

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
    const std::uint64_t offset = m_offsets.at(row);
    return m_blocks[offset >> kPositionBits].get() + (offset & ((std::uint64_t(1) << kPositionBits) - 1));
}

const char* RowStore::cell(std::size_t row, int column) const
{
    const char* p = rowStart(row);
    for (int c = 0; c < column; ++c)
        p = skipCell(p);
    return p;
}

QVariant RowStore::value(std::size_t row, int column) const
{
    if (column < 0 || column >= m_columns)
        return QVariant();
    return readCell(cell(row, column));
}

void RowStore::readRow(std::size_t row, QVariant* out) const
{
    const char* p = rowStart(row);
    for (int c = 0; c < m_columns; ++c) {
        out[c] = readCell(p);
        p = skipCell(p);
    }
}

void RowStore::squeeze()
{
    m_offsets.shrink_to_fit();
    m_scratch = std::vector<char>();
}

std::size_t RowStore::bytesUsed() const
{
    std::size_t blocks = 0;
    for (std::size_t size : m_blockSizes)
        blocks += size;
    return blocks + m_offsets.capacity() * sizeof(std::uint64_t);
}
