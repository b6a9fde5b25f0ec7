#include "RowStore.h"

#include <QByteArray>
#include <cstring>

namespace {

enum Tag : std::uint8_t { TagNull = 0, TagInt = 1, TagReal = 2, TagText = 3, TagBlob = 4 };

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

std::size_t RowStore::encode(const QVariant* values)
{
    const std::size_t start = m_bytes.size();
    for (int c = 0; c < m_columns; ++c) {
        const QVariant& v = values[c];
        if (v.isNull()) {
            m_bytes.push_back(static_cast<char>(TagNull));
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
            m_bytes.push_back(static_cast<char>(TagInt));
            putVarint(m_bytes, zigzag(v.toLongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            m_bytes.push_back(static_cast<char>(TagReal));
            const double d = v.toDouble();
            const char* raw = reinterpret_cast<const char*>(&d);
            m_bytes.insert(m_bytes.end(), raw, raw + sizeof d);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            m_bytes.push_back(static_cast<char>(TagBlob));
            putVarint(m_bytes, static_cast<std::uint64_t>(b.size()));
            m_bytes.insert(m_bytes.end(), b.constData(), b.constData() + b.size());
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            m_bytes.push_back(static_cast<char>(TagText));
            putVarint(m_bytes, static_cast<std::uint64_t>(t.size()));
            m_bytes.insert(m_bytes.end(), t.constData(), t.constData() + t.size());
            break;
        }
        }
    }
    return start;
}

void RowStore::append(const QVariant* values)
{
    m_offsets.push_back(encode(values));
}

void RowStore::replace(std::size_t row, const QVariant* values)
{
    m_offsets.at(row) = encode(values);
}

void RowStore::remove(std::size_t row)
{
    m_offsets.erase(m_offsets.begin() + static_cast<std::ptrdiff_t>(row));
}

const char* RowStore::cell(std::size_t row, int column) const
{
    const char* p = m_bytes.data() + m_offsets.at(row);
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
    const char* p = m_bytes.data() + m_offsets.at(row);
    for (int c = 0; c < m_columns; ++c) {
        out[c] = readCell(p);
        p = skipCell(p);
    }
}

void RowStore::squeeze()
{
    m_bytes.shrink_to_fit();
    m_offsets.shrink_to_fit();
}

std::size_t RowStore::bytesUsed() const
{
    return m_bytes.capacity() + m_offsets.capacity() * sizeof(std::uint64_t);
}
