#pragma once

#include <QString>
#include <QVariantList>

class Connection;

// Which records may not be deleted while others still refer to them: a building with rooms, a
// room with residents, a resident or a charge item with charges, a count type that an item uses,
// a resident with receipts, a charge that a payment paid (voided ones too).
// Deleting them would leave the rows that refer to them pointing nowhere, and charges would drop
// out of every list and statement: the money record would vanish from every screen. The check
// belongs in the same transaction as the delete, so that nobody adds a dependent record in between.
namespace DeleteRules {

// Why the rows of the table with these IDs may not be deleted, as one sentence for the user that
// says what still depends on them and how many; empty when nothing does.
QString refusal(Connection& connection, const QString& table, const QVariantList& ids);

// The same as a DbError of kind InUse, thrown when the rows may not be deleted.
void requireFree(Connection& connection, const QString& table, const QVariantList& ids);

} // namespace DeleteRules
