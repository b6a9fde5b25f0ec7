#include "DatabaseBackup.h"

#include "DbError.h"
#include "DbFile.h"
#include "PgConnection.h"
#include "ServerDatabase.h"
#include "clsCurrentDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Opens, copies and closes a connection of its own; the name is unique so that the shared
// gateway's connection is never touched. Returns the reason in the user's words, naming the
// database and the backup, never the temporary copy; the engine's own words go to standard error.
QString copyThroughEngine(const QString& source, const QString& target, const QString& backupName)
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
            error = DbError::fromSql(db.lastError(), {}, source).userMessage();
            qWarning("backup: %s", qUtf8Printable(db.lastError().text()));
        } else {
            QSqlQuery q(db);
            if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
                error = DbError::fromSql(q.lastError(), {}, source).userMessage();
                qWarning("backup: %s", qUtf8Printable(q.lastError().text()));
            } else {
                q.addBindValue(target);
                if (!q.exec()) {
                    const DbError e = DbError::fromSql(q.lastError(), {}, source);
                    error = e.kind() == DbError::Locked || e.kind() == DbError::NotADatabase
                        ? e.userMessage()
                        : QStringLiteral("无法在文件夹 %1 中写入备份文件 %2。")
                              .arg(QDir::toNativeSeparators(QFileInfo(backupName).absolutePath()),
                                  QFileInfo(backupName).fileName());
                    qWarning("backup: %s", qUtf8Printable(q.lastError().text()));
                }
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace

DatabaseBackup::Taken DatabaseBackup::take(
    clsCurrentDb& db, const QString& serverBackupFolder, const QDateTime& when)
{
    Taken taken;
    if (db.onServer()) {
        QString error;
        try {
            auto* server = dynamic_cast<PgConnection*>(&db.connection());
            const QString name = db.databasePath().section(QLatin1Char('/'), -1);
            const QString target = DbFile::backupName(QDir(serverBackupFolder).filePath(name), when);
            if (server && ServerDatabase::copyToFile(*server, target, &error)) {
                taken.done = true;
                taken.target = target;
                taken.elsewhere = true;
                return taken;
            }
        } catch (const DbError& e) {
            error = e.userMessage();
            qWarning("backup: %s", qUtf8Printable(e.details()));
        }
        taken.error = QStringLiteral("数据库备份失败,没有生成备份文件。\n") + error;
        return taken;
    }
    // The copy is taken with our own connection closed; the gateway stays for the reopening.
    const QString path = db.databasePath();
    db.Class_Terminate();
    DatabaseBackup backup(path);
    taken.done = backup.run(when);
    taken.target = backup.targetPath();
    taken.error = backup.errorText();
    db.Class_Initialize();
    return taken;
}

DatabaseBackup::DatabaseBackup(const QString& databasePath)
    : m_source(databasePath)
{
}

QString DatabaseBackup::targetFor(const QString& databasePath, const QDateTime& when)
{
    return DbFile::backupName(databasePath, when);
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
        return fail(DbFile::problem(kind, m_source).userMessage());

    // VACUUM INTO refuses a file that exists, so the copy is made under a name of its own in the
    // same folder and then renamed over the target in one step: an older backup of the same
    // second is replaced, and a half-written copy never carries the backup's name.
    const QString temporary
        = m_target + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    // What earlier backups of this database left when they were stopped half-way goes first.
    const QFileInfo database(m_source);
    DbFile::removeLeftovers(database.absolutePath(),
        QRegularExpression(QStringLiteral("^%1[0-9]{14}数据库备份\\.mdb\\.[0-9a-f]{32}\\.tmp(-journal)?$")
                               .arg(QRegularExpression::escape(database.fileName()))));
    // The copy is read through a connection that never writes, which cannot undo a write that a
    // workstation left unfinished when it stopped.
    if (const std::optional<DbError> interrupted = DbFile::recoverInterruptedWrite(m_source))
        return fail(interrupted->userMessage());
    const QString engineError = copyThroughEngine(m_source, temporary, m_target);
    if (!engineError.isEmpty()) {
        QFile::remove(temporary);
        return fail(engineError);
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        qWarning("backup: rename to %s: %s", qUtf8Printable(m_target), qUtf8Printable(reason));
        return fail(QStringLiteral("无法以该名称保存备份文件 %1,该名称可能已被一个文件夹或只读文件占用。")
                        .arg(QDir::toNativeSeparators(m_target)));
    }
    return true;
}
