/*
 * Builds the arrears list of the estate and of one household from one walk over owed charges. Both
 * compute and ofHousehold feed each charge to gather, which adds it and its late fee to a
 * Household kept by member in a std::map. Each household's charges are then sorted oldest first
 * and its names attached. compute also counts balances, applies the month filter, sums the totals
 * and sorts the list.
 */
#include "Arrears.h"

#include "Balances.h"
#include "HouseholdNames.h"
#include "LateFees.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace Arrears {

int Household::monthsOwed() const
{
    return int(months().size());
}

QStringList Household::items() const
{
    QStringList out;
    for (const Owed& o : charges) {
        if (!out.contains(o.item))
            out << o.item;
    }
    return out;
}

QStringList Household::months() const
{
    QStringList out;
    for (const Owed& o : charges) {
        // Months are kept in the order the charges come in, so months() is oldest first only after
        // oldestFirst has sorted the charges.
        const QString month = ChargeLedger::monthKey(o.day);
        if (!out.contains(month))
            out << month;
    }
    return out;
}

namespace {

// The charge owed, added to its household: the same for the estate's list and for one household,
// so that the two can never disagree. Item names are shared among the charges that owe them
// instead of kept once per charge.
void gather(std::map<qint64, Household>& owing, QHash<QString, QString>& names, const QString& item,
    const LateFees::Estate& fees, const ChargeDue& c)
{
    const qint64 cents = c.owed();
    std::optional<LateFees::Fee> fee = fees.active() ? fees.feeOf(c) : std::nullopt;
    const qint64 lateFee = fee ? fee->owed() : 0;
    // A charge with nothing owed and no late fee is dropped. With an item filter, only charges of
    // that item, compared ignoring letter case, are kept.
    if ((cents == 0 && lateFee == 0) || (!item.isEmpty() && c.item.compare(item, Qt::CaseInsensitive) != 0))
        return;
    // The item name is stored once in names, and each Owed takes that stored copy, so charges of
    // the same item share one QString.
    auto shared = names.constFind(c.item);
    if (shared == names.cend())
        shared = names.insert(c.item, c.item);
    Household& h = owing[c.memberId];
    h.member = c.memberId;
    h.owed += cents;
    h.lateFee += lateFee;
    // The household keeps the rule of the first charge that has a late fee; later rules are not
    // recorded.
    if (lateFee > 0 && h.rule.isEmpty())
        h.rule = fee->rule;
    h.charges << Owed {c.chargeId, *shared, c.day, cents, lateFee};
}

void oldestFirst(Household& h)
{
    std::stable_sort(h.charges.begin(), h.charges.end(), [](const Owed& a, const Owed& b) {
        // Charges on the same day are ordered by charge ID, so the order does not depend on the
        // order of the walk.
        return a.day != b.day ? a.day < b.day : a.chargeId < b.chargeId;
    });
}

void name(Household& h, const HouseholdNames::Names& n)
{
    h.building = n.building;
    h.room = n.room;
    h.number = n.number;
    h.name = n.name;
}

} // namespace

std::optional<List> compute(
    clsCurrentDb& db, const Filter& filter, const QDate& today, const ChargeLedger::Progress& progress)
{
    const QString item = filter.item.trimmed();
    const ChargeLedger::Scope scope = filter.building.trimmed().isEmpty()
        ? ChargeLedger::Scope::all()
        : ChargeLedger::Scope::ofBuilding(filter.building.trimmed());
    std::map<qint64, Household> owing;
    QHash<QString, QString> names;
    const LateFees::Estate fees(db, today);
    const bool finished = ChargeLedger::walk(
        db, scope, [&](const ChargeDue& c) { gather(owing, names, item, fees, c); }, progress);
    if (!finished)
        return std::nullopt;

    const QHash<qint64, HouseholdNames::Names> known = HouseholdNames::read(db);
    // With an item filter the balances stay empty, so each household's balance is 0 and due() is
    // just what that item owes.
    const QHash<qint64, qint64> balances = item.isEmpty() ? Balances::all(db.connection()) : QHash<qint64, qint64>();
    List list;
    for (auto& [member, h] : owing) {
        oldestFirst(h);
        h.balance = qMax<qint64>(0, balances.value(member));
        // For example, owed 500 with a balance of 800 and no late fee gives due() 0, so the
        // household is left out. With a late fee of 30 it stays, with a due of 0.
        if (h.due() == 0 && h.lateFee == 0)
            continue;
        if (filter.olderThanMonths >= 0 && h.monthsOwed() <= filter.olderThanMonths)
            continue;
        name(h, known.value(member));
        list.total += h.due();
        list.lateFees += h.lateFee;
        list.households << std::move(h);
    }
    HouseholdNames::sort(list.households);
    return list;
}

Household ofHousehold(clsCurrentDb& db, qint64 member, const QDate& today)
{
    std::map<qint64, Household> owing;
    QHash<QString, QString> names;
    const LateFees::Estate fees(db, today);
    ChargeLedger::walk(db, ChargeLedger::Scope::ofMember(member),
        [&](const ChargeDue& c) { gather(owing, names, QString(), fees, c); });
    // A member who owes nothing is not in the map, so an empty Household is used, and only its
    // member, balance and names are filled in.
    Household h = owing.count(member) ? std::move(owing[member]) : Household {};
    h.member = member;
    h.balance = qMax<qint64>(0, Balances::of(db.connection(), member));
    oldestFirst(h);
    name(h, HouseholdNames::of(db, member));
    return h;
}

} // namespace Arrears
