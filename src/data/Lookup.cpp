#include "Lookup.h"

#include "DateText.h"
#include "Numbers.h"
#include "SqlText.h"
#include "clsCurrentDb.h"

namespace Lookup {

QString value(clsCurrentDb& db, const QString& table, const QString& column, const QString& condition,
    const QVariantList& params)
{
    // The column is named with its table: the engine takes a lone quoted name that matches no
    // column for a text constant, so a misspelt column would hand back its own name as the value.
    QString sql = QStringLiteral("SELECT %1.%2 FROM %1")
                      .arg(SqlText::quotedIdentifier(table), SqlText::quotedIdentifier(column));
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    return text(db.firstValue(sql, params));
}

QString text(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return DateText::toText(value.toDateTime());
    if (value.typeId() == QMetaType::Double)
        return Numbers::plain(value.toDouble());
    return value.toString();
}

} // namespace Lookup
