#pragma once

#include "Connection.h"

struct sqlite3;

// A connection to a database file through SQLite: the rows are read with the engine's own calls
// on the connection Qt's driver opened, so that they share its transaction and its locks.
class SqliteConnection : public Connection
{
public:
    SqliteConnection(const QString& connectionName, const QString& path, sqlite3* handle);

    std::unique_ptr<Cursor> openCursor(const QString& statement, const QVariantList& params) override;
    QString rowIdentity(const QString&) override { return QStringLiteral("rowid"); }
    int execute(const QString& statement, const QVariantList& params) override;

    sqlite3* handle() const { return m_handle; }
    // The engine's own connection under a Qt connection to a file, or nothing for another engine.
    static sqlite3* handleOf(const QSqlDatabase& db);

protected:
    void startWork() override;
    void endWork() override;

private:
    sqlite3* m_handle;
};
