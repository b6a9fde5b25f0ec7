/*
 * Lists names that occur more than once: rooms with the same name in one building, and residents
 * sharing the same number. Each query groups and counts, and a helper turns each group into one
 * line naming it and its count. The same two lists are offered through the program's Connection,
 * and for a bare QSqlDatabase through QSqlQuery, with false returned and the error text handed
 * back.
 */
#include "DuplicateNames.h"

#include "Connection.h"
#include "Cursor.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Names compare as the columns compare them: ASCII letter case aside.
const QString kDuplicateRooms = QStringLiteral(
    "SELECT c.CategoryName, r.SubCategoryName, count(*) FROM tblSubCategory r JOIN tblCategory c ON c.ID = "
    "r.CategoryID WHERE r.SubCategoryName IS NOT NULL GROUP BY c.CategoryName, r.SubCategoryName HAVING "
    "count(*) > 1 ORDER BY c.CategoryName, r.SubCategoryName");
// Null and empty numbers are left out, so residents without a number are never reported as
// duplicates of one another.
const QString kDuplicateOwners = QStringLiteral("SELECT 编号, count(*) FROM tblMember WHERE 编号 IS NOT NULL AND 编号 <> '' "
                                       "GROUP BY 编号 HAVING count(*) > 1 ORDER BY 编号");

QString duplicateRoomLine(const QString& building, const QString& room, qlonglong count)
{
    return QStringLiteral("%1 %2(%3 间)").arg(building, room).arg(count);
}

QString duplicateOwnerLine(const QString& number, qlonglong count)
{
    return QStringLiteral("%1(%2 位住户)").arg(number).arg(count);
}

// Reads every row into memory before returning, each as a list of the result's columns. On failure
// only the error text is set, and rows is left as it was.
bool readDuplicates(QSqlDatabase& db, const QString& sql, QList<QVariantList>* rows, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        *error = q.lastError().text();
        return false;
    }
    // The column count is taken from the result, so both queries share this one reader.
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        *rows << row;
    }
    return true;
}

} // namespace

namespace DuplicateNames {

QStringList rooms(Connection& connection)
{
    QStringList lines;
    const auto q = connection.openCursor(kDuplicateRooms, {});
    while (q->next())
        lines << duplicateRoomLine(q->value(0).toString(), q->value(1).toString(), q->value(2).toLongLong());
    return lines;
}

QStringList owners(Connection& connection)
{
    QStringList lines;
    const auto q = connection.openCursor(kDuplicateOwners, {});
    while (q->next())
        lines << duplicateOwnerLine(q->value(0).toString(), q->value(1).toLongLong());
    return lines;
}

// Lines are appended to whatever the caller's list already holds; nothing is cleared first.
bool rooms(QSqlDatabase& db, QStringList* lines, QString* error)
{
    QList<QVariantList> rows;
    if (!readDuplicates(db, kDuplicateRooms, &rows, error))
        return false;
    for (const QVariantList& r : rows)
        *lines << duplicateRoomLine(r[0].toString(), r[1].toString(), r[2].toLongLong());
    return true;
}

bool owners(QSqlDatabase& db, QStringList* lines, QString* error)
{
    QList<QVariantList> rows;
    if (!readDuplicates(db, kDuplicateOwners, &rows, error))
        return false;
    for (const QVariantList& r : rows)
        *lines << duplicateOwnerLine(r[0].toString(), r[1].toLongLong());
    return true;
}

} // namespace DuplicateNames
