/*
 * Takes, voids and lists payments and builds the receipts printed for them, and it keeps the
 * receipt-part count and the ways of paying. record works inside one transaction. It checks the
 * resident and the amount, reads the open charges and late fees again as of the payment day, and
 * compares what they owe with what the clerk saw. It then checks the month closing, shares the
 * money out oldest first and writes the payment, its lines, any overflow to the balance and a new
 * way of paying before it commits. voidPayment marks the payment void, along with the prepayment
 * it made, and reconciles the balance. receipt, ofMember and between all read rows through one
 * helper.
 */
#include "Payments.h"

#include "Allocation.h"
#include "Balances.h"
#include "ChargeLedger.h"
#include "LateFees.h"
#include "MonthClosing.h"
#include "ReceiptNumber.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <Numbers.h>
#include <Recordset.h>
#include <clsCurrentDb.h>

#include <QHash>
#include <algorithm>

namespace Payments {

namespace {

const QString kReceiptPartsSetting = QStringLiteral("收据联数");

// The last column is the print count: the payment's stored Printed value plus one for each
// tblReceiptPrint row. The reader takes it at index 14.
const QString kReceiptColumns = QStringLiteral(
    "ID, ReceiptNo, PaidOn, Building, Room, OwnerNo, OwnerName, Amount, Method, Collector, Note, VoidedAt, "
    "VoidedBy, VoidReason, Printed + (SELECT count(*) FROM tblReceiptPrint r WHERE r.PaymentID = tblPayment.ID)");

// A null becomes an empty string, so a missing value and an empty one read the same.
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The where text follows FROM as it stands, with its ORDER BY. Column indices follow
// kReceiptColumns.
QVector<Receipt> receipts(clsCurrentDb& db, const QString& where, const QVariantList& params)
{
    Connection& c = db.connection();
    const QString sql
        = QStringLiteral("SELECT ") + kReceiptColumns + QStringLiteral(" FROM tblPayment ") + where;
    const auto q = c.openCursor(sql, params);
    QVector<Receipt> out;
    while (q->next()) {
        Receipt r;
        r.id = q->value(0).toLongLong();
        r.number = text(q->value(1));
        r.paidOn = ChargeLedger::dayOf(q->value(2));
        r.building = text(q->value(3));
        r.room = text(q->value(4));
        r.ownerNo = text(q->value(5));
        r.ownerName = text(q->value(6));
        r.amount = q->value(7).toLongLong();
        r.method = text(q->value(8));
        r.collector = text(q->value(9));
        r.note = text(q->value(10));
        // A payment is voided exactly when VoidedAt holds a value; voidedAt parses the same text.
        r.voided = !q->value(11).isNull();
        r.voidedAt = DateText::fromText(text(q->value(11)));
        r.voidedBy = text(q->value(12));
        r.voidReason = text(q->value(13));
        r.printed = q->value(14).toInt();
        out << r;
    }
    return out;
}

} // namespace

Result record(clsCurrentDb& db, const Request& request)
{
    // Every early return below comes before the first write, so a refused payment leaves no trace.
    clsCurrentDb::Transaction transaction(db);
    Result result;
    RecordsetPtr household = db.OpenRecordset(
        QStringLiteral(
            "SELECT m.编号, m.名字, c.CategoryName, r.SubCategoryName FROM tblMember m LEFT JOIN "
            "tblSubCategory r ON r.ID = m.SubCategoryID LEFT JOIN tblCategory c ON c.ID = r.CategoryID "
            "WHERE m.ID = ?"),
        {request.member});
    if (household->RecordCount() == 0) {
        result.outcome = Outcome::MemberGone;
        return result;
    }
    if (request.amount <= 0) {
        result.outcome = Outcome::NotPositive;
        return result;
    }
    // Read again under the write lock: another workstation may have taken money meanwhile.
    // The late fees owed to the day of the payment are paid with their charges.
    const LateFees::Open due = LateFees::openOf(db, request.member, request.paidOn);
    QVector<ChargeDue> open = due.charges;
    QHash<qint64, qint64> lateFees;
    // Only positive late fees enter the map.
    for (const ChargeDue& c : open) {
        if (due.lateFee(c.chargeId) > 0)
            lateFees.insert(c.chargeId, due.lateFee(c.chargeId));
    }
    // An empty list means every open charge. Ticked ids that are no longer open are dropped.
    if (!request.charges.isEmpty()) {
        QVector<ChargeDue> ticked;
        for (const ChargeDue& c : open) {
            if (request.charges.contains(c.chargeId))
                ticked << c;
        }
        open = ticked;
    }
    // Any difference, higher or lower, stops the payment. For example, if the clerk saw 12000
    // cents and another workstation then took 5000, owed is 7000, and the result is Changed.
    const qint64 owed = Allocation::owed(open, lateFees);
    if (owed != request.owedSeen) {
        result.outcome = Outcome::Changed;
        return result;
    }
    // This runs before the receipt number is taken, so a payment refused for a closed month uses
    // up no number.
    MonthClosing::require(db.connection(), request.paidOn);
    // A prepayment writes no lines. If oldestFirst returns nothing, there are no lines either, and
    // the whole amount goes to the balance.
    const QVector<Allocation::Line> lines = request.prepayOnly
        ? QVector<Allocation::Line>()
        : Allocation::oldestFirst(open, lateFees, request.amount).value_or(QVector<Allocation::Line>());
    qint64 paidToCharges = 0;
    for (const Allocation::Line& line : lines)
        paidToCharges += line.cents;

    // The receipt number's year comes from request.now, not from paidOn.
    const QString number = ReceiptNumber::take(db, request.now.date().year());
    // The household's building, room, owner number and name are copied onto the payment (columns
    // 2, 3, 0 and 1), so the receipt keeps them even if the resident changes later.
    const QVariant id = db.firstValue(
        QStringLiteral(
            "INSERT INTO tblPayment (ReceiptNo, MemberID, Building, Room, OwnerNo, OwnerName, PaidOn, "
            "Amount, Method, Collector, Note, RecordedAt, Printed) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0) RETURNING ID"),
        {number, request.member, household->value(2), household->value(3), household->value(0),
            household->value(1), DateText::toText(request.paidOn), request.amount, request.method.trimmed(),
            request.collector, request.note, DateText::toText(request.now)});
    household->Close();
    for (const Allocation::Line& line : lines) {
        // The charge's item name and date are copied onto the line from the open charge it pays.
        const auto charge = std::find_if(
            open.cbegin(), open.cend(), [&line](const ChargeDue& c) { return c.chargeId == line.chargeId; });
        // A late-fee line goes into a table of its own, keyed by the same charge.
        db.ExeSql(line.lateFee
                ? QStringLiteral("INSERT INTO tblLateFeeLine (PaymentID, AccountID, ItemName, ChargeDate, Amount) "
                                 "VALUES (?, ?, ?, ?, ?)")
                : QStringLiteral("INSERT INTO tblPaymentLine (PaymentID, AccountID, ItemName, ChargeDate, Amount) "
                                 "VALUES (?, ?, ?, ?, ?)"),
            {id, line.chargeId, charge->item, DateText::toText(charge->day), line.cents});
    }
    // The rest goes to the household's balance, on the same receipt.
    if (request.amount > paidToCharges) {
        db.ExeSql(QStringLiteral("INSERT INTO tblBalanceMove (MemberID, Kind, Amount, PaymentID, MovedOn, RecordedAt, "
                                 "RecordedBy) VALUES (?, 'prepay', ?, ?, ?, ?, ?)"),
            {request.member, request.amount - paidToCharges, id, DateText::toText(request.paidOn),
                DateText::toText(request.now), db.connection().workerName()});
    }
    // A way of paying typed for the first time joins the list.
    const QString method = request.method.trimmed();
    if (!method.isEmpty()) {
        // Inserts the name only if it is missing, so repeated payments by the same method add no
        // duplicates.
        db.ExeSql(QStringLiteral("INSERT INTO tblPayMethod (Name) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM "
                                 "tblPayMethod WHERE Name = ?)"),
            {method, method});
    }
    transaction.commit();
    result.outcome = Outcome::Recorded;
    result.payment = id.toLongLong();
    result.receiptNo = number;
    return result;
}

QString message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Recorded:
        return {};
    case Outcome::MemberGone:
        return QStringLiteral("这位住户刚被其他工作站删除,没有收款。");
    case Outcome::NotPositive:
        return QStringLiteral("收款金额必须大于零!");
    case Outcome::Changed:
        return QStringLiteral("这位住户的欠费刚被其他工作站更新,没有收款。请核对新的欠费金额后再收款。");
    }
    return {};
}

