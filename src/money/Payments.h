#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class clsCurrentDb;

// Taking payments and voiding them. A payment is written once, with its receipt number and the
// charges it paid, and never edited or deleted afterwards: a mistaken one is voided, which keeps
// it listed, marked, and reopens what it paid. Database failures are thrown as DbError.
namespace Payments {

// A payment as the clerk enters it.
struct Request
{
    qint64 member = 0;
    qint64 amount = 0; // cents
    // The charges ticked, paid oldest first, each with its late fee to the day paid; none ticked:
    // every charge the resident owes.
    QList<qint64> charges;
    // What those charges owed when the clerk looked: should another workstation have taken money
    // for them since, the payment is not written and the clerk looks again.
    qint64 owedSeen = 0;
    // The whole amount into the household's balance (预存), paying no charge now.
    bool prepayOnly = false;
    QDate paidOn;
    QString method;
    QString collector;
    QString note;
    QDateTime now; // when it is written: the receipt's year and the record's time
};

enum class Outcome {
    Recorded,
    MemberGone, // the resident was deleted meanwhile
    NotPositive, // an amount of nothing or less
    Changed, // what the charges owe changed since the clerk looked
};

struct Result
{
    Outcome outcome = Outcome::Recorded;
    qint64 payment = 0;
    QString receiptNo;
};

// Writes the payment in one BEGIN IMMEDIATE transaction: the charges are read again under the
// write lock, the amount is shared out among them oldest first, what is left beyond what they owe
// goes to the household's balance (预存, on the same receipt), the year's next receipt number is
// taken, and the payment, its lines and (when it is new) the way of paying are written. Nothing is
// written unless the outcome is Recorded. A payment dated in a closed month is refused (DbError).
Result record(clsCurrentDb& db, const Request& request);

// The sentence for the clerk when a payment was not written; empty for Recorded.
QString message(Outcome outcome);

enum class Voiding { Voided, AlreadyVoided, NotFound };
// Marks the payment void, with the reason, who and when; what it paid is owed again, and what it
// put into the balance leaves it (the latest settlements from the balance undone when the balance
// would fall below nothing; refused with a DbError when money of it was already paid back).
Voiding voidPayment(
    clsCurrentDb& db, qint64 payment, const QString& reason, const QString& user, const QDateTime& when);

// One payment as listed and printed.
struct Line
{
    QString item;
    QDate chargeDay;
    qint64 amount = 0;
    // What the charge asks for in all (its amount); 0 when it is not known any more.
    qint64 chargeAmount = 0;
    bool lateFee = false; // the charge's late fee (滞纳金), listed apart from it

    // "物业费", or "物业费滞纳金" for its late fee.
    QString itemText() const;

    // Paid less than the charge asks for: a part of it.
    bool isPart() const { return chargeAmount > 0 && amount < chargeAmount; }
    // The line's amount as a receipt writes it: "28.78", or "部分缴纳 28.78 / 59.92" for a part.
    QString amountText() const;
};

struct Receipt
{
    qint64 id = 0;
    QString number;
    QDate paidOn;
    QString building;
    QString room;
    QString ownerNo;
    QString ownerName;
    qint64 amount = 0;
    QString method;
    QString collector;
    QString note;
    bool voided = false;
    QDateTime voidedAt;
    QString voidedBy;
    QString voidReason;
    int printed = 0; // how often it was printed
    QVector<Line> lines; // filled by receipt() only
    qint64 prepaid = 0; // what went to the household's balance (预存), filled by receipt() only
    // The household's balance just after the payment, when it put something there; filled by
    // receipt() only, so that a receipt printed again says what the first print said.
    qint64 balanceAfter = 0;
};

// The payment with its lines; nothing when there is no such payment.
std::optional<Receipt> receipt(clsCurrentDb& db, qint64 payment);
// The payments of a resident, as they were taken.
QVector<Receipt> ofMember(clsCurrentDb& db, qint64 member);
// The payments dated from the first day to the last (both included), by date and receipt number.
QVector<Receipt> between(clsCurrentDb& db, const QDate& from, const QDate& to);

// Counts a printing of the receipt: the next print is marked 补打.
void markPrinted(clsCurrentDb& db, qint64 payment);

// A payment dated in a later month than today, or more than a month before today, is asked
// about once before it is taken: a date carried over by mistake would file the money wrongly.
bool dateNeedsConfirmation(const QDate& paidOn, const QDate& today);
// "收款日期是2025年12月31日,不是今天。确定吗?"
QString dateQuestion(const QDate& paidOn);

// How many parts a receipt is printed in on one sheet: 1, or 3 (存根, 记账 and 交款人, each
// marked), as the office keeps them; kept in the settings table as 收据联数.
int receiptParts(clsCurrentDb& db);
// Keeps the office's choice (1 or 3; anything else is taken as 1).
void setReceiptParts(clsCurrentDb& db, int parts);

// The ways of paying, in the order they were added.
QStringList methods(clsCurrentDb& db);
// The estate's name as receipts and bills show it.
QString estateName(clsCurrentDb& db);

} // namespace Payments
