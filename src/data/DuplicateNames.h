#pragma once

#include <QStringList>

class Connection;
class QSqlDatabase;

// Names that should say one thing and, in data carried over from the old program, can say two: a
// room number given twice in one building, an owner number given to two residents. The windows
// refuse new duplicates; the old ones are listed so that the office can rename them, since a
// reading or a charge naming one of them is refused rather than guessed.
namespace DuplicateNames {

// "1号楼 101(2 间)", one line per room number used more than once in a building.
QStringList rooms(Connection& connection);
// "0004(2 位住户)", one line per owner number given to more than one resident.
QStringList owners(Connection& connection);

// The same through a connection of Qt's own (a new file being written); false with the engine's
// error when a statement fails.
bool rooms(QSqlDatabase& db, QStringList* lines, QString* error);
bool owners(QSqlDatabase& db, QStringList* lines, QString* error);

} // namespace DuplicateNames
