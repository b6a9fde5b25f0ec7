#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantList>

class clsCurrentDb;

// The estate's registers without windows: buildings, rooms, count types and charge items are each
// a table of named records, added, renamed and deleted by the same rules through the gateway the
// caller hands in. A name is unique within its scope (the whole table, or a building's rooms), so
// that a delete by name never reaches two records. Database errors reach the caller as DbError.
namespace MasterData {

// Column names and the values to store in them, in the order they are written.
using Columns = QList<QPair<QString, QVariant>>;

// The records among which a name must be unique and which a delete by name reaches: the whole
// table, or, for rooms, one building. Columns are also given to a new record (its building).
struct Scope
{
    QString condition; // with ? marks; empty for the whole table
    QVariantList params;
    Columns columns;
};

// A register: its table and the column that names a record.
struct Register
{
    QString table;
    QString nameColumn;
};

// The ID of the record of this name within the scope, other than exceptId; empty when there is none.
QString namedId(clsCurrentDb& db, const Register& reg, const QString& name, const Scope& scope,
    const QString& exceptId = {});

// Adds a record unless the scope holds one of its name already; the test and the insert run under
// one write lock, so that two workstations cannot both add the same name. True when it was added.
bool add(
    clsCurrentDb& db, const Register& reg, const QString& name, const Scope& scope, const Columns& columns);

enum class Changed { Updated, Duplicate, Gone, Conflict };

// Writes what changed of the record with this ID, each column only while it still holds the value
// read (`read`, by lower-case column name), so that another workstation's change since then is
// never undone. The record may not take the name of another within `scope`: deleting by that name
// would then remove both.
Changed update(clsCurrentDb& db, const Register& reg, const QString& id, const QString& name,
    const Scope& scope, const Columns& columns, const QVariantMap& read);

// Deletes the records of this name within the scope, unless something still depends on them: then
// nothing is deleted and the reason is returned. What depends on them is counted under the same
// lock as the delete.
QString remove(clsCurrentDb& db, const Register& reg, const QString& name, const Scope& scope);

} // namespace MasterData