Voiding voidPayment(
    clsCurrentDb& db, qint64 payment, const QString& reason, const QString& user, const QDateTime& when)
{
    clsCurrentDb::Transaction transaction(db);
    // The closed-month check uses the voiding date, not the date the payment was made.
    MonthClosing::require(db.connection(), when.date());
    // The VoidedAt IS NULL condition makes a second void change no rows. The row count then tells
    // a void apart from a refusal.
    const int changed
        = db.ExeSql(QStringLiteral("UPDATE tblPayment SET VoidedAt = ?, VoidedBy = ?, VoidReason = ? "
                                   "WHERE ID = ? AND VoidedAt IS NULL"),
            {DateText::toText(when), user, reason, payment});
    Voiding outcome = Voiding::Voided;
    if (changed != 1) {
        // Nothing was written, so the commit only ends the transaction. The lookup tells a payment
        // that is already void apart from one that does not exist.
        outcome = db.firstValue(QStringLiteral("SELECT 1 FROM tblPayment WHERE ID = ?"), {payment}).isValid()
            ? Voiding::AlreadyVoided
            : Voiding::NotFound;
        transaction.commit();
        return outcome;
    }
    // What the payment put into the balance leaves it with the payment.
    db.ExeSql(QStringLiteral("UPDATE tblBalanceMove SET VoidedAt = ?, VoidedBy = ?, VoidReason = ? WHERE PaymentID = ? "
                             "AND Kind = 'prepay' AND VoidedAt IS NULL"),
        {DateText::toText(when), user, QStringLiteral("收据作废"), payment});
    const qint64 member = db.firstValue(QStringLiteral("SELECT MemberID FROM tblPayment WHERE ID = ?"), {payment}).toLongLong();
    // The balance is reconciled once the prepayment is gone, still inside the same transaction.
    Balances::reconcile(db, member, when.date(), false);
    transaction.commit();
    return outcome;
}

