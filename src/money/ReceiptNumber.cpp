#include "ReceiptNumber.h"

#include <DbError.h>
#include <clsCurrentDb.h>

namespace ReceiptNumber {

QString text(int year, qint64 number)
{
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(number, 6, 10, QLatin1Char('0'));
}

QString take(clsCurrentDb& db, int year)
{
    if (!db.connection().inTransaction())
        throw DbError(DbError::Unknown,
            QStringLiteral("a receipt number is taken only inside a payment's transaction"));
    const QVariant last
        = db.firstValue(QStringLiteral("SELECT LastNo FROM tblReceiptCounter WHERE Year = ?"), {year});
    qint64 next = 1;
    if (last.isValid()) {
        next = last.toLongLong() + 1;
        // The value read is the one replaced: under the write lock nobody can have moved it, and a
        // counter that did move would otherwise hand out a number twice.
        if (db.ExeSql(QStringLiteral("UPDATE tblReceiptCounter SET LastNo = ? WHERE Year = ? AND LastNo = ?"),
                {next, year, last.toLongLong()})
            != 1)
            throw DbError(DbError::Conflict, QStringLiteral("receipt counter moved under the write lock"));
    } else {
        db.ExeSql(QStringLiteral("INSERT INTO tblReceiptCounter (Year, LastNo) VALUES (?, ?)"), {year, next});
    }
    return text(year, next);
}

} // namespace ReceiptNumber
