#pragma once

#include "DbError.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

// What lies at a path, told from the first bytes of the file, before any engine is let at it:
// opening a missing or foreign file through the driver would silently create or accept it.
namespace DbFile {

enum class Kind { Missing, Folder, NoPermission, SQLite, Jet, Other };

Kind probe(const QString& path);

// Why a file of this kind cannot be opened as the program's database, as a DbError that names it.
DbError problem(Kind kind, const QString& path);

// A workstation stopped in the middle of a write (a crash, a power cut) leaves its journal beside
// the file, and the next connection that may write rolls the unfinished write back. A connection
// that only reads cannot, and the engine then refuses to read at all. Before such a connection
// opens the file, this rolls an interrupted write back, opening the file for writing for that
// moment where that is allowed; a DbError of kind Interrupted when it cannot.
std::optional<DbError> recoverInterruptedWrite(const QString& databasePath);

// Removes from the folder what an earlier copy of a database file left when it was stopped half-way
// (a backup or an import killed, a power cut): the files whose names match the pattern, with their
// journals, once nothing has written to them for a while, so that another workstation's copy
// still being written is never touched. Returns how many were removed.
int removeLeftovers(const QString& folder, const QRegularExpression& names);

// The name "系统数据备份" gives a backup of the database at that time: the database's own name, the
// date and time as fourteen digits, and "数据库备份.mdb".
QString backupName(const QString& databasePath, const QDateTime& when);
// The backups of the database lying beside it, newest first.
QStringList backupsBeside(const QString& databasePath);

} // namespace DbFile
