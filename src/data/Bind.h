#pragma once

#include <QString>
#include <QVariantList>

class QSqlQuery;

// Binds a statement's values in order, in the form the database keeps them: dates as their stored
// text, true and false as 1 and 0. A number that is no finite number (infinity, or not a number,
// which the engine would silently keep as empty) is refused with a DbError.
namespace Bind {

void values(QSqlQuery& query, const QVariantList& params, const QString& statement);
// The same by position, for a statement prepared once and run again with other values.
void valuesAt(QSqlQuery& query, const QVariantList& params, const QString& statement);

// Whether the value is a whole number of one of Qt's integer types.
bool isInteger(const QVariant& v);

} // namespace Bind
