#include "DatabaseBackup.h"

#include <DbFile.h>
#include <clsCurrentDb.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Opens, copies and closes a connection of its own; the name is unique so that the shared
// gateway's connection is never touched.
QString copyThroughEngine(const QString& source, const QString& target)
{
    const QString name = QStringLiteral("estate-backup-") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(source);
        // Read-only: a backup must never create or change the file it copies. The busy timeout
        // lets a workstation that is just committing finish first.
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(clsCurrentDb::busyTimeout()));
        if (!db.open()) {
            error = QStringLiteral("无法打开数据库文件:") + db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
                error = QStringLiteral("数据库拒绝复制:") + q.lastError().text();
            } else {
                q.addBindValue(target);
                if (!q.exec())
                    error = QStringLiteral("无法写入备份文件:") + q.lastError().text();
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace

DatabaseBackup::DatabaseBackup(const QString& databasePath)
    : m_source(databasePath)
{
}

QString DatabaseBackup::targetFor(const QString& databasePath, const QDateTime& when)
{
    return databasePath + when.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("数据库备份.mdb");
}

bool DatabaseBackup::fail(const QString& why)
{
    m_error = QStringLiteral("数据库备份失败,没有生成备份文件。\n") + why;
    return false;
}

bool DatabaseBackup::run(const QDateTime& when)
{
    m_error.clear();
    m_target = targetFor(m_source, when);

    const DbFile::Kind kind = DbFile::probe(m_source);
    if (kind != DbFile::Kind::SQLite)
        return fail(DbFile::describe(kind) + QStringLiteral(":") + m_source);

    // VACUUM INTO refuses a file that exists, so the copy is made under a name of its own in the
    // same folder and then renamed over the target in one step: an older backup of the same
    // second is replaced, and a half-written copy never carries the backup's name.
    const QString temporary
        = m_target + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    const QString engineError = copyThroughEngine(m_source, temporary);
    if (!engineError.isEmpty()) {
        QFile::remove(temporary);
        return fail(engineError);
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return fail(QStringLiteral("无法以该名称保存备份文件 %1:%2").arg(m_target, reason));
    }
    return true;
}
