#pragma once

#include <Recordset.h>

#include <QStringList>

class QTableView;
class QWidget;
class RecordsetModel;

// A read-only grid over rows the money windows worked out: sums of money are kept as numbers of
// yuan (so that the spreadsheet export writes numbers) and shown with two decimals, rates as
// percentages.
namespace MoneyGrid {

QTableView* make(const char* objectName, const QString& accessibleName, QWidget* parent);
void show(QTableView* grid, RecordsetModel* model, RecordsetPtr rows, const QStringList& moneyFields,
    const QStringList& rateFields = {});
// Whole cents as the number of yuan a grid and a spreadsheet hold.
QVariant yuan(qint64 cents);

} // namespace MoneyGrid
