/*
 * Checks an owner number against tblMember and tests text for ASCII digits only.
 */
#include "ResidentRules.h"

#include <Recordset.h>
#include <clsCurrentDb.h>

namespace ResidentRules {

bool numberTaken(clsCurrentDb& db, const QString& number)
{
    RecordsetPtr same = db.OpenRecordset(QStringLiteral("Select ID From tblMember Where 编号 = ?"), {number});
    const bool taken = same->RecordCount() > 0;
    same->Close();
    return taken;
}

bool digitsOnly(const QString& text)
{
    // An empty string passes, and full-width or other Unicode digits fail.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace ResidentRules
