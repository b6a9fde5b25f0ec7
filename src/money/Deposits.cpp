/*
 * Keeps deposits in tblDeposit. receive checks its input and inserts a new deposit under a number
 * from the deposit series for the year of the receiving day. close checks the split between what
 * is paid back and what is turned into a balance, stamps the row closed, takes a refund number
 * only when something is paid back, and records the converted part as a balance move before
 * reconciling that household's balance. ofMember and held both read through one shared reader.
 * Both writers check the day against the month closings inside their transaction, and a deposit
 * counts as closed exactly when its ClosedAt is set.
 */
#include "Deposits.h"

#include "Balances.h"
#include "ChargeLedger.h"
#include "MonthClosing.h"
#include "Vouchers.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <clsCurrentDb.h>

namespace Deposits {

namespace {

// The order here fixes the indices that read() uses; a column added or moved must be matched
// there.
const QString kColumns = QStringLiteral(
    "ID, DepositNo, MemberID, Purpose, Amount, ReceivedOn, Method, Collector, Note, ClosedAt, ClosedOn, ClosedBy, "
    "RefundNo, RefundAmount, ConvertedAmount, CloseReason");

// `where` is appended straight after the table name, and `params` bind to its placeholders; an
// empty clause reads every deposit.
QVector<Deposit> read(clsCurrentDb& db, const QString& where, const QVariantList& params)
{
    QVector<Deposit> out;
    const auto q
        = db.connection().openCursor(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM tblDeposit ") + where,
            params);
    while (q->next()) {
        Deposit d;
        d.id = q->value(0).toLongLong();
        d.number = q->value(1).toString();
        d.member = q->value(2).toLongLong();
        d.purpose = q->value(3).toString();
        d.amount = q->value(4).toLongLong();
        d.receivedOn = ChargeLedger::dayOf(q->value(5));
        d.method = q->value(6).toString();
        d.collector = q->value(7).toString();
        d.note = q->value(8).toString();
        // Closed means ClosedAt is set, which is the same test close() puts in its UPDATE.
        d.closed = !q->value(9).isNull();
        d.closedOn = ChargeLedger::dayOf(q->value(10));
        d.closedBy = q->value(11).toString();
        d.refundNo = q->value(12).toString();
        d.refunded = q->value(13).toLongLong();
        d.converted = q->value(14).toLongLong();
        d.reason = q->value(15).toString();
        out << d;
    }
    return out;
}

} // namespace

// Done gives an empty text, so callers can show the message only when it is not empty.
QString message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return {};
    case Outcome::NotPositive:
        return QStringLiteral("押金金额必须大于零!");
    case Outcome::NoPurpose:
        return QStringLiteral("请填写押金的用途,例如 装修押金。");
    case Outcome::NotFound:
        return QStringLiteral("这笔押金刚被其他工作站处理过或已不存在。");
    case Outcome::AlreadyClosed:
        return QStringLiteral("这笔押金已经退还或转为预存款了。");
    case Outcome::AmountsDiffer:
        return QStringLiteral("退还金额与转为预存款的金额合起来必须等于押金金额。");
    case Outcome::NoReason:
        return QStringLiteral("请填写退还或转为预存款的原因。");
    }
    return {};
}

