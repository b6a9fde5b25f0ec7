/*
 * Classifies a location text, checking server syntax before probing any file, and maps each kind
 * back to DbFile's problem report; openShared hands clsCurrentDb the read-only flag and a locator.
 */
#include "DatabaseLocation.h"

#include "DbFile.h"
#include "clsCurrentDb.h"

DatabaseLocation DatabaseLocation::of(const QString& text)
{
    // A server address is taken without probing, so a text that reads as both counts as a server.
    if (namesServer(text))
        return {text, Kind::Server};
    return ofFile(text);
}

DatabaseLocation DatabaseLocation::ofFile(const QString& text)
{
    switch (DbFile::probe(text)) {
    case DbFile::Kind::SQLite:
        return {text, Kind::File};
    case DbFile::Kind::Jet:
        return {text, Kind::OldJetFile};
    case DbFile::Kind::Missing:
        return {text, Kind::Missing};
    case DbFile::Kind::Folder:
        return {text, Kind::Folder};
    case DbFile::Kind::NoPermission:
        return {text, Kind::NoPermission};
    case DbFile::Kind::Other:
        break;
    }
    return {text, Kind::Other};
}

bool DatabaseLocation::namesServer(const QString& text)
{
    return clsCurrentDb::isServerAddress(text);
}

DbError DatabaseLocation::problem() const
{
    switch (m_kind) {
    case Kind::Missing:
        return DbFile::problem(DbFile::Kind::Missing, m_text);
    case Kind::Folder:
        return DbFile::problem(DbFile::Kind::Folder, m_text);
    case Kind::NoPermission:
        return DbFile::problem(DbFile::Kind::NoPermission, m_text);
    case Kind::OldJetFile:
        return DbFile::problem(DbFile::Kind::Jet, m_text);
    // The kinds that open, and Other, all report DbFile's Other problem.
    case Kind::File:
    case Kind::Server:
    case Kind::Other:
        break;
    }
    return DbFile::problem(DbFile::Kind::Other, m_text);
}

void DatabaseLocation::openShared(bool readOnly) const
{
    clsCurrentDb::setReadOnly(readOnly);
    const QString text = m_text;
    // The lambda holds its own copy of the text, so it stays valid after this object is gone.
    clsCurrentDb::setLocator([text] { return text; });
}
