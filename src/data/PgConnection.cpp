#include "PgConnection.h"

#include "Bind.h"
#include "DateText.h"
#include "DbError.h"
#include "LockWait.h"
#include "PgCursor.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <cmath>
#include <exception>
#include <libpq-fe.h>
#include <vector>

namespace {

// The values of a statement as libpq takes them: text, or bytes for a blob, or nothing.
struct Values
{
    std::vector<QByteArray> data;
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
};

Values valuesOf(const QVariantList& params, const QString& statement, const QString& location)
{
    Values v;
    const std::size_t n = std::size_t(params.size());
    v.data.resize(n);
    v.pointers.resize(n, nullptr);
    v.lengths.resize(n, 0);
    v.formats.resize(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const QVariant p = DateText::toStored(params[qsizetype(i)]);
        if (p.isNull())
            continue;
        QByteArray& bytes = v.data[i];
        if (p.typeId() == QMetaType::Bool) {
            bytes = p.toBool() ? "1" : "0";
        } else if (Bind::isInteger(p)) {
            bytes = QByteArray::number(p.toLongLong());
        } else if (p.typeId() == QMetaType::Double || p.typeId() == QMetaType::Float) {
            if (!std::isfinite(p.toDouble()))
                throw DbError(
                    DbError::Rejected, QStringLiteral("a number that is not finite"), statement, location);
            // Shortest text that reads back as the same number.
            bytes = QByteArray::number(p.toDouble(), 'g', QLocale::FloatingPointShortest);
        } else if (p.typeId() == QMetaType::QByteArray) {
            bytes = p.toByteArray();
            v.formats[i] = 1;
        } else {
            bytes = p.toString().toUtf8();
        }
        v.pointers[i] = bytes.constData();
        v.lengths[i] = int(bytes.size());
    }
    return v;
}

DbError::Kind kindOf(const char* state)
{
    const QByteArray s(state ? state : "");
    // Integrity and data errors (class 23 and 22): a value the column refuses.
    if (s.startsWith("23") || s.startsWith("22"))
        return DbError::Rejected;
    // Lock not available, deadlock, serialization failure.
    if (s == "55P03" || s == "40P01" || s == "40001")
        return DbError::Locked;
    if (s == "42501")
        return DbError::ReadOnly;
    if (s == "53100")
        return DbError::DiskFull;
    if (s == "57014")
        return DbError::Cancelled;
    // A rule the database keeps (a trigger of the program's) refused the change.
    if (s == "P0001")
        return DbError::Refused;
    if (s.startsWith("08") || s == "57P01")
        return DbError::ConnectionLost;
    return DbError::Unknown;
}

} // namespace

PgConnection::PgConnection(
    const QString& connectionName, const QString& conninfo, const QString& password, const QString& role)
    : Connection(connectionName, QString())
{
    // The settings' line may be a connection string or a URI; the password, when the user typed
    // one, goes beside it and nowhere else. libpq takes the last value of a key, so a role given
    // here wins over the user the line names.
    const QByteArray info = conninfo.toUtf8();
    QByteArray secret = password.toUtf8();
    const QByteArray user = role.toUtf8();
    std::vector<const char*> keys {"dbname", "client_encoding"};
    std::vector<const char*> values {info.constData(), "UTF8"};
    if (!role.isEmpty()) {
        keys.push_back("user");
        values.push_back(user.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(secret.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keys.data(), values.data(), 1);
    secret.fill('\0');
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        // Asked for a password none was given for, or refused the one given.
        const bool asked = (PQconnectionNeedsPassword(m_conn) && password.isEmpty())
            || (!password.isEmpty() && PQconnectionUsedPassword(m_conn));
        const char* host = PQhost(m_conn);
        const char* db = PQdb(m_conn);
        const QString where
            = DbError::serverLocation(QString::fromUtf8(host ? host : ""), QString::fromUtf8(db ? db : ""));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw DbError(asked ? DbError::PasswordNeeded : DbError::NotOpen, why, {}, where);
    }
    const char* host = PQhost(m_conn);
    setLocation(
        DbError::serverLocation(QString::fromUtf8(host ? host : ""), QString::fromUtf8(PQdb(m_conn))));
    setUpSession();
}

void PgConnection::setUpSession()
{
    // A notice (an identity sequence moved, a table not there to drop) is nothing the user is told.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    PQsetClientEncoding(m_conn, "UTF8");
    if (m_lockTimeout > 0) {
        const QByteArray set = "SET lock_timeout = " + QByteArray::number(m_lockTimeout);
        PQclear(PQexec(m_conn, set.constData()));
    }
    // Who works through this connection, for the trail the database writes: kept by the server
    // for the whole session, so also after the connection was made again.
    if (!workerName().isEmpty()) {
        const QByteArray user = workerName().toUtf8();
        const QByteArray station = workstation().toUtf8();
        const char* values[] = {user.constData(), station.constData()};
        PQclear(PQexecParams(m_conn,
            "SELECT set_config('estate.user', $1, false), set_config('estate.workstation', $2, false)", 2, nullptr,
            values, nullptr, nullptr, 0));
    }
}

void PgConnection::workerChanged()
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK && !inServerTransaction())
        setUpSession();
}

