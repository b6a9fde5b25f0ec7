/*
 * Shows one household's charges as a table with a tick box per row and totals of what is to be
 * collected. setCharges replaces the charges, their late fees and rule texts together and clears
 * every tick. Ticks are kept as charge ids in a set, so ticked() and owedOfChoice() walk m_charges
 * to keep the list's order. A charge with no entry in m_fees counts as having a late fee of 0.
 * Only rows that still owe, on the charge or its late fee, get a check box and accept ticking.
 */
#include "OpenChargesModel.h"

#include <Numbers.h>

#include <QBrush>
#include <QColor>

namespace {

// The order matters: the headings table, columnCount (Columns) and the right-aligned range from
// Amount up to but not including Rule all depend on it.
enum Column { Tick, Item, Month, Amount, Paid, Owed, LateFee, Waived, Collect, Rule, Columns };

} // namespace

void OpenChargesModel::setCharges(QVector<ChargeDue> charges, QHash<qint64, LateFees::Fee> fees, QHash<qint64, QString> rules)
{
    beginResetModel();
    m_charges = std::move(charges);
    m_fees = std::move(fees);
    m_rules = std::move(rules);
    // Ticks from the earlier list go with it; tickedChanged then lets totals shown elsewhere be
    // recomputed.
    m_ticked.clear();
    endResetModel();
    emit tickedChanged();
}

qint64 OpenChargesModel::lateFee(qint64 charge) const
{
    const auto found = m_fees.constFind(charge);
    return found == m_fees.cend() ? 0 : found->owed();
}

const ChargeDue* OpenChargesModel::chargeAt(int row) const
{
    return row >= 0 && row < m_charges.size() ? &m_charges[row] : nullptr;
}

QList<qint64> OpenChargesModel::ticked() const
{
    QList<qint64> ids;
    for (const ChargeDue& c : m_charges) {
        // Walking the list rather than the set gives the ids in row order, which a QSet does not
        // keep.
        if (m_ticked.contains(c.chargeId))
            ids << c.chargeId;
    }
    return ids;
}

qint64 OpenChargesModel::owedOfChoice() const
{
    // With nothing ticked the choice is every charge. For example, charge A owes 100 with a late
    // fee of 5 and B owes 0 with none: 105 either way.
    if (m_ticked.isEmpty())
        return owedInAll();
    qint64 sum = 0;
    for (const ChargeDue& c : m_charges) {
        if (m_ticked.contains(c.chargeId))
            sum += c.owed() + lateFee(c.chargeId);
    }
    return sum;
}

qint64 OpenChargesModel::owedInAll() const
{
    qint64 sum = 0;
    for (const ChargeDue& c : m_charges)
        sum += c.owed() + lateFee(c.chargeId);
    return sum;
}

int OpenChargesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_charges.size());
}

int OpenChargesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant OpenChargesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_charges.size())
        return {};
    const ChargeDue& c = m_charges[index.row()];
    // Rows that owe nothing return no check state, so no box is drawn for them.
    if (role == Qt::CheckStateRole && index.column() == Tick && owes(c))
        return m_ticked.contains(c.chargeId) ? Qt::Checked : Qt::Unchecked;
    // The box has no text of its own: a screen reader says what ticking it chooses, and whether
    // it is ticked.
    if (role == Qt::AccessibleTextRole && index.column() == Tick) {
        if (!owes(c))
            return QStringLiteral("%1 %2 已付清").arg(c.item, ChargeLedger::monthKey(c.day));
        if (lateFee(c.chargeId) > 0) {
            return QStringLiteral("选择 %1 %2 欠费 %3 滞纳金 %4")
                .arg(c.item, ChargeLedger::monthKey(c.day), Numbers::money(c.owed()),
                    Numbers::money(lateFee(c.chargeId)));
        }
        return QStringLiteral("选择 %1 %2 欠费 %3")
            .arg(c.item, ChargeLedger::monthKey(c.day), Numbers::money(c.owed()));
    }
    if (role == Qt::AccessibleDescriptionRole && index.column() == Tick && owes(c))
        return m_ticked.contains(c.chargeId) ? QStringLiteral("已选") : QStringLiteral("未选");
    if (role == Qt::ForegroundRole && !owes(c))
        return QBrush(QColor(120, 120, 120));
    if (role == Qt::TextAlignmentRole && index.column() >= Amount && index.column() < Rule)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Item:
        return c.item;
    case Month:
        return ChargeLedger::monthKey(c.day);
    case Amount:
        // With an amount, due() is shown when positive, else the raw amount; with no amount, the
        // text below.
        return c.amount ? Numbers::money(c.due() > 0 ? c.due() : *c.amount) : QStringLiteral("无法计费");
    case Paid:
        // Paid counts both what was paid and what was settled.
        return Numbers::money(c.paid + c.settled);
    case Owed:
        return Numbers::money(c.owed());
    case LateFee:
        return Numbers::money(lateFee(c.chargeId));
    case Waived:
        // The charge's own waiver plus its late fee's; value() gives a default Fee when the charge
        // has none.
        return Numbers::money(c.waived + m_fees.value(c.chargeId).waived);
    case Collect:
        // Owed plus late fee, e.g. 100 + 5 = 105.
        return Numbers::money(c.owed() + lateFee(c.chargeId));
    case Rule:
        // The rounded amount beside the amount the bill statement prints.
        if (c.rounding != 0 && c.amount)
            return QStringLiteral("%1,原额 %2").arg(m_rules.value(c.chargeId), Numbers::money(*c.amount));
        return m_rules.value(c.chargeId);
    default:
        return {};
    }
}

QVariant OpenChargesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const headings[]
        = {"选择", "收费项目", "所属月份", "应收金额", "已收金额", "欠费金额", "滞纳金", "优惠", "实收金额", "收费规则"};
    // A section outside the columns gets an empty variant.
    return section >= 0 && section < Columns ? QString::fromUtf8(headings[section]) : QVariant();
}

Qt::ItemFlags OpenChargesModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the tick column of an owing row is checkable; paid rows and other columns keep the base
    // flags.
    if (index.isValid() && index.column() == Tick && owes(m_charges[index.row()]))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool OpenChargesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The flags check turns away paid rows, so they can never be ticked.
    if (role != Qt::CheckStateRole || index.column() != Tick || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const qint64 id = m_charges[index.row()].chargeId;
    if (value.toInt() == Qt::Checked)
        m_ticked.insert(id);
    else
        m_ticked.remove(id);
    // The description role changes too, since it tells whether the box is ticked.
    emit dataChanged(index, index, {Qt::CheckStateRole, Qt::AccessibleDescriptionRole});
    emit tickedChanged();
    return true;
}

#include "moc_OpenChargesModel.cpp"
