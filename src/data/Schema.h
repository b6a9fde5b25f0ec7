#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

class Connection;

// The tables and the two stored queries of the program's database, with a version number kept in
// PRAGMA user_version so that a file made by an older build is brought up to date when opened.
namespace Schema {

constexpr int kVersion = 9;

// Creates every table, index and view of the current version in an empty database, in one
// transaction, with the rules the database keeps and the trail of changes (Guards::Now), or
// without them for a database about to be filled with rows from elsewhere (an old installation's,
// a copy, the demo estate): those rows are the record as it stands, not changes to it, and a rule
// such as a closed month would refuse them. makeGuards() then adds the rules. Returns false with
// the engine's error in *error.
enum class Guards { Now, Later };
bool create(QSqlDatabase& db, QString* error, Guards guards = Guards::Now);
bool makeGuards(QSqlDatabase& db, QString* error);

// Why an opened file cannot be used.
struct Problem
{
    enum Kind { None, NotOurs, Newer, NeedsUpgrade, Engine } kind = None;
    QSqlError engineError; // for Engine: the statement that failed (a lock, a damaged file)
    QString text;
};

// Checks that an opened file is a database the program can use and runs the upgrade steps it
// lacks. Returns false with the reason in *problem.
bool checkAndUpgrade(QSqlDatabase& db, Problem* problem);

// The same for a database on a server: one the program made (it records its version) and not
// made by a newer version. One of an older version is brought up to date when the role connected
// may change the schema (NeedsUpgrade otherwise). A DbError when the server refuses to answer.
bool checkServer(Connection& connection, Problem* problem);

// The body of a table's CREATE TABLE statement in the current layout (for tools that rebuild one).
QString tableDefinition(const char* name);

// A column the program keeps for itself (the users' own key, the resident's record and the charge
// behind a row of viewqry, the mark of a new meter's first reading): record sets do not show it.
// `table` and `column` are where a result column comes from, `resultName` the name it has in the
// result.
bool isInternalColumn(const QString& table, const QString& column, const QString& resultName = {});

// A column the program added to the old program's layout, which an old file therefore lacks: an
// import leaves it empty and fillAddedColumns() fills it as the upgrade that added it did.
bool isAddedColumn(const QString& table, const QString& column);
// Each charge recorded without a price gets its item's price.
bool fillAddedColumns(QSqlDatabase& db, QString* error);

// Names of the tables of the old program's layout (which an import carries) and of the views, in
// the order they are created.
QStringList tableNames();
QStringList viewNames();
// The tables the program added for payments and receipts, the residents' access codes and the
// shared meters: an
// import starts them empty, with their first rows (the ways to pay, the estate's name).
QStringList addedTableNames();

// The same tables, indexes and views on a PostgreSQL server, in the order they are made: ASCII
// names unquoted (the server keeps them in lower case), Chinese ones quoted; texts that ignore
// letter case as citext, which in a database of LOCALE 'C' folds exactly the ASCII letters, as
// SQLite's NOCASE does; dates as the domain datetime (text in the stored form); IDs as identity
// columns. The last statement records the version.
QStringList serverStatements();
// The indexes among them: a copy of many rows makes them once the rows are in, built over all of
// them at once, which is several times quicker than keeping them up row by row.
QStringList serverIndexStatements();
// The version a server database records, or -1 when it records none.
constexpr const char* kServerVersionQuery = "SELECT substring(obj_description(to_regclass('tbluser'), "
                                            "'pg_class') FROM '^estate-office schema ([0-9]+)$')";

// A table or column name in the schema's own spelling, for a name the server gives back in lower
// case (tbluser for tblUser); any other name as it is.
QString spelling(const QString& name);

} // namespace Schema
