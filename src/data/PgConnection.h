#pragma once

#include "Connection.h"
#include "Cursor.h"

#include <QHash>
#include <QVector>
#include <functional>

class PgCursor;
struct pg_conn;
struct pg_result;

// A connection to the office's PostgreSQL server through libpq, opened from a libpq connection
// string or URI (the settings file's DataBaseServer= line). Statements, the transaction guard and
// the rows of a record set all go through libpq: the program's `?` placeholders become $1, $2, ...,
// values are sent as text (dates as their stored text, true and false as 1 and 0) and converted by
// the server, which refuses what the column cannot hold, as SQLite's checks do.
//
// Writing transactions serialise the writers as BEGIN IMMEDIATE does on a file: the first statement
// locks the charges table in SHARE ROW EXCLUSIVE mode, which lets readers through and keeps every
// other writer out until commit, so that a check and the write it allows happen under one lock.
// The users table, which the clerks' role may only read, is locked beside it by a role that may
// write users; the office's user-management role, which may write nothing else, locks it alone.
// So a check of the users and the change it allows are one step against every other writer of
// users, whichever role each connected as.
class PgConnection : public Connection
{
public:
    // Connects; a DbError saying why when the server cannot be reached or refuses the login
    // (PasswordNeeded when it asks for a password the connection string and libpq's password file
    // do not give). The password, when given, is used as it is and kept nowhere else. A role, when
    // given, is the one the connection logs in as, whatever the connection string names.
    PgConnection(const QString& connectionName, const QString& conninfo, const QString& password = {},
        const QString& role = {});
    ~PgConnection() override;

    // Asked of the server: the role's rights on the table (all three of adding, changing and
    // deleting rows). False for a table the database does not have.
    bool mayWrite(const QString& table) override;

    std::unique_ptr<Cursor> openCursor(const QString& statement, const QVariantList& params) override;
    // The table's primary key column, asked of the server once per table.
    QString rowIdentity(const QString& table) override;
    int execute(const QString& statement, const QVariantList& params) override;

    pg_conn* handle() const { return m_conn; }
    // How long a statement waits for another workstation's lock before it gives up (and the step
    // is refused as on a locked file); kept across reconnections.
    void setLockTimeout(int milliseconds);
    // Where a result column comes from: looked up once per table in the catalogue.
    Cursor::Origin originOf(unsigned tableOid, int column);
    // A failed result as a DbError; the result is cleared.
    [[noreturn]] void fail(pg_result* result, const QString& statement) const;
    // Sends a statement with its values; false when it could not be sent.
    bool send(const QString& statement, const QVariantList& params);

    // The cursor whose rows are coming in now. Before anything else is sent, it takes the rest of
    // them: the server sends one result at a time on a connection.
    void setStreaming(PgCursor* cursor) { m_streaming = cursor; }
    void streamEnded(PgCursor* cursor)
    {
        if (m_streaming == cursor)
            m_streaming = nullptr;
    }
    void settle();

    // A statement written for the program (and SQLite) as the server takes it: the `?`
    // placeholders as $1, $2, ... (a question mark inside quotes stays), `IS ?` as IS NOT DISTINCT
    // FROM, and quoted ASCII names in lower case, as the server keeps the schema's names.
    static QString numbered(const QString& statement);

    // Whether the server has a transaction open on this connection, whoever began it.
    bool inServerTransaction() const;

    // Runs a `COPY ... FROM STDIN` statement and sends it the rows in COPY's text format: `more`
    // appends the next lines to the buffer it is given and returns false once it has given the
    // last. Rows go in large pieces rather than one statement each, which is what makes a copy of
    // a million charges take seconds instead of minutes. The number of rows the server took; a
    // DbError when it refused one, and then it has taken none. An exception out of `more` stops
    // the COPY the same way and goes on to the caller.
    qint64 copyIn(const QString& statement, const std::function<bool(QByteArray& lines)>& more);
    // A text as one field of COPY's text format: the backslash and the characters that end a field
    // or a line are written as escapes.
    static void appendCopyText(QByteArray& line, QByteArrayView text);

protected:
    QStringList beginWriting() override;
    void workerChanged() override;
    void control(const QString& statement) override;
    void takeWriteLock(const QString& statement);

private:
    // The session as the program wants it, set again after every reconnection.
    void setUpSession();
    // A connection the server or the network dropped is made again before the next statement,
    // unless a transaction was open on it: that transaction is gone, and the statement that meets
    // the loss reports it once.
    void reconnectIfLost();
    // The tables a writing step locks: see the class's description.
    QString writeLocks();

    struct Column
    {
        QString name;
        bool isDate = false;
    };
    struct Table
    {
        QString name;
        QHash<int, Column> columns;
    };

    pg_conn* m_conn = nullptr;
    PgCursor* m_streaming = nullptr;
    int m_lockTimeout = 0;
    // The tables a writing step locks first, as LOCK TABLE names them; worked out at the first
    // writing step once the database has the program's tables.
    QString m_writeLocks;
    QHash<unsigned, Table> m_tables;
    QHash<QString, QString> m_identities;
};
