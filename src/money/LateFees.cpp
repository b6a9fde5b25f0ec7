/*
 * Works out late fees from a per-charge timeline of steps that lowered or raised what was owed,
 * plus sums of late fees paid and waived. read() gathers these from payment lines, settlements,
 * waivers and late-fee lines, for one household or all. accrue() does the day-by-day arithmetic on
 * one charge. of() and Estate apply it per charge under the rule FeeRules gives, and openOf()
 * keeps the charges still owing. waive() validates and records a waiver in one transaction, and
 * waiversOf() lists them.
 */
#include "LateFees.h"

#include "MonthClosing.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <DbError.h>
#include <clsCurrentDb.h>

#include <algorithm>

namespace LateFees {

namespace {

// All three maps are keyed by charge (account) ID.
struct Sums
{
    QHash<qint64, QVector<Step>> steps;
    QHash<qint64, qint64> paid;
    QHash<qint64, qint64> waived;
};

// What met each charge, step by step, and what was paid and waived of its late fee: of one
// household, or of every household with member 0.
Sums read(Connection& c, qint64 member)
{
    Sums sums;
    // Member 0 means every household. The filter and its bound value are added or left out
    // together, so the placeholders always match; each query names its member-bearing table p for
    // this reason.
    const QString one = member ? QStringLiteral(" AND p.MemberID = ?") : QString();
    const QVariantList params = member ? QVariantList {member} : QVariantList {};
    // An event is a step of its amount on its own date. When it was voided, a second, opposite
    // step is added on the void date. For example, 5000 paid and later voided gives +5000 at the
    // payment day and −5000 at the void day, so it met the charge only in between.
    const auto stepOf = [&](qint64 charge, const QVariant& on, const QVariant& voided, qint64 cents) {
        QVector<Step>& list = sums.steps[charge];
        list << Step {ChargeLedger::dayOf(on), cents};
        if (!voided.isNull())
            list << Step {ChargeLedger::dayOf(voided), -cents};
    };
    {
        auto q = c.openCursor(
            QStringLiteral("SELECT l.AccountID, p.PaidOn, p.VoidedAt, l.Amount FROM tblPaymentLine l "
                           "JOIN tblPayment p ON p.ID = l.PaymentID WHERE 1 = 1")
                + one,
            params);
        while (q->next())
            stepOf(q->value(0).toLongLong(), q->value(1), q->value(2), q->value(3).toLongLong());
    }
    {
        auto q = c.openCursor(
            QStringLiteral("SELECT p.AccountID, p.MovedOn, p.VoidedAt, p.Amount FROM tblBalanceMove p "
                           "WHERE p.Kind = 'settle' AND p.AccountID IS NOT NULL")
                + one,
            params);
        // The amount is negated before it becomes a step: a stored −3000 gives a step of 3000 that
        // lowers what is owed.
        while (q->next())
            stepOf(q->value(0).toLongLong(), q->value(1), q->value(2), -q->value(3).toLongLong());
    }
    {
        auto q = c.openCursor(
            QStringLiteral("SELECT p.AccountID, p.Kind, p.WaivedOn, p.Amount FROM tblWaiver p WHERE 1 = 1")
                + one,
            params);
        while (q->next()) {
            const qint64 charge = q->value(0).toLongLong();
            // A waiver of the charge is a step that is never undone. A late-fee waiver only adds
            // to the waived sum.
            if (q->value(1).toString() == QLatin1String("charge"))
                stepOf(charge, q->value(2), QVariant(), q->value(3).toLongLong());
            else
                sums.waived[charge] += q->value(3).toLongLong();
        }
    }
    {
        // Late-fee lines of voided payments are left out entirely, unlike payment lines, which
        // become a pair of steps.
        auto q = c.openCursor(
            QStringLiteral("SELECT l.AccountID, l.Amount FROM tblLateFeeLine l JOIN tblPayment p ON "
                           "p.ID = l.PaymentID WHERE p.VoidedAt IS NULL")
                + one,
            params);
        while (q->next())
            sums.paid[q->value(0).toLongLong()] += q->value(1).toLongLong();
    }
    return sums;
}

} // namespace

Fee accrue(
    const FeeRules::Rule& rule, const QDate& chargeDay, qint64 due, QVector<Step> steps, const QDate& on)
{
    Fee fee;
    fee.rule = rule.lateFeeText();
    // With no late-fee rule or nothing due, only the rule text is set and `due` stays invalid,
    // which marks "no late fee".
    if (!rule.hasLateFee() || due <= 0)
        return fee;
    fee.due = rule.dueDate(chargeDay);
    // The first counted day follows the grace days: a due date of the 31st with 10 days of grace
    // counts from the 11th of the next month.
    fee.first = fee.due.addDays(rule.graceDays + 1);
    // An invalid day, or one before the first counted day, leaves accrued at 0.
    if (!on.isValid() || on < fee.first)
        return fee;
    // Steps are sorted by date, so the walk below meets them in time order.
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.on < b.on; });
    // What is owed on the first day counted: every step dated up to it has met it.
    qint64 base = due;
    int next = 0;
    // Steps dated on or before the first counted day lower the base before any day is charged, so
    // a payment made that day stops the whole fee on it.
    for (; next < steps.size() && steps[next].on <= fee.first; ++next)
        base -= steps[next].cents;
    qint64 micro = 0; // fen × the rate in millionths
    QDate day = fee.first;
    for (; next < steps.size() && steps[next].on <= on; ++next) {
        // Each day from `day` up to the step's date, excluding that date, is charged on the base,
        // floored at zero. For example, due 10000 fen at rate 500 with a 4000 payment four days in
        // gives 10000×4×500 = 20,000,000, and the base becomes 6000.
        micro += qMax<qint64>(0, base) * day.daysTo(steps[next].on) * rule.dailyRate;
        day = steps[next].on;
        base -= steps[next].cents;
    }
    // The +1 counts the day `on` itself. Continuing the example, 6 more days give 6000×6×500 =
    // 18,000,000, so 38,000,000 in total, or 38 fen before rounding.
    micro += qMax<qint64>(0, base) * (day.daysTo(on) + 1) * rule.dailyRate;
    if (rule.capShare) {
        // The cap in millionths is due×share×100, so the share is in ten-thousandths of the
        // charge: due 10000 with share 1000 caps at 1000 fen, which is 10%.
        const qint64 cap = due * *rule.capShare * 100;
        if (micro >= cap) {
            micro = cap;
            fee.capped = true;
        }
    }
    // The sum is rounded with the rule's unit and mode.
    fee.accrued = FeeRules::roundMicro(micro, rule.roundUnit, rule.roundMode);
    return fee;
}

