/*
 * Looks up a resident's building and room. IDs returned as text are bound back as integers when
 * they read as one. of goes from a room ID to the room's name and its building's name. buildingId,
 * roomNames and roomId go the other way, from a building name to its ID, its rooms and one room's
 * ID.
 */
#include "ResidentPlace.h"

#include <Lookup.h>
#include <Recordset.h>
#include <clsCurrentDb.h>

namespace {

// An ID as the lookups hand it back (text) bound as the whole number it is.
QVariant idValue(const QString& id)
{
    // For example, "12" binds the integer 12, and text that is not a whole number is bound as it
    // is.
    bool ok = false;
    const qlonglong number = id.toLongLong(&ok);
    return ok ? QVariant(number) : QVariant(id);
}

} // namespace

namespace ResidentPlace {

Place of(clsCurrentDb& db, const QVariant& subCategoryId)
{
    Place place;
    const QString room = Lookup::text(subCategoryId);
    // An empty room id returns the default Place, with roomFound false and no names.
    if (room.isEmpty())
        return place;
    const QVariant id = idValue(room);
    place.room = Lookup::value(db, QStringLiteral("tblSubCategory"), QStringLiteral("SubCategoryName"),
        QStringLiteral("ID = ?"), {id});
    const QString building = Lookup::value(
        db, QStringLiteral("tblSubCategory"), QStringLiteral("CategoryID"), QStringLiteral("ID = ?"), {id});
    // A room row that exists but holds no name still names no room a user could choose.
    place.roomFound = !place.room.isEmpty() || !building.isEmpty();
    // The building name is looked up only when the room row names a building ID.
    if (!building.isEmpty()) {
        place.building = Lookup::value(db, QStringLiteral("tblCategory"), QStringLiteral("CategoryName"),
            QStringLiteral("ID = ?"), {idValue(building)});
    }
    return place;
}

QString buildingId(clsCurrentDb& db, const QString& buildingName)
{
    // No building name means no lookup and an empty ID.
    if (buildingName.isEmpty())
        return {};
    return Lookup::value(db, QStringLiteral("tblCategory"), QStringLiteral("ID"),
        QStringLiteral("CategoryName = ?"), {buildingName});
}

QStringList roomNames(clsCurrentDb& db, const QString& buildingId)
{
    QStringList names;
    if (buildingId.isEmpty())
        return names;
    RecordsetPtr rs
        = db.OpenRecordset(QStringLiteral("Select SubCategoryName From tblSubCategory Where CategoryID = ?"),
            {idValue(buildingId)});
    for (; !rs->isEOF(); rs->MoveNext()) {
        const QVariant name = rs->value(0);
        // Rooms whose name is null are left out of the list.
        if (!name.isNull())
            names << Lookup::text(name);
    }
    rs->Close();
    return names;
}

QVariant roomId(clsCurrentDb& db, const QString& buildingName, const QString& roomName)
{
    const QString building = buildingId(db, buildingName);
    if (building.isEmpty())
        return {};
    // The room is looked up by its name and its building's ID together. An unknown building has
    // already returned null above.
    const QString room = Lookup::value(db, QStringLiteral("tblSubCategory"), QStringLiteral("ID"),
        QStringLiteral("SubCategoryName = ? AND CategoryID = ?"), {roomName, idValue(building)});
    return room.isEmpty() ? QVariant() : idValue(room);
}

} // namespace ResidentPlace
