#pragma once

#include <QSqlDatabase>
#include <QString>

// A small estate to try the program on: three buildings with rooms, residents, the usual count
// types and charge items, and six months of charges before the current month.
namespace DemoEstate {

bool fill(QSqlDatabase& db, QString* error);

} // namespace DemoEstate
