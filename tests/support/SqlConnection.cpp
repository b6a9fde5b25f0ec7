/*
 * Lets tests run SQL against either a SQLite file or the PostgreSQL server; a path containing '='
 * is taken as a libpq connection string. exec returns the first value, refusal returns the error
 * text of a rejected statement, and count builds a row count on top of exec. On the server,
 * SQLite's BEGIN IMMEDIATE and BEGIN EXCLUSIVE become table locks, and inserts that give explicit
 * IDs move the sequence above them. Failures in exec end the program with qFatal.
 */
#include "SqlConnection.h"

#include <DbError.h>
#include <PgConnection.h>

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// A UUID-based name lets several connections exist side by side in QSqlDatabase's registry of
// named connections.
SqlConnection::SqlConnection(const QString& path)
    : m_name(QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128))
{
    if (path.contains(QLatin1Char('='))) {
        try {
            m_server = std::make_shared<PgConnection>(m_name, path);
        } catch (const DbError& e) {
            qFatal("cannot connect to %s: %s", qPrintable(path), qPrintable(e.details()));
        }
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    // SQLite waits up to 10000 ms for another connection's lock before a statement fails as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        qFatal("cannot open %s: %s", qPrintable(path), qPrintable(db.lastError().text()));
}

// This constructor shares a server connection the caller already holds; m_name stays empty, since
// only the SQLite path uses it.
SqlConnection::SqlConnection(std::shared_ptr<PgConnection> server)
    : m_server(std::move(server))
{
}

SqlConnection::~SqlConnection()
{
    // A server connection is closed when the last shared owner releases it.
    if (m_server)
        return;
    // The handle from database() is a temporary, so it is gone before removeDatabase runs.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QVariant SqlConnection::exec(const QString& sql, const QVariantList& params) const
{
    if (m_server) {
        try {
            // Another workstation holding the lock a writer takes, or one that keeps readers out
            // as well, as the tests hold it on a file.
            if (sql == QLatin1String("BEGIN IMMEDIATE") || sql == QLatin1String("BEGIN EXCLUSIVE")) {
                m_server->execute(QStringLiteral("BEGIN"), {});
                // IMMEDIATE locks tblAccount in a mode that makes other writers wait but lets
                // readers go on. EXCLUSIVE locks every public table so that reads wait too. The
                // transaction stays open until the test sends COMMIT or ROLLBACK.
                if (sql.endsWith(QLatin1String("IMMEDIATE"))) {
                    m_server->execute(
                        QStringLiteral("LOCK TABLE tblAccount IN SHARE ROW EXCLUSIVE MODE"), {});
                } else {
                    const QString tables
                        = m_server
                              ->value(QStringLiteral("SELECT string_agg(tablename, ', ') FROM "
                                                     "pg_tables WHERE schemaname = 'public'"),
                                  {})
                              .toString();
                    m_server->execute(
                        QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tables), {});
                }
                return {};
            }
            const QVariant first = m_server->value(sql, params);
            // Rows a test puts in with their IDs, as SQLite's AUTOINCREMENT would, leave the next
            // ID above them.
            static const QRegularExpression withId(
                QStringLiteral("^\\s*INSERT INTO (\\w+) \\((ID|UserKey)\\b"),
                QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = withId.match(sql);
            // For example, "INSERT INTO tblUser (UserKey, ...)" sets tbluser_userkey_seq to the
            // highest UserKey in the table. The names are lowercased because PostgreSQL folds
            // unquoted names to lower case.
            if (m.hasMatch())
                m_server->value(
                    QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), max(%2)) FROM %1")
                        .arg(m.captured(1).toLower(), m.captured(2).toLower()),
                    {});
            return first;
        } catch (const DbError& e) {
            qFatal("statement failed: %s", qPrintable(e.details()));
        }
    }
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.prepare(sql))
        qFatal("prepare failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec())
        qFatal("exec failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    // Only the first column of the first row is returned; a statement that returns no rows gives
    // an empty QVariant.
    const QVariant first = q.next() ? q.value(0) : QVariant();
    q.finish();
    return first;
}

QString SqlConnection::refusal(const QString& sql, const QVariantList& params) const
{
    if (m_server) {
        try {
            m_server->execute(sql, params);
            return {};
        } catch (const DbError& e) {
            // The fallback word "refused" ensures that a refused statement never returns an empty
            // string, which means success to the caller.
            return e.engineText().isEmpty() ? QStringLiteral("refused") : e.engineText();
        }
    }
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.prepare(sql))
        return q.lastError().text();
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec())
        return q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
    q.finish();
    return {};
}

int SqlConnection::count(const QString& table, const QString& where, const QVariantList& params) const
{
    // The where clause is pasted in as text, and params bind to its placeholders in order.
    QString sql = QStringLiteral("SELECT count(*) FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return exec(sql, params).toInt();
}
