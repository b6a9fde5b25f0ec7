#include "SqliteConnection.h"

#include "SqliteCursor.h"

#include <QSqlDriver>

SqliteConnection::SqliteConnection(const QString& connectionName, const QString& path, sqlite3* handle)
    : Connection(connectionName, path)
    , m_handle(handle)
{
}

std::unique_ptr<Cursor> SqliteConnection::openCursor(const QString& statement, const QVariantList& params)
{
    requireIdle();
    // The connection must be open: a set outliving the file's closing fails cleanly here.
    database();
    return std::make_unique<SqliteCursor>(
        m_handle, statement, params, location(), [this] { statementDone(); });
}

sqlite3* SqliteConnection::handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}
