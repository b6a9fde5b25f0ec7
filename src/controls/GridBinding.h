#pragma once

#include <Recordset.h>

class QTableView;
class RecordsetModel;

// A data grid bound to a record set: the grid shows the set through the model, the set's current
// row follows the grid's current row, and after any change of the set's rows the grid's current
// row is the set's again. A column too narrow for a value written later (a longer remark of a new
// resident) widens to show it whole, up to the grid's width; columns never narrow by themselves.
namespace GridBinding {

void bind(QTableView* grid, RecordsetModel* model, RecordsetPtr recordset);
// The grid's current row made the set's current row, keeping the grid's current column.
void showCurrent(QTableView* grid, RecordsetModel* model);
// Widens every column too narrow for its value in the given rows.
void widenForRows(QTableView* grid, int firstRow, int lastRow);

} // namespace GridBinding
