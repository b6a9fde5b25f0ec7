#pragma once

#include <QString>

class PgConnection;

// The program's database on a PostgreSQL server: made in an existing, empty database, filled with
// every row of an office's database file, or written back into a new file. Each is one
// transaction: the server database is left as it was when anything fails, and a file written from
// it appears whole or not at all.
namespace ServerDatabase {

// Makes the tables, indexes and views and the first super administrator. Returns false with the
// reason, in the program's language, in *error.
bool create(const QString& conninfo, const QString& adminName, const QString& adminPassword, QString* error);

// Makes the schema and copies every row of the database file with its ID; each table's next ID is
// set above the highest it has given. Refuses a server database that holds any table.
bool copyFromFile(const QString& path, const QString& conninfo, QString* error);

// Writes every row of the server database, with its ID, into a new database file made as a new
// file is made, of the current schema version; each table's next ID in the file follows the
// highest the server has given. The rows are read in one snapshot, so that what others write
// meanwhile is wholly in the copy or not at all. Refuses an existing file, and a server database
// of another schema version. Returns false with the reason in *error; no file is left then.
bool copyToFile(const QString& conninfo, const QString& path, QString* error);
// The same on a connection that is open already and not inside a transaction (the program's own,
// for its backup); the connection stays open.
bool copyToFile(PgConnection& server, const QString& path, QString* error);

} // namespace ServerDatabase
