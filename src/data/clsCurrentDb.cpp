#include "clsCurrentDb.h"

#include "Bind.h"
#include "DbError.h"
#include "DbFile.h"
#include "FileCheck.h"
#include "LockWait.h"
#include "PgConnection.h"
#include "Schema.h"
#include "SqliteConnection.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <sqlite3.h>

namespace {

const QString kConnection = QStringLiteral("estate-office");
clsCurrentDb* g_shared = nullptr;
std::function<QString()> g_locator;
std::function<QString()> g_serverLocator;
std::function<std::optional<QString>(const QString&)> g_passwordPrompt;
// The password the user typed for the server, for this run only.
QString g_password;
int g_busyTimeout = 20000;
bool g_readOnly = false;
QString g_worker;
QString g_workstation;

QString cleaned(const QString& statement)
{
    QString text = statement.trimmed();
    text.remove(QLatin1Char(';'));
    return text;
}

// SQLite takes a double-quoted name that matches no column for a text constant, so a misspelt
// column would quietly show its own name as data. Turned off, it is an error as it should be.
void refuseQuotedStrings(sqlite3* sqlite)
{
    sqlite3_db_config(sqlite, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(sqlite, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

// A file of an older layout is brought up to date when it is opened, which writes; a file opened
// for reading only must be opened once by the program first. Other files go on to the usual
// checks, which only read.
bool upgradeNeedsNoWrite(QSqlDatabase& db, QString* why)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return true;
    const int version = q.value(0).toInt();
    q.finish();
    if (version <= 0 || version >= Schema::kVersion)
        return true;
    *why = QStringLiteral("version %1, read-only: not upgraded").arg(version);
    return false;
}

} // namespace

clsCurrentDb& clsCurrentDb::shared()
{
    if (!g_shared)
        g_shared = new clsCurrentDb;
    return *g_shared;
}

bool clsCurrentDb::hasShared()
{
    return g_shared != nullptr;
}

void clsCurrentDb::releaseShared()
{
    delete g_shared;
    g_shared = nullptr;
}

void clsCurrentDb::setLocator(std::function<QString()> locator)
{
    g_locator = std::move(locator);
}

void clsCurrentDb::setServerLocator(std::function<QString()> locator)
{
    g_serverLocator = std::move(locator);
}

void clsCurrentDb::setPasswordPrompt(std::function<std::optional<QString>(const QString&)> prompt)
{
    g_passwordPrompt = std::move(prompt);
}

bool clsCurrentDb::isServerAddress(const QString& location)
{
    return location.startsWith(QLatin1String("postgresql://"))
        || location.startsWith(QLatin1String("postgres://")) || location.contains(QLatin1Char('='));
}

void clsCurrentDb::forgetPassword()
{
    g_password.fill(QLatin1Char(' '));
    g_password.clear();
}

void clsCurrentDb::setBusyTimeout(int milliseconds)
{
    g_busyTimeout = milliseconds;
}

int clsCurrentDb::busyTimeout()
{
    return g_busyTimeout;
}

void clsCurrentDb::setReadOnly(bool readOnly)
{
    g_readOnly = readOnly;
}

bool clsCurrentDb::readOnly()
{
    return g_readOnly;
}

clsCurrentDb::clsCurrentDb()
    : clsCurrentDb(kConnection)
{
}

clsCurrentDb::clsCurrentDb(const QString& connectionName)
    : m_name(connectionName)
{
    Class_Initialize();
}

clsCurrentDb::clsCurrentDb(ConnectionPtr connection)
    : m_name(connection->name())
    , m_open(true)
    , m_connection(std::move(connection))
    , m_path(m_connection->location())
    , m_onServer(true)
    , m_given(true)
{
    Connection::makeCurrent(m_connection);
}

clsCurrentDb::~clsCurrentDb()
{
    Class_Terminate();
}

std::unique_ptr<clsCurrentDb> clsCurrentDb::openAsRole(const QString& role, const QString& password)
{
    requireOpen(QString());
    if (!m_onServer || m_conninfo.isEmpty())
        throw DbError(DbError::NotOpen, QStringLiteral("a second role needs a database server"), {}, m_path);
    // Each its own name: a record set opened through it finds this connection and no other.
    static int opened = 0;
    auto connection = std::make_shared<PgConnection>(
        kConnection + QStringLiteral("-as-role-%1").arg(++opened), m_conninfo, password, role);
    connection->setLockTimeout(g_busyTimeout);
    // The trail names the program's user with what is written through it, as through the other.
    connection->setWorker(g_worker, g_workstation);
    return std::unique_ptr<clsCurrentDb>(new clsCurrentDb(std::move(connection)));
}

QString clsCurrentDb::connectionName() const
{
    return m_connection ? m_connection->name() : m_name;
}

bool clsCurrentDb::mayWrite(const QString& table)
{
    requireOpen(QString());
    return m_connection->mayWrite(table);
}

int clsCurrentDb::State() const
{
    return m_open ? adStateOpen : adStateClosed;
}

void clsCurrentDb::Class_Initialize()
{
    open(false);
}

void clsCurrentDb::open(bool waitForLocks)
{
    // A gateway over a connection given to it has nothing to open again.
    if (m_given)
        return;
    // Any failure from here on ends the opening silently; the reason waits for the next statement.
    Class_Terminate();
    m_conninfo.clear();
    m_openProblem.reset();
    const QString server = g_serverLocator ? g_serverLocator().trimmed() : QString();
    m_onServer = !server.isEmpty();
    if (m_onServer) {
        openServer(server);
        return;
    }
    // The locator may find a server: the user may name one when asked for the file.
    m_path = g_locator ? g_locator() : QString();
    if (isServerAddress(m_path)) {
        m_onServer = true;
        openServer(m_path);
        return;
    }
    if (m_path.isEmpty()) {
        m_openProblem = DbError(DbError::NotOpen, QStringLiteral("no database file named"));
        return;
    }
    const DbFile::Kind kind = DbFile::probe(m_path);
    if (kind != DbFile::Kind::SQLite) {
        m_openProblem = DbFile::problem(kind, m_path);
        return;
    }
    // A connection that only reads cannot undo a write another workstation left unfinished.
    if (g_readOnly) {
        if (std::optional<DbError> interrupted = DbFile::recoverInterruptedWrite(m_path)) {
            m_openProblem = *interrupted;
            return;
        }
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_path);
        if (g_readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            m_openProblem = DbError::fromSql(db.lastError(), {}, m_path);
        } else {
            m_open = true;
            sqlite3* sqlite = SqliteConnection::handleOf(db);
            m_connection = std::make_shared<SqliteConnection>(m_name, m_path, sqlite);
            m_connection->setWorker(g_worker, g_workstation);
            Connection::makeCurrent(m_connection);
            if (sqlite) {
                refuseQuotedStrings(sqlite);
                // From here on every wait for another workstation, the checks of the file
                // included, is the program's own: once per step, shown, and open to 取消.
                auto wait = std::make_unique<LockWait>(waitForLocks ? g_busyTimeout : 0);
                wait->install(sqlite);
                m_connection->setLockWait(std::move(wait));
            }
            // The engine opens at once; the loop only matters for an engine that connects slowly.
            while (State() == adStateConnecting)
                QCoreApplication::processEvents();
            Schema::Problem problem;
            QString why;
            if (g_readOnly && !upgradeNeedsNoWrite(db, &why)) {
                m_openProblem = DbError(DbError::NeedsUpgrade, why, {}, m_path);
                m_open = false;
                db.close();
            } else if (!Schema::checkAndUpgrade(db, &problem)) {
                switch (problem.kind) {
                case Schema::Problem::NotOurs:
                    m_openProblem = DbError(DbError::NotADatabase, problem.text, {}, m_path);
                    break;
                case Schema::Problem::Newer:
                    m_openProblem = DbError(DbError::NewerVersion, problem.text, {}, m_path);
                    break;
                default:
                    m_openProblem = problem.engineError.isValid()
                        ? DbError::fromSql(problem.engineError, {}, m_path)
                        : DbError(DbError::NotADatabase, problem.text, {}, m_path);
                    break;
                }
                m_open = false;
                db.close();
            }
            // Checked: from now on every step waits its full time.
            if (m_open && m_connection->lockWait())
                m_connection->lockWait()->setLimit(g_busyTimeout);
            // The file's pages are checked while the user goes on; nothing is written until they
            // passed. A small file is done in a moment, before anything is read.
            if (m_open && !g_readOnly) {
                auto check = std::make_shared<FileCheck>(m_path);
                for (int i = 0; i < 30 && check->state() == FileCheck::State::Running; ++i)
                    QThread::msleep(10);
                m_connection->setFileCheck(check);
            }
        }
    }
    if (!m_open) {
        if (m_connection)
            m_connection->markClosed();
        m_connection.reset();
        QSqlDatabase::removeDatabase(m_name);
    }
}

void clsCurrentDb::openServer(QString conninfo)
{
    m_path.clear();
    m_conninfo = conninfo;
    for (;;) {
        try {
            auto connection = std::make_shared<PgConnection>(m_name, conninfo, g_password);
            m_path = connection->location();
            connection->setLockTimeout(g_busyTimeout);
            Schema::Problem problem;
            if (!Schema::checkServer(*connection, &problem)) {
                m_openProblem = DbError(problem.kind == Schema::Problem::Newer ? DbError::NewerVersion
                        : problem.kind == Schema::Problem::NeedsUpgrade            ? DbError::NeedsUpgrade
                                                                                   : DbError::NotADatabase,
                    problem.text, {}, m_path);
                connection->markClosed();
                return;
            }
            // A tool that only reports reads in transactions that cannot write.
            if (g_readOnly)
                connection->execute(QStringLiteral("SET default_transaction_read_only = on"), {});
            m_connection = connection;
            m_connection->setWorker(g_worker, g_workstation);
            Connection::makeCurrent(m_connection);
            m_open = true;
            return;
        } catch (const DbError& e) {
            m_path = e.path();
            if (e.kind() == DbError::PasswordNeeded && g_passwordPrompt) {
                const bool refused = !g_password.isEmpty();
                const QString why = refused
                    ? e.userMessage() + QStringLiteral("刚才输入的密码不对,请重新输入:")
                    : e.userMessage() + QStringLiteral("请输入密码:");
                const std::optional<QString> answer = g_passwordPrompt(why);
                if (answer && !answer->isEmpty()) {
                    g_password = *answer;
                    continue;
                }
            }
            m_openProblem = e;
            return;
        }
    }
}

void clsCurrentDb::Class_Terminate()
{
    m_openProblem.reset();
    m_open = false;
    if (m_connection) {
        m_connection->markClosed();
        m_connection.reset();
    }
    if (m_given || !QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

void clsCurrentDb::requireOpen(const QString& statement)
{
    if (m_open)
        return;
    // An opening that failed is tried again: the lock of another workstation may be gone, the
    // file back in its place. This is where a lock is waited for, once; the silent opening before
    // it did not wait, so that a user at the login waits once, not twice. A connection closed on
    // purpose stays closed.
    if (m_openProblem)
        open(true);
    if (m_open)
        return;
    if (!m_openProblem)
        throw DbError(DbError::NotOpen, QStringLiteral("connection closed"), statement);
    DbError e = *m_openProblem;
    throw DbError(e.kind(), e.engineText(), statement, e.path());
}

Connection& clsCurrentDb::connection()
{
    requireOpen(QString());
    return *m_connection;
}

RecordsetPtr clsCurrentDb::OpenRecordset(const QString& statement, const QVariantList& params, int, int)
{
    const QString text = cleaned(statement);
    requireOpen(text);
    return Recordset::open(m_connection, text, params);
}

int clsCurrentDb::ExeSql(const QString& statement, const QVariantList& params)
{
    requireOpen(statement);
    m_connection->requireSound();
    if (m_connection->inTransaction() || g_readOnly)
        return m_connection->execute(statement, params);
    // A write of its own is a writing transaction of its own, so that the trail knows who made it.
    Connection::Transaction transaction(*m_connection);
    const int changed = m_connection->execute(statement, params);
    transaction.commit();
    return changed;
}

void clsCurrentDb::setWorker(const QString& user, const QString& workstation)
{
    g_worker = user;
    g_workstation = workstation;
    if (hasShared() && shared().m_connection)
        shared().m_connection->setWorker(user, workstation);
}

QVariant clsCurrentDb::firstValue(const QString& statement, const QVariantList& params)
{
    const QString text = cleaned(statement);
    requireOpen(text);
    return m_connection->value(text, params);
}

clsCurrentDb::Transaction::Transaction(clsCurrentDb& db)
    : m_guard(db.connection())
{
}

void clsCurrentDb::preferMappedReads()
{
    if (!m_onServer)
        firstValue(QStringLiteral("PRAGMA mmap_size = 1073741824"));
}

qint64 clsCurrentDb::changeCount()
{
    return firstValue(QStringLiteral("PRAGMA data_version")).toLongLong();
}
