/*
 * Builds the money windows' read-only tables and fills them. make creates a table that selects one
 * whole row at a time. show binds a recordset to it through a model whose display hook prints rate
 * fields as percentages, and money wraps a sum in fen as a row's value.
 */
#include "MoneyGrid.h"

#include <GridBinding.h>
#include <Numbers.h>
#include <RecordsetModel.h>
#include <Twips.h>

#include <QHeaderView>
#include <QTableView>
#include <cmath>

namespace MoneyGrid {

QTableView* make(const char* objectName, const QString& accessibleName, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(objectName));
    grid->setAccessibleName(accessibleName);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each row is 300 twips high, converted to pixels for this grid's screen.
    grid->verticalHeader()->setDefaultSectionSize(Twips::toPixelsY(300, grid));
    return grid;
}

void show(QTableView* grid, RecordsetModel* model, RecordsetPtr rows, const QStringList& rateFields)
{
    // Rate fields are looked up by name once here, and the hook then compares indexes. A rate of
    // 0.125 shows as "12.5%", a null stays null, and every other value takes the model's usual
    // display text.
    QVector<int> rates;
    for (const QString& f : rateFields)
        rates << rows->fieldIndex(f);
    model->setDisplayHook([rates](int field, const QVariant& value) -> QVariant {
        if (value.isNull())
            return value;
        if (rates.contains(field))
            return QString::number(value.toDouble() * 100, 'f', 1) + QLatin1Char('%');
        return RecordsetModel::displayText(value);
    });
    GridBinding::bind(grid, model, std::move(rows));
    grid->resizeColumnsToContents();
}

QVariant money(qint64 cents)
{
    return QVariant::fromValue(Numbers::Money {cents});
}

} // namespace MoneyGrid
