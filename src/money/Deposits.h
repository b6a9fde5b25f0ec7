#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

class clsCurrentDb;

// Deposits (押金, such as 装修押金): money held for a household apart from its charges, received
// under a number of its own series and closed once: paid back, in part or whole, under a refund
// number of its own series, and whatever is not paid back turned into the household's balance (a
// super administrator's decision, checked by the window), which then settles what it owes. Never
// used for charges otherwise. Database failures are thrown as DbError.
namespace Deposits {

struct Deposit
{
    qint64 id = 0;
    QString number; // "YJ2026-000001"
    qint64 member = 0;
    QString purpose;
    qint64 amount = 0;
    QDate receivedOn;
    QString method;
    QString collector;
    QString note;
    bool closed = false;
    QDate closedOn;
    QString closedBy;
    QString refundNo; // "YT2026-000001" when any was paid back
    qint64 refunded = 0;
    qint64 converted = 0;
    QString reason;
};

enum class Outcome { Done, NotPositive, NoPurpose, NotFound, AlreadyClosed, AmountsDiffer, NoReason };
QString message(Outcome outcome);

struct Received
{
    Outcome outcome = Outcome::Done;
    qint64 id = 0;
    QString number;
};
Received receive(clsCurrentDb& db, qint64 member, const QString& purpose, qint64 amount, const QString& method,
    const QString& collector, const QString& note, const QDate& on, const QDateTime& now);

struct Closed
{
    Outcome outcome = Outcome::Done;
    QString refundNo;
};
// Closes the deposit: `refund` paid back and `convert` turned into the balance, together its
// whole amount, with the reason.
Closed close(clsCurrentDb& db, qint64 deposit, qint64 refund, qint64 convert, const QString& reason,
    const QDate& on, const QDateTime& now);

QVector<Deposit> ofMember(clsCurrentDb& db, qint64 member);
// Every deposit not closed yet.
QVector<Deposit> held(clsCurrentDb& db);

} // namespace Deposits
