#pragma once

#include <QString>

// The database a command works on, through the shared gateway.
namespace ToolDatabase {

// Makes the shared gateway open the database the command line names, for reading only or not;
// false, after saying why on standard error, when it names nothing the program opens. Told apart
// before the engine sees it: opening a missing file would create it.
bool open(const QString& location, bool readOnly);

// The shared connection goes when the command is done, whichever way it ends.
struct Release
{
    Release() = default;
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    ~Release();
};

} // namespace ToolDatabase
