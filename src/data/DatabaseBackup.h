#pragma once

#include <QDateTime>
#include <QString>

class clsCurrentDb;

// A consistent copy of the database file beside it, named after the moment it was taken. The copy
// is made by the engine (VACUUM INTO) on a connection of its own, so a row another workstation is
// writing at that moment is either wholly in it or not at all; a raw file copy could tear a page.
class DatabaseBackup
{
public:
    // What "系统数据备份" made of the database a gateway has open.
    struct Taken
    {
        bool done = false;
        QString target; // the backup file
        // The backup lies elsewhere than beside the database, so the user is told where.
        bool elsewhere = false;
        QString error; // why there is none, in the program's language
    };

    // Backs up the gateway's database as each engine does: a file's consistent copy beside it,
    // taken with the gateway's own connection closed and opened again after; a server's snapshot
    // in a new database file in `serverBackupFolder`, named as a file's backups are, taken in one
    // read-only transaction on the gateway's own connection.
    static Taken take(clsCurrentDb& db, const QString& serverBackupFolder, const QDateTime& when);

    explicit DatabaseBackup(const QString& databasePath);

    // The whole database path followed by yyyyMMddHHmmss and "数据库备份.mdb".
    static QString targetFor(const QString& databasePath, const QDateTime& when);

    // Writes the copy for this moment, replacing an older file of the same name. On failure no
    // file is left behind and errorText() says why, in the program's language.
    bool run(const QDateTime& when);

    QString targetPath() const { return m_target; }
    QString errorText() const { return m_error; }

private:
    bool fail(const QString& why);

    QString m_source;
    QString m_target;
    QString m_error;
};
