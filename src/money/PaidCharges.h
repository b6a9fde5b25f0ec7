#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Connection;

// Money taken for a charge fixes its amount. A metered charge's amount is its reading minus the one
// before, so correcting an earlier month, recording a month missing before it, deleting a charge or
// marking a meter change would move the amount of a later charge that is paid already, and the
// money taken would no longer match what it paid. Every change to charges is made under a guard
// that looks, inside the writing transaction, at the amounts of the paid charges the change could
// reach, and refuses the change (DbError InUse, naming the charge and its receipt) when one of
// them moved.
namespace PaidCharges {

// One change to a resident's charges of an item, dated in the month it changes.
struct Change
{
    enum class What {
        Overwrite, // the month's charge replaced by another
        Insert, // a charge for a month that had none
        Delete, // the month's charge removed
        NewMeter, // the month's reading marked as a new meter's first
    };
    qint64 member = 0;
    qint64 subject = 0;
    QDate day;
    What what = What::Overwrite;
};

// A paid charge whose amount a change moved.
struct Moved
{
    qint64 charge = 0;
    qint64 member = 0;
    QString item;
    QDate day;
    QStringList receipts; // the receipts that paid it, in number order
    std::optional<Change> cause; // the change before it in its chain, when one is known
    // "1号楼 101 张三" when the changes concern several households, so that the clerk knows whose.
    QString household;
};

class Guard
{
public:
    // Reads, before the changes are made, the amounts of the paid charges they could reach: the
    // resident's charges of the item dated in or after the month changed. Inside the writing
    // transaction, so that money taken meanwhile on another workstation is seen.
    Guard(Connection& connection, const QList<Change>& changes);

    // After the changes, still inside the transaction: the first paid charge whose amount moved or
    // that is gone, or nothing.
    std::optional<Moved> firstMoved() const;
    // Throws DbError InUse with refusal() when a paid charge moved.
    void require() const;
    // Before a change of the charge's own row: throws as require() does when it is paid itself (the
    // database refuses such a change in any case; this says which receipt and what to do).
    void requireUnpaid(qint64 charge) const;

private:
    Moved movedOf(qint64 charge) const;

    struct Paid
    {
        qint64 member = 0;
        qint64 subject = 0;
        QString item;
        QDate day;
        QStringList receipts;
    };

    Connection& m_connection;
    QList<Change> m_changes;
    QHash<qint64, Paid> m_paid; // the paid charges the changes could reach
    QHash<qint64, std::optional<qint64>> m_before; // their amounts in cents before the changes
    int m_members = 0; // the households the changes concern
};

// The sentence for the clerk: "11月水费已由收据 2026-000001 收款,修改10月读数会改变它的金额,
// 请先作废该收据。"
QString refusal(const Moved& moved);

// Whether recording `quantity` (a count as stored: a reading, an area, -1 for none) for the
// resident's item in the month of the change, in place of the month's charges, would move the
// amount of a paid charge; the charge, or nothing. Reads only, for a dry run that must give the
// verdicts the run gives; the run itself is guarded by Guard.
std::optional<Moved> wouldMove(Connection& connection, const Change& change, const QVariant& quantity);

// The amounts in whole cents of the residents' charges, by charge, as the statement works them
// out (none for a charge that cannot be billed), with each charge's item and date.
struct Worked
{
    std::optional<qint64> cents;
    qint64 member = 0;
    QString item;
    QDate day;
};
QHash<qint64, Worked> amountsOf(Connection& connection, const QList<qint64>& members);

} // namespace PaidCharges
