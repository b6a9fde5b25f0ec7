#pragma once

#include "ChargeLedger.h"
#include "FeeRules.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

class Connection;
class clsCurrentDb;

// The late fee (滞纳金) of a charge to a chosen day, and waivers (减免) of charges and late fees.
//
// A charge under a rule with a daily rate falls due on the rule's due date; after the days of grace,
// each day adds the rate on what is still owed of the charge that day: a payment toward it, a
// settlement from the household's balance or a waiver lowers that from its own date on, and a void
// raises it again from the day of the void. The sum is held in millionths of a fen, capped at the
// rule's share of the charge, and rounded by the item's rounding rule. So the late fee to a day of a
// closed month depends on nothing that may still change.
//
// A late fee is owed money without being a charge: what a payment pays of it is kept as a late-fee
// line of that payment, and a waiver of it as a waiver. For the money check, a late fee paid
// counts as an amount billed and met at once; a waiver of a charge meets the charge like a
// payment, but without money. Database failures are thrown as DbError.
namespace LateFees {

// A change to what is owed of a charge: above nothing it lowers it from that day on.
struct Step
{
    QDate on;
    qint64 cents = 0;
};

struct Fee
{
    qint64 chargeId = 0;
    QDate due; // the due date (invalid: the charge has no late fee)
    QDate first; // the first day a late fee counts
    qint64 accrued = 0; // to the day asked, rounded
    bool capped = false;
    qint64 paid = 0; // of payments that stand
    qint64 waived = 0;
    QString rule; // the rule in one line

    qint64 owed() const { return accrued > paid + waived ? accrued - paid - waived : 0; }
};

// The late fee of a charge of `due` cents, dated `chargeDay`, under the rule, to the day `on`, with
// the steps that met it. The rule's rounding is applied to the fee.
Fee accrue(
    const FeeRules::Rule& rule, const QDate& chargeDay, qint64 due, QVector<Step> steps, const QDate& on);

// The late fees to the day `on` of the charges given (those of one household, or of the whole
// estate with member 0), by charge: only charges with a late fee are listed.
QHash<qint64, Fee> of(clsCurrentDb& db, qint64 member, const QVector<ChargeDue>& charges, const QDate& on);
// The same for the charges the visit of a walk gave, read with one statement per kind for the
// estate: used by the arrears list and the check.
class Estate
{
public:
    Estate(clsCurrentDb& db, const QDate& on);
    // Some item has a late fee, and there is a day to work it out to.
    bool active() const { return m_on.isValid() && m_rules.anyLateFee(); }
    // The charge's late fee, when its rule has one (and nothing otherwise).
    std::optional<Fee> feeOf(const ChargeDue& charge) const;

private:
    FeeRules::Book m_rules;
    QDate m_on;
    QHash<qint64, QVector<Step>> m_steps;
    QHash<qint64, qint64> m_paid;
    QHash<qint64, qint64> m_waived;
};

// The household's charges that owe something to the day `on`, the charge itself or its late fee,
// oldest first, with the late fees owed by charge.
struct Open
{
    QVector<ChargeDue> charges;
    QHash<qint64, Fee> fees;
    qint64 lateFee(qint64 charge) const { return fees.contains(charge) ? fees.value(charge).owed() : 0; }
    qint64 total() const;
};
Open openOf(clsCurrentDb& db, qint64 member, const QDate& on);

enum class Kind { Charge, LateFee };
enum class Waiving { Done, NoReason, NotPositive, MoreThanOwed, NoCharge };
QString message(Waiving outcome);
// Waives part or all of what a charge owes, or of its late fee to the day `on`, with the reason (a
// super administrator's decision, checked by the window), in one transaction.
Waiving waive(clsCurrentDb& db, qint64 charge, Kind kind, qint64 amount, const QString& reason,
    const QDate& on, const QDateTime& now);

struct Waiver
{
    qint64 id = 0;
    qint64 chargeId = 0;
    QString item;
    QDate chargeDay;
    Kind kind = Kind::Charge;
    qint64 amount = 0;
    QDate on;
    QString reason;
    QString by;
    QDateTime recordedAt;
    // "减免" or "减免滞纳金".
    QString kindText() const;
};
// A household's waivers, as they were made.
QVector<Waiver> waiversOf(clsCurrentDb& db, qint64 member);

} // namespace LateFees
