#include "TestDatabase.h"

#include <PasswordHash.h>
#include <PgCluster.h>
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
    if (TestEngine::onServer()) {
        QString why;
        PgCluster* cluster = PgCluster::shared(&why);
        if (!cluster)
            qFatal("no database server for the tests: %s", qPrintable(why));
        m_server = cluster->createEstateDatabase();
        m_sql = std::make_unique<SqlConnection>(m_server);
        return;
    }
    const QString connection = QStringLiteral("schema-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(m_path);
        if (!db.open())
            qFatal("cannot create test database: %s", qPrintable(db.lastError().text()));
        QString error;
        if (!Schema::create(db, &error))
            qFatal("cannot create schema: %s", qPrintable(error));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    m_sql = std::make_unique<SqlConnection>(m_path);
}

TestDatabase::~TestDatabase()
{
    clsCurrentDb::releaseShared();
    m_sql.reset();
    modIni::setAppDirectoryForTests(QString());
    if (!m_server.isEmpty())
        PgCluster::shared(nullptr)->handBack(m_server);
}

void TestDatabase::useAsShared()
{
    clsCurrentDb::releaseShared();
    modIni::setAppDirectoryForTests(m_dir.path());
    if (!m_server.isEmpty())
        modIni::WriteIniValue(QStringLiteral("DataBaseServer"), m_server);
    modFunction::InstallDatabaseLocator();
}

void TestDatabase::addUser(const QString& name, const QString& password, int level, bool plain) const
{
    const QString stored
        = plain || password.startsWith(QLatin1Char('$')) ? password : PasswordHash::hash(password);
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, PassWord, UserLevel) VALUES (?, ?, ?, ?)"),
        {level, name, stored, level});
}
