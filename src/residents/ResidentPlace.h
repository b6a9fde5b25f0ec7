#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class clsCurrentDb;

// Where a resident lives: the building and the room of the register's two combo boxes, looked up
// through the gateway the caller hands in. A room number is unique only within its building, so a room is
// always found by its name together with its building. Database errors reach the caller as DbError.
namespace ResidentPlace {

struct Place
{
    bool roomFound = false; // false for an empty room id or one that names no room
    QString building; // the room's building; empty when the room has none
    QString room;
};

// The building and room of a resident's SubCategoryID.
Place of(clsCurrentDb& db, const QVariant& subCategoryId);

// The ID of the first building with this number; empty when there is none.
QString buildingId(clsCurrentDb& db, const QString& buildingName);
// The room numbers of a building, in the order the database gives them.
QStringList roomNames(clsCurrentDb& db, const QString& buildingId);
// The ID of the room with this number within the named building; null when either is not found.
QVariant roomId(clsCurrentDb& db, const QString& buildingName, const QString& roomName);

} // namespace ResidentPlace
