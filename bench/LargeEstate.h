#pragma once

#include <QString>

// Writes a large, realistic estate into a new database file: buildings and rooms, one resident
// per room, the usual charge items, and a charge per resident, item and month until `charges`
// rows are written.
namespace LargeEstate {

bool generate(const QString& path, int charges, QString* error);

} // namespace LargeEstate
