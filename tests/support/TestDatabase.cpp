/*
 * Gives each test its own database. On a server run it is a fresh estate database from the shared
 * PgCluster; otherwise it is a SQLite file in the temporary folder, built by Schema::create. Every
 * statement a test runs goes through m_sql, a SqlConnection opened on the file path or the server
 * connection string. fillAsFile and the destructor replace or drop m_sql, and they take its server
 * connection first so that the cluster gets that connection back. useAsShared points the program's
 * gateway at this database, and the destructor undoes that before the temporary folder is removed.
 */
#include "TestDatabase.h"

#include <PasswordHash.h>
#include <PgCluster.h>
#include <PgConnection.h>
#include <Schema.h>
#include <ServerDatabase.h>
#include <clsCurrentDb.h>
#include <modFunction.h>
#include <modIni.h>

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <utility>

TestDatabase::TestDatabase(const QString& fileName)
{
    // Called before anything here hashes a password, so that addUser and the code under test hash
    // with the test parameters.
    PasswordHash::useFastParametersForTests();
    m_path = m_dir.filePath(fileName);
    if (TestEngine::onServer()) {
        QString why;
        PgCluster* cluster = PgCluster::shared(&why);
        if (!cluster)
            qFatal("no database server for the tests: %s", qPrintable(why));
        std::shared_ptr<PgConnection> open;
        // createEstateDatabase may also hand back a connection it already opened. When it does,
        // SqlConnection reuses it; when open stays null, SqlConnection connects anew through the
        // connection string.
        m_server = cluster->createEstateDatabase(&open);
        m_sql = open ? std::make_unique<SqlConnection>(std::move(open))
                     : std::make_unique<SqlConnection>(m_server);
        return;
    }
    // A fresh UUID in the name keeps this connection apart from any other one registered with
    // QSqlDatabase in the same process, such as another TestDatabase's.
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
    // Removal comes after the block has closed, when no QSqlDatabase handle to the connection is
    // left; with one still alive, Qt warns that the connection is still in use.
    QSqlDatabase::removeDatabase(connection);
    // The schema connection is gone by now, so the test's statements run on a connection of their
    // own, opened by path.
    m_sql = std::make_unique<SqlConnection>(m_path);
}

TestDatabase::~TestDatabase()
{
    // The shared gateway is released first, so that it no longer holds this file or server
    // database when the connection and the database go.
    clsCurrentDb::releaseShared();
    // The server connection is taken out before m_sql is destroyed, so that it can be handed back
    // to the cluster below. On a file run it is null.
    std::shared_ptr<PgConnection> open = m_sql->server();
    m_sql.reset();
    // An empty folder undoes useAsShared, so a later test cannot find this folder's Data.mdb as
    // the program's database.
    modIni::setAppDirectoryForTests(QString());
    if (!m_server.isEmpty())
        PgCluster::shared(nullptr)->handBack(m_server, std::move(open));
}

void TestDatabase::useAsShared()
{
    // Any gateway instance opened before is dropped, so the next shared() opens through the
    // locator installed below.
    clsCurrentDb::releaseShared();
    modIni::setAppDirectoryForTests(m_dir.path());
    // On a server run the connection string goes into the program's settings under DataBaseServer,
    // in the temporary folder set just above.
    if (!m_server.isEmpty())
        modIni::WriteIniValue(QStringLiteral("DataBaseServer"), m_server);
    modFunction::InstallDatabaseLocator();
}

