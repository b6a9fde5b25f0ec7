/*
 * Checks the money records against each other and returns failures and notes as lines of text. It
 * first walks every charge to total each household's amounts and arrears and to test late fees,
 * coverage, credits and lower readings. Payments, late-fee lines, refunds, deposits and balances
 * are then added to test one equation per household. It next checks receipt numbering and each
 * payment's parts. Finally, it replays the change trail against the month closings and reopenings.
 */
#include "MoneyCheck.h"

#include "Balances.h"
#include "ChargeLedger.h"
#include "HouseholdNames.h"
#include "LateFees.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <Numbers.h>
#include <clsCurrentDb.h>

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <map>

namespace MoneyCheck {

namespace {

// Empty and blank parts are dropped, and all-empty names give an empty string, which who()
// replaces with the record ID.
QString householdText(const HouseholdNames::Names& n)
{
    QStringList parts;
    for (const QString& p : {n.building, n.room, n.number, n.name}) {
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    }
    return parts.join(QLatin1Char(' '));
}

struct Household
{
    // Σ the charges' amounts as their rules round them, those below nothing included, less what
    // was waived of them, and the late fees paid (billed and met at once)
    qint64 amounts = 0;
    // The arrears summed from each charge's owed().
    qint64 owed = 0;
    qint64 paidIn = 0; // payments that stand
    // Reduced by each refund's stored amount.
    qint64 refunded = 0;
    // The sum of deposit balance moves.
    qint64 converted = 0;
};

// The stored date a trail entry's change is dated by, as the month rules read it: a charge's own
// date; the date of money received or moved; for the one change money rows take, a void or a
// deposit's closing, the date of that.
QString datedIn(const QString& table, const QString& action, const QJsonObject& values)
{
    const QString t = table.toLower();
    // Table names are compared in lower case. Updates of payments and balance moves are dated by
    // the void, deposit updates by the closing, and everything else by the table's own date
    // column. An unlisted table gives an empty string, whose month has no closings.
    if (action == QLatin1String("update") && (t == QLatin1String("tblpayment") || t == QLatin1String("tblbalancemove")))
        return values.value(QStringLiteral("VoidedAt")).toString();
    if (action == QLatin1String("update") && t == QLatin1String("tbldeposit"))
        return values.value(QStringLiteral("ClosedOn")).toString();
    static const QHash<QString, QString> kDateOf {{QStringLiteral("tblaccount"), QStringLiteral("isDate")},
        {QStringLiteral("tblpayment"), QStringLiteral("PaidOn")},
        {QStringLiteral("tblbalancemove"), QStringLiteral("MovedOn")},
        {QStringLiteral("tbldeposit"), QStringLiteral("ReceivedOn")},
        {QStringLiteral("tblwaiver"), QStringLiteral("WaivedOn")},
        {QStringLiteral("tblfeerule"), QStringLiteral("EffectiveFrom")}};
    const QString column = kDateOf.value(t);
    return column.isEmpty() ? QString() : values.value(column).toString();
}

} // namespace

Report run(clsCurrentDb& db)
{
    // Runs the check with a default Progress and returns the report the optional holds.
    return *run(db, ChargeLedger::Progress());
}

std::optional<Report> run(clsCurrentDb& db, const ChargeLedger::Progress& progress)
{
    Report report;
    Connection& c = db.connection();
    const QHash<qint64, HouseholdNames::Names> names = HouseholdNames::read(db);
    const auto who = [&names](qint64 member) {
        const QString text = householdText(names.value(member));
        return text.isEmpty() ? QStringLiteral("住户记录 %1").arg(member) : text;
    };

    // Charges: amounts, what met them, credits; the lower readings to review.
    std::map<qint64, Household> households;
    // No late fee was paid or waived beyond what the charge's rule gives to today.
    // A payment or waiver dated ahead counts its late fee to its own day.
    QDate lastDay = QDate::currentDate();
    // Fees are worked out to the latest of today, the last payment date and the last waiver date,
    // so a payment or waiver dated ahead is judged against the fee up to its own day.
    for (const char* sql : {"SELECT max(PaidOn) FROM tblPayment", "SELECT max(WaivedOn) FROM tblWaiver"})
        lastDay = qMax(lastDay, ChargeLedger::dayOf(c.value(QString::fromLatin1(sql), {})));
    const LateFees::Estate lateFees(db, lastDay);
    const bool walked = ChargeLedger::walk(db, ChargeLedger::Scope::all(), [&](const ChargeDue& d) {
        Household& h = households[d.memberId];
        // For example, amount 10000, rounding 3 and waived 500 give 9503. Rounding counts only
        // while something is due.
        h.amounts += d.amount.value_or(0) + (d.due() > 0 ? d.rounding : 0) - d.waived;
        h.owed += d.owed();
        // Fails when more late fee was paid and waived together than had accrued by that day.
        if (const std::optional<LateFees::Fee> fee = lateFees.feeOf(d); fee && fee->paid + fee->waived > fee->accrued) {
            report.failures << QStringLiteral("%1 %2年%3月%4:滞纳金已收与减免合计 %5 元,超过了滞纳金 %6 元")
                                   .arg(who(d.memberId))
                                   .arg(d.day.year())
                                   .arg(d.day.month())
                                   .arg(d.item, Numbers::money(fee->paid + fee->waived), Numbers::money(fee->accrued));
        }
        if (d.covered() > d.due()) {
            report.failures << QStringLiteral("%1 %2年%3月%4:收款与预存抵扣合计 %5 元,超过了应收金额 %6 元")
                                   .arg(who(d.memberId))
                                   .arg(d.day.year())
                                   .arg(d.day.month())
                                   .arg(d.item, Numbers::money(d.covered()), Numbers::money(d.due()));
        }
        if (d.credited != d.credit()) {
            report.failures << QStringLiteral("%1 %2年%3月%4:金额 %5 元,转入预存款的却是 %6 元")
                                   .arg(who(d.memberId))
                                   .arg(d.day.year())
                                   .arg(d.day.month())
                                   .arg(d.item, Numbers::money(d.amount.value_or(0)), Numbers::money(d.credited));
        }
        // A positive credit alongside an earlier reading means the reading went down; it is only
        // noted, for the clerk to mark as a meter change.
        if (d.credit() > 0 && d.previousReading) {
            QString before;
            QString now;
            ChargeAmount::appendFixed(before, *d.previousReading);
            ChargeAmount::appendFixed(now, d.reading.value_or(0));
            report.notes << QStringLiteral("待核对的读数:%1 %2年%3月%4 读数 %5 低于上次 %6(冲抵 %7 元),如果是换表请标为换表")
                                .arg(who(d.memberId))
                                .arg(d.day.year())
                                .arg(d.day.month())
                                .arg(d.item, now, before, Numbers::money(d.credit()));
        }
    }, progress);
    // A walk that did not finish gives no report at all.
    if (!walked)
        return std::nullopt;
    {
        const auto q = c.openCursor(
            QStringLiteral("SELECT MemberID, coalesce(sum(Amount), 0) FROM tblPayment WHERE VoidedAt IS NULL GROUP BY MemberID"),
            {});
        while (q->next())
            households[q->value(0).toLongLong()].paidIn += q->value(1).toLongLong();
    }
    {
        const auto q = c.openCursor(QStringLiteral("SELECT p.MemberID, coalesce(sum(l.Amount), 0) FROM tblLateFeeLine l "
                                                   "JOIN tblPayment p ON p.ID = l.PaymentID WHERE p.VoidedAt IS NULL GROUP "
                                                   "BY p.MemberID"),
            {});
        // Late-fee lines of standing payments count as billed here, since the payment totals in
        // paidIn include them.
        while (q->next())
            households[q->value(0).toLongLong()].amounts += q->value(1).toLongLong();
    }
    {
        const auto q = c.openCursor(QStringLiteral("SELECT MemberID, Kind, coalesce(sum(Amount), 0) FROM tblBalanceMove "
                                                   "WHERE VoidedAt IS NULL AND Kind IN ('refund', 'deposit') GROUP BY "
                                                   "MemberID, Kind"),
            {});
        while (q->next()) {
            Household& h = households[q->value(0).toLongLong()];
            // Refund sums are subtracted from refunded, and deposit sums are added to converted.
            if (q->value(1).toString() == QLatin1String("refund"))
                h.refunded -= q->value(2).toLongLong();
            else
                h.converted += q->value(2).toLongLong();
        }
    }
    const QHash<qint64, qint64> balances = Balances::all(c);
    // operator[] adds households that have a balance but no charges, so they are checked too.
    for (auto it = balances.cbegin(); it != balances.cend(); ++it)
        households[it.key()];
    for (const auto& [member, h] : households) {
        const qint64 balance = balances.value(member);
        // The two sides must agree for each household. For example, amounts 10000 and 12000 paid
        // in give −2000, which matches 0 owed less a balance of 2000.
        const qint64 left = h.amounts - (h.paidIn - h.refunded + h.converted);
        const qint64 right = h.owed - balance;
        if (left != right) {
            report.failures << QStringLiteral("%1:收费合计减去实收 %2 元,不等于欠费减去预存余额 %3 元")
                                   .arg(who(member), Numbers::money(left), Numbers::money(right));
        }
        if (balance < 0)
            report.failures << QStringLiteral("%1:预存余额 %2 元,少于零").arg(who(member), Numbers::money(balance));
    }

    // Receipts: numbered from 1 in each year without a gap; each payment's parts add up.
    {
        QMap<int, QList<qint64>> numbers;
        const auto q = c.openCursor(QStringLiteral("SELECT ReceiptNo, VoidedAt, VoidReason FROM tblPayment ORDER BY ReceiptNo"), {});
        while (q->next()) {
            const QString number = q->value(0).toString();
            // The first four characters are read as the year and the characters from the sixth on
            // as the sequence. Voided receipts still take part in the numbering.
            numbers[number.left(4).toInt()] << number.mid(5).toLongLong();
            if (!q->value(1).isNull())
                report.notes << QStringLiteral("已作废的收据 %1:%2").arg(number, q->value(2).toString());
        }
        for (auto year = numbers.cbegin(); year != numbers.cend(); ++year) {
            QList<qint64> list = year.value();
            std::sort(list.begin(), list.end());
            // Each year is expected to run 1, 2, 3 and so on: a list 1, 2, 5 reports 3 and 4,
            // padded to six digits. A repeated number moves the expectation on without a report.
            qint64 expected = 1;
            for (qint64 n : list) {
                for (; expected < n; ++expected)
                    report.failures << QStringLiteral("缺少收据号 %1-%2").arg(year.key()).arg(expected, 6, 10, QLatin1Char('0'));
                expected = n + 1;
            }
        }
    }
    {
        // Every payment, voided or not, must equal its lines, its late-fee lines and its
        // prepayment moves.
        const auto q = c.openCursor(
            QStringLiteral("SELECT p.ReceiptNo, p.Amount, (SELECT coalesce(sum(l.Amount), 0) FROM tblPaymentLine l WHERE "
                           "l.PaymentID = p.ID) + (SELECT coalesce(sum(f.Amount), 0) FROM tblLateFeeLine f WHERE f.PaymentID = p.ID), "
                           "(SELECT coalesce(sum(m.Amount), 0) FROM tblBalanceMove m WHERE m.PaymentID "
                           "= p.ID AND m.Kind = 'prepay') FROM tblPayment p ORDER BY p.ReceiptNo"),
            {});
        while (q->next()) {
            const qint64 amount = q->value(1).toLongLong();
            const qint64 parts = q->value(2).toLongLong() + q->value(3).toLongLong();
            if (amount != parts) {
                report.failures << QStringLiteral("收据 %1:金额 %2 元,明细与预存合计 %3 元")
                                       .arg(q->value(0).toString(), Numbers::money(amount), Numbers::money(parts));
            }
        }
    }

    // Nothing dated in a month changed while the month was closed: each change of the trail set
    // against the closings and reopenings before it.
    struct Closing
    {
        QString at;
        bool closed;
    };
    QHash<QString, QVector<Closing>> closings;
    {
        // Ordered by ID, so each month's list runs in the order the closings and reopenings were
        // done.
        const auto q = c.openCursor(QStringLiteral("SELECT Month, Closed, DoneAt FROM tblMonthClose ORDER BY ID"), {});
        while (q->next())
            closings[q->value(0).toString()] << Closing {q->value(2).toString(), q->value(1).toInt() == 1};
    }
    if (!closings.isEmpty()) {
        QString first;
        // Trail entries are read only from the earliest first closing among the months; the DoneAt
        // texts are compared as strings.
        for (const QVector<Closing>& list : closings) {
            if (first.isEmpty() || list.first().at < first)
                first = list.first().at;
        }
        const auto q = c.openCursor(
            QStringLiteral("SELECT DoneAt, TableName, Action, OldValues, NewValues, UserName FROM tblTrail WHERE DoneAt >= ? "
                           "AND TableName IN ('tblAccount', 'tblPayment', 'tblBalanceMove', 'tblDeposit', 'tblWaiver', "
                           "'tblFeeRule') ORDER BY ID"),
            {first});
        while (q->next()) {
            const QString at = q->value(0).toString();
            const QString table = q->value(1).toString();
            const QString action = q->value(2).toString();
            // Every table except tblAccount counts as a money row here.
            const bool moneyRow = table.compare(QLatin1String("tblAccount"), Qt::CaseInsensitive) != 0;
            for (const int column : {3, 4}) {
                // A void or a closing is dated by itself, and is the row after it.
                if (moneyRow && action == QLatin1String("update") && column == 3)
                    continue;
                const QString values = q->value(column).toString();
                if (values.isEmpty())
                    continue;
                const QString dated = datedIn(table, action, QJsonDocument::fromJson(values.toUtf8()).object());
                // The first seven characters of the date are matched against the Month keys of
                // tblMonthClose.
                const QString month = dated.left(7);
                bool closed = false;
                // The last closing or reopening done at or before the change decides; a month with
                // none is open.
                for (const Closing& cl : closings.value(month)) {
                    if (cl.at <= at)
                        closed = cl.closed;
                }
                if (closed) {
                    report.failures << QStringLiteral("%1 在 %2 已月结后被%3(%4,%5)")
                                           .arg(month, at, action == QLatin1String("insert")
                                                   ? QStringLiteral("新增记录")
                                                   : QStringLiteral("修改或删除记录"),
                                               table, q->value(5).toString());
                    // Each trail entry reports at most one failure.
                    break;
                }
            }
        }
    }
    return report;
}

} // namespace MoneyCheck
