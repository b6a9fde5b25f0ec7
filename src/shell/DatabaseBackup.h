#pragma once

#include <QDateTime>
#include <QString>

// A consistent copy of the database file beside it, named after the moment it was taken. The copy
// is made by the engine (VACUUM INTO) on a connection of its own, so a row another workstation is
// writing at that moment is either wholly in it or not at all; a raw file copy could tear a page.
class DatabaseBackup
{
public:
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
