#pragma once

#include <QVariant>

class Cursor;
#include <cstdint>
#include <memory>
#include <vector>

// The rows of a record set, packed. A grid over a million charges must load in seconds and in
// memory of the order of the database file, so a row is kept as one run of tagged cells
// (integers as varints, reals as 8 bytes, texts as UTF-8) instead of a QVariant per cell. Rows
// go into fixed blocks that never move, so loading never copies what it has read already.
class RowStore
{
public:
    explicit RowStore(int columnCount = 0);

    int columnCount() const { return m_columns; }
    std::size_t size() const { return m_offsets.size(); }

    void append(const QVariant* values);
    // The row a cursor stands on, straight from the engine's values.
    void append(const Cursor& row);
    // A changed row is packed again in its old place when it fits there, else at the end; the
    // bytes rows leave behind are reclaimed once they outweigh the rows in use, so that memory
    // stays bounded however often a loaded set is edited.
    void replace(std::size_t row, const QVariant* values);
    void remove(std::size_t row);

    QVariant value(std::size_t row, int column) const;
    void readRow(std::size_t row, QVariant* out) const;

    // Releases what the growing buffer reserved beyond its use, once loading is over.
    void squeeze();
    std::size_t bytesUsed() const;

private:
    void encode(const QVariant* values);
    std::uint64_t place(const char* bytes, std::size_t size);
    std::size_t rowSize(std::size_t row) const;
    void forget(std::size_t bytes);
    void compact();
    char* rowStart(std::size_t row);
    const char* rowStart(std::size_t row) const;
    const char* cell(std::size_t row, int column) const;

    int m_columns;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::size_t> m_blockSizes;
    std::size_t m_blockUsed = 0;
    std::size_t m_live = 0; // bytes of the rows in use
    std::size_t m_garbage = 0; // bytes left behind by replaced and removed rows
    std::vector<char> m_scratch;
    // Block number in the high bits, position within the block in the low 24.
    std::vector<std::uint64_t> m_offsets;
};
