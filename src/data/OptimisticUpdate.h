#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

// How an edit reaches a row that other workstations may have changed since it was read: only the
// columns whose value differs from the one read are written, and each only while it still holds
// the value read. When the row no longer matches, the statement changes nothing, and the edit is
// refused rather than undoing the other workstation's change. A column that another workstation
// changed and this one did not touch keeps the other's value.
namespace OptimisticUpdate {

// Whether storing `value` would change a column that held `read`: dates as their stored text,
// a typed number compared by value with a number column ("25" with 25), texts exactly (a change of
// letter case is a change).
bool differs(const QVariant& read, const QVariant& value);

struct Column
{
    QString name;
    QVariant read;
    QVariant value;
};

struct Statement
{
    QString sql; // empty when no column differs: there is nothing to write
    QVariantList params;
};

// "UPDATE table SET a = ? … WHERE keyColumn = ? AND a IS ? …" for the columns that differ, with
// its values; `returning` is appended as it stands.
Statement build(const QString& table, const QString& keyColumn, const QVariant& key,
    const QList<Column>& columns, const QString& returning = {});

} // namespace OptimisticUpdate
