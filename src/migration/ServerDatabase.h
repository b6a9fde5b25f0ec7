#pragma once

#include <QString>

// The program's database on a PostgreSQL server: made in an existing, empty database, or filled
// with every row of an office's database file. Each is one transaction: the server database is
// left as it was when anything fails.
namespace ServerDatabase {

// Makes the tables, indexes and views and the first super administrator. Returns false with the
// reason, in the program's language, in *error.
bool create(const QString& conninfo, const QString& adminName, const QString& adminPassword, QString* error);

// Makes the schema and copies every row of the database file with its ID; each table's next ID is
// set above the highest it has given. Refuses a server database that holds any table.
bool copyFromFile(const QString& path, const QString& conninfo, QString* error);

} // namespace ServerDatabase
