#pragma once

#include <QString>

// What the user window asks of the users table, without any window: the level a text of the
// level combo names, and the two questions it puts to the database before it adds or deletes.
// Database errors reach the caller as DbError.
namespace UserAccounts {

// 1 for "超级管理员", 2 for "管理员", 3 for "普通用户", compared exactly; 0 for any other text.
int levelOfText(const QString& text);

// Whether the table already holds a user of this name, letter case ignored as the login ignores it.
bool nameTaken(const QString& userName);

// Whether this user is the office's only super administrator: the user is one, by the level the
// list shows or by the table's row of that name, and the table holds exactly one.
bool isOnlySuperAdministrator(const QString& userName, int levelShown);

} // namespace UserAccounts
