/*
 * Makes a new database file through NewDatabaseFile::build. create first checks the
 * administrator's name and password. fill then lays down the schema with the guards held back and
 * writes the administrator as user 1 at level 1 with a hashed password. It optionally adds the
 * demo estate and only then makes the guards. createEmpty is create with the demo turned off.
 */
#include "DatabaseCreator.h"

#include "DemoEstate.h"
#include <NewDatabaseFile.h>

#include <PasswordHash.h>
#include <Schema.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace DatabaseCreator {

namespace {

bool fill(QSqlDatabase& db, const Options& options, QString* error)
{
    // The first administrator and the demo estate are where the record starts, not changes to it.
    if (!Schema::create(db, error, Schema::Guards::Later))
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
    // The guards are made last, after the demo rows are in, and the chain stops at the first step
    // that returns false.
    return (!options.demo || DemoEstate::fill(db, error)) && Schema::makeGuards(db, error);
}

} // namespace

bool create(const Options& options, QString* error)
{
    // A name of only spaces counts as empty; the password is not trimmed, so a password of spaces
    // alone is accepted.
    if (options.adminName.trimmed().isEmpty()) {
        *error = QStringLiteral("超级管理员的用户名不能为空");
        return false;
    }
    if (options.adminPassword.isEmpty()) {
        *error = QStringLiteral("密码不能为空");
        return false;
    }
    return NewDatabaseFile::build(
        options.path, [&options](QSqlDatabase& db, QString* why) { return fill(db, options, why); }, error);
}

bool createEmpty(const QString& path, const QString& adminName, const QString& adminPassword, QString* error)
{
    return create(Options {path, adminName, adminPassword, false}, error);
}

} // namespace DatabaseCreator
