#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

// A new database file that appears whole or not at all and never replaces one. It is built under a
// temporary name in the target's folder and linked into place at the end, only if the target name
// is still free then; on any failure the temporary file is removed.
namespace NewDatabaseFile {

// Fills the empty database; returns false with the reason in *error.
using Fill = std::function<bool(QSqlDatabase& db, QString* error)>;

// Returns false with the reason, in the program's language, in *error.
bool build(const QString& path, const Fill& fill, QString* error);

// The refusal for a name that is taken, or an empty text when the path is free to use.
QString checkTarget(const QString& path);

} // namespace NewDatabaseFile
