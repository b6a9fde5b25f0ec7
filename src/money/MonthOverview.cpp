#include "MonthOverview.h"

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
            if (!c.day.isValid() || c.day < first || c.day >= end)
                return;
            const QDate month(c.day.year(), c.day.month(), 1);
            Row& row = byItem[{month, c.item}];
            row.month = month;
            row.item = c.item;
            row.charged += c.due();
            row.collected += qMin(c.paid, c.due());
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
        for (auto it = byItem.lower_bound({month, QString()}); it != byItem.end() && it->first.first == month;
             ++it) {
            rows << it->second;
            total.charged += it->second.charged;
            total.collected += it->second.collected;
        }
        std::stable_sort(rows.begin(), rows.end(),
            [&collator](const Row& a, const Row& b) { return collator.compare(a.item, b.item) < 0; });
        overview.rows << rows;
        overview.months << total;
    }
    return overview;
}

} // namespace MonthOverview
