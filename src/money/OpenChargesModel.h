#pragma once

#include "ChargeLedger.h"
#include "LateFees.h"

#include <QAbstractTableModel>
#include <QSet>

// The charges of one household in the payment window, oldest first: item, month, amount (应收, as
// its item's rule rounds it), paid, still owed, the late fee to the day of the payment (滞纳金),
// what was waived (优惠) and what is to be taken (实收: the charge and its late fee), with the rule
// beside them, and a box to tick the charges a payment is for. Only charges that still owe, or
// whose late fee does, can be ticked.
class OpenChargesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // With the late fees to the payment's day by charge and each charge's rule in one line.
    void setCharges(QVector<ChargeDue> charges, QHash<qint64, LateFees::Fee> fees = {},
        QHash<qint64, QString> rules = {});
    // The late fee owed of a charge.
    qint64 lateFee(qint64 charge) const;
    // The charge the row shows; nothing for no row.
    const ChargeDue* chargeAt(int row) const;
    const QVector<ChargeDue>& charges() const { return m_charges; }

    // The charges ticked, in the list's order; none ticked means all.
    QList<qint64> ticked() const;
    // What the ticked charges owe, or all of them when none is ticked.
    qint64 owedOfChoice() const;
    qint64 owedInAll() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void tickedChanged();

private:
    bool owes(const ChargeDue& c) const { return c.owed() > 0 || lateFee(c.chargeId) > 0; }

    QVector<ChargeDue> m_charges;
    QHash<qint64, LateFees::Fee> m_fees;
    QHash<qint64, QString> m_rules;
    QSet<qint64> m_ticked;
};
