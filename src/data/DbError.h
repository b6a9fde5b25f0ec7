#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

// What a failed database operation reports to the window that asked for it. The gateway never
// shows anything itself; the window turns this into one message for the user. The message names
// the cause in the program's language, and the file or folder where one is concerned; the
// engine's own words are kept apart (details()) for the standard error stream.
class DbError : public std::runtime_error
{
public:
    enum Kind {
        Unknown,
        NotOpen, // no database file was named, or the connection is closed
        Missing, // no file at the database path
        Folder, // the database path names a folder
        NoPermission, // the file cannot be read by this user
        NotADatabase, // the file is not a database of this program, or is damaged
        Damaged, // the check of the file found it damaged: nothing is written to it
        Interrupted, // a write was cut off (a workstation crashed) and a read-only opening cannot undo it
        NewerVersion, // made by a newer version of the program
        NeedsUpgrade, // made by an older version, and opened read-only so it cannot be brought up to date
        OldFormat, // an old-format (Jet) file that must be converted first
        Locked, // another workstation held the file longer than we waited
        Cancelled, // the user gave up waiting for another workstation
        ReadOnlyFile, // the file itself cannot be written
        ReadOnlyFolder, // the file's folder takes no new files (the engine's journal)
        ReadOnly, // the database cannot be written, for a reason not told
        DiskFull,
        Rejected, // a value the column refuses, or another constraint
        RowGone, // the row was deleted by another workstation
        Conflict, // another workstation changed or deleted the row since it was read
        InUse, // a delete refused because other records still depend on the row; engineText says which
        Refused, // a rule of the program's or the database's refused the change; engineText says why
        NotWritable, // a read-only record set (a query over several tables)
        NoSuchField,
        NoCurrentRecord, // a record set positioned on no row was asked for its row
        PasswordNeeded, // the database server asks for a password that was not given
        ConnectionLost, // the connection to the database server broke off; the next step connects again
    };

    DbError(Kind kind, const QString& engineText, const QString& statement = {}, const QString& path = {});

    // Classifies an engine error; with the database file's path, a refused write is told apart as a
    // read-only file, a read-only folder or a missing file.
    static DbError fromSql(const QSqlError& error, const QString& statement, const QString& path = {});
    // The same from the engine's own result code (an extended one, where the engine has them) and
    // words.
    static DbError fromEngine(
        int code, const QString& engineText, const QString& statement, const QString& path = {});

    Kind kind() const { return m_kind; }
    QString engineText() const { return m_engineText; }
    QString statement() const { return m_statement; }
    QString path() const { return m_path; }
    // The engine's own words and the statement, for the standard error stream, never a message box.
    QString details() const;

    // Whether the database is on a server: its path is then "postgresql://host/database".
    bool onServer() const;
    // The path of a database on a server, as messages name it.
    static QString serverLocation(const QString& host, const QString& database);
    // One sentence in the program's language: the cause, naming the file or folder concerned, or
    // the server and the database.
    QString userMessage() const;
    // "<action>失败:" followed by userMessage(), for a window's message box.
    QString userMessage(const QString& action) const;

private:
    Kind m_kind;
    QString m_engineText;
    QString m_statement;
    QString m_path;
};
