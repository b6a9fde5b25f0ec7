#pragma once

#include "Connection.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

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
    void closing() override;

private:
    // The open Qt connection to the file; a DbError when it has been closed.
    QSqlDatabase database() const;

    sqlite3* m_handle;
    // The statements run, prepared once: preparing a write compiles the database's rules and the
    // trail for the table, which would otherwise cost more than the write for a batch of rows.
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
    // The same for the statements read through cursors: those not in use, reset, by their text.
    QHash<QString, sqlite3_stmt*> m_idle;
    bool m_closed = false;
};
