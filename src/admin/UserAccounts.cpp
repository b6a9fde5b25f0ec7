#include "UserAccounts.h"

#include <Lookup.h>
#include <clsCurrentDb.h>

namespace UserAccounts {

int levelOfText(const QString& text)
{
    if (text == QStringLiteral("超级管理员"))
        return 1;
    if (text == QStringLiteral("管理员"))
        return 2;
    if (text == QStringLiteral("普通用户"))
        return 3;
    return 0;
}

bool mayWriteUsers(clsCurrentDb& db)
{
    return db.mayWrite(QStringLiteral("tblUser"));
}

bool nameTaken(clsCurrentDb& db, const QString& userName)
{
    return db.firstValue(QStringLiteral("SELECT COUNT(*) FROM tblUser WHERE UserName = ?"), {userName})
               .toInt()
        > 0;
}

bool isOnlySuperAdministrator(clsCurrentDb& db, const QString& userName, int levelShown)
{
    // The list's own row decides for the row that is deleted, so that a second row whose name
    // differs only in letter case cannot hide a super administrator; the table's row of that name
    // is asked as well.
    const bool superAdministrator = levelShown == 1
        || Lookup::value(db, QStringLiteral("tblUser"), QStringLiteral("UserLevel"),
               QStringLiteral("UserName = ?"), {userName})
            == QLatin1String("1");
    if (!superAdministrator)
        return false;
    return db.firstValue(QStringLiteral("SELECT COUNT(*) FROM tblUser WHERE UserLevel = ?"), {1}).toInt()
        == 1;
}

} // namespace UserAccounts
