#pragma once

#include <QString>

class clsCurrentDb;

// What the user window asks of the users table, without any window: the level a text of the
// level combo names, and the questions it puts to the database before it adds or deletes, each
// through the gateway the window writes users through. Database errors reach the caller as DbError.
namespace UserAccounts {

// 1 for "超级管理员", 2 for "管理员", 3 for "普通用户", compared exactly; 0 for any other text.
int levelOfText(const QString& text);

// Whether the role the gateway connected as may add, change and delete users: always on a file;
// on a server, not the clerks' role, which may only read them for the login.
bool mayWriteUsers(clsCurrentDb& db);

// Whether the table already holds a user of this name, letter case ignored as the login ignores it.
bool nameTaken(clsCurrentDb& db, const QString& userName);

// Whether this user is the office's only super administrator: the user is one, by the level the
// list shows or by the table's row of that name, and the table holds exactly one.
bool isOnlySuperAdministrator(clsCurrentDb& db, const QString& userName, int levelShown);

} // namespace UserAccounts
