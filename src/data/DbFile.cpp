#include "DbFile.h"

#include <QFile>
#include <QFileInfo>

namespace DbFile {

Kind probe(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Kind::Missing;
    if (info.isDir())
        return Kind::Folder;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Kind::NoPermission;
    const QByteArray head = file.read(20);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")) && head.size() >= 16)
        return Kind::SQLite;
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
    return DbError(DbError::NotADatabase, QStringLiteral("not an SQLite database"), {}, path);
}

} // namespace DbFile
