#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

// What a failed database operation reports to the window that asked for it. The gateway never
// shows anything itself; the window turns this into one message for the user.
class DbError : public std::runtime_error
{
public:
    enum Kind {
        Unknown,
        NotOpen, // the database could not be opened; engineText() says why
        NotADatabase, // the file is not a database of this program
        OldFormat, // an old-format (Jet) file that must be imported first
        Locked, // another workstation held the file longer than we waited
        ReadOnly,
        DiskFull,
        Rejected, // a value the column refuses, or another constraint
        RowGone, // the row was deleted by another workstation
        NotWritable, // a read-only record set (a query over several tables)
        NoSuchField,
    };

    DbError(Kind kind, const QString& engineText, const QString& statement = {});

    static DbError fromSql(const QSqlError& error, const QString& statement);

    Kind kind() const { return m_kind; }
    QString engineText() const { return m_engineText; }
    QString statement() const { return m_statement; }
    // The engine's own words and the statement, for the standard error stream, never a message box.
    QString details() const;

    // One sentence in the program's language, followed by the engine's own words.
    QString userMessage() const;
    // "<action>失败:" followed by userMessage(), for a window's message box.
    QString userMessage(const QString& action) const;

private:
    Kind m_kind;
    QString m_engineText;
    QString m_statement;
};
