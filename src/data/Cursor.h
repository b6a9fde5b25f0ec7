#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

// The rows of one statement, read once from the first to the last, straight from the engine. A
// cell is handed over as the engine keeps it (a whole number, a real number, UTF-8 text or bytes,
// or nothing), without turning every cell into a QVariant and every text into UTF-16 on the way:
// a grid of a million charges loads at the engine's own pace, and a pass over the rows (the bill
// statements) converts only what it uses. Each engine has its own; a DbError reports a failure.
class Cursor
{
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    // Where a result column comes from, as the engine reports it: the table and its column, or
    // nothing for a computed column; and whether the column is declared as a date.
    struct Origin
    {
        QString table;
        QString column;
        bool isDate = false;
    };

    virtual ~Cursor() = default;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual Origin origin(int column) const = 0;
    // The column of that name, letter case ignored; -1 when there is none.
    int columnIndex(const QString& name) const;

    // Moves to the next row; false after the last.
    virtual bool next() = 0;

    virtual Type type(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    // Text as UTF-8, or a blob's bytes; valid until the next call of next().
    virtual QByteArrayView bytes(int column) const = 0;

    bool isNull(int column) const { return type(column) == Type::Null; }
    // The cell as Qt's SQL layer would have given it.
    QVariant value(int column) const;
    QString text(int column) const;
};
