#pragma once

#include "ChargeLedger.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class clsCurrentDb;

// Who owes what: every household (a resident's record) with charges still owed, by building and
// room.
namespace Arrears {

struct Filter
{
    QString building; // empty: every building
    QString item; // empty: every charge item
    // Only households owing for more than this many months (months with something owed, as
    // Household::monthsOwed counts them); -1: all.
    int olderThanMonths = -1;
};

// One charge a household still owes.
struct Owed
{
    qint64 chargeId = 0;
    QString item;
    QDate day;
    qint64 cents = 0; // of the charge itself
    qint64 lateFee = 0; // its late fee (滞纳金) owed to the day asked
};

struct Household
{
    qint64 member = 0;
    QString building; // empty when the resident has no room
    QString room;
    QString number; // 编号
    QString name;
    qint64 owed = 0; // what the charges still owe
    qint64 balance = 0; // the household's balance (预存款), which settles them when charges are next recorded
    qint64 lateFee = 0; // the late fees owed to the day asked, which the balance does not settle
    QString rule; // the late fee's rule in one line, when its charges have one (the first such)
    QVector<Owed> charges; // oldest first

    // What the household owes once its balance is counted: the arrears.
    qint64 due() const { return owed > balance ? owed - balance : 0; }

    QDate oldest() const { return charges.isEmpty() ? QDate() : charges.first().day; }
    // The number of months with something owed: one charge owed this month is 1, charges of seven
    // months are 7, whatever lies between them. The oldest of them is oldest().
    int monthsOwed() const;
    // The items owed, each once, in the order first owed; the months owed as "yyyy-MM", likewise.
    QStringList items() const;
    QStringList months() const;
};

struct List
{
    QVector<Household> households; // by building, room and owner number
    qint64 total = 0; // of what they owe once their balances are counted
    qint64 lateFees = 0; // of their late fees
};

// The households that owe, under the filter, as of today (late fees to that day), once their balances are counted (a
// filter by item counts what the item owes alone, without the balance). Nothing when the progress callback
// stopped the work. Database failures are thrown as DbError.
std::optional<List> compute(
    clsCurrentDb& db, const Filter& filter, const QDate& today, const ChargeLedger::Progress& progress = {});

// What one household owes as of today, as compute() lists it for that household: the same charges,
// the same sums, read from its own charges alone. A household that owes nothing comes back with
// nothing owed and no charges.
Household ofHousehold(clsCurrentDb& db, qint64 member, const QDate& today);

} // namespace Arrears