Estate::Estate(clsCurrentDb& db, const QDate& on)
    : m_rules(FeeRules::load(db.connection()))
    , m_on(on)
{
    // When inactive, nothing is read and the maps stay empty; feeOf() returns nothing in that case
    // anyway.
    if (!active())
        return;
    // One read covers every household, so each feeOf() call afterwards is only hash lookups.
    Sums sums = read(db.connection(), 0);
    m_steps = std::move(sums.steps);
    m_paid = std::move(sums.paid);
    m_waived = std::move(sums.waived);
}

std::optional<Fee> Estate::feeOf(const ChargeDue& charge) const
{
    if (!active() || charge.due() <= 0)
        return std::nullopt;
    const FeeRules::Rule* rule = m_rules.ruleFor(charge.item, charge.day);
    if (!rule || !rule->hasLateFee())
        return std::nullopt;
    // A charge with no steps gets an empty list, so the full due amount is charged every day.
    Fee fee = accrue(*rule, charge.day, charge.due(), m_steps.value(charge.chargeId), m_on);
    fee.chargeId = charge.chargeId;
    fee.paid = m_paid.value(charge.chargeId);
    fee.waived = m_waived.value(charge.chargeId);
    return fee;
}

QHash<qint64, Fee> of(clsCurrentDb& db, qint64 member, const QVector<ChargeDue>& charges, const QDate& on)
{
    QHash<qint64, Fee> fees;
    const FeeRules::Book rules = FeeRules::load(db.connection());
    // When no item has a late fee, the result is empty and nothing more is read.
    if (!rules.anyLateFee())
        return fees;
    const Sums sums = read(db.connection(), member);
    for (const ChargeDue& c : charges) {
        // A rule is looked up only for charges with something due.
        const FeeRules::Rule* rule = c.due() > 0 ? rules.ruleFor(c.item, c.day) : nullptr;
        if (!rule || !rule->hasLateFee())
            continue;
        Fee fee = accrue(*rule, c.day, c.due(), sums.steps.value(c.chargeId), on);
        fee.chargeId = c.chargeId;
        fee.paid = sums.paid.value(c.chargeId);
        fee.waived = sums.waived.value(c.chargeId);
        fees.insert(c.chargeId, fee);
    }
    return fees;
}

qint64 Open::total() const
{
    qint64 sum = 0;
    for (const ChargeDue& c : charges)
        sum += c.owed() + lateFee(c.chargeId);
    return sum;
}