void PgConnection::setLockTimeout(int milliseconds)
{
    m_lockTimeout = milliseconds;
    setUpSession();
}

void PgConnection::reconnectIfLost()
{
    if (PQstatus(m_conn) == CONNECTION_OK)
        return;
    if (inTransaction())
        throw DbError(
            DbError::ConnectionLost, QStringLiteral("connection lost inside a transaction"), {}, location());
    m_streaming = nullptr;
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw DbError(DbError::NotOpen, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), {}, location());
    setUpSession();
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

QString PgConnection::numbered(const QString& statement)
{
    QString out;
    out.reserve(statement.size() + 8);
    int n = 0;
    const qsizetype size = statement.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = statement[i];
        if (c == QLatin1Char('\'')) {
            // A text constant, copied as it is.
            const qsizetype end = statement.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? size : end + 1;
            out += QStringView(statement).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('"')) {
            // A quoted name: the server keeps the schema's ASCII names in lower case, so a name of
            // ASCII letters is quoted in lower case; a Chinese name stays as it is.
            const qsizetype end = statement.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? size : end + 1;
            QString name = statement.mid(i, stop - i);
            bool ascii = true;
            for (const QChar x : name)
                ascii = ascii && x.unicode() < 128;
            out += ascii ? name.toLower() : name;
            i = stop - 1;
        } else if (c == QLatin1Char('?')) {
            // SQLite's `a IS ?` compares with NULL counting as a value; the server says it so.
            static const QRegularExpression isBefore(
                QStringLiteral("\\bIS(\\s+NOT)?\\s*$"), QRegularExpression::CaseInsensitiveOption);
            const QString tail = out.right(24);
            const QRegularExpressionMatch m = isBefore.match(tail);
            if (m.hasMatch()) {
                out.truncate(out.size() - tail.size() + m.capturedStart());
                out += m.capturedLength(1) > 0 ? QStringLiteral("IS DISTINCT FROM ")
                                               : QStringLiteral("IS NOT DISTINCT FROM ");
            }
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

bool PgConnection::send(const QString& statement, const QVariantList& params)
{
    const Values v = valuesOf(params, statement, location());
    const QByteArray sql = numbered(statement).toUtf8();
    return PQsendQueryParams(m_conn, sql.constData(), int(params.size()), nullptr, v.pointers.data(),
               v.lengths.data(), v.formats.data(), 0)
        == 1;
}

void PgConnection::fail(pg_result* result, const QString& statement) const
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QString text
        = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    DbError::Kind kind = kindOf(state);
    if (PQstatus(m_conn) != CONNECTION_OK)
        kind = DbError::ConnectionLost;
    // The rule's own sentence, without the server's "ERROR:" and context.
    if (kind == DbError::Refused && result)
        text = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)).trimmed();
    if (result)
        PQclear(result);
    throw DbError(kind, text, statement, location());
}

std::unique_ptr<Cursor> PgConnection::openCursor(const QString& statement, const QVariantList& params)
{
    requireIdle();
    if (!isOpen())
        throw DbError(DbError::NotOpen, QStringLiteral("connection not open"));
    reconnectIfLost();
    return std::make_unique<PgCursor>(*this, statement, params, [this] { statementDone(); });
}

void PgConnection::settle()
{
    if (PgCursor* cursor = m_streaming) {
        m_streaming = nullptr;
        cursor->takeRest();
    }
}

int PgConnection::execute(const QString& statement, const QVariantList& params)
{
    requireIdle();
    if (!isOpen())
        throw DbError(DbError::NotOpen, QStringLiteral("connection not open"), statement);
    reconnectIfLost();
    settle();
    const Values v = valuesOf(params, statement, location());
    const QByteArray sql = numbered(statement).toUtf8();
    PGresult* result = PQexecParams(m_conn, sql.constData(), int(params.size()), nullptr, v.pointers.data(),
        v.lengths.data(), v.formats.data(), 0);
    statementDone();
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, statement);
    const int changed = QByteArray(PQcmdTuples(result)).toInt();
    PQclear(result);
    return changed;
}

