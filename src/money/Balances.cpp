/*
 * Keeps each household's balance as a log of moves in tblBalanceMove that are inserted or voided,
 * never changed, and reads it back as sums of the moves that stand. The helpers read the standing
 * moves, void one, add one, and find which households have any. reconcile uses them to bring
 * credit and settle moves in line with ChargeLedger's charges, then settles what is owed.
 * afterCharges and takeCreditsOnce pick households and reconcile them in ascending id order.
 * refund writes one negative move under a voucher. reconcile and afterCharges open no transaction
 * of their own; takeCreditsOnce and refund each open one.
 */
#include "Balances.h"

#include "ChargeLedger.h"
#include "MonthClosing.h"
#include "Vouchers.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <DbError.h>
#include <clsCurrentDb.h>

#include <QSet>
#include <algorithm>

namespace Balances {

namespace {

// One move that stands, as reconcile needs it: amount signed as the balance sees it, and charge 0
// when the move has no AccountID.
struct Standing
{
    qint64 id = 0;
    QString kind;
    qint64 amount = 0;
    qint64 charge = 0;
};

// Ordered by id, so the last element is the latest move; reconcile walks it backwards to undo the
// newest settlements first.
QVector<Standing> standingOf(Connection& c, qint64 member)
{
    QVector<Standing> out;
    const auto q = c.openCursor(QStringLiteral("SELECT ID, Kind, Amount, AccountID FROM tblBalanceMove WHERE MemberID = "
                                               "? AND VoidedAt IS NULL ORDER BY ID"),
        {member});
    while (q->next())
        out << Standing {q->value(0).toLongLong(), q->value(1).toString(), q->value(2).toLongLong(),
            q->value(3).toLongLong()};
    return out;
}

// The VoidedAt IS NULL condition makes voiding an already voided move a no-op, keeping its first
// void time and reason.
void voidMove(Connection& c, qint64 move, const QString& reason)
{
    c.execute(QStringLiteral("UPDATE tblBalanceMove SET VoidedAt = ?, VoidedBy = ?, VoidReason = ? WHERE ID = ? AND "
                             "VoidedAt IS NULL"),
        {DateText::toText(QDateTime::currentDateTime()), c.workerName(), reason, move});
}

// A charge of 0 is written as a NULL AccountID, as moves without a charge are stored, and
// standingOf reads it back as 0.
void addMove(Connection& c, qint64 member, const QString& kind, qint64 amount, qint64 charge, const QDate& on,
    const QString& reason)
{
    c.execute(QStringLiteral("INSERT INTO tblBalanceMove (MemberID, Kind, Amount, AccountID, MovedOn, Reason, "
                             "RecordedAt, RecordedBy) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {member, kind, amount, charge ? QVariant(charge) : QVariant(QMetaType::fromType<qlonglong>()),
            DateText::toText(on), reason, DateText::toText(QDateTime::currentDateTime()), c.workerName()});
}

QList<qint64> withMoves(Connection& c, const QList<qint64>& members)
{
    QList<qint64> out;
    // Members are queried in slices of 400: 950 members make three queries of 400, 400 and 150
    // placeholders.
    constexpr int kPerStatement = 400;
    for (int first = 0; first < members.size(); first += kPerStatement) {
        const QList<qint64> part = members.mid(first, kPerStatement);
        QVariantList keys;
        QStringList marks;
        for (qint64 m : part) {
            keys << m;
            marks << QStringLiteral("?");
        }
        const auto q = c.openCursor(QStringLiteral("SELECT DISTINCT MemberID FROM tblBalanceMove WHERE VoidedAt IS "
                                                   "NULL AND MemberID IN (%1)")
                                        .arg(marks.join(QLatin1Char(','))),
            keys);
        while (q->next())
            out << q->value(0).toLongLong();
    }
    return out;
}

} // namespace

// A kind not listed here is returned as stored.
QString Move::kindText() const
{
    if (kind == QLatin1String("prepay"))
        return QStringLiteral("预存");
    if (kind == QLatin1String("settle"))
        return QStringLiteral("预存抵扣");
    if (kind == QLatin1String("credit"))
        return QStringLiteral("冲抵");
    if (kind == QLatin1String("refund"))
        return QStringLiteral("退款");
    if (kind == QLatin1String("deposit"))
        return QStringLiteral("押金转入");
    return kind;
}

// Voided moves are left out; a household with no moves gets 0 through coalesce.
qint64 of(Connection& connection, qint64 member)
{
    return connection
        .value(QStringLiteral("SELECT coalesce(sum(Amount), 0) FROM tblBalanceMove WHERE MemberID = ? AND VoidedAt IS "
                              "NULL"),
            {member})
        .toLongLong();
}

// Example: moves 1 (+1000), 2 (−300, voided later) and 3 (−200). after(…, 2) is 1000 − 300 = 700,
// and after(…, 3) is 1000 − 200 = 800, since a move voided later drops out of every later balance.
qint64 after(Connection& connection, qint64 member, qint64 move)
{
    return connection
        .value(QStringLiteral("SELECT coalesce(sum(Amount), 0) FROM tblBalanceMove WHERE MemberID = ? AND ID <= ? AND "
                              "(VoidedAt IS NULL OR ID = ?)"),
            {member, move, move})
        .toLongLong();
}

QHash<qint64, qint64> all(Connection& connection)
{
    QHash<qint64, qint64> out;
    const auto q = connection.openCursor(QStringLiteral("SELECT MemberID, sum(Amount) FROM tblBalanceMove WHERE "
                                                        "VoidedAt IS NULL GROUP BY MemberID"),
        {});
    while (q->next()) {
        // Households whose standing moves sum to 0 are left out, as are those without any moves.
        if (q->value(1).toLongLong() != 0)
            out.insert(q->value(0).toLongLong(), q->value(1).toLongLong());
    }
    return out;
}

// Voided moves are included and flagged. A move without a charge gets charge 0 from its NULL
// AccountID, and the voucher falls back to the linked payment's receipt number when VoucherNo is
// NULL.
QVector<Move> movesOf(clsCurrentDb& db, qint64 member)
{
    QVector<Move> out;
    const auto q = db.connection().openCursor(
        QStringLiteral("SELECT m.ID, m.Kind, m.Amount, m.AccountID, s.科目, a.isDate, coalesce(m.VoucherNo, "
                       "p.ReceiptNo), m.MovedOn, m.Method, m.Reason, m.RecordedBy, m.RecordedAt, m.VoidedAt, "
                       "m.VoidReason FROM tblBalanceMove m LEFT JOIN tblAccount a ON a.ID = m.AccountID LEFT JOIN "
                       "tblSubject s ON s.ID = a.SubjectID LEFT JOIN tblPayment p ON p.ID = m.PaymentID WHERE "
                       "m.MemberID = ? ORDER BY m.ID"),
        {member});
    while (q->next()) {
        Move m;
        m.id = q->value(0).toLongLong();
        m.kind = q->value(1).toString();
        m.amount = q->value(2).toLongLong();
        m.charge = q->value(3).toLongLong();
        m.chargeItem = q->value(4).toString();
        m.chargeDay = ChargeLedger::dayOf(q->value(5));
        m.voucher = q->value(6).toString();
        m.on = ChargeLedger::dayOf(q->value(7));
        m.method = q->value(8).toString();
        m.reason = q->value(9).toString();
        m.by = q->value(10).toString();
        m.recordedAt = DateText::fromText(q->value(11).toString());
        m.voided = !q->value(12).isNull();
        m.voidReason = q->value(13).toString();
        out << m;
    }
    return out;
}

void reconcile(clsCurrentDb& db, qint64 member, const QDate& on, bool settle)
{
    Connection& c = db.connection();
    QVector<ChargeDue> charges = ChargeLedger::ofMember(db, member);
    QHash<qint64, const ChargeDue*> byId;
    for (const ChargeDue& d : charges)
        byId.insert(d.chargeId, &d);
    const QVector<Standing> moves = standingOf(c, member);

    // Moves on charges that are gone, credits that no longer match their charge's amount, and
    // settlements beyond what their charge now needs are undone.
    QHash<qint64, qint64> credited;
    // settled holds each charge's settlements as positive fen, since settle moves are stored
    // negative.
    QHash<qint64, qint64> settled;
    for (const Standing& m : moves) {
        if (m.kind == QLatin1String("credit"))
            credited[m.charge] += m.amount;
        else if (m.kind == QLatin1String("settle"))
            settled[m.charge] -= m.amount;
    }
    for (const Standing& m : moves) {
        if (m.charge == 0 || (m.kind != QLatin1String("credit") && m.kind != QLatin1String("settle")))
            continue;
        const ChargeDue* d = byId.value(m.charge);
        if (!d) {
            voidMove(c, m.id, QStringLiteral("收费记录已删除"));
            continue;
        }
        // The comparison uses the charge's total. So every credit move of a mismatched charge is
        // voided, and so is every settle move of a charge settled beyond what it still owes (due
        // less paid, never below 0).
        if (m.kind == QLatin1String("credit") && credited.value(m.charge) != d->credit())
            voidMove(c, m.id, QStringLiteral("收费金额已改变"));
        else if (m.kind == QLatin1String("settle")
            && settled.value(m.charge) > qMax<qint64>(0, d->due() - d->paid))
            voidMove(c, m.id, QStringLiteral("收费金额已改变"));
    }
    for (const ChargeDue& d : charges) {
        // credited still holds the totals from before the voids above. So a mismatched charge gets
        // one new credit move for its whole credit: standing credits of 300 against a credit of
        // 500 are voided, and a 500 move is added.
        const qint64 standingCredit = byId.contains(d.chargeId) ? credited.value(d.chargeId) : 0;
        if (d.credit() > 0 && standingCredit != d.credit())
            addMove(c, member, QStringLiteral("credit"), d.credit(), d.chargeId, on, QString());
    }

    // Below nothing: the latest settlements are undone, and those charges are owed again.
    qint64 balance = of(c, member);
    if (balance < 0) {
        const QVector<Standing> now = standingOf(c, member);
        // Settle amounts are negative, so voiding one raises the balance: at −50, voiding a −80
        // settlement leaves 30 and the walk stops.
        for (auto m = now.crbegin(); m != now.crend() && balance < 0; ++m) {
            if (m->kind != QLatin1String("settle"))
                continue;
            voidMove(c, m->id, QStringLiteral("预存款不足"));
            balance -= m->amount;
        }
        if (balance < 0) {
            // The shortfall is shown in yuan with two decimals: a balance of −1234 fen reads
            // 12.34.
            throw DbError(DbError::Refused,
                QStringLiteral("这户的预存款会少于零(差 %1 元):预存款已经退还或已转出,不能这样修改。")
                    .arg(QString::number(-balance / 100.0, 'f', 2)),
                {}, c.location());
        }
    }
    if (!settle || balance <= 0)
        return;
    // What is owed, oldest first, from the balance.
    charges = ChargeLedger::ofMember(db, member);
    // Charges are read again since the voids above change what each owes, and are paid in
    // ChargeLedger's order. A balance of 1000 against 600 then 700 owed writes settlements of −600
    // and −400.
    for (const ChargeDue& d : charges) {
        if (balance == 0)
            break;
        const qint64 part = qMin(balance, d.owed());
        if (part <= 0)
            continue;
        addMove(c, member, QStringLiteral("settle"), -part, d.chargeId, on, QString());
        balance -= part;
    }
}

void afterCharges(clsCurrentDb& db, const QList<Written>& written, const QDate& on)
{
    if (written.isEmpty())
        return;
    Connection& c = db.connection();
    QHash<qint64, QDate> fromOfItem;
    QHash<qint64, QList<qint64>> membersOfItem;
    QSet<qint64> members;
    for (const Written& w : written) {
        // Each item keeps the earliest day written for it, so amountsFrom reads from the first
        // month the change touched; a member may be listed more than once under an item.
        QDate& from = fromOfItem[w.subject];
        if (!from.isValid() || w.day < from)
            from = w.day;
        membersOfItem[w.subject] << w.member;
        members.insert(w.member);
    }
    QList<qint64> all(members.cbegin(), members.cend());
    std::sort(all.begin(), all.end());
    QSet<qint64> concerned;
    // Every household with any standing move is reconciled.
    for (qint64 m : withMoves(c, all))
        concerned.insert(m);
    // A charge below nothing the change brought gives its household a balance.
    for (auto item = membersOfItem.cbegin(); item != membersOfItem.cend(); ++item) {
        const QHash<qint64, std::optional<qint64>> amounts
            = ChargeLedger::amountsFrom(c, item.value(), item.key(), fromOfItem.value(item.key()));
        bool anyBelow = false;
        // One amount below nothing under an item brings in every household written for that item,
        // not only the one it belongs to.
        for (const std::optional<qint64>& a : amounts)
            anyBelow = anyBelow || (a && *a < 0);
        if (!anyBelow)
            continue;
        for (qint64 m : item.value()) {
            if (!concerned.contains(m))
                concerned.insert(m);
        }
    }
    // Sorted so households are reconciled in ascending id order whatever the hash order.
    QList<qint64> ordered(concerned.cbegin(), concerned.cend());
    std::sort(ordered.begin(), ordered.end());
    for (qint64 m : ordered)
        reconcile(db, m, on, true);
}

int takeCreditsOnce(clsCurrentDb& db, const QDate& on)
{
    const QString marker = QStringLiteral("预存冲抵已核对");
    // The tblSetting row marks the pass as done; once it is present, the call returns 0 without
    // reading any charge.
    if (db.firstValue(QStringLiteral("SELECT 1 FROM tblSetting WHERE Name = ?"), {marker}).isValid())
        return 0;
    clsCurrentDb::Transaction transaction(db);
    QSet<qint64> members;
    ChargeLedger::walk(db, ChargeLedger::Scope::all(), [&members](const ChargeDue& d) {
        // A household is chosen when any of its charges has a credited value that differs from its
        // credit.
        if (d.credited != d.credit())
            members.insert(d.memberId);
    });
    QList<qint64> ordered(members.cbegin(), members.cend());
    std::sort(ordered.begin(), ordered.end());
    for (qint64 m : ordered)
        reconcile(db, m, on, false);
    // The marker is inserted after every household is reconciled and before the commit; NOT EXISTS
    // keeps a second row from being written.
    db.ExeSql(QStringLiteral("INSERT INTO tblSetting (Name, Value) SELECT ?, '1' WHERE NOT EXISTS (SELECT 1 FROM "
                             "tblSetting WHERE Name = ?)"),
        {marker, marker});
    transaction.commit();
    return int(ordered.size());
}

Refunded refund(clsCurrentDb& db, qint64 member, qint64 amount, const QString& method, const QString& reason,
    const QDate& on, const QDateTime& now)
{
    Refunded result;
    // Amount and reason are checked before the transaction opens. The balance is checked inside
    // it, after MonthClosing::require, so it is read in the same transaction the refund is written
    // in.
    if (amount <= 0) {
        result.outcome = Refund::NotPositive;
        return result;
    }
    if (reason.trimmed().isEmpty()) {
        result.outcome = Refund::NoReason;
        return result;
    }
    clsCurrentDb::Transaction transaction(db);
    Connection& c = db.connection();
    MonthClosing::require(c, on);
    if (amount > of(c, member)) {
        result.outcome = Refund::MoreThanBalance;
        return result;
    }
    // The voucher is numbered in the Refund series of the year of `on`, not of `now`, and only a
    // Done result carries one.
    result.voucher = Vouchers::take(db, Vouchers::Series::Refund, on.year());
    // The move is stored as −amount, with method and reason trimmed and no AccountID.
    c.execute(QStringLiteral("INSERT INTO tblBalanceMove (MemberID, Kind, Amount, VoucherNo, MovedOn, Method, Reason, "
                             "RecordedAt, RecordedBy) VALUES (?, 'refund', ?, ?, ?, ?, ?, ?, ?)"),
        {member, -amount, result.voucher, DateText::toText(on), method.trimmed(), reason.trimmed(),
            DateText::toText(now), c.workerName()});
    transaction.commit();
    return result;
}

QString message(Refund outcome)
{
    switch (outcome) {
    case Refund::Done:
        return {};
    case Refund::NotPositive:
        return QStringLiteral("退款金额必须大于零!");
    case Refund::MoreThanBalance:
        return QStringLiteral("退款金额超过了这户的预存款余额。");
    case Refund::NoReason:
        return QStringLiteral("退款必须填写原因。");
    }
    // Reached only for a value outside the enumerators, and gives empty text as Done does.
    return {};
}

} // namespace Balances
