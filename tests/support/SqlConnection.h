#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class PgConnection;

// A database file (or, given a connection string, a server database) opened on a connection of its own, apart
// from the program's gateway: for seeding and checking a test's database, looking into backups, and playing
// another workstation. A statement that fails stops the test program with the engine's error.
class SqlConnection
{
public:
    explicit SqlConnection(const QString& pathOrServer);
    // On a server database, through a connection that is open already.
    explicit SqlConnection(std::shared_ptr<PgConnection> server);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Runs the statement; returns the first column of the first row, if any.
    QVariant exec(const QString& sql, const QVariantList& params = {}) const;
    QVariant value(const QString& sql, const QVariantList& params = {}) const { return exec(sql, params); }
    int count(const QString& table, const QString& where = {}, const QVariantList& params = {}) const;
    // Runs a statement the database is expected to refuse, as someone with the database and its
    // shell would run it; returns the engine's words of the refusal, or an empty text when the
    // statement went through.
    QString refusal(const QString& sql, const QVariantList& params = {}) const;
    // The server connection, to be used again once the test is over; null on a file.
    std::shared_ptr<PgConnection> server() const { return m_server; }

private:
    QString m_name;
    std::shared_ptr<PgConnection> m_server;
};
