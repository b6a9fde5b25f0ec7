/*
 * Checks a name and password against tblUser and yields the user's level, or nothing when refused.
 * A password still stored in the clear is replaced by its hash once it matches.
 */
#include "LoginCheck.h"

#include <DbError.h>
#include <PasswordHash.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QtGlobal>

namespace LoginCheck {

namespace {

std::optional<int> refused(const QString& password)
{
    // The result is discarded: a refused login still goes through one hash verification, as a real
    // check would.
    PasswordHash::verify(PasswordHash::dummyHash(), password);
    return std::nullopt;
}

int levelOf(const Recordset& rs)
{
    const QVariant level = rs.value(QStringLiteral("UserLevel"));
    bool ok = false;
    const int value = level.toInt(&ok);
    // A level that is not a number becomes 0, which isKnownLevel turns away, since only 1 to 3
    // count.
    return ok ? value : 0;
}

} // namespace

std::optional<int> check(const QString& userName, const QString& password)
{
    RecordsetPtr rs = modFunction::Db().OpenRecordset(
        QStringLiteral("SELECT * FROM tblUser WHERE UserName = ?"), {userName});
    // No row, or more than one row, with this name both refuse the login.
    if (rs->RecordCount() != 1)
        return refused(password);
    const QVariant stored = rs->value(QStringLiteral("PassWord"));
    if (stored.isNull())
        return refused(password);
    const QString storedText = stored.toString();
    if (PasswordHash::isHashForm(storedText)) {
        if (!PasswordHash::verify(storedText, password))
            return std::nullopt;
        return levelOf(*rs);
    }
    if (storedText != password)
        return refused(password);
    const int level = levelOf(*rs);
    try {
        rs->setValue(QStringLiteral("PassWord"), PasswordHash::hash(password));
        rs->Update();
    } catch (const DbError& e) {
        // The password was right; keeping it in the clear a while longer is no reason to turn the
        // user away. The next login tries again.
        qWarning("password of a user not yet stored in hash form: %s", qUtf8Printable(e.details()));
    }
    return level;
}

bool isKnownLevel(int level)
{
    return level >= 1 && level <= 3;
}

} // namespace LoginCheck
