#include "Connection.h"

#include "Cursor.h"
#include "DbError.h"
#include "FileCheck.h"
#include "LockWait.h"

#include <QSqlDatabase>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Gateways of their own may open and close on several threads at once.
std::mutex g_currentLock;

std::map<QString, std::weak_ptr<Connection>>& currentConnections()
{
    static std::map<QString, std::weak_ptr<Connection>> connections;
    return connections;
}

} // namespace

std::shared_ptr<Connection> Connection::current(const QString& connectionName)
{
    const std::lock_guard<std::mutex> lock(g_currentLock);
    const auto it = currentConnections().find(connectionName);
    if (it == currentConnections().end())
        return {};
    std::shared_ptr<Connection> connection = it->second.lock();
    return connection && connection->isOpen() ? connection : nullptr;
}

void Connection::makeCurrent(const std::shared_ptr<Connection>& connection)
{
    const std::lock_guard<std::mutex> lock(g_currentLock);
    currentConnections()[connection->name()] = connection;
}

Connection::Connection(const QString& connectionName, const QString& location)
    : m_name(connectionName)
    , m_location(location)
{
}

Connection::~Connection() = default;

void Connection::setLockWait(std::unique_ptr<LockWait> wait)
{
    m_wait = std::move(wait);
}

void Connection::requireIdle() const
{
    if (m_wait && m_wait->waiting())
        throw DbError(DbError::Locked, QStringLiteral("the connection is waiting for another workstation"),
            {}, m_location);
    if (m_check && m_check->state() == FileCheck::State::Damaged)
        throw DbError(DbError::Damaged, m_check->findings(), {}, m_location);
}

void Connection::setFileCheck(std::shared_ptr<FileCheck> check)
{
    m_check = std::move(check);
}

void Connection::requireSound()
{
    if (!m_check)
        return;
    const bool waited = LockWait::waitWhile(
        LockWait::Reason::FileCheck, [this] { return m_check->state() == FileCheck::State::Running; });
    if (!waited)
        throw DbError(
            DbError::Cancelled, QStringLiteral("gave up waiting for the file check"), {}, m_location);
    if (m_check->state() == FileCheck::State::Damaged) {
        qWarning("damaged database %s: %s", qUtf8Printable(m_location), qUtf8Printable(m_check->findings()));
        throw DbError(DbError::Damaged, m_check->findings(), {}, m_location);
    }
}

void Connection::statementDone() const
{
    if (m_wait)
        m_wait->statementDone();
}

void Connection::markClosed()
{
    closing();
    m_open = false;
    m_levels.clear();
}

QVariant Connection::value(const QString& statement, const QVariantList& params)
{
    const std::unique_ptr<Cursor> rows = openCursor(statement, params);
    return rows->next() ? rows->value(0) : QVariant();
}

bool Connection::mayWrite(const QString&)
{
    return true;
}

QStringList Connection::beginWriting()
{
    // The write lock at once, so that a check and the write it allows happen under one lock.
    return {QStringLiteral("BEGIN IMMEDIATE")};
}

void Connection::control(const QString& statement)
{
    execute(statement, {});
}

void Connection::begin()
{
    if (m_levels.empty()) {
        requireSound();
        // The whole step, its BEGIN included, waits once for other workstations.
        if (m_wait)
            m_wait->beginStep();
        try {
            const QStringList statements = beginWriting();
            for (int i = 0; i < statements.size(); ++i) {
                try {
                    control(statements[i]);
                } catch (const DbError&) {
                    if (i > 0) {
                        try {
                            control(QStringLiteral("ROLLBACK"));
                        } catch (const DbError&) {
                            // The engine has ended the transaction itself: the first error counts.
                        }
                    }
                    throw;
                }
            }
            try {
                startWork();
            } catch (const DbError&) {
                try {
                    control(QStringLiteral("ROLLBACK"));
                } catch (const DbError&) {
                    // The engine has ended the transaction itself: the first error counts.
                }
                throw;
            }
        } catch (const DbError&) {
            if (m_wait)
                m_wait->endStep();
            throw;
        }
    } else
        control(QStringLiteral("SAVEPOINT level%1").arg(m_levels.size()));
    m_levels.emplace_back();
}

void Connection::setWorker(const QString& user, const QString& workstation)
{
    m_worker = user;
    m_workstation = workstation;
    workerChanged();
}

void Connection::commit()
{
    if (m_levels.empty())
        return;
    if (m_levels.size() > 1) {
        control(QStringLiteral("RELEASE SAVEPOINT level%1").arg(m_levels.size() - 1));
        // What waited for this level now waits for the one around it.
        std::vector<std::function<void()>> actions = std::move(m_levels.back());
        m_levels.pop_back();
        for (auto& action : actions)
            m_levels.back().push_back(std::move(action));
        return;
    }
    // A COMMIT the engine refuses (another workstation still reading past the timeout, a full
    // disk) leaves the transaction to the guard's rollback: nothing of it counts as written.
    endWork();
    control(QStringLiteral("COMMIT"));
    std::vector<std::function<void()>> actions = std::move(m_levels.back());
    m_levels.clear();
    if (m_wait)
        m_wait->endStep();
    for (auto& action : actions)
        action();
}

void Connection::rollback()
{
    if (m_levels.empty())
        return;
    const std::size_t level = m_levels.size();
    m_levels.pop_back();
    try {
        if (level > 1) {
            control(QStringLiteral("ROLLBACK TO SAVEPOINT level%1").arg(level - 1));
            control(QStringLiteral("RELEASE SAVEPOINT level%1").arg(level - 1));
        } else {
            control(QStringLiteral("ROLLBACK"));
        }
    } catch (const DbError&) {
        // The engine already rolled back (an I/O error, a lost connection): nothing is left to undo,
        // and no level of it stands any more.
        m_levels.clear();
    }
    if (m_levels.empty() && m_wait)
        m_wait->endStep();
}

void Connection::afterCommit(std::function<void()> action)
{
    if (m_levels.empty())
        action();
    else
        m_levels.back().push_back(std::move(action));
}

Connection::Transaction::Transaction(Connection& connection)
    : m_connection(connection)
{
    m_connection.begin();
}

Connection::Transaction::~Transaction()
{
    if (!m_done)
        m_connection.rollback();
}

void Connection::Transaction::commit()
{
    m_connection.commit();
    m_done = true;
}
