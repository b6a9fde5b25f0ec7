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
        return Kind::Other;
    const QByteArray head = file.read(20);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")) && head.size() >= 16)
        return Kind::SQLite;
    const QByteArray jet = head.mid(4, 15);
    if (jet == QByteArrayLiteral("Standard Jet DB") || jet == QByteArrayLiteral("Standard ACE DB"))
        return Kind::Jet;
    return Kind::Other;
}

QString describe(Kind kind)
{
    switch (kind) {
    case Kind::Missing:
        return QStringLiteral("找不到数据库文件");
    case Kind::Folder:
        return QStringLiteral("数据库路径是一个文件夹");
    case Kind::SQLite:
        return {};
    case Kind::Jet:
        return QStringLiteral("数据库文件是旧格式的,请先用数据库工具导入");
    case Kind::Other:
        break;
    }
    return QStringLiteral("文件不是本系统的数据库");
}

} // namespace DbFile
