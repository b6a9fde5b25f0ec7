#include "Allocation.h"

namespace Allocation {

qint64 owed(const QVector<ChargeDue>& charges)
{
    qint64 sum = 0;
    for (const ChargeDue& c : charges)
        sum += c.owed();
    return sum;
}

std::optional<QVector<Line>> oldestFirst(const QVector<ChargeDue>& charges, qint64 amount)
{
    if (amount <= 0)
        return std::nullopt;
    QVector<Line> lines;
    qint64 left = amount;
    for (const ChargeDue& c : charges) {
        if (left == 0)
            break;
        const qint64 part = qMin(left, c.owed());
        if (part == 0)
            continue;
        lines << Line {c.chargeId, part};
        left -= part;
    }
    return lines;
}

} // namespace Allocation
