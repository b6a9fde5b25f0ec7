#include "SqlConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

SqlConnection::SqlConnection(const QString& path)
    : m_name(QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        qFatal("cannot open %s: %s", qPrintable(path), qPrintable(db.lastError().text()));
}

SqlConnection::~SqlConnection()
{
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QVariant SqlConnection::exec(const QString& sql, const QVariantList& params) const
{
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
