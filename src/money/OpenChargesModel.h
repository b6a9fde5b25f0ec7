#pragma once

#include "ChargeLedger.h"

#include <QAbstractTableModel>
#include <QSet>

// The charges of one household in the payment window, oldest first: item, month, amount, paid and
// still owed, with a box to tick the charges a payment is for. Only charges still owed can be
// ticked.
class OpenChargesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setCharges(QVector<ChargeDue> charges);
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
    QVector<ChargeDue> m_charges;
    QSet<qint64> m_ticked;
};
