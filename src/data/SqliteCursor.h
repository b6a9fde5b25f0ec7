#pragma once

#include "Cursor.h"

#include <QVariantList>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// The rows of a statement on an SQLite connection, read with the engine's own calls: a text is the
// engine's UTF-8, handed on as it lies in the engine's buffer.
class SqliteCursor : public Cursor
{
public:
    // Prepares the statement and binds its values (dates as their stored text, true and false as
    // 1 and 0); a DbError when the engine refuses it. `done` runs when the cursor goes.
    SqliteCursor(sqlite3* db, const QString& statement, const QVariantList& params, const QString& location,
        std::function<void()> done = {});
    // The same over a statement prepared before and lent for this use (none: prepared here); when
    // the cursor goes, `giveBack` takes the statement back instead of it being finalised.
    SqliteCursor(sqlite3* db, sqlite3_stmt* prepared, const QString& statement, const QVariantList& params,
        const QString& location, std::function<void()> done, std::function<void(sqlite3_stmt*)> giveBack);
    ~SqliteCursor() override;
    SqliteCursor(const SqliteCursor&) = delete;
    SqliteCursor& operator=(const SqliteCursor&) = delete;

    int columnCount() const override { return m_columns; }
    QString columnName(int column) const override;
    Origin origin(int column) const override;
    bool next() override;
    Type type(int column) const override;
    qint64 integer(int column) const override;
    double real(int column) const override;
    QByteArrayView bytes(int column) const override;

private:
    void bind(const QVariantList& params);
    [[noreturn]] void fail(int code) const;

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_statement;
    QString m_location;
    std::function<void()> m_done;
    std::function<void(sqlite3_stmt*)> m_giveBack;
    int m_columns = 0;
    bool m_finished = false;
};
