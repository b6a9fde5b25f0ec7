/*
 * Builds lookup by name and the QVariant and QString forms of a cell on the engine's pure virtual
 * accessors, so each engine supplies only those.
 */
#include "Cursor.h"

int Cursor::columnIndex(const QString& name) const
{
    for (int i = 0; i < columnCount(); ++i) {
        // When two columns differ only in letter case, the first wins.
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Cursor::value(int column) const
{
    switch (type(column)) {
    case Type::Null:
        return QVariant();
    case Type::Integer:
        return QVariant(integer(column));
    case Type::Real:
        return QVariant(real(column));
    case Type::Text:
        return QVariant(text(column));
    case Type::Blob:
        return QVariant(bytes(column).toByteArray());
    }
    return QVariant();
}

QString Cursor::text(int column) const
{
    const QByteArrayView utf8 = bytes(column);
    return QString::fromUtf8(utf8.data(), utf8.size());
}
