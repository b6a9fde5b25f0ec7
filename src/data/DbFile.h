#pragma once

#include <QString>

// What lies at a path, told from the first bytes of the file, before any engine is let at it:
// opening a missing or foreign file through the driver would silently create or accept it.
namespace DbFile {

enum class Kind { Missing, Folder, SQLite, Jet, Other };

Kind probe(const QString& path);

// The reason, in the program's language, why a file of this kind cannot be opened.
QString describe(Kind kind);

} // namespace DbFile
