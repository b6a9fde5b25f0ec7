#include "LoginCheck.h"

#include <modFunction.h>

#include <PasswordHash.h>
#include <clsCurrentDb.h>

namespace LoginCheck {

std::optional<int> check(const QString& userName, const QString& password)
{
    RecordsetPtr rs = modFunction::Db().OpenRecordset(
        QStringLiteral("SELECT * FROM tblUser WHERE UserName = ?"), {userName});
    if (rs->RecordCount() != 1)
        return std::nullopt;
    const QVariant stored = rs->value(QStringLiteral("PassWord"));
    if (stored.isNull())
        return std::nullopt;
    const QString storedText = stored.toString();
    if (PasswordHash::isHashForm(storedText)) {
        if (!PasswordHash::verify(storedText, password))
            return std::nullopt;
    } else {
        if (storedText != password)
            return std::nullopt;
        rs->setValue(QStringLiteral("PassWord"), PasswordHash::hash(password));
        rs->Update();
    }
    return rs->value(QStringLiteral("UserLevel")).toInt();
}

} // namespace LoginCheck
