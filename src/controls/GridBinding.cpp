#include "GridBinding.h"

#include <RecordsetModel.h>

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
                if (current.isValid())
                    model->setCurrentRow(current.row());
            });
        QPointer<QTableView> view(grid);
        QObject::connect(model, &QAbstractItemModel::modelReset, grid, [view, model] {
            if (view)
                showCurrent(view, model);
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
    grid->setCurrentIndex(model->index(rs->position(), current.isValid() ? current.column() : 0));
}

} // namespace GridBinding
