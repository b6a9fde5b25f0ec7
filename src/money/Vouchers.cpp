/*
 * Turns a series, a year and a count into a voucher number, and takes the next count of a series
 * in a year from tblVoucherCounter, which holds one LastNo row per series prefix and year.
 */
#include "Vouchers.h"

#include <DbError.h>
#include <clsCurrentDb.h>

namespace Vouchers {

QString prefix(Series series)
{
    switch (series) {
    case Series::Refund:
        return QStringLiteral("TK");
    case Series::Deposit:
        return QStringLiteral("YJ");
    case Series::DepositRefund:
        return QStringLiteral("YT");
    }
    return {};
}

QString text(Series series, int year, qint64 number)
{
    // The year is padded to four digits and the count to six, with zeros: Deposit, 2026 and 42
    // give "YJ2026-000042".
    return prefix(series)
        + QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(number, 6, 10, QLatin1Char('0'));
}

QString take(clsCurrentDb& db, Series series, int year)
{
    if (!db.connection().inTransaction())
        throw DbError(DbError::Unknown, QStringLiteral("a voucher number is taken only inside a transaction"));
    const QString key = prefix(series);
    const QVariant last = db.firstValue(
        QStringLiteral("SELECT LastNo FROM tblVoucherCounter WHERE Series = ? AND Year = ?"), {key, year});
    qint64 next = 1;
    if (last.isValid()) {
        next = last.toLongLong() + 1;
        // The update also matches the LastNo just read, so it changes a row only if nobody moved
        // the counter since the read; any other count throws Conflict instead of handing out a
        // number twice.
        if (db.ExeSql(QStringLiteral("UPDATE tblVoucherCounter SET LastNo = ? WHERE Series = ? AND Year = ? AND "
                                     "LastNo = ?"),
                {next, key, year, last.toLongLong()})
            != 1)
            throw DbError(DbError::Conflict, QStringLiteral("voucher counter moved under the write lock"));
    } else {
        // The first number of a series in a year writes its row with LastNo 1.
        db.ExeSql(QStringLiteral("INSERT INTO tblVoucherCounter (Series, Year, LastNo) VALUES (?, ?, ?)"),
            {key, year, next});
    }
    return text(series, year, next);
}

} // namespace Vouchers
