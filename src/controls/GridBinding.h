#pragma once

#include <Recordset.h>

class QTableView;
class RecordsetModel;

// A data grid bound to a record set: the grid shows the set through the model, the set's current
// row follows the grid's current row, and after any change of the set's rows the grid's current
// row is the set's again.
namespace GridBinding {

void bind(QTableView* grid, RecordsetModel* model, RecordsetPtr recordset);
// The grid's current row made the set's current row, keeping the grid's current column.
void showCurrent(QTableView* grid, RecordsetModel* model);

} // namespace GridBinding
