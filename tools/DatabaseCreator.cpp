/*
 * Creates a database file under a hidden temporary name beside the target, fills it through Qt's
 * SQLite driver, and hard-links it to the target name. The name appears only after the file is
 * complete, and link() refuses a name that already exists. The admin name, password and target are
 * validated first. The temporary file and its journal are removed whether or not the link
 * succeeds.
 */
#include "DatabaseCreator.h"

#include "DemoEstate.h"

#include <PasswordHash.h>
#include <Schema.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace DatabaseCreator {

namespace {

// Adds the schema, then the super administrator as UserID 1 with UserLevel 1 and a hashed
// password, then the demo estate only when requested.
bool fill(QSqlDatabase& db, const Options& options, QString* error)
{
    if (!Schema::create(db, error))
        return false;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "INSERT INTO tblUser (UserID, UserName, PassWord, UserLevel) VALUES (1, ?, ?, 1)"))) {
        *error = q.lastError().text();
        return false;
    }
    q.addBindValue(options.adminName);
    q.addBindValue(PasswordHash::hash(options.adminPassword));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    q.finish();
    return !options.demo || DemoEstate::fill(db, error);
}

} // namespace

bool create(const Options& options, QString* error)
{
    if (options.adminName.trimmed().isEmpty()) {
        *error = QStringLiteral("超级管理员的用户名不能为空");
        return false;
    }
    if (options.adminPassword.isEmpty()) {
        *error = QStringLiteral("密码不能为空");
        return false;
    }
    const QFileInfo target(options.path);
    if (target.exists() || target.isSymLink()) {
        *error = QStringLiteral("文件已经存在,不会覆盖: ") + options.path;
        return false;
    }
    if (!target.absoluteDir().exists()) {
        *error = QStringLiteral("文件夹不存在: ") + target.absolutePath();
        return false;
    }

    // Build the file under a temporary name beside the target, then link it into place: link()
    // refuses an existing name, so a file that appeared meanwhile is never replaced.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    const QString connection = QStringLiteral("estate-create-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        // The inner scope destroys the QSqlDatabase handle before removeDatabase, which otherwise
        // warns about a connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(temp);
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            ok = fill(db, options, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (ok) {
        const QByteArray from = QFile::encodeName(temp);
        const QByteArray to = QFile::encodeName(target.absoluteFilePath());
        int linked = ::link(from.constData(), to.constData());
        // Some network file systems have no hard links; there the name is checked just before.
        if (linked != 0 && (errno == EPERM || errno == EOPNOTSUPP)
            && !QFileInfo::exists(target.absoluteFilePath()))
            linked = std::rename(from.constData(), to.constData());
        if (linked != 0) {
            *error = (errno == EEXIST ? QStringLiteral("文件已经存在,不会覆盖: ")
                                      : QStringLiteral("无法创建文件: "))
                + options.path + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno))
                + QLatin1Char(')');
            ok = false;
        }
    }
    // In every case the temporary name is removed; after a successful link, the target name keeps
    // the data. The journal is SQLite's, left beside the file when a transaction broke off.
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    return ok;
}

} // namespace DatabaseCreator
