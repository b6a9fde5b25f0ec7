#include "ServerDatabase.h"

#include "NewDatabaseFile.h"

#include <DbError.h>
#include <PasswordHash.h>
#include <PgConnection.h>
#include <Schema.h>
#include <SqliteConnection.h>
#include <SqliteCursor.h>

#include <QSqlDatabase>
#include <QUuid>
#include <charconv>
#include <memory>
#include <sqlite3.h>

namespace ServerDatabase {

namespace {

const QString kConnection = QStringLiteral("estate-server-tool");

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

// A failure as the user reads it: the cause in the program's language, the engine's words after it.
QString described(const DbError& e)
{
    return e.userMessage() + QStringLiteral(" (") + e.engineText() + QLatin1Char(')');
}

// The schema's statements, but those left out.
void makeSchema(PgConnection& server, const QStringList& leftOut = {})
{
    for (const QString& sql : Schema::serverStatements()) {
        if (!leftOut.contains(sql))
            server.execute(sql, {});
    }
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
        if (error->isEmpty())
            *error = described(e);
        return false;
    }
}

// The program's tables, in the order the schema makes them.
QStringList programTables()
{
    return Schema::tableNames() + Schema::addedTableNames();
}

// A column name as a statement writes it on either engine: an ASCII name bare, which the server
// folds as it folded the schema's, any other quoted.
QString columnName(QString name)
{
    bool bare = !name.isEmpty();
    for (const QChar c : name)
        bare = bare && c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    if (bare)
        return name;
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A table's ID column on the server and the last ID its sequence has given (0 when none yet).
struct Identity
{
    QString table;
    QString column;
    qint64 lastGiven = 0;
};

QList<Identity> identities(PgConnection& server)
{
    std::unique_ptr<Cursor> c = server.openCursor(
        QStringLiteral("SELECT c.relname, a.attname, coalesce(pg_sequence_last_value(pg_get_serial_sequence("
                       "format('%I.%I', n.nspname, c.relname), a.attname)::regclass), 0) "
                       "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON "
                       "n.oid = c.relnamespace WHERE n.nspname = 'public' AND a.attidentity <> ''"),
        {});
    QList<Identity> found;
    while (c->next())
        found.append({Schema::spelling(c->text(0)), c->text(1), c->integer(2)});
    return found;
}

// How much of a table goes to the server in one piece of a COPY.
constexpr qsizetype kCopyPiece = 1 << 20;

template <typename Number> void appendNumber(QByteArray& line, Number n)
{
    char text[32];
    // Shortest text that reads back as the same number.
    const auto written = std::to_chars(text, text + sizeof text, n);
    line.append(text, written.ptr - text);
}

// A row of the file as a line of COPY's text format; the server turns each field into its column's
// type and refuses what the column cannot hold.
void appendCopyLine(QByteArray& lines, const Cursor& row)
{
    for (int i = 0; i < row.columnCount(); ++i) {
        if (i > 0)
            lines += '\t';
        switch (row.type(i)) {
        case Cursor::Type::Null:
            lines += "\\N";
            break;
        case Cursor::Type::Integer:
            appendNumber(lines, row.integer(i));
            break;
        case Cursor::Type::Real:
            appendNumber(lines, row.real(i));
            break;
        case Cursor::Type::Text:
        case Cursor::Type::Blob:
            PgConnection::appendCopyText(lines, row.bytes(i));
            break;
        }
    }
    lines += '\n';
}

// Every row of a table of the file into the same table on the server, as one COPY.
void copyTableToServer(sqlite3* file, const QString& path, const QString& table, PgConnection& server)
{
    SqliteCursor rows(file, QStringLiteral("SELECT * FROM ") + table, {}, path);
    QStringList columns;
    for (int i = 0; i < rows.columnCount(); ++i)
        columns << columnName(rows.columnName(i));
    // The first rows the schema gives are the file's to give.
    server.execute(QStringLiteral("DELETE FROM ") + table, {});
    server.copyIn(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QLatin1String(", "))),
        [&rows](QByteArray& lines) {
            while (lines.size() < kCopyPiece) {
                if (!rows.next())
                    return false;
                appendCopyLine(lines, rows);
            }
            return true;
        });
}

// A statement on the file that returns no rows.
void runOnFile(sqlite3* file, const QString& path, const QString& statement, const QVariantList& params = {})
{
    SqliteCursor(file, statement, params, path).next();
}

