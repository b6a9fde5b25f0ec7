/*
 * Finds households for the money windows. Every member lookup appends its own WHERE and ORDER BY
 * text to the shared select, and found() turns the rows into Found values in the order the query
 * gives. rooms() lists a building's room names with its own query, and label() formats one result
 * for display.
 */
#include "HouseholdSearch.h"

#include <Recordset.h>
#include <SqlText.h>
#include <clsCurrentDb.h>

namespace HouseholdSearch {

namespace {

const QString kSelect
    = QStringLiteral("SELECT m.ID, c.CategoryName, r.SubCategoryName, m.编号, m.名字 FROM tblMember m LEFT "
                     "JOIN tblSubCategory r ON "
                     "r.ID = m.SubCategoryID LEFT JOIN tblCategory c ON c.ID = r.CategoryID ");

QList<Found> found(clsCurrentDb& db, const QString& where, const QVariantList& params)
{
    // kSelect ends with a space, so `where` is pasted straight after it and must start with its
    // own WHERE.
    RecordsetPtr rs = db.OpenRecordset(kSelect + where, params);
    QList<Found> out;
    for (; !rs->isEOF(); rs->MoveNext()) {
        out << Found {rs->value(0).toLongLong(),
            {rs->value(1).toString(), rs->value(2).toString(), rs->value(3).toString(),
                rs->value(4).toString()}};
    }
    rs->Close();
    return out;
}

} // namespace

QString Found::label() const
{
    QString text = names.number + QLatin1Char(' ') + names.name;
    // The parentheses appear only when a building or room is known; number "0001" and name "张建国"
    // with neither give "0001 张建国".
    if (!names.building.isEmpty() || !names.room.isEmpty())
        text += QStringLiteral(" (%1 %2)").arg(names.building, names.room);
    return text;
}

QStringList rooms(clsCurrentDb& db, const QString& building)
{
    // The inner join with a matching building name keeps only rooms of that building; ordering by
    // r.ID lists them in insertion order.
    RecordsetPtr rs = db.OpenRecordset(QStringLiteral("SELECT r.SubCategoryName FROM tblSubCategory r JOIN "
                                                      "tblCategory c ON c.ID = r.CategoryID WHERE "
                                                      "c.CategoryName = ? ORDER BY r.ID"),
        {building});
    QStringList names;
    for (; !rs->isEOF(); rs->MoveNext())
        names << rs->value(0).toString();
    rs->Close();
    return names;
}

QList<Found> inRoom(clsCurrentDb& db, const QString& building, const QString& room)
{
    return found(db, QStringLiteral("WHERE c.CategoryName = ? AND r.SubCategoryName = ? ORDER BY m.ID"),
        {building, room});
}

QList<Found> inBuilding(clsCurrentDb& db, const QString& building)
{
    // Ordering by r.ID and then m.ID groups residents room by room, each in registration order. A
    // resident without a room has a NULL building name, so it never matches.
    return found(db, QStringLiteral("WHERE c.CategoryName = ? ORDER BY r.ID, m.ID"), {building});
}

QList<Found> byOwner(clsCurrentDb& db, const QString& text)
{
    // The trimmed text is used twice: as the exact owner number and, through
    // SqlText::likeContains, as the name pattern, with backslash as the LIKE escape character.
    const QString typed = text.trimmed();
    return found(db, QStringLiteral("WHERE m.编号 = ? OR m.名字 LIKE ? ESCAPE '\\' ORDER BY m.ID"),
        {typed, SqlText::likeContains(typed)});
}

} // namespace HouseholdSearch
