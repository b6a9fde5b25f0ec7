#pragma once

#include <Recordset.h>

#include <QStringList>

class QTableView;
class QWidget;
class RecordsetModel;

// A read-only grid over rows the money windows worked out: sums of money are kept whole in fen
// (shown with two decimals, exported as numbers of yuan), rates shown as percentages.
namespace MoneyGrid {

QTableView* make(const char* objectName, const QString& accessibleName, QWidget* parent);
void show(QTableView* grid, RecordsetModel* model, RecordsetPtr rows, const QStringList& rateFields = {});
// A sum in whole fen as a grid's row holds it.
QVariant money(qint64 cents);

} // namespace MoneyGrid
