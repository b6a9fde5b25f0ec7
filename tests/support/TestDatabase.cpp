#include "TestDatabase.h"

#include <PasswordHash.h>
#include <Schema.h>
#include <clsCurrentDb.h>
#include <modFunction.h>
#include <modIni.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

TestDatabase::TestDatabase(const QString& fileName)
{
    PasswordHash::useFastParametersForTests();
    m_path = m_dir.filePath(fileName);
    m_connection = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        qFatal("cannot create test database: %s", qPrintable(db.lastError().text()));
    QString error;
    if (!Schema::create(db, &error))
        qFatal("cannot create schema: %s", qPrintable(error));
}

TestDatabase::~TestDatabase()
{
    clsCurrentDb::releaseShared();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    modIni::setAppDirectoryForTests(QString());
}

void TestDatabase::useAsShared()
{
    clsCurrentDb::releaseShared();
    modIni::setAppDirectoryForTests(m_dir.path());
    modFunction::InstallDatabaseLocator();
}

QVariant TestDatabase::exec(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.prepare(sql))
        qFatal("prepare failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec())
        qFatal("exec failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    QVariant first;
    if (q.next())
        first = q.value(0);
    q.finish();
    return first;
}

int TestDatabase::count(const QString& table, const QString& where, const QVariantList& params) const
{
    QString sql = QStringLiteral("SELECT count(*) FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return exec(sql, params).toInt();
}

void TestDatabase::addUser(const QString& name, const QString& password, int level, bool plain) const
{
    const QString stored
        = plain || password.startsWith(QLatin1Char('$')) ? password : PasswordHash::hash(password);
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, PassWord, UserLevel) VALUES (?, ?, ?, ?)"),
        {level, name, stored, level});
}
