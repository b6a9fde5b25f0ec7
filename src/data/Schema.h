#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// The tables and the two stored queries of the program's database, with a version number kept in
// PRAGMA user_version so that a file made by an older build is brought up to date when opened.
namespace Schema {

constexpr int kVersion = 5;

// Creates every table, index and view of the current version in an empty database, in one
// transaction. Returns false with the engine's error in *error.
bool create(QSqlDatabase& db, QString* error);

// Why an opened file cannot be used.
struct Problem
{
    enum Kind { None, NotOurs, Newer, Engine } kind = None;
    QSqlError engineError; // for Engine: the statement that failed (a lock, a damaged file)
    QString text;
};

// Checks that an opened file is a database the program can use and runs the upgrade steps it
// lacks. Returns false with the reason in *problem.
bool checkAndUpgrade(QSqlDatabase& db, Problem* problem);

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
// The tables the program added for payments and receipts: an import starts them empty, with their
// first rows (the ways to pay, the estate's name).
QStringList addedTableNames();

} // namespace Schema