std::optional<Receipt> receipt(clsCurrentDb& db, qint64 payment)
{
    QVector<Receipt> found = receipts(db, QStringLiteral("WHERE ID = ?"), {payment});
    if (found.isEmpty())
        return std::nullopt;
    Receipt r = found.first();
    Connection& c = db.connection();
    // What each charge asks for in all, so that a line paying part of one says so.
    QHash<qint64, qint64> chargeAmounts;
    const QVariant member
        = db.firstValue(QStringLiteral("SELECT MemberID FROM tblPayment WHERE ID = ?"), {payment});
    if (member.isValid() && !member.isNull()) {
        for (const ChargeDue& due : ChargeLedger::ofMember(db, member.toLongLong()))
            chargeAmounts.insert(due.chargeId, due.due());
    }
    const QString sql = QStringLiteral("SELECT ItemName, ChargeDate, Amount, AccountID FROM tblPaymentLine "
                                       "WHERE PaymentID = ? ORDER BY ChargeDate, ID");
    const auto q = c.openCursor(sql, {payment});
    while (q->next()) {
        r.lines << Line {text(q->value(0)), ChargeLedger::dayOf(q->value(1)), q->value(2).toLongLong(),
            chargeAmounts.value(q->value(3).toLongLong())};
    }
    // The late fees it paid, each after its charge's line.
    const auto fees = c.openCursor(QStringLiteral("SELECT ItemName, ChargeDate, Amount FROM tblLateFeeLine WHERE "
                                                  "PaymentID = ? ORDER BY ChargeDate, ID"),
        {payment});
    // Each late fee goes before the first line with a later charge day, so it follows its charge's
    // line. For example, with lines for March and May, the March fee lands between them.
    while (fees->next()) {
        Line fee {text(fees->value(0)), ChargeLedger::dayOf(fees->value(1)), fees->value(2).toLongLong(), 0};
        fee.lateFee = true;
        const auto after = std::find_if(r.lines.begin(), r.lines.end(), [&fee](const Line& l) {
            return l.chargeDay > fee.chargeDay;
        });
        r.lines.insert(after, fee);
    }
    const auto prepay = c.openCursor(QStringLiteral("SELECT Amount, ID, MemberID FROM tblBalanceMove WHERE PaymentID = "
                                                    "? AND Kind = 'prepay' ORDER BY ID"),
        {payment});
    qint64 lastMove = 0;
    qint64 holder = 0;
    // The prepayments are summed. The last move's id, in ID order, gives the balance just after
    // the payment.
    while (prepay->next()) {
        r.prepaid += prepay->value(0).toLongLong();
        lastMove = prepay->value(1).toLongLong();
        holder = prepay->value(2).toLongLong();
    }
    if (lastMove != 0)
        r.balanceAfter = Balances::after(c, holder, lastMove);
    return r;
}

