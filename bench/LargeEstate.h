#pragma once

#include <QString>

// Writes a large, realistic estate into a new database file: buildings and rooms, one resident
// per room, the usual charge items, and a charge per resident, item and month until `charges`
// rows are written.
namespace LargeEstate {

bool generate(const QString& path, int charges, QString* error);

// The same with a given number of households, so many to a building, and when `payments` is set,
// payments as an office takes them: each household pays its month's charges in one payment the
// month after, up to three months before the last; one household in ten stopped paying a year
// before that.
struct Layout
{
    int households = 0; // 0: as many as four charges a month for six years need
    int perBuilding = 60;
    bool payments = false;
};
bool generate(const QString& path, int charges, const Layout& layout, QString* error);

} // namespace LargeEstate
