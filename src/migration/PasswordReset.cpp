/*
 * Sets a user's password in a database file or server database by user name, and says beforehand
 * whether a server role may change passwords at all. run first checks that the location opens and
 * hashes the password, and only then opens the shared connection. It then lets setPassword count
 * and update the user inside one transaction, and releases the shared connection after the update
 * has finished or thrown DbError. mayChangePasswords opens the shared connection only for a server
 * location and asks whether tblUser may be written.
 */
#include "PasswordReset.h"

#include <DatabaseLocation.h>
#include <DbError.h>
#include <PasswordHash.h>
#include <clsCurrentDb.h>

#include <stdexcept>

namespace PasswordReset {

namespace {

// The matching names are counted first, so that a missing name and several case variants each get
// their own message. The update must report exactly one changed row before commit is called; every
// earlier return leaves the transaction without a commit.
bool setPassword(const QString& userName, const QString& stored, QString* error)
{
    clsCurrentDb& db = clsCurrentDb::shared();
    clsCurrentDb::Transaction transaction(db);
    const int users
        = db.firstValue(QStringLiteral("SELECT COUNT(*) FROM tblUser WHERE UserName = ?"), {userName})
              .toInt();
    if (users == 0) {
        *error = QStringLiteral("数据库中没有用户名为“%1”的用户").arg(userName);
        return false;
    }
    // Names that differ only in letter case (an old file may hold them) cannot log in either.
    if (users > 1) {
        *error = QStringLiteral("数据库中有 %1 个用户名为“%2”的用户(只是大小写不同),无法确定要修改哪一个")
                     .arg(users)
                     .arg(userName);
        return false;
    }
    if (db.ExeSql(QStringLiteral("UPDATE tblUser SET PassWord = ? WHERE UserName = ?"), {stored, userName})
        != 1) {
        *error = QStringLiteral("用户“%1”的密码没有修改").arg(userName);
        return false;
    }
    transaction.commit();
    return true;
}

} // namespace

bool run(const QString& path, const QString& userName, const QString& password, QString* error)
{
    // Told apart before the engine sees the file: opening a missing file would create it.
    const DatabaseLocation at = DatabaseLocation::of(path);
    if (!at.opens()) {
        *error = at.problem().userMessage();
        return false;
    }
    QString stored;
    try {
        // The password is hashed before the database is opened, so a hashing failure returns
        // before openShared and leaves nothing to release.
        stored = PasswordHash::hash(password);
    } catch (const std::runtime_error&) {
        *error = QStringLiteral("无法生成密码的散列(内存不足)");
        return false;
    }
    at.openShared();
    bool done = false;
    try {
        done = setPassword(userName, stored, error);
    } catch (const DbError& e) {
        *error = e.userMessage(QStringLiteral("修改密码"));
        done = false;
    }
    clsCurrentDb::releaseShared();
    return done;
}

bool mayChangePasswords(const QString& path, QString* error)
{
    const DatabaseLocation at = DatabaseLocation::of(path);
    // Whoever may open a file may write it.
    if (!at.isServer())
        return true;
    at.openShared();
    bool may = false;
    try {
        may = clsCurrentDb::shared().mayWrite(QStringLiteral("tblUser"));
        if (!may)
            *error = QStringLiteral("这个数据库角色不能修改用户……请用管理用户的角色连接");
    } catch (const DbError& e) {
        *error = e.userMessage(QStringLiteral("修改密码"));
    }
    clsCurrentDb::releaseShared();
    return may;
}

} // namespace PasswordReset
