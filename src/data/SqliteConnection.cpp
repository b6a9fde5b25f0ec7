#include "SqliteConnection.h"

#include "Bind.h"
#include "DbError.h"
#include "LockWait.h"
#include "SqliteCursor.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

SqliteConnection::SqliteConnection(const QString& connectionName, const QString& path, sqlite3* handle)
    : Connection(connectionName, path)
    , m_handle(handle)
{
}

QSqlDatabase SqliteConnection::database() const
{
    QSqlDatabase db = isOpen() ? QSqlDatabase::database(name(), false) : QSqlDatabase();
    if (!db.isOpen())
        throw DbError(DbError::NotOpen, QStringLiteral("connection not open"));
    return db;
}

std::unique_ptr<Cursor> SqliteConnection::openCursor(const QString& statement, const QVariantList& params)
{
    requireIdle();
    // The connection must be open: a set outliving the file's closing fails cleanly here.
    database();
    sqlite3_stmt* idle = m_idle.take(statement);
    return std::make_unique<SqliteCursor>(
        m_handle, idle, statement, params, location(), [this] { statementDone(); },
        [this, statement](sqlite3_stmt* stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            // One of a kind is kept; a second of the same text in use at once, or many made for one
            // occasion, are let go.
            if (m_closed || m_idle.contains(statement) || m_idle.size() >= 64)
                sqlite3_finalize(stmt);
            else
                m_idle.insert(statement, stmt);
        });
}

int SqliteConnection::execute(const QString& statement, const QVariantList& params)
{
    requireIdle();
    std::shared_ptr<QSqlQuery> prepared = m_prepared.value(statement);
    if (!prepared) {
        prepared = std::make_shared<QSqlQuery>(database());
        prepared->setForwardOnly(true);
        // A lock met while preparing would otherwise surface later as a parameter-count mismatch.
        if (!prepared->prepare(statement))
            throw DbError::fromSql(prepared->lastError(), statement, location());
        // Statements made for one occasion (a list of keys written out) are not kept for ever.
        if (m_prepared.size() >= 64)
            m_prepared.clear();
        m_prepared.insert(statement, prepared);
    }
    QSqlQuery& q = *prepared;
    Bind::valuesAt(q, params, statement);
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

void SqliteConnection::closing()
{
    m_prepared.clear();
    for (sqlite3_stmt* stmt : std::as_const(m_idle))
        sqlite3_finalize(stmt);
    m_idle.clear();
    m_closed = true;
}

void SqliteConnection::startWork()
{
    // The file has no users of its own: the program's user is written where the trail reads it,
    // for this transaction only.
    if (!workerName().isEmpty()) {
        execute(QStringLiteral("INSERT OR REPLACE INTO tblSession (ID, UserName, Workstation, StartedAt) VALUES (1, ?, "
                               "?, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))"),
            {workerName(), workstation()});
    }
}

void SqliteConnection::endWork()
{
    if (!workerName().isEmpty())
        execute(QStringLiteral("DELETE FROM tblSession"), {});
}
