/*
 * Builds a new database file through Qt's SQLite driver so that the target path gets a finished
 * file or nothing. build repeats checkTarget's refusal, clears temporaries left by earlier stopped
 * builds, fills a hidden temporary beside the target under a connection of its own, then links it
 * to the target name and removes the temporary name and journal whatever happened.
 */
#include "NewDatabaseFile.h"

#include <DbFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace NewDatabaseFile {

QString checkTarget(const QString& path)
{
    const QFileInfo target(path);
    // A link whose target is gone does not exist to QFileInfo, yet its name is taken, so it is
    // refused too.
    if (target.exists() || target.isSymLink())
        return QStringLiteral("文件已经存在,不会覆盖: ") + path;
    if (!target.absoluteDir().exists())
        return QStringLiteral("文件夹不存在: ") + target.absolutePath();
    return {};
}

bool build(const QString& path, const Fill& fill, QString* error)
{
    const QString refusal = checkTarget(path);
    if (!refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    const QFileInfo target(path);
    // What earlier new files and imports left in this folder when they were stopped half-way.
    DbFile::removeLeftovers(
        target.absolutePath(), QRegularExpression(QStringLiteral("^\\..+\\.[0-9a-f]{32}\\.tmp(-journal)?$")));
    // Same folder as the target, so the final link stays on one file system; a fresh identifier
    // per build keeps builds apart, and the dot, 32 hex digits and .tmp match the pattern above,
    // so a later build clears it.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    const QString connection = QStringLiteral("estate-new-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(temp);
        if (!db.open()) {
            *error = QStringLiteral("无法在文件夹中创建文件: ") + target.absolutePath() + QStringLiteral(" (")
                + db.lastError().text() + QLatin1Char(')');
        } else {
            ok = fill(db, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (ok) {
        const QByteArray from = QFile::encodeName(temp);
        const QByteArray to = QFile::encodeName(target.absoluteFilePath());
        // link() refuses an existing name, so a file that appeared meanwhile is never replaced.
        int linked = ::link(from.constData(), to.constData());
        // Some network file systems have no hard links; there the name is checked just before.
        if (linked != 0 && (errno == EPERM || errno == EOPNOTSUPP)
            && !QFileInfo::exists(target.absoluteFilePath()))
            linked = std::rename(from.constData(), to.constData());
        if (linked != 0) {
            *error = (errno == EEXIST ? QStringLiteral("文件已经存在,不会覆盖: ")
                                      : QStringLiteral("无法创建文件: "))
                + path + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno))
                + QLatin1Char(')');
            ok = false;
        }
    }
    // After a successful link the file also carries the target name, so this drops only the
    // temporary name; after a failure it discards the file.
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    return ok;
}

} // namespace NewDatabaseFile
