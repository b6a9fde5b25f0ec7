#pragma once

#include "Connection.h"
#include "DbError.h"
#include "Recordset.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// The one gateway to the database file. The program holds one shared instance, created on
// first use (which opens the file) and emptied by release(). Opening never reports anything;
// when it fails, the next statement run through the gateway tries to open the file again (the
// other workstation's lock may be gone, the share reachable again) and, failing again, throws a
// DbError saying why. After Class_Terminate statements fail until Class_Initialize.
class clsCurrentDb
{
public:
    enum ConnectionState { adStateClosed = 0, adStateOpen = 1, adStateConnecting = 2 };

    // The shared instance, created (and so opened) when there is none.
    static clsCurrentDb& shared();
    static bool hasShared();
    // Empties the shared slot, which closes the connection.
    static void releaseShared();

    // Where the database file is; installed by the common module at start-up.
    static void setLocator(std::function<QString()> locator);
    // The database server the settings name (a libpq connection string or URI), or an empty text
    // for an office on a file; asked at every opening before the file. Installed by the common
    // module at start-up.
    static void setServerLocator(std::function<QString()> locator);
    // Asks for the server's password when the server wants one that neither the connection string
    // nor libpq's password file gives: `why` says which server and, after a refusal, that the
    // password was wrong. Returns nothing when the user cancels. The answer is kept in memory only,
    // for the reconnections of this run.
    static void setPasswordPrompt(std::function<std::optional<QString>(const QString& why)> prompt);
    // Whether a location names a database server, a URI (postgresql://...) or a libpq connection
    // string (host=... dbname=...), rather than a file. The file locator may give one too.
    static bool isServerAddress(const QString& location);
    // Forgets the password typed for the server.
    static void forgetPassword();
    // How long a step (a transaction, or a statement outside one) waits in all for another
    // workstation's lock before it gives up.
    static void setBusyTimeout(int milliseconds);
    static int busyTimeout();
    // Opens the file for reading only, for tools that report on a database and must never
    // change it (no journal, no upgrade). Takes effect at the next opening.
    static void setReadOnly(bool readOnly);
    // Who works through the program's connection (the user logged in, the workstation), which the
    // database's trail records with every change; kept for the connections opened later too.
    static void setWorker(const QString& user, const QString& workstation);
    static bool readOnly();

    clsCurrentDb();
    // A gateway of its own beside the shared one, under a connection name of its own, for a
    // program that reads from several threads at once: each thread opens one and uses only it.
    explicit clsCurrentDb(const QString& connectionName);
    ~clsCurrentDb();
    // A gateway of its own to the same server database as another of the server's roles, for the
    // one piece of work the role this gateway connected as may not do: statements, record sets and
    // transactions go through its own connection, which nothing else writes through, until it is
    // closed or destroyed; it never reopens. The password is used for the login and kept nowhere
    // else. A DbError saying why when the server refuses the role (PasswordNeeded for a wrong or
    // missing password), or when this gateway is on a file.
    std::unique_ptr<clsCurrentDb> openAsRole(const QString& role, const QString& password);
    clsCurrentDb(const clsCurrentDb&) = delete;
    clsCurrentDb& operator=(const clsCurrentDb&) = delete;

    // The statement is trimmed and stripped of every ";"; the parameters are bound unchanged.
    // Every caller reads client-side, editable sets (cursor type 1, lock type 3).
    RecordsetPtr OpenRecordset(
        const QString& statement, const QVariantList& params = {}, int cursorType = 1, int lockType = 3);
    void Class_Initialize();
    // Runs one INSERT, UPDATE or DELETE as written; returns the number of rows it changed.
    int ExeSql(const QString& statement, const QVariantList& params = {});
    void Class_Terminate();

    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant firstValue(const QString& statement, const QVariantList& params = {});

    int State() const;
    // The database file, or for a server "postgresql://host/database".
    QString databasePath() const { return m_path; }
    // Whether the database is on a server.
    bool onServer() const { return m_onServer; }
    // Why the last opening failed, in the user's words; empty after a successful one.
    QString openError() const { return m_openProblem ? m_openProblem->userMessage() : QString(); }
    // Whether the role connected may add, change and delete rows of the table; always on a file.
    bool mayWrite(const QString& table);
    // For a reader that reads much of the database again and again: a file is mapped into memory,
    // so that its pages are read where the system keeps them rather than copied in one by one. A
    // server's connection has nothing of the kind.
    void preferMappedReads();
    // Whether the engine tells when anyone commits a change to the database (a file does, a server
    // does not), for a reader that keeps what it made until then: where it does not, everything is
    // read anew.
    bool countsChanges() const { return !m_onServer; }
    // A number that changes with every change committed, by any connection; only where the engine
    // counts changes.
    qint64 changeCount();
    QString connectionName() const;
    // The open connection; a DbError saying why when there is none.
    Connection& connection();

    // All statements between begin and commit succeed or none does. BEGIN IMMEDIATE takes the
    // write lock at once: a plain BEGIN that later upgrades fails under contention. Inside another
    // transaction it is a savepoint of that one.
    class Transaction
    {
    public:
        explicit Transaction(clsCurrentDb& db);
        void commit() { m_guard.commit(); }

    private:
        Connection::Transaction m_guard;
    };

private:
    explicit clsCurrentDb(ConnectionPtr connection);
    void requireOpen(const QString& statement);
    // Opens the file; a silent opening does not wait for another workstation's lock.
    void open(bool waitForLocks);
    void openServer(QString conninfo);
    QString m_name;
    bool m_open = false;
    ConnectionPtr m_connection;

    QString m_path;
    bool m_onServer = false;
    // The server's connection string as the settings gave it, for a second connection to it.
    QString m_conninfo;
    // Over a connection given to it rather than the program's own: it never opens one.
    bool m_given = false;
    std::optional<DbError> m_openProblem;
};
