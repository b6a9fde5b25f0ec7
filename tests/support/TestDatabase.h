#pragma once

#include "SqlConnection.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>

// A fresh database file in a temporary folder, made by the same schema code as the tool. The
// folder doubles as the program's folder, so the file is found as Data.mdb beside the program.
class QSqlDatabase;

class TestDatabase
{
public:
    // fileName "Data.mdb" makes it the program's own database.
    explicit TestDatabase(const QString& fileName = QStringLiteral("Data.mdb"));
    ~TestDatabase();

    QString folder() const { return m_dir.path(); }
    // The database file; on a server run, the server database's connection string.
    QString path() const { return m_server.isEmpty() ? m_path : m_server; }
    // The file the database would be in: the program's folder's Data.mdb (or the name given).
    QString filePath() const { return m_path; }
    // The server database's connection string on a server run, otherwise empty.
    QString server() const { return m_server; }

    // Makes this file the one the shared gateway opens (through LocateDatabaseFile, with the
    // temporary folder as the program's folder) and drops any instance opened before.
    void useAsShared();

    // Runs a statement on a connection of its own; fails the test on an error. Returns the
    // first column of the first row, if any.
    QVariant exec(const QString& sql, const QVariantList& params = {}) const
    {
        return m_sql->exec(sql, params);
    }
    int count(const QString& table, const QString& where = {}, const QVariantList& params = {}) const
    {
        return m_sql->count(table, where, params);
    }
    // A statement the database should refuse, run from outside the program: the refusal's words,
    // empty when it went through.
    QString refusal(const QString& sql, const QVariantList& params = {}) const { return m_sql->refusal(sql, params); }

    // Fills the database through a connection to a database file, for code that writes files only
    // (the demo estate); on a server run the file's rows then move into a new server database,
    // which becomes this test's.
    void fillAsFile(const std::function<bool(QSqlDatabase&, QString*)>& fill);

    // Drops the rules the database keeps (its triggers): a file of an older layout, made by hand
    // from the current one, had none.
    void dropRules() const;

    // Makes the table refuse new rows (those for which the condition, on NEW, holds), as it would
    // refuse a value it cannot keep.
    void refuseInserts(const QString& table, const QString& condition = QString()) const;

    // Adds a user; a password starting with '$' is stored as given, others in hash form unless
    // plain is true.
    void addUser(const QString& name, const QString& password, int level, bool plain = false) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_server;
    std::unique_ptr<SqlConnection> m_sql;
};
