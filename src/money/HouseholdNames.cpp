/*
 * Reads each resident's building, room, owner number and name with one query. It uses LEFT JOINs,
 * so a resident with no subcategory still comes back, with empty building and room. of() filters
 * that query to one ID, while read() keys every row by its ID.
 */
#include "HouseholdNames.h"

#include <Connection.h>
#include <clsCurrentDb.h>

#include <Cursor.h>

namespace HouseholdNames {

namespace {

const QString kNamesQuery
    = QStringLiteral("SELECT m.ID, c.CategoryName, r.SubCategoryName, m.编号, m.名字 FROM tblMember m "
                     "LEFT JOIN tblSubCategory r "
                     "ON r.ID = m.SubCategoryID LEFT JOIN tblCategory c ON c.ID = r.CategoryID");

} // namespace

Names of(clsCurrentDb& db, qint64 member)
{
    // The filter is appended after the joins; column 0, the ID, is not read here.
    const auto q = db.connection().openCursor(kNamesQuery + QStringLiteral(" WHERE m.ID = ?"), {member});
    // With no row, every one of the four names is an empty string.
    if (!q->next())
        return {};
    return Names {
        q->value(1).toString(), q->value(2).toString(), q->value(3).toString(), q->value(4).toString()};
}

QHash<qint64, Names> read(clsCurrentDb& db)
{
    Connection& c = db.connection();
    const auto q = c.openCursor(kNamesQuery, {});
    QHash<qint64, Names> names;
    while (q->next()) {
        names.insert(q->value(0).toLongLong(),
            Names {q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
                q->value(4).toString()});
    }
    return names;
}

} // namespace HouseholdNames
