#include "SqliteConnection.h"

#include "Bind.h"
#include "DbError.h"
#include "LockWait.h"
#include "SqliteCursor.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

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

int SqliteConnection::execute(const QString& statement, const QVariantList& params)
{
    requireIdle();
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // A lock met while preparing would otherwise surface later as a parameter-count mismatch.
    if (!q.prepare(statement))
        throw DbError::fromSql(q.lastError(), statement, location());
    Bind::values(q, params, statement);
    const bool ran = q.exec();
    statementDone();
    if (!ran) {
        if (lockWait() && lockWait()->takeCancelled())
            throw DbError(DbError::Cancelled, q.lastError().text(), statement, location());
        throw DbError::fromSql(q.lastError(), statement, location());
    }
    const int changed = q.numRowsAffected();
    q.finish();
    return changed;
}

sqlite3* SqliteConnection::handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

void SqliteConnection::startWork()
{
    // The file has no users of its own: the program's user is written where the trail reads it,
    // for this transaction only.
    if (!workerName().isEmpty()) {
        execute(QStringLiteral("INSERT OR REPLACE INTO tblSession (ID, UserName, Workstation) VALUES (1, ?, ?)"),
            {workerName(), workstation()});
    }
}

void SqliteConnection::endWork()
{
    if (!workerName().isEmpty())
        execute(QStringLiteral("DELETE FROM tblSession"), {});
}
