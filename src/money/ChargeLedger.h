#pragma once

#include <ChargeAmount.h>

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class Connection;
class clsCurrentDb;

// One recorded charge with the amount its bill statement gives and what has been paid toward it.
struct ChargeDue
{
    qint64 chargeId = 0;
    qint64 memberId = 0;
    QString item; // 科目
    QString chargeType; // 收费类型
    QDate day; // the date of the charge
    ChargeAmount::Charge charge; // as the statement works it out: kind, measure, price, amount
    // A meter reading that could be read, and the one it is billed from (none for the first of its
    // chain), in ten-thousandths.
    std::optional<qint64> reading;
    std::optional<qint64> previousReading;
    std::optional<qint64> amount; // whole cents; none when the charge cannot be billed
    qint64 paid = 0; // cents paid by payments that stand; voided ones paid nothing
    qint64 settled = 0; // cents settled from the household's balance (预存抵扣), by moves that stand
    // A charge below nothing (a reading below the one before, not marked as a new meter's) goes to
    // the household's balance: the cents it put there.
    qint64 credited = 0;
    // What its item's rule of rounding adds to the amount (below nothing when it rounds down): the
    // money side asks for the rounded amount, the bill statement prints the amount as it is.
    qint64 rounding = 0;
    qint64 waived = 0; // cents of it waived (减免), never a payment

    // What the charge asks for: its amount as its item's rule rounds it, or nothing for one that
    // cannot be billed or comes to less than nothing.
    qint64 due() const { return amount && *amount > 0 ? *amount + rounding : 0; }
    // What has met it: payments, the balance and waivers.
    qint64 covered() const { return paid + settled + waived; }
    qint64 owed() const { return due() > covered() ? due() - covered() : 0; }
    // What a charge below nothing should have put into the balance.
    qint64 credit() const { return amount && *amount < 0 ? -*amount : 0; }
};

// The charges as the money side sees them: read from viewqry in the order the bill statement
// reads them, each amount worked out by the statement's own function with the same chain of
// readings per resident and item (a new section where the statement starts one, a new chain at a
// new meter's first reading), and matched with the payment lines of payments that stand.
namespace ChargeLedger {

// Which residents' charges are walked.
struct Scope
{
    qint64 member = 0; // one resident's record, or
    QString building; // the residents of the rooms of that building, or with neither every charge

    static Scope all() { return {}; }
    static Scope ofMember(qint64 member) { return {member, {}}; }
    static Scope ofBuilding(const QString& building) { return {0, building}; }
};

using Visit = std::function<void(const ChargeDue&)>;
// Told now and then how many charges are done of how many; returning false stops the walk.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Walks the charges of the scope in the order viewqry delivers them. Returns false when the
// progress callback stopped it. Database failures are thrown as DbError.
bool walk(clsCurrentDb& db, const Scope& scope, const Visit& visit, const Progress& progress = {});

// The charges of one resident, oldest first (by date, then in the order they were recorded).
QVector<ChargeDue> ofMember(clsCurrentDb& db, qint64 member);
// Those of them that still owe something, oldest first.
QVector<ChargeDue> openOf(clsCurrentDb& db, qint64 member);

// The amounts in whole cents of the residents' charges of one item dated in the month of `from`
// or later, by charge (none for a charge that cannot be billed): what a change to that month can
// move. Worked out as the statement does, from the last reading before the month, without walking
// the residents' whole history. Database failures are thrown as DbError.
QHash<qint64, std::optional<qint64>> amountsFrom(
    Connection& connection, const QList<qint64>& members, qint64 subject, const QDate& from);

// The date of a stored date text ("2007-03-05 09:00:00"); invalid for anything else.
QDate dayOf(const QVariant& stored);
// The month a charge belongs to as "yyyy-MM".
QString monthKey(const QDate& day);
// Whole calendar months from the one to the other: March to May is 2.
int monthsBetween(const QDate& from, const QDate& to);

} // namespace ChargeLedger
