/*
 * Inspects database files on disk before the engine opens them, and manages the files lying around
 * them. probe reads the first bytes to tell SQLite from Jet or anything else, and problem turns
 * each unusable kind into a DbError that names the path. recoverInterruptedWrite opens the file
 * writable through the SQLite C API, so that a left-over journal is rolled back before a read-only
 * connection sees it. backupName and backupsBeside share one naming rule: the database name,
 * fourteen digits of time and a fixed suffix, so that names sort by age.
 */
#include "DbFile.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace DbFile {

Kind probe(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Kind::Missing;
    if (info.isDir())
        return Kind::Folder;
    QFile file(path);
    // An existing file that cannot be opened for reading is reported as a permission problem.
    if (!file.open(QIODevice::ReadOnly))
        return Kind::NoPermission;
    const QByteArray head = file.read(20);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")) && head.size() >= 16)
        return Kind::SQLite;
    // The Jet and ACE signatures sit at offset 4 and are fifteen bytes long.
    const QByteArray jet = head.mid(4, 15);
    if (jet == QByteArrayLiteral("Standard Jet DB") || jet == QByteArrayLiteral("Standard ACE DB"))
        return Kind::Jet;
    return Kind::Other;
}

DbError problem(Kind kind, const QString& path)
{
    switch (kind) {
    case Kind::Missing:
        return DbError(DbError::Missing, QStringLiteral("no such file"), {}, path);
    case Kind::Folder:
        return DbError(DbError::Folder, QStringLiteral("a folder"), {}, path);
    case Kind::NoPermission:
        return DbError(DbError::NoPermission, QStringLiteral("cannot be read"), {}, path);
    case Kind::Jet:
        return DbError(DbError::OldFormat, QStringLiteral("Jet database"), {}, path);
    case Kind::SQLite:
    case Kind::Other:
        break;
    }
    // SQLite, like Other, falls through to NotADatabase.
    return DbError(DbError::NotADatabase, QStringLiteral("not an SQLite database"), {}, path);
}

std::optional<DbError> recoverInterruptedWrite(const QString& databasePath)
{
    const QFileInfo journal(databasePath + QStringLiteral("-journal"));
    // No journal, or an empty one, means no interrupted write, so the file is not opened at all.
    if (!journal.exists() || journal.size() == 0)
        return std::nullopt;
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(databasePath);
    // Opened read-write but without SQLITE_OPEN_CREATE, so a missing file is not created.
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // The first read of a connection that may write rolls a left-over write back; a journal
        // of a workstation that is writing right now is waited for, not touched.
        sqlite3_busy_timeout(db, 20000);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    // Read before sqlite3_close, which frees the handle that holds the message.
    const QString engine = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    if (rc == SQLITE_OK)
        return std::nullopt;
    // An expired busy wait means another workstation is still writing, so it is reported as
    // Locked; every other failure, a failed open included, is Interrupted.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return DbError(DbError::Locked, engine, {}, databasePath);
    return DbError(DbError::Interrupted, engine, {}, databasePath);
}

int removeLeftovers(const QString& folder, const QRegularExpression& names)
{
    // A copy being written changes its file all the time; one left alone this long is debris.
    const QDateTime quietSince = QDateTime::currentDateTime().addSecs(-10 * 60);
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Only matching names left untouched for ten minutes are removed, since a file changed
        // more recently may be another workstation's copy still in progress. A failed removal is
        // skipped and not counted.
        if (!names.match(entry.fileName()).hasMatch() || entry.lastModified() > quietSince)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

QString backupName(const QString& databasePath, const QDateTime& when)
{
    // The stamp is appended directly after the full path with no separator, which backupsBeside
    // relies on when it takes fourteen characters after the file name.
    return databasePath + when.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("数据库备份.mdb");
}

QStringList backupsBeside(const QString& databasePath)
{
    if (databasePath.isEmpty())
        return {};
    const QFileInfo database(databasePath);
    const QString prefix = database.fileName();
    const QString suffix = QStringLiteral("数据库备份.mdb");
    QStringList found;
    const QStringList names
        = QDir(database.absolutePath()).entryList(QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString& name : names) {
        // The exact length of name, fourteen characters and suffix skips other files that share
        // the prefix and suffix; the fourteen characters must then all be digits.
        if (!name.startsWith(prefix) || !name.endsWith(suffix)
            || name.size() != prefix.size() + 14 + suffix.size())
            continue;
        const QStringView stamp = QStringView(name).mid(prefix.size(), 14);
        if (std::all_of(stamp.begin(), stamp.end(), [](QChar c) { return c.isDigit(); }))
            found << database.absoluteDir().filePath(name);
    }
    // The names carry the time as fourteen digits: their order is their age.
    return found;
}

} // namespace DbFile