Open openOf(clsCurrentDb& db, qint64 member, const QDate& on)
{
    Open open;
    const QVector<ChargeDue> all = ChargeLedger::ofMember(db, member);
    open.fees = of(db, member, all, on);
    for (const ChargeDue& c : all) {
        // A charge that is paid but whose late fee is still owed stays in the list.
        if (c.owed() > 0 || open.lateFee(c.chargeId) > 0)
            open.charges << c;
    }
    return open;
}

QString message(Waiving outcome)
{
    switch (outcome) {
    case Waiving::Done:
        return {};
    case Waiving::NoReason:
        return QStringLiteral("请填写减免原因。");
    case Waiving::NotPositive:
        return QStringLiteral("减免金额应大于零。");
    case Waiving::MoreThanOwed:
        return QStringLiteral("减免金额不能超过尚欠的金额。");
    case Waiving::NoCharge:
        return QStringLiteral("这笔费用已不存在,请重新查询。");
    }
    return {};
}

Waiving waive(clsCurrentDb& db, qint64 charge, Kind kind, qint64 amount, const QString& reason,
    const QDate& on, const QDateTime& now)
{
    // The reason and amount are checked before any database work.
    if (reason.trimmed().isEmpty())
        return Waiving::NoReason;
    if (amount <= 0)
        return Waiving::NotPositive;
    // Only the path that reaches commit() commits; each early return below leaves without calling
    // it.
    clsCurrentDb::Transaction transaction(db);
    const QVariant member
        = db.firstValue(QStringLiteral("SELECT MemberID FROM tblAccount WHERE ID = ?"), {charge});
    // A missing charge row and a null MemberID are both reported as NoCharge.
    if (!member.isValid() || member.isNull())
        return Waiving::NoCharge;
    // The month of `on` is checked against the closings before anything is written.
    MonthClosing::require(db.connection(), on);
    const QVector<ChargeDue> all = ChargeLedger::ofMember(db, member.toLongLong());
    const auto found = std::find_if(
        all.cbegin(), all.cend(), [charge](const ChargeDue& c) { return c.chargeId == charge; });
    if (found == all.cend())
        return Waiving::NoCharge;
    qint64 owed = found->owed();
    if (kind == Kind::LateFee) {
        // The late fee owed is worked out fresh for this charge alone, to `on`. With no fee, the
        // owed amount is 0, so any positive amount is MoreThanOwed.
        const QHash<qint64, Fee> fees = of(db, member.toLongLong(), {*found}, on);
        owed = fees.contains(charge) ? fees.value(charge).owed() : 0;
    }
    if (amount > owed)
        return Waiving::MoreThanOwed;
    // The stored reason is trimmed, both dates are stored as text, and the worker name comes from
    // the connection.
    db.ExeSql(QStringLiteral(
                  "INSERT INTO tblWaiver (MemberID, AccountID, Kind, Amount, WaivedOn, Reason, RecordedAt, "
                  "RecordedBy) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {member, charge, kind == Kind::Charge ? QStringLiteral("charge") : QStringLiteral("latefee"), amount,
            DateText::toText(on), reason.trimmed(), DateText::toText(now), db.connection().workerName()});
    transaction.commit();
    return Waiving::Done;
}

QString Waiver::kindText() const
{
    return kind == Kind::Charge ? QStringLiteral("减免") : QStringLiteral("减免滞纳金");
}

QVector<Waiver> waiversOf(clsCurrentDb& db, qint64 member)
{
    QVector<Waiver> out;
    auto q = db.connection().openCursor(
        QStringLiteral(
            "SELECT w.ID, w.AccountID, s.\"科目\", a.isDate, w.Kind, w.Amount, w.WaivedOn, w.Reason, "
            "w.RecordedBy, w.RecordedAt FROM tblWaiver w LEFT JOIN tblAccount a ON a.ID = w.AccountID "
            "LEFT JOIN tblSubject s ON s.ID = a.SubjectID WHERE w.MemberID = ? ORDER BY w.ID"),
        {member});
    while (q->next()) {
        Waiver w;
        w.id = q->value(0).toLongLong();
        w.chargeId = q->value(1).toLongLong();
        w.item = q->value(2).toString();
        w.chargeDay = ChargeLedger::dayOf(q->value(3));
        // Any stored kind other than "latefee" reads as a charge waiver.
        w.kind = q->value(4).toString() == QLatin1String("latefee") ? Kind::LateFee : Kind::Charge;
        w.amount = q->value(5).toLongLong();
        w.on = ChargeLedger::dayOf(q->value(6));
        w.reason = q->value(7).toString();
        w.by = q->value(8).toString();
        w.recordedAt = DateText::fromText(q->value(9).toString());
        out << w;
    }
    return out;
}

} // namespace LateFees
