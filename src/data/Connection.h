#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class Cursor;
class FileCheck;
class LockWait;

// One open connection to the database and the transaction it is in. The gateway owns it and makes
// it the current one of its name while it is open. Record sets find the current connection by
// name each time they write, so that a set opened before the gateway closed and reopened the file
// (around a backup, after a re-login that could not start) goes on writing through the new one.
//
// Writing transactions nest: the outermost takes the write lock at once (BEGIN IMMEDIATE, so that
// a check and the write it allows happen under one lock), an inner one is a savepoint. Work that
// must wait until its write is really in the file (a record set taking a new row into its copy)
// is registered with afterCommit() and runs only once the outermost transaction has committed;
// a rollback drops it.
class Connection
{
public:
    Connection(const QString& connectionName, const QString& location);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The connection of that name that is open now, or nothing.
    static std::shared_ptr<Connection> current(const QString& connectionName);
    static void makeCurrent(const std::shared_ptr<Connection>& connection);

    QString name() const { return m_name; }
    // How this connection waits for other workstations' locks; the connection owns it.
    void setLockWait(std::unique_ptr<LockWait> wait);
    LockWait* lockWait() const { return m_wait.get(); }
    // A DbError when the connection may not be used now: it is waiting for another workstation's
    // lock and the window handles events meanwhile, or the file was found damaged.
    void requireIdle() const;
    // The check of the file the connection opened; nothing is written before it has passed.
    void setFileCheck(std::shared_ptr<FileCheck> check);
    // Waits, shown, until the file check has ended; a DbError when the file is damaged or the user
    // gave up waiting.
    void requireSound();
    // The end of a statement's run, for the waiting.
    void statementDone() const;
    // The database file, for messages.
    QString location() const { return m_location; }

    bool isOpen() const { return m_open; }
    void markClosed();

    // The rows of a statement, read straight from the engine; a DbError when it refuses it.
    virtual std::unique_ptr<Cursor> openCursor(const QString& statement, const QVariantList& params) = 0;
    // The engine's name for a row's identity in that plain table, asked for before the table's own
    // columns so that a set can write a row back ("rowid" for SQLite, the table's key column on a
    // server); empty when the table has none.
    virtual QString rowIdentity(const QString& table) = 0;

    // Runs one statement that returns no rows; the number of rows it changed. A DbError when the
    // engine refuses it.
    virtual int execute(const QString& statement, const QVariantList& params) = 0;
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant value(const QString& statement, const QVariantList& params);

    // Whether this connection may add, change and delete rows of the table. On a file whoever opens
    // it may write it; on a server the role connected may have been given less.
    virtual bool mayWrite(const QString& table);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return !m_levels.empty(); }

    // Runs the action once the outermost transaction has committed, or at once when no
    // transaction is open.
    void afterCommit(std::function<void()> action);

    // Who works through this connection: the program's user and the workstation, which the
    // database's trail records with every change. Without one, changes are recorded as made from
    // outside the program.
    void setWorker(const QString& user, const QString& workstation);
    QString workerName() const { return m_worker; }
    QString workstation() const { return m_workstation; }

    // A writing transaction for the length of a scope: rolled back unless committed.
    class Transaction
    {
    public:
        explicit Transaction(Connection& connection);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        Connection& m_connection;
        bool m_done = false;
    };

protected:
    void setLocation(const QString& location) { m_location = location; }
    // The statements that start the outermost writing transaction, in order.
    virtual QStringList beginWriting();
    // Runs a statement of the transaction guard (BEGIN, SAVEPOINT, COMMIT, ROLLBACK).
    virtual void control(const QString& statement);
    // Said to the database at the start of the outermost writing transaction and just before it
    // commits: who is working, for the trail.
    virtual void startWork() { }
    virtual void endWork() { }
    // The connection is closed: whatever it holds of the engine's goes now.
    virtual void closing() { }
    // The worker changed.
    virtual void workerChanged() { }

private:
    QString m_name;
    QString m_location;
    QString m_worker;
    QString m_workstation;
    bool m_open = true;
    std::unique_ptr<LockWait> m_wait;
    std::shared_ptr<FileCheck> m_check;
    // One entry per open level, outermost first: the actions waiting for that level's commit.
    std::vector<std::vector<std::function<void()>>> m_levels;
};

using ConnectionPtr = std::shared_ptr<Connection>;
