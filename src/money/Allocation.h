#pragma once

#include "ChargeLedger.h"

#include <QHash>
#include <QVector>
#include <optional>

// How a payment is shared out among the charges it pays.
namespace Allocation {

struct Line
{
    qint64 chargeId = 0;
    qint64 cents = 0;
    bool lateFee = false; // pays the charge's late fee (滞纳金), not the charge
};

// Pays the charges in the order given (oldest first), each as far as it is owed, until the amount
// is spent: a payment short of the whole leaves the rest of the last charge it reaches owed, and
// the charges after it untouched; what is left of a payment beyond what they owe goes to the
// household's balance (not among the lines). Nothing when the amount is not above zero.
std::optional<QVector<Line>> oldestFirst(const QVector<ChargeDue>& charges, qint64 amount);

// What the charges owe together.
qint64 owed(const QVector<ChargeDue>& charges);

// The same with the late fees owed by charge: each charge is paid, then its late fee, before the
// next charge; what the charges and their late fees owe together.
std::optional<QVector<Line>> oldestFirst(
    const QVector<ChargeDue>& charges, const QHash<qint64, qint64>& lateFees, qint64 amount);
qint64 owed(const QVector<ChargeDue>& charges, const QHash<qint64, qint64>& lateFees);

} // namespace Allocation
