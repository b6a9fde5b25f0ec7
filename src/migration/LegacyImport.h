#pragma once

#include "LegacyTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

// Moves an office from its old installation: reads every table of the old program's database file
// (Jet 4, Access 2000) and writes a new database of ours with the same rows, each with its ID.
// The old file is only read. The new file appears whole or not at all and never replaces a file.
// No widgets: the database tool and the desktop program both call it.
namespace LegacyImport {

struct Options
{
    QString oldPath;
    QString newPath;
    // A row the new database cannot hold is listed in the report and left out, instead of
    // stopping the import.
    bool skipBadRows = false;
    // Called now and then, and once at the end, with the rows carried so far and the rows the old
    // file holds. Returning false cancels the import: nothing is written.
    std::function<bool(qint64 rowsDone, qint64 rowsTotal)> progress;
};

struct TableCount
{
    QString table;
    int read = 0;
    int written = 0;
    int skipped = 0;
};

// A row the new database refuses: its table, the row (its ID, or its place in a table without
// one), the column and the reason.
struct BadRow
{
    QString table;
    QString row;
    QString column;
    QString reason;

    QString text() const;
};

struct Report
{
    QList<TableCount> tables;
    QList<BadRow> skipped;
    int passwordsConverted = 0;
    // What the old file holds that the new database does not take, one line each.
    QStringList notCarried;
    // Room numbers given twice in one building, owner numbers given to two residents: readings and
    // charges naming them are refused until the office renames them.
    QStringList duplicateRooms;
    QStringList duplicateOwners;

    // The report as printed at the end, in the program's language, one line per fact.
    QString text() const;
};

enum class Outcome { Imported, Failed, Cancelled };

struct Result
{
    Outcome outcome = Outcome::Failed;
    // Why it failed, in the program's language, one sentence; empty otherwise.
    QString error;
    // It failed at a row the new database refuses (and bad rows were not to be skipped).
    bool stoppedAtBadRow = false;
    // Filled as far as the import went; complete when it was imported.
    Report report;
};

Result run(const Options& options);

// The same import from tables already opened, one for each table of the new database, keyed by
// its name; options.oldPath only names the source in messages. For tests and benchmarks.
using Tables = std::map<QString, std::unique_ptr<LegacyTable>>;
Result runFromTables(const Options& options, Tables tables);

} // namespace LegacyImport
