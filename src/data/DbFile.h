#pragma once

#include "DbError.h"

#include <QString>

// What lies at a path, told from the first bytes of the file, before any engine is let at it:
// opening a missing or foreign file through the driver would silently create or accept it.
namespace DbFile {

enum class Kind { Missing, Folder, NoPermission, SQLite, Jet, Other };

Kind probe(const QString& path);

// Why a file of this kind cannot be opened as the program's database, as a DbError that names it.
DbError problem(Kind kind, const QString& path);

} // namespace DbFile
