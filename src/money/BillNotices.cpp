/*
 * Builds one month's bill notices, one per household, from the ledger walk of a single member or a
 * whole building. Each charge is placed by its date: charges before the month add what they still
 * owe to arrears, charges in the month become printed lines and add to charged and paid, and later
 * or undated charges are dropped. Late fees to `lateFeesTo` gather from both earlier and current
 * charges. Once the walk finishes, each notice gets names and a balance floored at zero, and the
 * notices are sorted.
 */
#include "BillNotices.h"

#include "Balances.h"
#include "HouseholdNames.h"
#include "LateFees.h"

#include <SharedCharges.h>
#include <clsCurrentDb.h>

#include <map>

namespace BillNotices {

std::optional<QVector<Notice>> build(clsCurrentDb& db, const QDate& month, const QString& building,
    qint64 member, const ChargeLedger::Progress& progress, const QDate& lateFeesTo)
{
    // Loaded once before the walk so that every charge's fee is looked up in the same estate.
    const LateFees::Estate fees(db, lateFeesTo);
    const auto addLateFee = [&](Notice& n, const ChargeDue& c) {
        // Without a valid day, or with the estate inactive, notices carry no late fee at all.
        if (!lateFeesTo.isValid() || !fees.active())
            return;
        if (const std::optional<LateFees::Fee> fee = fees.feeOf(c); fee && fee->owed() > 0) {
            n.lateFee += fee->owed();
            n.lateFeeTo = lateFeesTo;
            // Only the first rule met in walk order is kept, even when later charges follow other
            // rules.
            if (n.lateFeeRule.isEmpty())
                n.lateFeeRule = fee->rule;
        }
    };
    // The month is the half-open range [first, end): any day in March gives the first of March up
    // to the first of April.
    const QDate first(month.year(), month.month(), 1);
    const QDate end = first.addMonths(1);
    // Keyed by member, so operator[] makes a notice the first time a household is touched.
    std::map<qint64, Notice> notices;
    const QHash<qint64, QString> shared = SharedCharges::descriptions(db.connection());
    const ChargeLedger::Scope scope
        = member != 0 ? ChargeLedger::Scope::ofMember(member) : ChargeLedger::Scope::ofBuilding(building);
    const bool finished = ChargeLedger::walk(
        db, scope,
        [&](const ChargeDue& c) {
            if (!c.day.isValid() || c.day >= end)
                return;
            // The notice is created here even when the earlier charge owes nothing, so a household
            // with only paid-up history still gets a notice.
            if (c.day < first) {
                if (c.owed() > 0)
                    notices[c.memberId].arrears += c.owed();
                addLateFee(notices[c.memberId], c);
                return;
            }
            Notice& n = notices[c.memberId];
            addLateFee(n, c);
            Line line;
            line.item = c.item;
            line.chargeType = c.chargeType;
            line.kind = c.charge.kind;
            line.previous = c.previousReading;
            line.current = c.reading;
            // Fixed amounts print no quantity, and neither do metered ones whose quantity could
            // not be read.
            if (c.charge.kind != ChargeAmount::Kind::FixedAmount
                && c.charge.quantity == ChargeAmount::Quantity::Ok)
                line.quantity = c.charge.measure;
            line.price = c.charge.price;
            line.amount = c.amount;
            line.shared = shared.value(c.chargeId);
            n.lines << line;
            n.charged += c.due();
            // Payments are capped at each charge's due: a charge due 5000 with 6000 covered adds
            // 5000, so one overpaid charge does not lower what another charge asks for.
            n.paid += qMin(c.covered(), c.due());
        },
        progress);
    // A stopped walk throws away the partial notices.
    if (!finished)
        return std::nullopt;
    // A single household always gets a notice, even with no charges at all.
    if (member != 0)
        notices[member];

    const QHash<qint64, HouseholdNames::Names> known = HouseholdNames::read(db);
    const QHash<qint64, qint64> balances = Balances::all(db.connection());
    QVector<Notice> out;
    for (auto& [id, n] : notices) {
        const HouseholdNames::Names names = known.value(id);
        n.member = id;
        n.month = first;
        n.building = names.building;
        n.room = names.room;
        n.number = names.number;
        n.name = names.name;
        // A negative balance counts as zero, so it never adds to what is due.
        n.balance = qMax<qint64>(0, balances.value(id));
        out << std::move(n);
    }
    HouseholdNames::sort(out);
    return out;
}

QVector<Notice> withSomethingDue(const QVector<Notice>& notices)
{
    QVector<Notice> out;
    for (const Notice& n : notices) {
        // Keeps only notices whose due() is above zero.
        if (!n.owesNothing())
            out << n;
    }
    return out;
}

} // namespace BillNotices
