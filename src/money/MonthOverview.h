#pragma once

#include "ChargeLedger.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class clsCurrentDb;

// The month's overview for the management: per month and charge item, what was charged, what of
// it has been collected, what is still outstanding and the rate of collection. A charge counts in
// the month it is dated; what payments that stand paid toward it counts as collected, whenever
// it was paid.
namespace MonthOverview {

struct Row
{
    QDate month; // the first day of the month
    QString item; // empty in a month's total over every item
    qint64 charged = 0;
    qint64 collected = 0;

    qint64 outstanding() const { return charged - collected; }
    // Collected of charged, 0 to 1; 0 when nothing was charged.
    double rate() const { return charged > 0 ? double(collected) / double(charged) : 0.0; }
};

struct Overview
{
    QVector<Row> rows; // by month, then item
    QVector<Row> months; // one total per month of the range, months without charges included
};

// Cash taken: the payments that stand, by the day they were paid (not the month of the charges
// they paid), per way of paying.
struct CashRow
{
    QDate day; // a day, or for a month's total its first day
    QVector<qint64> byMethod; // in the order of Cash::methods
    qint64 total = 0;
};

struct Cash
{
    QStringList methods; // the ways of paying in the office's order, then any others paid by
    QVector<CashRow> days; // each day with a payment, in date order
    QVector<CashRow> months; // each month of the range, months without payments included
    CashRow total; // the whole range
};

// The cash taken from the first day of the first month to the last day of the last. Database
// failures are thrown as DbError.
Cash cashTaken(clsCurrentDb& db, const QDate& firstMonth, const QDate& lastMonth);

// The months from the first to the last (both included). Nothing when the progress callback
// stopped the work. Database failures are thrown as DbError.
std::optional<Overview> compute(clsCurrentDb& db, const QDate& firstMonth, const QDate& lastMonth,
    const ChargeLedger::Progress& progress = {});

} // namespace MonthOverview
