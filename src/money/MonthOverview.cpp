/*
 * Builds the management's month figures. compute walks every charge through ChargeLedger, sums
 * those dated in the range by month and item, then lays out each month's item rows and a total.
 * cashTaken groups the receipts from Payments that are not voided by day, by month and by way of
 * paying.
 */
#include "MonthOverview.h"

#include "Payments.h"

#include <QCollator>
#include <map>
#include <utility>

namespace MonthOverview {

std::optional<Overview> compute(
    clsCurrentDb& db, const QDate& firstMonth, const QDate& lastMonth, const ChargeLedger::Progress& progress)
{
    const QDate first(firstMonth.year(), firstMonth.month(), 1);
    const QDate last(lastMonth.year(), lastMonth.month(), 1);
    const QDate end = last.addMonths(1);
    std::map<std::pair<QDate, QString>, Row> byItem;
    // Every charge is walked, as its amount may rest on readings from before the range.
    const bool finished = ChargeLedger::walk(
        db, ChargeLedger::Scope::all(),
        [&](const ChargeDue& c) {
            // Charges without a valid date, or outside first up to end (the first day after the
            // last month), are dropped.
            if (!c.day.isValid() || c.day < first || c.day >= end)
                return;
            const QDate month(c.day.year(), c.day.month(), 1);
            Row& row = byItem[{month, c.item}];
            row.month = month;
            row.item = c.item;
            row.charged += c.due();
            // Capping each charge at its due keeps a row's collected at or below its charged: due
            // 100 and covered 130 add 100.
            row.collected += qMin(c.covered(), c.due());
        },
        progress);
    if (!finished)
        return std::nullopt;

    Overview overview;
    QCollator collator;
    collator.setNumericMode(true);
    for (QDate month = first; month <= last; month = month.addMonths(1)) {
        Row total;
        total.month = month;
        QVector<Row> rows;
        // The map orders by month, then by item. An empty item sorts first, so lower_bound finds
        // the month's first row, and the loop stops at the next month.
        for (auto it = byItem.lower_bound({month, QString()}); it != byItem.end() && it->first.first == month;
             ++it) {
            rows << it->second;
            total.charged += it->second.charged;
            total.collected += it->second.collected;
        }
        // Numeric collation puts "item 2" before "item 10".
        std::stable_sort(rows.begin(), rows.end(),
            [&collator](const Row& a, const Row& b) { return collator.compare(a.item, b.item) < 0; });
        overview.rows << rows;
        overview.months << total;
    }
    return overview;
}

Cash cashTaken(clsCurrentDb& db, const QDate& firstMonth, const QDate& lastMonth)
{
    const QDate first(firstMonth.year(), firstMonth.month(), 1);
    const QDate last(lastMonth.year(), lastMonth.month(), 1);
    Cash cash;
    cash.methods = Payments::methods(db);
    // The range runs to the last day of the last month.
    const QVector<Payments::Receipt> paid = Payments::between(db, first, last.addMonths(1).addDays(-1));
    for (const Payments::Receipt& r : paid) {
        // A way of paying missing from the office's list is appended in the order met, so every
        // receipt that stands has an index.
        if (!r.voided && !cash.methods.contains(r.method))
            cash.methods << r.method;
    }
    const int methods = int(cash.methods.size());
    auto blank = [methods](const QDate& day) {
        CashRow row;
        row.day = day;
        row.byMethod.fill(0, methods);
        return row;
    };
    auto add = [&](CashRow& row, int method, qint64 cents) {
        row.byMethod[method] += cents;
        row.total += cents;
    };
    cash.total = blank(QDate());
    for (QDate month = first; month <= last; month = month.addMonths(1))
        cash.months << blank(month);
    for (const Payments::Receipt& r : paid) {
        if (r.voided || !r.paidOn.isValid())
            continue;
        const int method = int(cash.methods.indexOf(r.method));
        // A new day row starts only when a receipt's date differs from the one before, so day rows
        // follow the order in which Payments::between returns the receipts.
        if (cash.days.isEmpty() || cash.days.last().day != r.paidOn)
            cash.days << blank(r.paidOn);
        add(cash.days.last(), method, r.amount);
        // The month index counts from the first month: with the range starting January 2026, a
        // payment in March 2026 gives 2. A receipt outside the months is still added to the total.
        const int month = (r.paidOn.year() - first.year()) * 12 + r.paidOn.month() - first.month();
        if (month >= 0 && month < cash.months.size())
            add(cash.months[month], method, r.amount);
        add(cash.total, method, r.amount);
    }
    return cash;
}

} // namespace MonthOverview
