/*
 * Builds a collector's end-of-day summary: that day's receipts by that collector with totals by
 * method and item, the day's balance refunds and deposits taken or returned, the numbers within
 * the collector's receipt range that are missing or belong to others, and whether the day was
 * closed. Collector names are compared trimmed throughout. close records the summary once in
 * tblDayClose, checking and inserting within one transaction.
 */
#include "DayClosing.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <Numbers.h>
#include <clsCurrentDb.h>

#include <algorithm>

namespace DayClosing {

namespace {

// "2026-000123" → 123, with the year apart.
bool split(const QString& number, int* year, qint64* serial)
{
    bool okYear = false;
    bool okSerial = false;
    *year = number.left(4).toInt(&okYear);
    *serial = number.mid(5).toLongLong(&okSerial);
    // Only the exact "yyyy-nnnnnn" shape passes. Text of any other length fails even when both
    // parts parse.
    return okYear && okSerial && number.size() == 11 && number[4] == QLatin1Char('-');
}

} // namespace

Summary summary(clsCurrentDb& db, const QDate& day, const QString& collector)
{
    Summary s;
    s.day = day;
    s.collector = collector;
    for (const Payments::Receipt& r : Payments::between(db, day, day)) {
        // Receipts of the day are read for everyone and then filtered to this collector.
        if (r.collector.trimmed() != collector.trimmed())
            continue;
        // Re-read in full, with lines; the listed receipt is kept if it cannot be found.
        const std::optional<Payments::Receipt> whole = Payments::receipt(db, r.id);
        s.receipts << (whole ? *whole : r);
    }
    // Sorted as text. Fixed-width numbers within one year put this in serial order, which the
    // range check below relies on.
    std::sort(s.receipts.begin(), s.receipts.end(),
        [](const Payments::Receipt& a, const Payments::Receipt& b) { return a.number < b.number; });
    for (const Payments::Receipt& r : s.receipts) {
        // Voided receipts are counted but add nothing to any total.
        if (r.voided) {
            ++s.voided;
            continue;
        }
        s.total += r.amount;
        // Receipts with no method are grouped under one label.
        s.byMethod[r.method.isEmpty() ? QStringLiteral("(未填)") : r.method] += r.amount;
        for (const Payments::Line& line : r.lines)
            s.byItem[line.itemText()] += line.amount;
        if (r.prepaid > 0) {
            // The prepaid part appears as its own item and in its own total.
            s.byItem[QStringLiteral("预存款")] += r.prepaid;
            s.prepaid += r.prepaid;
        }
    }
    Connection& c = db.connection();
    // Half-open range: from the start of the day to the start of the next.
    const QVariantList range {DateText::toText(day), DateText::toText(day.addDays(1))};
    {
        // Refunds and deposits are listed for the whole day, whichever collector handled them.
        const auto q = c.openCursor(QStringLiteral("SELECT VoucherNo, Amount, RecordedBy, Reason FROM tblBalanceMove WHERE "
                                                   "Kind = 'refund' AND VoidedAt IS NULL AND MovedOn >= ? AND MovedOn < ? "
                                                   "ORDER BY VoucherNo"),
            range);
        while (q->next()) {
            // The refund's stored amount has its sign flipped for display.
            s.otherMoney << QStringLiteral("预存款退款 %1 %2 元(%3,%4)")
                                .arg(q->value(0).toString(), Numbers::money(-q->value(1).toLongLong()),
                                    q->value(2).toString(), q->value(3).toString());
        }
    }
    {
        const auto q = c.openCursor(QStringLiteral("SELECT DepositNo, Amount, Purpose FROM tblDeposit WHERE ReceivedOn >= "
                                                   "? AND ReceivedOn < ? ORDER BY DepositNo"),
            range);
        while (q->next()) {
            s.otherMoney << QStringLiteral("收押金 %1 %2 元(%3)")
                                .arg(q->value(0).toString(), Numbers::money(q->value(1).toLongLong()),
                                    q->value(2).toString());
        }
    }
    {
        const auto q = c.openCursor(QStringLiteral("SELECT RefundNo, RefundAmount, DepositNo FROM tblDeposit WHERE "
                                                   "RefundNo IS NOT NULL AND ClosedOn >= ? AND ClosedOn < ? ORDER BY "
                                                   "RefundNo"),
            range);
        while (q->next()) {
            s.otherMoney << QStringLiteral("退押金 %1 %2 元(押金 %3)")
                                .arg(q->value(0).toString(), Numbers::money(q->value(1).toLongLong()),
                                    q->value(2).toString());
        }
    }

    // The range of the collector's numbers; whatever lies within it and is not theirs is named.
    if (!s.receipts.isEmpty()) {
        s.firstNo = s.receipts.first().number;
        s.lastNo = s.receipts.last().number;
        int firstYear = 0;
        int lastYear = 0;
        qint64 first = 0;
        qint64 last = 0;
        // Checked only when both ends split and share a year. For serials 120 to 125, all six
        // numbers are looked up: one with no payment row is marked 缺号 and sets unexplainedGap, and
        // one taken by someone else is named with that person.
        if (split(s.firstNo, &firstYear, &first) && split(s.lastNo, &lastYear, &last) && firstYear == lastYear) {
            QHash<QString, QString> whose;
            const auto q = c.openCursor(
                QStringLiteral("SELECT ReceiptNo, Collector FROM tblPayment WHERE ReceiptNo >= ? AND ReceiptNo <= ?"),
                {s.firstNo, s.lastNo});
            while (q->next())
                whose.insert(q->value(0).toString(), q->value(1).toString());
            for (qint64 n = first; n <= last; ++n) {
                const QString number = QStringLiteral("%1-%2").arg(firstYear).arg(n, 6, 10, QLatin1Char('0'));
                const auto found = whose.constFind(number);
                if (found == whose.constEnd()) {
                    s.others << number + QStringLiteral(" 缺号");
                    s.unexplainedGap = true;
                } else if (found->trimmed() != collector.trimmed()) {
                    s.others << number + QStringLiteral(" 收款人 ") + *found;
                }
            }
        }
    }
    // The latest close of the day wins, by ID.
    const auto closed = c.openCursor(QStringLiteral("SELECT ClosedAt, ClosedBy FROM tblDayClose WHERE Day = ? AND "
                                                    "Collector = ? ORDER BY ID DESC"),
        {DateText::toText(day), collector.trimmed()});
    if (closed->next()) {
        s.closed = true;
        s.closedAt = DateText::fromText(closed->value(0).toString());
        s.closedBy = closed->value(1).toString();
    }
    return s;
}

QStringList collectorsOn(clsCurrentDb& db, const QDate& day)
{
    QStringList out;
    const auto q = db.connection().openCursor(
        QStringLiteral("SELECT DISTINCT Collector FROM tblPayment WHERE PaidOn >= ? AND PaidOn < ? ORDER BY Collector"),
        {DateText::toText(day), DateText::toText(day.addDays(1))});
    while (q->next())
        out << q->value(0).toString();
    return out;
}

bool isClosed(clsCurrentDb& db, const QDate& day, const QString& collector)
{
    // A valid value means some row matched.
    return db.firstValue(QStringLiteral("SELECT 1 FROM tblDayClose WHERE Day = ? AND Collector = ?"),
                 {DateText::toText(day), collector.trimmed()})
        .isValid();
}

bool close(clsCurrentDb& db, const QDate& day, const QString& collector, const QDateTime& now)
{
    clsCurrentDb::Transaction transaction(db);
    // An already closed day returns false and inserts nothing.
    if (isClosed(db, day, collector))
        return false;
    const Summary s = summary(db, day, collector);
    // The summary's counts, total and number range are stored as they stand at closing, together
    // with the connection's worker name.
    db.ExeSql(QStringLiteral("INSERT INTO tblDayClose (Day, Collector, ClosedAt, ClosedBy, Receipts, Voided, Total, "
                             "FirstNo, LastNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {DateText::toText(day), collector.trimmed(), DateText::toText(now), db.connection().workerName(),
            int(s.receipts.size()), s.voided, s.total, s.firstNo, s.lastNo});
    transaction.commit();
    return true;
}

} // namespace DayClosing
