/*
 * Binds a grid to a record set through a model, and keeps the grid's current row and the set's
 * position in step in both directions.
 */
#include "GridBinding.h"

#include <RecordsetModel.h>

#include <QItemSelectionModel>
#include <QTableView>

namespace GridBinding {

void bind(QTableView* grid, RecordsetModel* model, RecordsetPtr recordset)
{
    model->setRecordset(std::move(recordset));
    // The connection is made only when the model is first set on this grid, so binding a new set
    // later adds no second handler.
    if (grid->model() != model) {
        grid->setModel(model);
        QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, model,
            [model](const QModelIndex& current) {
                if (current.isValid())
                    model->setCurrentRow(current.row());
            });
    }
    showCurrent(grid, model);
}

void showCurrent(QTableView* grid, RecordsetModel* model)
{
    const RecordsetPtr rs = model->recordset();
    if (!rs || !rs->hasCurrent())
        return;
    const QModelIndex current = grid->currentIndex();
    // The grid keeps its current column and moves to the set's row; a grid with no current cell
    // starts at column 0.
    grid->setCurrentIndex(model->index(rs->position(), current.isValid() ? current.column() : 0));
}

} // namespace GridBinding