void TestDatabase::refuseInserts(const QString& table, const QString& condition) const
{
    // On a file, a SQLite trigger with an optional WHEN clause. For example, table tblMember with
    // condition NEW.ID > 5 gives "CREATE TRIGGER refuse_tblMember BEFORE INSERT ON tblMember WHEN
    // NEW.ID > 5 BEGIN ...". With no condition every insert is refused.
    if (m_server.isEmpty()) {
        exec(QStringLiteral(
            "CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 %2 BEGIN SELECT RAISE(ABORT, 'refused by "
            "the test'); END")
                 .arg(table, condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition));
        return;
    }
    // The server needs a PL/pgSQL function before a trigger can name it, so the function is
    // created first. An empty condition becomes true, and the refusal carries the check_violation
    // error code. The table name and the condition are spliced into the SQL text as given.
    exec(QStringLiteral("CREATE FUNCTION refuse_%1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF %2 THEN "
                        "RAISE EXCEPTION 'refused by the test' USING ERRCODE = 'check_violation'; END IF; "
                        "RETURN NEW; END $$")
             .arg(table, condition.isEmpty() ? QStringLiteral("true") : condition));
    exec(QStringLiteral(
        "CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_%1()")
             .arg(table));
}

void TestDatabase::addUser(const QString& name, const QString& password, int level, bool plain) const
{
    // A password that begins with '$' counts as already in hash form, for example one copied from
    // another database, and is stored unchanged, as a plain one is.
    const QString stored
        = plain || password.startsWith(QLatin1Char('$')) ? password : PasswordHash::hash(password);
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, PassWord, UserLevel) VALUES (?, ?, ?, ?)"),
        {level, name, stored, level});
}

void TestDatabase::fillAsFile(const std::function<bool(QSqlDatabase&, QString*)>& fill)
{
    // A file run fills the test's own file, which already has its schema. A server run fills a
    // separate filled.mdb in the temporary folder and gives it the schema first.
    const QString path = m_server.isEmpty() ? m_path : m_dir.filePath(QStringLiteral("filled.mdb"));
    const QString connection = QStringLiteral("fill-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s: %s", qPrintable(path), qPrintable(db.lastError().text()));
        QString error;
        if (!m_server.isEmpty() && !Schema::create(db, &error))
            qFatal("cannot create schema: %s", qPrintable(error));
        if (!fill(db, &error))
            qFatal("cannot fill the database: %s", qPrintable(error));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // On a file run the filled file already is the test's database, so nothing more is needed.
    if (m_server.isEmpty())
        return;
    // A file filled alike before was copied to the server once: each test gets a copy of that.
    static QHash<QByteArray, QString> copied;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray print = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    file.close();
    PgCluster* cluster = PgCluster::shared(nullptr);
    // On the first fill of these bytes a template database is made, the file's rows are copied
    // into it, the test functions are added, and the template is remembered. Tests never use the
    // template itself, only copies of it.
    if (!copied.contains(print)) {
        const QString made = cluster->createDatabase();
        QString error;
        if (!ServerDatabase::copyFromFile(path, made, &error))
            qFatal("cannot copy the file to the server: %s", qPrintable(error));
        PgConnection db(QStringLiteral("fill-functions"), made);
        PgCluster::addTestFunctions(db);
        copied.insert(print, made);
    }
    const QString server = cluster->copyDatabase(copied.value(print));
    // The old connection is taken before m_sql is replaced. m_server then becomes the new
    // database, and the old database goes back to the cluster together with its connection.
    std::shared_ptr<PgConnection> open = m_sql->server();
    m_sql = std::make_unique<SqlConnection>(server);
    cluster->handBack(std::exchange(m_server, server), std::move(open));
}

void TestDatabase::dropRules() const
{
    // All trigger names arrive as one space-separated text and are split again, so this relies on
    // names without spaces. When there are no triggers, group_concat gives NULL, the text is empty
    // and nothing is dropped. It reads sqlite_master, so it works on a file database.
    const QStringList triggers
        = exec(QStringLiteral("SELECT group_concat(name, ' ') FROM sqlite_master WHERE type = 'trigger'"))
              .toString()
              .split(u' ', Qt::SkipEmptyParts);
    for (const QString& trigger : triggers)
        exec(QStringLiteral("DROP TRIGGER ") + trigger);
}
