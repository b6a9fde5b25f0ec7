/*
 * Each binder checks every value with requireFinite and then converts it through
 * DateText::toStored; a refused value throws part-way, leaving the values before it already bound.
 */
#include "Bind.h"

#include "DateText.h"
#include "DbError.h"

#include <QSqlQuery>
#include <cmath>

namespace Bind {

namespace {

void requireFinite(const QVariant& p, const QString& statement)
{
    // Only a non-null Double or Float is tested, so a null double passes unchecked.
    if ((p.typeId() == QMetaType::Double || p.typeId() == QMetaType::Float) && !p.isNull()
        && !std::isfinite(p.toDouble()))
        throw DbError(DbError::Rejected, QStringLiteral("a number that is not finite"), statement);
}

} // namespace

void values(QSqlQuery& query, const QVariantList& params, const QString& statement)
{
    for (const QVariant& p : params) {
        requireFinite(p, statement);
        query.addBindValue(DateText::toStored(p));
    }
}

void valuesAt(QSqlQuery& query, const QVariantList& params, const QString& statement)
{
    for (int i = 0; i < params.size(); ++i) {
        requireFinite(params[i], statement);
        query.bindValue(i, DateText::toStored(params[i]));
    }
}

// The type alone decides: a double holding 3.0, or a Bool, gives false.
bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace Bind
