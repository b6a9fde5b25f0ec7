#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

class Connection;
class clsCurrentDb;

// A household's balance (预存款): what it paid beyond what it owed or paid ahead, what its charges
// below nothing gave it (a reading below the one before, not marked as a new meter's), what a
// deposit turned into; less what settled its charges (预存抵扣) and what was paid back. Kept as
// moves in whole fen, never edited: a move that no longer stands is voided. For every household at
// every moment: Σ its charges' amounts − (Σ payments that stand − Σ refunds + Σ deposits turned
// into balance) = what it owes − its balance. Database failures are thrown as DbError.
namespace Balances {

// The balance now, in fen.
qint64 of(Connection& connection, qint64 member);
// The balance just after one of the household's moves: the moves up to it that stand, and the
// move itself whatever became of it since, as a receipt or voucher printed then showed it.
qint64 after(Connection& connection, qint64 member, qint64 move);
// Every household whose balance is not nothing.
QHash<qint64, qint64> all(Connection& connection);

struct Move
{
    qint64 id = 0;
    QString kind; // prepay, settle, credit, refund, deposit
    qint64 amount = 0; // as the balance sees it: into it above nothing
    qint64 charge = 0; // settle and credit: the charge
    QString chargeItem; // its item and month, for the list
    QDate chargeDay;
    QString voucher; // refund: the voucher number; prepay: the payment's receipt number
    QDate on;
    QString method;
    QString reason;
    QString by;
    QDateTime recordedAt;
    bool voided = false;
    QString voidReason;

    // "预存", "预存抵扣", "冲抵", "退款", "押金转入".
    QString kindText() const;
};
// The household's moves, as they were made.
QVector<Move> movesOf(clsCurrentDb& db, qint64 member);

// Keeps the household's balance in step with its charges, inside the writing transaction: the
// credit of each charge below nothing as its amount says, the settlements of charges that need them
// no longer (gone, or now smaller) undone, the latest settlements undone while the balance is below
// nothing (those charges owed again), and with `settle`, what is owed settled from the balance,
// oldest first, dated `on`. A DbError Refused when the balance stays below nothing (money already
// paid back that it no longer has).
void reconcile(clsCurrentDb& db, qint64 member, const QDate& on, bool settle);

// After charges of an item were written from a month on: reconciles, settling, every household it
// could concern — those with a balance or moves, and those the change gave a charge below nothing.
struct Written
{
    qint64 member = 0;
    qint64 subject = 0;
    QDate day;
};
void afterCharges(clsCurrentDb& db, const QList<Written>& written, const QDate& on);

// Records the credits of charges below nothing that came from elsewhere (an old installation's
// records, a database of an older version) and were never credited, once per database: each such
// household is reconciled without settling, so that its balance holds them and what it owes once
// the balance is counted equals what its statements bill. The number of households reconciled.
int takeCreditsOnce(clsCurrentDb& db, const QDate& on);

enum class Refund { Done, NotPositive, MoreThanBalance, NoReason };
struct Refunded
{
    Refund outcome = Refund::Done;
    QString voucher; // "TK2026-000001"
};
// Pays part or all of the balance back to the household under a voucher of its own series, with
// the reason (a super administrator's decision, checked by the window).
Refunded refund(clsCurrentDb& db, qint64 member, qint64 amount, const QString& method, const QString& reason,
    const QDate& on, const QDateTime& now);
QString message(Refund outcome);

} // namespace Balances
