#pragma once

#include "Cursor.h"

#include <QVector>
#include <deque>
#include <functional>

struct pg_conn;
struct pg_result;
class PgConnection;

// The rows of a statement on a PostgreSQL connection, read one at a time as the server sends them
// (single-row mode): a grid of a million charges never waits for the whole result, and a text is
// handed on as the UTF-8 the server sent. Types follow the result's column types: whole-number
// columns are Integer, floating and numeric ones Real, bytea Blob, everything else Text.
class PgCursor : public Cursor
{
public:
    // Sends the statement with its values (already numbered $1, $2, ...) and waits for its first
    // row; a DbError when the server refuses it. `done` runs when the cursor goes.
    PgCursor(PgConnection& connection, const QString& statement, const QVariantList& params,
        std::function<void()> done = {});
    ~PgCursor() override;
    PgCursor(const PgCursor&) = delete;
    PgCursor& operator=(const PgCursor&) = delete;

    int columnCount() const override { return m_columns; }
    QString columnName(int column) const override;
    Origin origin(int column) const override;
    bool next() override;
    Type type(int column) const override;
    qint64 integer(int column) const override;
    double real(int column) const override;
    QByteArrayView bytes(int column) const override;

    // Takes the rest of the rows from the server and keeps them, so that another statement can run
    // on the connection while this cursor is still being read (a window answering the user while a
    // long list is read, a step that looks something up for each row).
    void takeRest();

private:
    // Takes the server's next result; false at the end of the rows.
    bool take();
    void drain();

    PgConnection& m_connection;
    pg_conn* m_conn;
    QString m_statement;
    std::function<void()> m_done;
    pg_result* m_row = nullptr; // the current row, or the result that told the columns
    bool m_pending = false; // m_row holds a row that next() has not handed out yet
    bool m_finished = false;
    std::deque<pg_result*> m_rest; // rows taken ahead by takeRest()
    pg_result* m_error = nullptr; // the failure takeRest() met, reported when reached
    int m_columns = 0;
    QVector<Type> m_types;
    QVector<QString> m_names;
    QVector<Origin> m_origins;
    mutable QByteArray m_blob; // a bytea cell decoded, until the next row
};
