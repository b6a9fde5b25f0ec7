/*
 * Runs one SQL statement on an SQLite connection and serves its rows through the Cursor interface.
 * A constructor prepares the statement, or takes one already prepared, and binds the parameters.
 * next() then steps row by row, and the column accessors read the current row straight from the
 * engine, so they mean something only after next() returned true. Every engine failure goes
 * through fail(), which throws a DbError carrying the statement and location. The destructor hands
 * the statement to giveBack or finalises it, and only then runs done.
 */
#include "SqliteCursor.h"

#include "Bind.h"
#include "DateText.h"
#include "DbError.h"

#include <cmath>
#include <sqlite3.h>

SqliteCursor::SqliteCursor(sqlite3* db, const QString& statement, const QVariantList& params,
    const QString& location, std::function<void()> done)
    : m_db(db)
    , m_statement(statement)
    , m_location(location)
    , m_done(std::move(done))
{
    const QByteArray sql = statement.toUtf8();
    const int prepared = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_stmt, nullptr);
    if (prepared != SQLITE_OK)
        fail(prepared);
    m_columns = sqlite3_column_count(m_stmt);
    bind(params);
}

SqliteCursor::SqliteCursor(sqlite3* db, sqlite3_stmt* prepared, const QString& statement, const QVariantList& params,
    const QString& location, std::function<void()> done, std::function<void(sqlite3_stmt*)> giveBack)
    : m_db(db)
    , m_stmt(prepared)
    , m_statement(statement)
    , m_location(location)
    , m_done(std::move(done))
    , m_giveBack(std::move(giveBack))
{
    if (!m_stmt) {
        const QByteArray sql = statement.toUtf8();
        // SQLITE_PREPARE_PERSISTENT tells the engine the statement will be kept and used again. On
        // failure the handle is finalised (a null handle is harmless) and giveBack dropped before
        // throwing.
        const int rc = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            m_giveBack = {};
            fail(rc);
        }
    }
    m_columns = sqlite3_column_count(m_stmt);
    try {
        bind(params);
    } catch (...) {
        // A statement that cannot take its values goes back unused, reset.
        if (m_giveBack)
            m_giveBack(m_stmt);
        else
            sqlite3_finalize(m_stmt);
        // Cleared so the handle just given back or finalised is not touched again.
        m_stmt = nullptr;
        throw;
    }
}

void SqliteCursor::bind(const QVariantList& params)
{
    const QString& statement = m_statement;
    const QString& location = m_location;
    // SQLite numbers placeholders from 1, so params[0] binds ?1. A value beyond the statement's
    // placeholders makes the engine refuse it, which throws through fail().
    for (int i = 0; i < params.size(); ++i) {
        // Converted before the type is chosen, so a date binds as whatever DateText stores for it.
        const QVariant p = DateText::toStored(params[i]);
        int rc = SQLITE_OK;
        if (p.isNull()) {
            rc = sqlite3_bind_null(m_stmt, i + 1);
        } else if (Bind::isInteger(p)) {
            rc = sqlite3_bind_int64(m_stmt, i + 1, p.toLongLong());
        } else if (p.typeId() == QMetaType::Double || p.typeId() == QMetaType::Float) {
            // A number that is no finite number would be kept as empty: refused instead.
            if (!std::isfinite(p.toDouble()))
                throw DbError(
                    DbError::Rejected, QStringLiteral("a number that is not finite"), statement, location);
            rc = sqlite3_bind_double(m_stmt, i + 1, p.toDouble());
        } else if (p.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = p.toByteArray();
            // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because `bytes`
            // and `text` are locals gone when the branch ends. The length is in bytes, so no
            // terminator is needed.
            rc = sqlite3_bind_blob64(
                m_stmt, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        } else {
            // Every other kind binds as its toString() text in UTF-8.
            const QByteArray text = p.toString().toUtf8();
            rc = sqlite3_bind_text64(
                m_stmt, i + 1, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

SqliteCursor::~SqliteCursor()
{
    // Finalising, or resetting a statement kept for use again, lets go of the read lock: other
    // workstations are not kept waiting.
    if (m_stmt && m_giveBack)
        m_giveBack(m_stmt);
    else
        sqlite3_finalize(m_stmt);
    // Runs after the statement is released, so whatever done does sees no statement still holding
    // the file.
    if (m_done)
        m_done();
}

void SqliteCursor::fail(int code) const
{
    // The extended code is preferred, and 0 falls back to the code the call returned. The message
    // is the connection's latest, read before anything else can replace it.
    const int extended = sqlite3_extended_errcode(m_db);
    const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
    throw DbError::fromEngine(extended ? extended : code, text, m_statement, m_location);
}

QString SqliteCursor::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

Cursor::Origin SqliteCursor::origin(int column) const
{
    Origin o;
    // The engine gives no table or column name for an expression such as COUNT(*), and then the
    // fields stay empty.
    if (const char* table = sqlite3_column_table_name(m_stmt, column))
        o.table = QString::fromUtf8(table);
    if (const char* name = sqlite3_column_origin_name(m_stmt, column))
        o.column = QString::fromUtf8(name);
    const char* decl = sqlite3_column_decltype(m_stmt, column);
    // Case does not matter: a declared "datetime" becomes "DATETIME" and counts as a date. A
    // column with no declared type never does.
    o.isDate = decl && QByteArray(decl).toUpper().contains("DATE");
    return o;
}

bool SqliteCursor::next()
{
    // Without this guard a call after the end would step the reset statement and run it from the
    // start again.
    if (m_finished)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // Marked before fail() throws, so a failed statement is not stepped again.
    m_finished = true;
    if (rc != SQLITE_DONE)
        fail(rc);
    // Done: the statement lets go of the file at once.
    sqlite3_reset(m_stmt);
    return false;
}

Cursor::Type SqliteCursor::type(int column) const
{
    // The type of the value in this row, which can differ from row to row in SQLite.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Real;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

qint64 SqliteCursor::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteCursor::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QByteArrayView SqliteCursor::bytes(int column) const
{
    // Asking for the text first, then its length in bytes, is the order the engine wants.
    const auto* data = static_cast<const char*>(sqlite3_column_type(m_stmt, column) == SQLITE_BLOB
            ? sqlite3_column_blob(m_stmt, column)
            : static_cast<const void*>(sqlite3_column_text(m_stmt, column)));
    // The view points into the engine's buffer and lasts only until the next step or the cursor
    // goes. A NULL gives a null pointer and length 0.
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, column));
}