Received receive(clsCurrentDb& db, qint64 member, const QString& purpose, qint64 amount, const QString& method,
    const QString& collector, const QString& note, const QDate& on, const QDateTime& now)
{
    Received result;
    // Both checks run before any transaction, so rejected input takes no number from the series.
    if (amount <= 0) {
        result.outcome = Outcome::NotPositive;
        return result;
    }
    if (purpose.trimmed().isEmpty()) {
        result.outcome = Outcome::NoPurpose;
        return result;
    }
    // The deposit number is taken in the same transaction as the row that uses it, and they are
    // committed together.
    clsCurrentDb::Transaction transaction(db);
    MonthClosing::require(db.connection(), on);
    result.number = Vouchers::take(db, Vouchers::Series::Deposit, on.year());
    // Purpose, method, collector and note are stored trimmed, and RETURNING hands back the new
    // row's ID.
    result.id = db.firstValue(QStringLiteral("INSERT INTO tblDeposit (DepositNo, MemberID, Purpose, Amount, ReceivedOn, "
                                             "Method, Collector, Note, RecordedAt, RecordedBy) VALUES (?, ?, ?, ?, ?, ?, "
                                             "?, ?, ?, ?) RETURNING ID"),
                        {result.number, member, purpose.trimmed(), amount, DateText::toText(on), method.trimmed(),
                            collector.trimmed(), note.trimmed(), DateText::toText(now), db.connection().workerName()})
                    .toLongLong();
    transaction.commit();
    return result;
}

Closed close(clsCurrentDb& db, qint64 deposit, qint64 refund, qint64 convert, const QString& reason,
    const QDate& on, const QDateTime& now)
{
    Closed result;
    if (reason.trimmed().isEmpty()) {
        result.outcome = Outcome::NoReason;
        return result;
    }
    clsCurrentDb::Transaction transaction(db);
    // The deposit is read again inside the transaction, because another workstation may have
    // closed or removed it since it was shown.
    const QVector<Deposit> found = read(db, QStringLiteral("WHERE ID = ?"), {deposit});
    if (found.isEmpty()) {
        result.outcome = Outcome::NotFound;
        return result;
    }
    const Deposit& d = found.first();
    if (d.closed) {
        result.outcome = Outcome::AlreadyClosed;
        return result;
    }
    // Neither part may be negative, and together they must equal the deposit. For a deposit of
    // 50000 fen, 30000 back plus 20000 converted passes, while 30000 plus 30000 is refused.
    if (refund < 0 || convert < 0 || refund + convert != d.amount) {
        result.outcome = Outcome::AmountsDiffer;
        return result;
    }
    MonthClosing::require(db.connection(), on);
    // A deposit turned wholly into a balance takes no refund number, and its RefundNo is stored as
    // a null string.
    if (refund > 0)
        result.refundNo = Vouchers::take(db, Vouchers::Series::DepositRefund, on.year());
    // The ClosedAt IS NULL condition means the update changes nothing if the row was closed in the
    // meantime.
    db.ExeSql(QStringLiteral("UPDATE tblDeposit SET ClosedOn = ?, ClosedAt = ?, ClosedBy = ?, RefundNo = ?, RefundAmount "
                             "= ?, ConvertedAmount = ?, CloseReason = ? WHERE ID = ? AND ClosedAt IS NULL"),
        {DateText::toText(on), DateText::toText(now), db.connection().workerName(),
            result.refundNo.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(result.refundNo), refund,
            convert, reason.trimmed(), deposit});
    // The converted part becomes a balance move of kind 'deposit' that is linked back to the
    // deposit by its ID.
    if (convert > 0) {
        // Turned into the balance, it settles what the household owes at once.
        db.ExeSql(QStringLiteral("INSERT INTO tblBalanceMove (MemberID, Kind, Amount, DepositID, MovedOn, Reason, "
                                 "RecordedAt, RecordedBy) VALUES (?, 'deposit', ?, ?, ?, ?, ?, ?)"),
            {d.member, convert, deposit, DateText::toText(on), reason.trimmed(), DateText::toText(now),
                db.connection().workerName()});
        Balances::reconcile(db, d.member, on, true);
    }
    transaction.commit();
    return result;
}

QVector<Deposit> ofMember(clsCurrentDb& db, qint64 member)
{
    // Oldest first by ID, closed and open deposits alike.
    return read(db, QStringLiteral("WHERE MemberID = ? ORDER BY ID"), {member});
}

QVector<Deposit> held(clsCurrentDb& db)
{
    return read(db, QStringLiteral("WHERE ClosedAt IS NULL ORDER BY ID"), {});
}

} // namespace Deposits
