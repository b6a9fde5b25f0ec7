/*
 * Opens the shared database connection after checking the location, and closes it when a Release
 * goes out of scope.
 */
#include "ToolDatabase.h"

#include "ToolOutput.h"

#include <DatabaseLocation.h>
#include <clsCurrentDb.h>

namespace ToolDatabase {

bool open(const QString& location, bool readOnly)
{
    const DatabaseLocation at = DatabaseLocation::of(location);
    if (!at.opens()) {
        ToolOutput::error(at.problem().userMessage());
        return false;
    }
    at.openShared(readOnly);
    return true;
}

Release::~Release()
{
    clsCurrentDb::releaseShared();
}

} // namespace ToolDatabase
