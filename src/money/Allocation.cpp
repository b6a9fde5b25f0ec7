/*
 * Sums what charges owe and splits a payment over them in the order given, paying each charge's
 * late fee right after the charge itself; the forms without a fee table pass an empty one.
 */
#include "Allocation.h"

namespace Allocation {

qint64 owed(const QVector<ChargeDue>& charges)
{
    qint64 sum = 0;
    for (const ChargeDue& c : charges)
        sum += c.owed();
    return sum;
}

qint64 owed(const QVector<ChargeDue>& charges, const QHash<qint64, qint64>& lateFees)
{
    qint64 sum = 0;
    for (const ChargeDue& c : charges)
        sum += c.owed() + lateFees.value(c.chargeId);
    return sum;
}

std::optional<QVector<Line>> oldestFirst(const QVector<ChargeDue>& charges, qint64 amount)
{
    return oldestFirst(charges, {}, amount);
}

std::optional<QVector<Line>> oldestFirst(
    const QVector<ChargeDue>& charges, const QHash<qint64, qint64>& lateFees, qint64 amount)
{
    if (amount <= 0)
        return std::nullopt;
    QVector<Line> lines;
    qint64 left = amount;
    // For example, take charges owing 300 and 500, a late fee of 20 on the first, and an amount of
    // 400. The lines are 300 on the first charge, 20 on its fee and 80 on the second, and nothing
    // is left over.
    for (const ChargeDue& c : charges) {
        if (left == 0)
            break;
        const qint64 part = qMin(left, c.owed());
        if (part > 0) {
            lines << Line {c.chargeId, part, false};
            left -= part;
        }
        // The charge first: what is paid of it stops its late fee growing.
        const qint64 fee = qMin(left, lateFees.value(c.chargeId));
        if (fee > 0) {
            lines << Line {c.chargeId, fee, true};
            left -= fee;
        }
    }
    return lines;
}

} // namespace Allocation
