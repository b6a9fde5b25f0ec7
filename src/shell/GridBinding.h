#pragma once

#include <Recordset.h>

class QTableView;
class RecordsetModel;

// A data grid bound to a record set: the grid shows the set through the model, and the set's
// current row follows the grid's current row.
namespace GridBinding {

void bind(QTableView* grid, RecordsetModel* model, RecordsetPtr recordset);
// After the window moved or changed the set: the grid shows the set's rows and its current row.
void showCurrent(QTableView* grid, RecordsetModel* model);

} // namespace GridBinding
