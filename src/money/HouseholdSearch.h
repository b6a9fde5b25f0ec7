#pragma once

#include "HouseholdNames.h"

#include <QList>
#include <QString>
#include <QStringList>

class clsCurrentDb;

// Finding a household for the money windows: by building and room, or by owner number or name.
namespace HouseholdSearch {

struct Found
{
    qint64 member = 0;
    HouseholdNames::Names names;

    // "0001 张建国 (1号楼 101)", as the list of residents shows it.
    QString label() const;
};

// The room numbers of the building, in the order they were added.
QStringList rooms(clsCurrentDb& db, const QString& building);
// The residents of a room of the building, in the order they were registered.
QList<Found> inRoom(clsCurrentDb& db, const QString& building, const QString& room);
// The residents of every room of the building, room by room.
QList<Found> inBuilding(clsCurrentDb& db, const QString& building);
// The residents whose owner number is the text or whose name contains it.
QList<Found> byOwner(clsCurrentDb& db, const QString& text);

} // namespace HouseholdSearch
