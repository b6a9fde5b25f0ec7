#include "PgCursor.h"

#include "DbError.h"
#include "PgConnection.h"
#include "Schema.h"

#include <charconv>
#include <libpq-fe.h>

namespace {

// Type OIDs of the server's built-in types (pg_type.h).
Cursor::Type typeOf(Oid oid)
{
    switch (oid) {
    case 16: // bool
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 26: // oid
        return Cursor::Type::Integer;
    case 700: // float4
    case 701: // float8
    case 1700: // numeric
        return Cursor::Type::Real;
    case 17: // bytea
        return Cursor::Type::Blob;
    default:
        return Cursor::Type::Text;
    }
}

} // namespace

PgCursor::PgCursor(PgConnection& connection, const QString& statement, const QVariantList& params,
    std::function<void()> done)
    : m_connection(connection)
    , m_conn(connection.handle())
    , m_statement(statement)
    , m_done(std::move(done))
{
    connection.settle();
    // The result's columns are described first, so that their tables can be looked up in the
    // catalogue before the rows start to come: nothing else may run on the connection meanwhile.
    const QByteArray sql = PgConnection::numbered(statement).toUtf8();
    PGresult* prepared = PQprepare(m_conn, "", sql.constData(), int(params.size()), nullptr);
    if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
        connection.fail(prepared, statement);
    PQclear(prepared);
    PGresult* described = PQdescribePrepared(m_conn, "");
    if (PQresultStatus(described) != PGRES_COMMAND_OK)
        connection.fail(described, statement);
    m_columns = PQnfields(described);
    for (int i = 0; i < m_columns; ++i) {
        m_names << Schema::spelling(QString::fromUtf8(PQfname(described, i)));
        m_types << typeOf(PQftype(described, i));
        m_origins << Origin {};
    }
    QVector<std::pair<Oid, int>> sources;
    for (int i = 0; i < m_columns; ++i)
        sources.append({PQftable(described, i), PQftablecol(described, i)});
    PQclear(described);
    for (int i = 0; i < m_columns; ++i) {
        m_origins[i] = connection.originOf(sources[i].first, sources[i].second);
        m_origins[i].table = Schema::spelling(m_origins[i].table);
        m_origins[i].column = Schema::spelling(m_origins[i].column);
    }

    if (!connection.send(statement, params))
        connection.fail(nullptr, statement);
    PQsetSingleRowMode(m_conn);
    connection.setStreaming(this);
    m_pending = take();
}

PgCursor::~PgCursor()
{
    try {
        drain();
    } catch (const DbError&) {
        // A cursor given up half-way: the rest of its rows are of no interest.
    }
    if (m_done)
        m_done();
}

void PgCursor::drain()
{
    m_connection.streamEnded(this);
    for (PGresult* r : m_rest)
        PQclear(r);
    m_rest.clear();
    if (m_error) {
        PQclear(m_error);
        m_error = nullptr;
    }
    // What the server has sent already is taken as it is: a lookup that reads the first of a few
    // rows leaves the rest here, and asking the server to stop would cost more than the rows.
    while (!m_finished && PQconsumeInput(m_conn) && !PQisBusy(m_conn)) {
        PGresult* r = PQgetResult(m_conn);
        if (!r)
            m_finished = true;
        PQclear(r);
    }
    // Only a query is cut short: a statement that writes runs to its end.
    if (!m_finished && m_statement.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
        // The rest of a long result is not worth its transfer: the server is asked to stop.
        if (PGcancel* cancel = PQgetCancel(m_conn)) {
            char why[256];
            PQcancel(cancel, why, sizeof why);
            PQfreeCancel(cancel);
        }
    }
    if (m_row) {
        PQclear(m_row);
        m_row = nullptr;
    }
    while (PGresult* r = PQgetResult(m_conn))
        PQclear(r);
    m_finished = true;
}

void PgCursor::takeRest()
{
    while (!m_finished) {
        PGresult* result = PQgetResult(m_conn);
        if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
            m_rest.push_back(result);
            continue;
        }
        m_finished = true;
        if (PQresultStatus(result) == PGRES_TUPLES_OK || PQresultStatus(result) == PGRES_COMMAND_OK)
            PQclear(result);
        else
            m_error = result;
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
    }
    m_connection.streamEnded(this);
}

bool PgCursor::take()
{
    if (m_row) {
        PQclear(m_row);
        m_row = nullptr;
    }
    if (!m_rest.empty()) {
        m_row = m_rest.front();
        m_rest.pop_front();
        return true;
    }
    if (m_error) {
        PGresult* error = m_error;
        m_error = nullptr;
        m_connection.fail(error, m_statement);
    }
    if (m_finished)
        return false;
    PGresult* result = PQgetResult(m_conn);
    switch (PQresultStatus(result)) {
    case PGRES_SINGLE_TUPLE:
        m_row = result;
        return true;
    case PGRES_TUPLES_OK:
    case PGRES_COMMAND_OK:
        PQclear(result);
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
        m_finished = true;
        m_connection.streamEnded(this);
        return false;
    default:
        // The rest of the results, then the error.
        m_finished = true;
        m_connection.streamEnded(this);
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
        m_connection.fail(result, m_statement);
    }
}

QString PgCursor::columnName(int column) const
{
    return m_names.value(column);
}

Cursor::Origin PgCursor::origin(int column) const
{
    return m_origins.value(column);
}

bool PgCursor::next()
{
    if (m_pending) {
        m_pending = false;
        return true;
    }
    return take();
}

Cursor::Type PgCursor::type(int column) const
{
    if (!m_row || PQgetisnull(m_row, 0, column))
        return Type::Null;
    return m_types[column];
}

qint64 PgCursor::integer(int column) const
{
    if (!m_row)
        return 0;
    const char* text = PQgetvalue(m_row, 0, column);
    const int length = PQgetlength(m_row, 0, column);
    if (m_types[column] == Type::Integer && length > 0 && (text[0] == 't' || text[0] == 'f'))
        return text[0] == 't' ? 1 : 0;
    qint64 value = 0;
    const auto parsed = std::from_chars(text, text + length, value);
    if (parsed.ec != std::errc() || parsed.ptr != text + length)
        return qint64(real(column));
    return value;
}

double PgCursor::real(int column) const
{
    if (!m_row)
        return 0;
    const char* text = PQgetvalue(m_row, 0, column);
    const int length = PQgetlength(m_row, 0, column);
    double value = 0;
    std::from_chars(text, text + length, value);
    return value;
}

QByteArrayView PgCursor::bytes(int column) const
{
    if (!m_row)
        return {};
    const char* text = PQgetvalue(m_row, 0, column);
    if (m_types[column] == Type::Blob) {
        std::size_t length = 0;
        unsigned char* decoded = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        m_blob = QByteArray(reinterpret_cast<const char*>(decoded), qsizetype(length));
        PQfreemem(decoded);
        return m_blob;
    }
    return QByteArrayView(text, PQgetlength(m_row, 0, column));
}
