#pragma once

#include "DbError.h"

#include <QString>

// What a location a user or a command line names is, before any engine is let at it: a database
// server (a postgresql:// URI or a libpq connection string), the program's database file, an old
// installation's Jet file, or nothing the program opens (a missing file, a folder, a file it may
// not read, a file of something else). A file is told by its first bytes: opening a missing or
// foreign file through the engine would silently create or accept it.
class DatabaseLocation
{
public:
    enum class Kind { File, Server, OldJetFile, Missing, Folder, NoPermission, Other };

    DatabaseLocation() = default;
    // Reads what the text names; a server address is taken as it stands, without connecting.
    static DatabaseLocation of(const QString& text);
    // Reads the path as a file's, whatever it looks like: where only a file will do.
    static DatabaseLocation ofFile(const QString& path);
    // Whether the text names a server rather than a file.
    static bool namesServer(const QString& text);

    QString text() const { return m_text; }
    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_text.isEmpty(); }
    bool isServer() const { return m_kind == Kind::Server; }
    bool isFile() const { return m_kind == Kind::File; }
    bool isOldJetFile() const { return m_kind == Kind::OldJetFile; }
    // Whether the program opens it as its database: its own file, or a server.
    bool opens() const { return isFile() || isServer(); }
    // Why it does not open, naming it, for a location that does not.
    DbError problem() const;

    // Makes the shared gateway open this database from its next opening on. Reading only means on
    // a file that the engine opens it read-only (no journal, no upgrade, an interrupted write rolled
    // back first), on a server that every transaction is read-only.
    void openShared(bool readOnly = false) const;

private:
    DatabaseLocation(const QString& text, Kind kind)
        : m_text(text)
        , m_kind(kind)
    {
    }

    QString m_text;
    Kind m_kind = Kind::Missing;
};
