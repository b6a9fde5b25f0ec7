#pragma once

#include <QString>

class clsCurrentDb;

// The numbers of the money that is not a payment for charges, each series counted per year like
// receipts, never reused and never skipped: a refund of a balance (退款, "TK2026-000001"), a
// deposit received (押金, "YJ2026-000001") and a deposit paid back (押金退还, "YT2026-000001").
namespace Vouchers {

enum class Series { Refund, Deposit, DepositRefund };

// The series' letters: "TK", "YJ", "YT".
QString prefix(Series series);
// "TK2026-000001".
QString text(Series series, int year, qint64 number);
// The next number of the series in the year, taken inside the writing transaction it is used in
// (a DbError outside one).
QString take(clsCurrentDb& db, Series series, int year);

} // namespace Vouchers