QVector<Receipt> ofMember(clsCurrentDb& db, qint64 member)
{
    return receipts(db, QStringLiteral("WHERE MemberID = ? ORDER BY ID"), {member});
}

QVector<Receipt> between(clsCurrentDb& db, const QDate& from, const QDate& to)
{
    // The upper bound is the day after `to`, and it excludes that day, so every payment on the
    // last day is included. For example, 1 to 31 March reads PaidOn below 1 April.
    return receipts(db, QStringLiteral("WHERE PaidOn >= ? AND PaidOn < ? ORDER BY PaidOn, ReceiptNo"),
        {DateText::toText(from), DateText::toText(to.addDays(1))});
}

void markPrinted(clsCurrentDb& db, qint64 payment)
{
    // The payment itself is never edited: each printing is a row of its own, with who and when.
    db.ExeSql(QStringLiteral("INSERT INTO tblReceiptPrint (PaymentID, PrintedAt, PrintedBy) VALUES (?, ?, ?)"),
        {payment, DateText::toText(QDateTime::currentDateTime()), db.connection().workerName()});
}

QString Line::itemText() const
{
    return lateFee ? item + QStringLiteral("滞纳金") : item;
}

QString Line::amountText() const
{
    // Not a part payment, so only the amount is written.
    if (!isPart())
        return Numbers::money(amount);
    return QStringLiteral("部分缴纳 %1 / %2")
        .arg(Numbers::money(amount), Numbers::money(chargeAmount));
}

bool dateNeedsConfirmation(const QDate& paidOn, const QDate& today)
{
    // An invalid date on either side never asks.
    if (!paidOn.isValid() || !today.isValid())
        return false;
    // Compares months as year*12+month. For example, with today 15 March 2025, 1 April asks (a
    // later month), 14 February asks (more than a month back), and 15 February does not.
    const bool laterMonth = paidOn.year() * 12 + paidOn.month() > today.year() * 12 + today.month();
    return laterMonth || paidOn < today.addMonths(-1);
}

QString dateQuestion(const QDate& paidOn)
{
    return QStringLiteral("收款日期是%1年%2月%3日,不是今天。确定吗?")
        .arg(paidOn.year())
        .arg(paidOn.month())
        .arg(paidOn.day());
}

int receiptParts(clsCurrentDb& db)
{
    const QVariant value = db.firstValue(
        QStringLiteral("SELECT Value FROM tblSetting WHERE Name = ?"), {kReceiptPartsSetting});
    // Only the text "3", after trimming, gives 3. A missing setting or any other value gives 1.
    return value.isValid() && value.toString().trimmed() == QLatin1String("3") ? 3 : 1;
}

void setReceiptParts(clsCurrentDb& db, int parts)
{
    const QString value = parts == 3 ? QStringLiteral("3") : QStringLiteral("1");
    clsCurrentDb::Transaction transaction(db);
    // When the UPDATE finds no row, the setting is inserted instead; both steps run in one
    // transaction.
    if (db.ExeSql(
            QStringLiteral("UPDATE tblSetting SET Value = ? WHERE Name = ?"), {value, kReceiptPartsSetting})
        == 0) {
        db.ExeSql(QStringLiteral("INSERT INTO tblSetting (Name, Value) VALUES (?, ?)"),
            {kReceiptPartsSetting, value});
    }
    transaction.commit();
}

QStringList methods(clsCurrentDb& db)
{
    RecordsetPtr rs = db.OpenRecordset(QStringLiteral("SELECT Name FROM tblPayMethod ORDER BY ID"));
    QStringList names;
    // Reads each row in order until the end of the recordset.
    for (; !rs->isEOF(); rs->MoveNext())
        names << text(rs->value(0));
    rs->Close();
    return names;
}

QString estateName(clsCurrentDb& db)
{
    const QVariant name = db.firstValue(
        QStringLiteral("SELECT Value FROM tblSetting WHERE Name = ?"), {QStringLiteral("小区名称")});
    // A missing or blank setting falls back to a fixed default name.
    return name.isValid() && !name.toString().trimmed().isEmpty() ? name.toString().trimmed()
                                                                  : QStringLiteral("翠湖苑小区");
}

} // namespace Payments
