#include "SqlConnection.h"

#include <DbError.h>
#include <PgConnection.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

SqlConnection::SqlConnection(const QString& path)
    : m_name(QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128))
{
    if (path.contains(QLatin1Char('='))) {
        try {
            m_server = std::make_unique<PgConnection>(m_name, path);
        } catch (const DbError& e) {
            qFatal("cannot connect to %s: %s", qPrintable(path), qPrintable(e.details()));
        }
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        qFatal("cannot open %s: %s", qPrintable(path), qPrintable(db.lastError().text()));
}

SqlConnection::~SqlConnection()
{
    if (m_server)
        return;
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
                m_server->execute(sql.endsWith(QLatin1String("IMMEDIATE"))
                        ? QStringLiteral("LOCK TABLE tblAccount IN SHARE ROW EXCLUSIVE MODE")
                        : QStringLiteral("LOCK TABLE tblAccount, tblMember, tblSubject, tblCategory, "
                                         "tblSubCategory, tblUser IN ACCESS EXCLUSIVE MODE"),
                    {});
                return {};
            }
            return m_server->value(sql, params);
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
    const QVariant first = q.next() ? q.value(0) : QVariant();
    q.finish();
    return first;
}

int SqlConnection::count(const QString& table, const QString& where, const QVariantList& params) const
{
    QString sql = QStringLiteral("SELECT count(*) FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return exec(sql, params).toInt();
}