// Every row of a table on the server into the same table of the new file, with the engine's own
// calls: a text goes in as the UTF-8 it came as, a number as the number it is.
void copyTableToFile(PgConnection& server, const QString& table, sqlite3* file, const QString& path)
{
    QStringList columns;
    {
        SqliteCursor info(file, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}, path);
        while (info.next())
            columns << columnName(info.text(0));
    }
    const QString identity = server.rowIdentity(table);
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1String(", ")), table)
        + (identity.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + identity);
    const QString insert
        = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(table, columns.join(QLatin1String(", ")),
                  QStringList(columns.size(), QStringLiteral("?")).join(QLatin1String(", ")));

    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = insert.toUtf8();
    const auto failed = [&](int code) {
        const int extended = sqlite3_extended_errcode(file);
        return DbError::fromEngine(
            extended ? extended : code, QString::fromUtf8(sqlite3_errmsg(file)), insert, path);
    };
    if (const int rc = sqlite3_prepare_v2(file, sql.constData(), int(sql.size()), &statement, nullptr);
        rc != SQLITE_OK)
        throw failed(rc);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, &sqlite3_finalize);

    const std::unique_ptr<Cursor> rows = server.openCursor(select, {});
    const int n = rows->columnCount();
    while (rows->next()) {
        for (int i = 0; i < n; ++i) {
            int rc = SQLITE_OK;
            switch (rows->type(i)) {
            case Cursor::Type::Null:
                rc = sqlite3_bind_null(statement, i + 1);
                break;
            case Cursor::Type::Integer:
                rc = sqlite3_bind_int64(statement, i + 1, rows->integer(i));
                break;
            case Cursor::Type::Real:
                rc = sqlite3_bind_double(statement, i + 1, rows->real(i));
                break;
            case Cursor::Type::Text: {
                // Valid until the cursor moves on, which is after the row is written. An empty
                // text must not come as no pointer at all, which the engine would take for NULL.
                const QByteArrayView text = rows->bytes(i);
                rc = sqlite3_bind_text64(statement, i + 1, text.data() ? text.data() : "",
                    sqlite3_uint64(text.size()), SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
            case Cursor::Type::Blob: {
                // Decoded into one buffer that the next cell's decoding overwrites: copied.
                const QByteArrayView bytes = rows->bytes(i);
                rc = sqlite3_bind_blob64(statement, i + 1, bytes.data() ? bytes.data() : "",
                    sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            }
            if (rc != SQLITE_OK)
                throw failed(rc);
        }
        if (const int rc = sqlite3_step(statement); rc != SQLITE_DONE)
            throw failed(rc);
        sqlite3_reset(statement);
    }
}

// The schema version the server database records, refused unless it is this program's.
QString otherVersion(PgConnection& server)
{
    // The version is kept on the users' table: without it, there is none to ask for.
    std::unique_ptr<Cursor> c
        = server.openCursor(QStringLiteral("SELECT to_regclass('tblUser') IS NOT NULL"), {});
    const bool users = c->next() && c->integer(0) != 0;
    c.reset();
    if (users)
        c = server.openCursor(QString::fromLatin1(Schema::kServerVersionQuery), {});
    const QString version = users && c->next() ? c->text(0) : QString();
    if (version.isEmpty())
        return QStringLiteral("服务器上的数据库 %1 不是本程序的数据库").arg(server.location());
    if (version.toInt() != Schema::kVersion)
        return QStringLiteral("服务器上的数据库 %1 是第 %2 版的格式,本程序用第 %3 版,不能复制")
            .arg(server.location(), version)
            .arg(Schema::kVersion);
    return {};
}

// Fills the new file, in one transaction on it, from the server's open snapshot.
bool fillFromServer(PgConnection& server, QSqlDatabase& db, const QString& path, QString* error)
{
    // The server's rows are the record as it stands: the rules the file keeps come after them.
    if (!Schema::create(db, error, Schema::Guards::Later)) {
        *error = QStringLiteral("无法建立数据库文件: ") + *error;
        return false;
    }
    sqlite3* file = SqliteConnection::handleOf(db);
    try {
        runOnFile(file, path, QStringLiteral("BEGIN IMMEDIATE"));
        for (const QString& table : programTables()) {
            // The first rows the schema gives are the server's to give.
            runOnFile(file, path, QStringLiteral("DELETE FROM ") + table);
            copyTableToFile(server, table, file, path);
        }
        // Each table's next ID follows the highest the server has given, which a deleted row's
        // may be, and the highest the table holds.
        runOnFile(file, path, QStringLiteral("DELETE FROM sqlite_sequence"));
        for (const Identity& id : identities(server)) {
            runOnFile(file, path,
                QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, last FROM (SELECT "
                               "max(coalesce((SELECT max(%2) FROM %1), 0), ?) AS last) WHERE last > 0")
                    .arg(id.table, columnName(id.column)),
                {id.table, id.lastGiven});
        }
        runOnFile(file, path, QStringLiteral("COMMIT"));
        if (!Schema::makeGuards(db, error)) {
            *error = QStringLiteral("无法建立数据库文件: ") + *error;
            return false;
        }
        return true;
    } catch (const DbError& e) {
        sqlite3_exec(file, "ROLLBACK", nullptr, nullptr, nullptr);
        *error = QStringLiteral("复制没有完成,没有留下文件: ") + described(e);
        return false;
    }
}

} // namespace

bool create(const QString& conninfo, const QString& adminName, const QString& adminPassword, QString* error)
{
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
    const QString fileConnection
        = QStringLiteral("estate-copy-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fileConnection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        sqlite3* file = db.open() ? SqliteConnection::handleOf(db) : nullptr;
        if (!file) {
            *error = QStringLiteral("无法打开数据库文件: ") + path;
        } else {
            ok = inOneTransaction(*server, error, [&] {
                // One read transaction on the file: the copy is of one moment, whoever writes
                // meanwhile.
                runOnFile(file, path, QStringLiteral("BEGIN"));
                const QStringList indexes = Schema::serverIndexStatements();
                makeSchema(*server, indexes);
                for (const QString& table : programTables())
                    copyTableToServer(file, path, table, *server);
                for (const QString& sql : indexes)
                    server->execute(sql, {});
                // Each table's next ID above the highest it holds or has ever given (a file keeps
                // the IDs of deleted rows given).
                QHash<QString, qint64> lastGiven;
                {
                    SqliteCursor given(
                        file, QStringLiteral("SELECT name, seq FROM sqlite_sequence"), {}, path);
                    while (given.next())
                        lastGiven.insert(given.text(0).toLower(), given.integer(1));
                }
                runOnFile(file, path, QStringLiteral("COMMIT"));
                for (const Identity& id : identities(*server)) {
                    const qint64 last = lastGiven.value(id.table.toLower(), 0);
                    server->execute(
                        QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), greatest((SELECT "
                                       "max(%2) FROM %1), ?::bigint, 1), (SELECT max(%2) FROM %1) IS "
                                       "NOT NULL OR ?::bigint > 0)")
                            .arg(id.table, columnName(id.column)),
                        {id.table, id.column, last, last});
                }
                // The planner knows the tables' sizes from the first query on, not only once the
                // server's own background work has looked at them.
                server->execute(QStringLiteral("ANALYZE"), {});
            });
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(fileConnection);
    return ok;
}

bool copyToFile(const QString& conninfo, const QString& path, QString* error)
{
    // Refused before the server is asked anything.
    const QString refusal = NewDatabaseFile::checkTarget(path);
    if (!refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    const std::unique_ptr<PgConnection> server = connect(conninfo, error);
    if (!server)
        return false;
    return copyToFile(*server, path, error);
}

bool copyToFile(PgConnection& server, const QString& path, QString* error)
{
    const QString refusal = NewDatabaseFile::checkTarget(path);
    if (!refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    // A snapshot begun inside another transaction would be that transaction's, not one of now.
    if (server.inTransaction() || server.inServerTransaction()) {
        *error = QStringLiteral("与服务器的连接上还有未完成的事务,现在不能复制数据库");
        return false;
    }
    bool ok = false;
    try {
        // One snapshot for every table: rows that others write meanwhile are wholly in the copy or
        // not at all, and nothing is written on the server.
        server.execute(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), {});
        const QString why = otherVersion(server);
        if (!why.isEmpty())
            *error = why;
        else
            ok = NewDatabaseFile::build(
                path,
                [&](QSqlDatabase& db, QString* failure) { return fillFromServer(server, db, path, failure); },
                error);
    } catch (const DbError& e) {
        *error = described(e);
        ok = false;
    }
    try {
        // It only read: ending it either way keeps nothing.
        server.execute(QStringLiteral("COMMIT"), {});
    } catch (const DbError&) {
        // The connection is gone: the server ended the transaction itself.
    }
    return ok;
}

} // namespace ServerDatabase
