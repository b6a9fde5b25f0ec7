#pragma once

#include <AccessCode.h>
#include <ChargeLedger.h>
#include <HouseholdNames.h>
#include <Payments.h>

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

class clsCurrentDb;

// What the residents' web page shows a household, read through the same functions as the office's
// windows (the arrears, the ledger of charges, the payments and their receipts), never worked out
// anew here: the figures are the ones 欠费查询 and 收费登记 show for the same household.
// Database failures are thrown as DbError.
namespace ResidentAccount {

// One charge still owed, as 欠费查询 lists it.
struct OwedLine
{
    QString item;
    QDate month; // the month the charge belongs to (its day)
    qint64 owed = 0; // cents
};

// A sum under the lines, with its label: what is owed in all. The money record's further figures
// (a late fee per charge beside its line, the household's balance as one more sum) are added where
// these are made, in owed().
struct Sum
{
    QString label;
    qint64 cents = 0;
};

struct Owed
{
    HouseholdNames::Names household;
    AccessCode::Office office;
    QVector<OwedLine> lines; // oldest first
    QVector<Sum> sums;
    qint64 total = 0; // what 欠费查询 lists as the household's 欠费金额
};

// The charges of the household's last months, newest first, each with what it came to and what
// is still owed, the readings of a metered one included.
struct Charges
{
    HouseholdNames::Names household;
    AccessCode::Office office;
    QDate from; // the first day of the oldest month shown
    QVector<ChargeDue> charges;
};

// The household's payments, newest first, with their receipt numbers.
struct PaymentList
{
    HouseholdNames::Names household;
    AccessCode::Office office;
    QVector<Payments::Receipt> receipts;
};

// How many months of charges the charges page shows, this month included.
constexpr int kMonthsShown = 24;

Owed owed(clsCurrentDb& db, qint64 member, const QDate& today);
Charges charges(clsCurrentDb& db, qint64 member, const QDate& today);
PaymentList payments(clsCurrentDb& db, qint64 member);

// The receipt of that number, with the estate's name to print it under, when it is the household's
// own; nothing otherwise, whether the number is another household's or nobody's.
struct OwnReceipt
{
    Payments::Receipt receipt;
    QString estate;
};
std::optional<OwnReceipt> receipt(clsCurrentDb& db, qint64 member, const QString& number);

} // namespace ResidentAccount
