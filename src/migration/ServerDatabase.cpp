/*
 * Builds the program's schema on a PostgreSQL server, either with a first administrator row or
 * with every row copied from a SQLite file. Both public functions connect, then hand their work to
 * inOneTransaction. That function first asks unfit whether the database is empty and uses a C or
 * POSIX locale, then wraps the work in BEGIN and COMMIT and turns any DbError into a ROLLBACK and
 * a message. copyFromFile also opens the file read-only under a uniquely named Qt connection and
 * reads every table inside one file transaction. It then moves each identity column's sequence
 * past both the copied IDs and the file's sqlite_sequence.
 */
#include "ServerDatabase.h"

#include <DbError.h>
#include <PasswordHash.h>
#include <PgConnection.h>
#include <Schema.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <memory>

namespace ServerDatabase {

namespace {

const QString kConnection = QStringLiteral("estate-server-tool");

// Returns null with the engine's text in *error when no connection can be made; both callers test
// for null before going on.
std::unique_ptr<PgConnection> connect(const QString& conninfo, QString* error)
{
    try {
        return std::make_unique<PgConnection>(kConnection, conninfo);
    } catch (const DbError& e) {
        *error = QStringLiteral("无法连接数据库服务器: ") + e.engineText();
        return nullptr;
    }
}

// Why the server database cannot take the program's schema, or an empty text.
QString unfit(PgConnection& server)
{
    // Reads one row: the number of tables, views and partitioned tables in schema public, then the
    // database's ctype and collation, which are read back by index 0, 1 and 2.
    std::unique_ptr<Cursor> c = server.openCursor(
        QStringLiteral(
            "SELECT (SELECT count(*) FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace "
            "WHERE n.nspname = 'public' AND k.relkind IN ('r', 'v', 'p')), datctype, datcollate "
            "FROM pg_database WHERE datname = current_database()"),
        {});
    if (!c->next())
        return QStringLiteral("找不到数据库");
    const QString ctype = c->text(1);
    const QString collate = c->text(2);
    // A database that is not empty is refused before its locale is looked at, so running a second
    // time on the same database stops here and not at the schema statements.
    if (c->integer(0) > 0)
        return QStringLiteral("服务器上的数据库 %1 不是空的,不会覆盖").arg(server.location());
    // Only in the C locale does citext fold exactly the letters a file's NOCASE folds.
    const auto isC = [](const QString& l) { return l == QLatin1String("C") || l == QLatin1String("POSIX"); };
    if (!isC(ctype) || !isC(collate))
        return QStringLiteral("服务器上的数据库 %1 的字符类型为 %2,大小写比较会与文件不同;请这样创建数据库: "
                              "CREATE DATABASE 名称 TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C'")
            .arg(server.location(), ctype);
    return {};
}

void makeSchema(PgConnection& server)
{
    for (const QString& sql : Schema::serverStatements())
        server.execute(sql, {});
}

// Runs the work in one transaction on the server; false with the reason when anything failed.
template <typename Work> bool inOneTransaction(PgConnection& server, QString* error, Work work)
{
    try {
        const QString why = unfit(server);
        if (!why.isEmpty()) {
            *error = why;
            return false;
        }
        server.execute(QStringLiteral("BEGIN"), {});
        work();
        server.execute(QStringLiteral("COMMIT"), {});
        return true;
    } catch (const DbError& e) {
        try {
            server.execute(QStringLiteral("ROLLBACK"), {});
        } catch (const DbError&) {
            // The connection is gone: the server rolled back itself.
        }
        // A message the work placed before throwing, such as copyFromFile's unreadable-table text,
        // is kept; only an empty *error takes the DbError's own text.
        if (error->isEmpty())
            *error = e.userMessage() + QStringLiteral(" (") + e.engineText() + QLatin1Char(')');
        return false;
    }
}

} // namespace

bool create(const QString& conninfo, const QString& adminName, const QString& adminPassword, QString* error)
{
    // Checked before connecting, so an empty name or password never reaches the server; a name of
    // only blanks counts as empty.
    if (adminName.trimmed().isEmpty()) {
        *error = QStringLiteral("超级管理员的用户名不能为空");
        return false;
    }
    if (adminPassword.isEmpty()) {
        *error = QStringLiteral("密码不能为空");
        return false;
    }
    const std::unique_ptr<PgConnection> server = connect(conninfo, error);
    if (!server)
        return false;
    // The administrator row, with ID 1 and level 1, is written in the same transaction as the
    // schema, so a failure leaves neither behind.
    return inOneTransaction(*server, error, [&] {
        makeSchema(*server);
        server->execute(
            QStringLiteral("INSERT INTO tblUser (UserID, UserName, PassWord, UserLevel) VALUES (1, ?, ?, 1)"),
            {adminName, PasswordHash::hash(adminPassword)});
    });
}

bool copyFromFile(const QString& path, const QString& conninfo, QString* error)
{
    const std::unique_ptr<PgConnection> server = connect(conninfo, error);
    if (!server)
        return false;
    // A fresh UUID for each call keeps this connection's name from clashing with any other Qt
    // database connection, including one left by an earlier copy.
    const QString fileConnection
        = QStringLiteral("estate-copy-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fileConnection);
        file.setDatabaseName(path);
        file.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!file.open()) {
            *error = QStringLiteral("无法打开数据库文件: ") + path;
        } else {
            // One read transaction on the file: the copy is of one moment, whoever writes meanwhile.
            QSqlQuery(file).exec(QStringLiteral("BEGIN"));
            ok = inOneTransaction(*server, error, [&] {
                makeSchema(*server);
                const QStringList tables = Schema::tableNames() + Schema::addedTableNames();
                for (const QString& table : tables) {
                    // The first rows the schema gives are the file's to give.
                    server->execute(QStringLiteral("DELETE FROM ") + table, {});
                    QSqlQuery rows(file);
                    rows.setForwardOnly(true);
                    if (!rows.exec(QStringLiteral("SELECT * FROM ") + table)) {
                        *error = QStringLiteral("无法读取数据库文件 %1 的表 %2: %3")
                                     .arg(path, table, rows.lastError().text());
                        // The text already placed in *error is the one inOneTransaction keeps; the
                        // throw only makes it roll back.
                        throw DbError(DbError::Unknown, rows.lastError().text());
                    }
                    const QSqlRecord record = rows.record();
                    QStringList columns;
                    QStringList marks;
                    for (int i = 0; i < record.count(); ++i) {
                        const QString name = record.fieldName(i);
                        // A name with any non-ASCII character, or with a double quote, is wrapped
                        // in double quotes. For example, a column 金额 is written "金额", while UserID
                        // stays bare and so folds to lower case on the server.
                        columns << (name.contains(QLatin1Char('"')) || name.toLatin1() != name.toUtf8()
                                ? QLatin1Char('"') + name + QLatin1Char('"')
                                : name);
                        marks << QStringLiteral("?");
                    }
                    // OVERRIDING SYSTEM VALUE lets the file's own ID values go into identity
                    // columns, which would otherwise generate their own values.
                    const QString insert
                        = QStringLiteral("INSERT INTO %1 (%2) OVERRIDING SYSTEM VALUE VALUES (%3)")
                              .arg(table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
                    QVariantList values;
                    while (rows.next()) {
                        values.clear();
                        for (int i = 0; i < record.count(); ++i)
                            values << rows.value(i);
                        server->execute(insert, values);
                    }
                }
                // Each table's next ID above the highest it holds or has ever given (a file keeps
                // the IDs of deleted rows given).
                QSqlQuery given(file);
                QHash<QString, qint64> lastGiven;
                // sqlite_sequence exists only in a file with an AUTOINCREMENT table; when the
                // query fails, every lastGiven stays 0. The names are stored lower-cased so they
                // can be looked up by the table names pg_class returns.
                if (given.exec(QStringLiteral("SELECT name, seq FROM sqlite_sequence"))) {
                    while (given.next())
                        lastGiven.insert(given.value(0).toString().toLower(), given.value(1).toLongLong());
                }
                std::unique_ptr<Cursor> keys = server->openCursor(
                    QStringLiteral(
                        "SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = "
                        "a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
                        "'public' AND a.attidentity <> ''"),
                    {});
                QList<QPair<QString, QString>> identities;
                while (keys->next())
                    identities.append({keys->text(0), keys->text(1)});
                keys.reset();
                for (const auto& [table, column] : identities) {
                    // For example, a table whose highest copied ID is 40 and whose file sequence
                    // says 55 gets setval(…, 55, true), so its next ID is 56. An empty table with
                    // no file sequence gets setval(…, 1, false), so its next ID is 1.
                    server->execute(
                        QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), greatest((SELECT "
                                       "max(%2) FROM %1), ?::bigint, 1), (SELECT max(%2) FROM %1) IS "
                                       "NOT NULL OR ?::bigint > 0)")
                            .arg(table, column),
                        {table, column, lastGiven.value(table, 0), lastGiven.value(table, 0)});
                }
            });
        }
        file.close();
    }
    // This runs after the QSqlDatabase handle has gone out of scope in the block above, so no copy
    // of it is alive when the connection is removed.
    QSqlDatabase::removeDatabase(fileConnection);
    return ok;
}

} // namespace ServerDatabase