bool PgConnection::inServerTransaction() const
{
    return m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

qint64 PgConnection::copyIn(const QString& statement, const std::function<bool(QByteArray& lines)>& more)
{
    requireIdle();
    if (!isOpen())
        throw DbError(DbError::NotOpen, QStringLiteral("connection not open"), statement);
    PGresult* started = PQexec(m_conn, statement.toUtf8().constData());
    if (PQresultStatus(started) != PGRES_COPY_IN) {
        statementDone();
        fail(started, statement);
    }
    PQclear(started);
    // Whatever the server answers, every result is read before the connection is used again.
    const auto finish = [this] {
        PGresult* last = nullptr;
        while (PGresult* r = PQgetResult(m_conn)) {
            if (last)
                PQclear(last);
            last = r;
        }
        statementDone();
        return last;
    };
    QByteArray lines;
    bool sent = true;
    try {
        for (bool going = true; going && sent;) {
            lines.clear();
            going = more(lines);
            if (!lines.isEmpty())
                sent = PQputCopyData(m_conn, lines.constData(), int(lines.size())) == 1;
        }
    } catch (...) {
        PQputCopyEnd(m_conn, "the program stopped the copy");
        PQclear(finish());
        throw;
    }
    if (sent)
        PQputCopyEnd(m_conn, nullptr);
    PGresult* result = finish();
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        fail(result, statement);
    const qint64 taken = QByteArray(PQcmdTuples(result)).toLongLong();
    PQclear(result);
    return taken;
}

void PgConnection::appendCopyText(QByteArray& line, QByteArrayView text)
{
    const char* plain = text.data();
    const char* const end = text.data() + text.size();
    for (const char* c = plain; c != end; ++c) {
        const char* escape = nullptr;
        switch (*c) {
        case '\\':
            escape = "\\\\";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        default:
            continue;
        }
        line.append(plain, c - plain);
        line.append(escape);
        plain = c + 1;
    }
    line.append(plain, end - plain);
}

void PgConnection::control(const QString& statement)
{
    if (statement.startsWith(QLatin1String("LOCK TABLE")) && !statement.endsWith(QLatin1String(" NOWAIT"))
        && m_lockTimeout > 0) {
        takeWriteLock(statement);
        return;
    }
    // Without values, so that BEGIN, LOCK and COMMIT go as simple statements. A transaction the
    // server dropped with the connection has nothing left to roll back.
    if (PQstatus(m_conn) != CONNECTION_OK && statement.startsWith(QLatin1String("ROLLBACK")))
        return;
    if (statement.startsWith(QLatin1String("BEGIN")))
        reconnectIfLost();
    settle();
    PGresult* result = PQexec(m_conn, statement.toUtf8().constData());
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        fail(result, statement);
    PQclear(result);
}

void PgConnection::takeWriteLock(const QString& statement)
{
    // The lock every writing step takes first, held by another workstation in the middle of its
    // step: waited for as on a file, shown after a moment with 取消, up to the step's limit. Each
    // try asks without waiting; a refused one ends the transaction, which has done nothing yet,
    // and the next try begins it again.
    const QString tryLock = statement + QStringLiteral(" NOWAIT");
    QElapsedTimer waited;
    waited.start();
    qint64 lastTry = -1;
    bool held = false;
    std::exception_ptr failure;
    const bool goOn = LockWait::waitWhile(LockWait::Reason::OtherWorkstation, [&] {
        // A try every 25 ms at most, as a file's wait retries.
        if (lastTry >= 0 && waited.elapsed() - lastTry < 25)
            return true;
        lastTry = waited.elapsed();
        // Nothing may leave this function by an exception: the wait box is closed only when the
        // wait returns.
        try {
            try {
                control(tryLock);
                held = true;
                return false;
            } catch (const DbError& e) {
                if (e.kind() != DbError::Locked || waited.elapsed() >= m_lockTimeout)
                    throw;
            }
            control(QStringLiteral("ROLLBACK"));
            control(beginWriting().constFirst());
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    if (!held || !goOn)
        throw DbError(
            DbError::Cancelled, QStringLiteral("the user gave up waiting for a lock"), statement, location());
}

QStringList PgConnection::beginWriting()
{
    return {QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"),
        QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(writeLocks())};
}

QString PgConnection::writeLocks()
{
    if (!m_writeLocks.isEmpty())
        return m_writeLocks;
    const QString charges = QStringLiteral("tblAccount");
    // The lock's mode is open to a role that may change or delete the table's rows.
    static const char* const rights
        = "SELECT to_regclass('tblaccount') IS NOT NULL, "
          "coalesce(has_table_privilege(to_regclass('tblaccount'), 'UPDATE, DELETE, TRUNCATE'), false), "
          "coalesce(has_table_privilege(to_regclass('tbluser'), 'UPDATE, DELETE, TRUNCATE'), false)";
    if (!isOpen() || inServerTransaction())
        return charges;
    reconnectIfLost();
    settle();
    PGresult* result = PQexec(m_conn, rights);
    const bool read = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
    const auto yes = [result](int column) { return QByteArray(PQgetvalue(result, 0, column)) == "t"; };
    // A database without the program's tables yet (one being made) takes the lock it always took.
    if (!read || !yes(0)) {
        PQclear(result);
        return charges;
    }
    const bool chargesToo = yes(1);
    const bool users = yes(2);
    PQclear(result);
    if (chargesToo && users)
        m_writeLocks = charges + QStringLiteral(", tblUser");
    else if (users)
        m_writeLocks = QStringLiteral("tblUser");
    else
        m_writeLocks = charges; // refused by the server, as any write of a role that may write nothing
    return m_writeLocks;
}

bool PgConnection::mayWrite(const QString& table)
{
    const QVariant may
        = value(QStringLiteral("SELECT coalesce(has_table_privilege(to_regclass(?), "
                               "'INSERT') AND has_table_privilege(to_regclass(?), 'UPDATE') "
                               "AND has_table_privilege(to_regclass(?), 'DELETE'), false)::int"),
            {table, table, table});
    return may.toInt() == 1;
}

QString PgConnection::rowIdentity(const QString& table)
{
    if (table.isEmpty())
        return {};
    const auto known = m_identities.constFind(table.toLower());
    if (known != m_identities.constEnd())
        return known.value();
    // A table of one key column: that column is the row's identity. A view has none.
    settle();
    const QByteArray name = table.toUtf8();
    const char* values[] = {name.constData()};
    PGresult* result = PQexecParams(m_conn,
        "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = "
        "i.indkey[0] WHERE i.indrelid = to_regclass($1) AND i.indisprimary AND i.indnatts = 1",
        1, nullptr, values, nullptr, nullptr, 0);
    QString identity;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
        QString column = QString::fromUtf8(PQgetvalue(result, 0, 0));
        column.replace(QLatin1Char('"'), QLatin1String("\"\""));
        identity = QLatin1Char('"') + column + QLatin1Char('"');
    }
    PQclear(result);
    m_identities.insert(table.toLower(), identity);
    return identity;
}

Cursor::Origin PgConnection::originOf(unsigned tableOid, int column)
{
    Cursor::Origin o;
    if (tableOid == 0 || column <= 0)
        return o;
    auto it = m_tables.find(tableOid);
    if (it == m_tables.end()) {
        Table table;
        const QByteArray oid = QByteArray::number(tableOid);
        const char* values[] = {oid.constData()};
        // Read on this connection, which sees the tables of its own open transaction; a cursor
        // asks before it sends its statement, since nothing else may run while it reads.
        PGresult* result = PQexecParams(m_conn,
            "SELECT c.relname, a.attnum, a.attname, t.typname FROM pg_class c JOIN pg_attribute a ON "
            "a.attrelid = c.oid JOIN pg_type t ON t.oid = a.atttypid WHERE c.oid = $1::oid AND a.attnum > 0",
            1, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            for (int r = 0; r < PQntuples(result); ++r) {
                table.name = QString::fromUtf8(PQgetvalue(result, r, 0));
                Column c;
                c.name = QString::fromUtf8(PQgetvalue(result, r, 2));
                c.isDate = QByteArray(PQgetvalue(result, r, 3)) == "datetime";
                table.columns.insert(QByteArray(PQgetvalue(result, r, 1)).toInt(), c);
            }
        }
        PQclear(result);
        it = m_tables.insert(tableOid, table);
    }
    const auto c = it->columns.constFind(column);
    if (c == it->columns.constEnd())
        return o;
    o.table = it->name;
    o.column = c->name;
    o.isDate = c->isDate;
    return o;
}
