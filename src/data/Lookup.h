#pragma once

#include <QString>
#include <QVariant>

class clsCurrentDb;

// Single values read from a table, as plain text: the look-ups behind the windows' combo boxes and
// the checks of an entry. No widgets, so that the database tool checks an entry as the windows do.
namespace Lookup {

// The named column of the first row of the table that satisfies the condition, as text; empty
// when there is no such row or the value is empty. Table and column are fixed by the caller's
// code; the condition's values are bound. Database errors reach the caller as DbError.
QString value(clsCurrentDb& db, const QString& table, const QString& column, const QString& condition = {},
    const QVariantList& params = {});

// A value as plain text: empty for a missing value, a date in its stored form, a decimal number
// with at most 15 significant digits and never an exponent.
QString text(const QVariant& value);

} // namespace Lookup
