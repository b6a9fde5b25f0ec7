/*
 * Adds, renames and deletes named records of one register table, keeping a name unique within a
 * scope. namedId builds the name condition, and withScope appends the scope's condition and
 * parameters. add, update and remove each run their duplicate or dependency test and their write
 * inside one clsCurrentDb transaction. update writes through OptimisticUpdate and tells a vanished
 * record from a changed one. remove collects the matching IDs first, asks DeleteRules, and then
 * checks that the delete hit exactly that many rows.
 */
#include "MasterData.h"

#include <DbError.h>
#include <DeleteRules.h>
#include <Lookup.h>
#include <OptimisticUpdate.h>
#include <Recordset.h>
#include <SqlText.h>
#include <clsCurrentDb.h>

#include <QStringList>
#include <algorithm>

namespace MasterData {

namespace {

QString withScope(
    QString condition, QVariantList& params, const QString& scopeCondition, const QVariantList& scopeParams)
{
    // Parameters stay in the order of their ? marks: condition "Name = ?" with {"A"} and scope
    // "BuildingID = ?" with {7} give "Name = ? AND BuildingID = ?" with {"A", 7}.
    if (!scopeCondition.isEmpty()) {
        condition += QStringLiteral(" AND ") + scopeCondition;
        params += scopeParams;
    }
    return condition;
}

} // namespace

QString namedId(
    clsCurrentDb& db, const Register& reg, const QString& name, const Scope& scope, const QString& exceptId)
{
    QVariantList params {name};
    QString condition = SqlText::quotedIdentifier(reg.nameColumn) + QStringLiteral(" = ?");
    // During a rename, the record's own ID is excluded, so keeping its current name is not a
    // duplicate.
    if (!exceptId.isEmpty()) {
        condition += QStringLiteral(" AND ID <> ?");
        params << exceptId;
    }
    condition = withScope(condition, params, scope.condition, scope.params);
    return Lookup::value(db, reg.table, QStringLiteral("ID"), condition, params);
}

bool add(
    clsCurrentDb& db, const Register& reg, const QString& name, const Scope& scope, const Columns& columns)
{
    clsCurrentDb::Transaction transaction(db);
    const bool duplicate = !namedId(db, reg, name, scope).isEmpty();
    if (!duplicate) {
        // The scope's columns first, then the record's own: a column named twice takes the record's.
        Columns all;
        // The match is case-insensitive and keeps the first name and position. Scope {BuildingID:
        // 5} with columns {buildingid: 9, Name: "x"} writes BuildingID = 9, then Name.
        for (const Columns* part : {&scope.columns, &columns}) {
            for (const auto& column : *part) {
                auto same = std::find_if(all.begin(), all.end(),
                    [&](const auto& c) { return c.first.compare(column.first, Qt::CaseInsensitive) == 0; });
                if (same != all.end())
                    same->second = column.second;
                else
                    all << column;
            }
        }
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (const auto& column : all) {
            names << SqlText::quotedIdentifier(column.first);
            marks << QStringLiteral("?");
            values << column.second;
        }
        // Column names are quoted and values are bound, one ? per column.
        db.ExeSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(SqlText::quotedIdentifier(reg.table), names.join(QLatin1String(", ")),
                          marks.join(QLatin1String(", "))),
            values);
    }
    // A duplicate also commits, ending the transaction with nothing written.
    transaction.commit();
    return !duplicate;
}

Changed update(clsCurrentDb& db, const Register& reg, const QString& id, const QString& name,
    const Scope& scope, const Columns& columns, const QVariantMap& read)
{
    // The outcome stays Updated when no column changed and no statement is built.
    Changed outcome = Changed::Updated;
    clsCurrentDb::Transaction transaction(db);
    if (!namedId(db, reg, name, scope, id).isEmpty()) {
        outcome = Changed::Duplicate;
    } else {
        QList<OptimisticUpdate::Column> changes;
        for (const auto& column : columns)
            changes << OptimisticUpdate::Column {
                column.first, read.value(column.first.toLower()), column.second};
        const OptimisticUpdate::Statement statement
            = OptimisticUpdate::build(reg.table, QStringLiteral("ID"), id, changes);
        // Checking presence first separates a deleted record (Gone) from one whose guarded column
        // changed, which makes the update touch no row (Conflict).
        const bool present
            = !Lookup::value(db, reg.table, QStringLiteral("ID"), QStringLiteral("ID = ?"), {id}).isEmpty();
        if (!present)
            outcome = Changed::Gone;
        else if (!statement.sql.isEmpty() && db.ExeSql(statement.sql, statement.params) != 1)
            outcome = Changed::Conflict;
    }
    transaction.commit();
    return outcome;
}

QString remove(clsCurrentDb& db, const Register& reg, const QString& name, const Scope& scope)
{
    QVariantList params {name};
    const QString condition = withScope(SqlText::quotedIdentifier(reg.nameColumn) + QStringLiteral(" = ?"),
        params, scope.condition, scope.params);
    clsCurrentDb::Transaction transaction(db);
    QVariantList ids;
    // The IDs are gathered first so that DeleteRules counts dependents of exactly these records.
    RecordsetPtr named = db.OpenRecordset(
        QStringLiteral("SELECT ID FROM %1 WHERE %2").arg(SqlText::quotedIdentifier(reg.table), condition),
        params);
    for (; !named->isEOF(); named->MoveNext())
        ids << named->value(0);
    named->Close();
    const QString refusal = DeleteRules::refusal(db.connection(), reg.table, ids);
    if (!refusal.isEmpty()) {
        // A refusal commits with nothing deleted.
        transaction.commit();
        return refusal;
    }
    // Exactly the records just found go: a damaged index finding other rows would otherwise delete
    // the wrong ones.
    const int deleted = db.ExeSql(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(SqlText::quotedIdentifier(reg.table), condition),
        params);
    // The throw happens before the commit is reached.
    if (deleted != ids.size())
        throw DbError(DbError::Damaged,
            QStringLiteral("deleted %1 rows of %2 found").arg(deleted).arg(ids.size()), {},
            db.databasePath());
    transaction.commit();
    // An empty result also covers a name that matched nothing: no IDs found and zero rows deleted.
    return {};
}

} // namespace MasterData
