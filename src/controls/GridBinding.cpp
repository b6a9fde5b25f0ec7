/*
 * Links a QTableView, a RecordsetModel and its record set in both directions. bind() makes the
 * connections only when the grid does not yet show this model, so binding again with another set
 * only swaps the set. A new current row in the grid moves the set's position. A model reset puts
 * the grid's current index back on the set's position and widens columns for that row, and changed
 * data widens columns for the changed rows.
 */
#include "GridBinding.h"

#include <RecordsetModel.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>

namespace GridBinding {

void bind(QTableView* grid, RecordsetModel* model, RecordsetPtr recordset)
{
    if (grid->model() != model) {
        grid->setModel(model);
        QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, model,
            [model](const QModelIndex& current) {
                // An invalid index, as when the current index is cleared, leaves the set's
                // position where it was.
                if (current.isValid())
                    model->setCurrentRow(current.row());
            });
        // The QPointer lets the lambdas do nothing once the grid is gone.
        QPointer<QTableView> view(grid);
        QObject::connect(model, &QAbstractItemModel::modelReset, grid, [view, model] {
            if (!view)
                return;
            showCurrent(view, model);
            // A row added or written back through the set: the set's current row is that row.
            const RecordsetPtr rs = model->recordset();
            if (rs && rs->hasCurrent())
                widenForRows(view, rs->position(), rs->position());
        });
        QObject::connect(model, &QAbstractItemModel::dataChanged, grid,
            [view](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (view)
                    widenForRows(view, topLeft.row(), bottomRight.row());
            });
    }
    model->setRecordset(std::move(recordset));
}

void showCurrent(QTableView* grid, RecordsetModel* model)
{
    const RecordsetPtr rs = model->recordset();
    if (!rs || !rs->hasCurrent())
        return;
    const QModelIndex current = grid->currentIndex();
    // Keeps the grid's current column, or column 0 without a current index; nothing happens when
    // the set has no current row.
    grid->setCurrentIndex(model->index(rs->position(), current.isValid() ? current.column() : 0));
}

void widenForRows(QTableView* grid, int firstRow, int lastRow)
{
    const QAbstractItemModel* model = grid->model();
    if (!model || firstRow < 0)
        return;
    QHeaderView* header = grid->horizontalHeader();
    // As resizing a column to its contents measures it, grid line included; a value longer than
    // the grid is wide is shown as far as the grid reaches.
    const int gridLine = grid->showGrid() ? 1 : 0;
    // The cap per column. Example: a default section of 100 px in a viewport 600 px wide caps
    // every column at 600 px.
    const int widest = qMax(header->defaultSectionSize(), grid->viewport()->width());
    // Rows past the model's end are not measured; a lastRow below firstRow measures nothing, so no
    // column changes.
    lastRow = qMin(lastRow, model->rowCount() - 1);
    for (int column = 0; column < model->columnCount(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        int wanted = 0;
        for (int row = firstRow; row <= lastRow; ++row)
            wanted = qMax(wanted, grid->sizeHintForIndex(model->index(row, column)).width() + gridLine);
        wanted = qMin(wanted, widest);
        // Only widens: a column already as wide as wanted keeps its size.
        if (wanted > header->sectionSize(column))
            header->resizeSection(column, wanted);
    }
}

} // namespace GridBinding
