#pragma once

#include "ChargeLedger.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

class clsCurrentDb;

// The printed bill (缴费通知单) of a month: for each household each charge of the month with its
// readings, quantity, price and amount, what is still owed from earlier months, and what is due
// in all.
namespace BillNotices {

struct Line
{
    QString item;
    QString chargeType;
    ChargeAmount::Kind kind = ChargeAmount::Kind::FixedAmount;
    // Metered: the reading billed from (none for the first of its chain) and the month's reading.
    std::optional<qint64> previous;
    std::optional<qint64> current;
    // The area, or the readings' difference, when it could be read.
    std::optional<ChargeAmount::Fixed> quantity;
    std::optional<ChargeAmount::Decimal> price;
    std::optional<qint64> amount; // cents; none when the charge cannot be billed
    // A share of a shared meter: what it was split from and how (SharedCharges::text); else empty.
    QString shared;
};

struct Notice
{
    qint64 member = 0;
    QString building;
    QString room;
    QString number;
    QString name;
    QDate month; // its first day
    QVector<Line> lines;
    qint64 charged = 0; // what the month's charges ask for
    qint64 paid = 0; // paid toward them already
    qint64 arrears = 0; // still owed for earlier months
    qint64 balance = 0; // the household's balance (预存余额), which meets what is owed
    // The late fees (滞纳金) owed to the day the bills are printed, which the balance does not meet,
    // the day, and the rule of the first charge that has one, in one line.
    qint64 lateFee = 0;
    QDate lateFeeTo;
    QString lateFeeRule;

    // What the charges ask for, the balance aside.
    qint64 totalDue() const { return charged - paid + arrears; }
    // What the household is asked to pay once its balance is counted, with the late fees.
    qint64 due() const { return (totalDue() > balance ? totalDue() - balance : 0) + lateFee; }
    // Nothing to pay: the month's charges paid (or none), nothing owed from before, or the balance
    // meets it all. Such a notice says 本月无应缴费用 rather than asking for ¥0.00.
    bool owesNothing() const { return due() <= 0; }
};

// The notices that ask for something: a building's run may leave out the households that owe
// nothing, as the office chooses.
QVector<Notice> withSomethingDue(const QVector<Notice>& notices);

// The notices of the month for one household (member), or for every household of the building
// that has charges in the month or owes from before. By room and owner number. Nothing when the
// progress callback stopped the work. Database failures are thrown as DbError.
// With a valid `lateFeesTo`, the late fees of the charges up to the month's end, to that day.
std::optional<QVector<Notice>> build(clsCurrentDb& db, const QDate& month, const QString& building,
    qint64 member = 0, const ChargeLedger::Progress& progress = {}, const QDate& lateFeesTo = {});

} // namespace BillNotices
