#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Cursor;

// The rows of a record set, packed. A grid over a million charges must load in seconds and in
// memory of the order of the database file, so a row is kept as one run of tagged cells
// (integers as varints, reals as 8 bytes, texts as UTF-8) instead of a QVariant per cell. Rows
// go into fixed blocks that never move, so loading never copies what it has read already.
// Texts that come again and again in a column (names, items, charge types, readings) are kept
// once, in the column's dictionary, and a row holds their number; a date and time in the stored
// form "yyyy-MM-dd hh:mm:ss" (or a day alone) is kept as one number. Both read back as the very
// text that was put in.
class RowStore
{
public:
    explicit RowStore(int columnCount = 0);
    ~RowStore();
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;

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
    // The texts of one column seen often enough to be worth keeping once.
    class Dictionary
    {
    public:
        // The number of the text, added when there is room; -1 when it is not kept.
        int find(QByteArrayView text);
        const QString& at(std::uint32_t index) const { return m_texts[index]; }

    private:
        int lookup(QByteArrayView text, std::size_t hash, std::size_t* slot) const;

        std::string m_bytes; // every text's UTF-8, one after the other
        std::vector<std::uint32_t> m_starts; // where each text starts in m_bytes; one more at the end
        std::vector<QString> m_texts; // each text as it is handed out
        std::vector<std::int32_t> m_slots; // open addressing over the texts' numbers; -1 is free
        bool m_full = false;
    };

    void putText(int column, QByteArrayView text);
    QVariant readCell(const char* p, int column) const;
    void encode(const QVariant* values);
    std::uint64_t place(const char* bytes, std::size_t size);
    std::size_t rowSize(std::size_t row) const;
    void forget(std::size_t bytes);
    void compact();
    char* rowStart(std::size_t row);
    const char* rowStart(std::size_t row) const;
    const char* cell(std::size_t row, int column) const;

    int m_columns;
    std::vector<Dictionary> m_dictionaries;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::size_t> m_blockSizes;
    std::size_t m_blockUsed = 0;
    std::size_t m_live = 0; // bytes of the rows in use
    std::size_t m_garbage = 0; // bytes left behind by replaced and removed rows
    std::vector<char> m_scratch;
    // Block number in the high bits, position within the block in the low 24.
    std::vector<std::uint64_t> m_offsets;
};
