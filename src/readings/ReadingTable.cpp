/*
 * A table view for typing readings down one column. Enter moves the cursor to the next row's cell
 * in the same column, whether it is pressed in an open editor or on a plain cell; closeEditor and
 * keyPressEvent both hand it to moveDown. In the entry column, moveDown passes over rows whose
 * cell the model does not flag as editable. goToFirstEntry, fitColumns and widenToContents all
 * work on whatever model is set at the time, and do nothing when there is none.
 */
#include "ReadingTable.h"

#include <QHeaderView>
#include <QKeyEvent>

ReadingTable::ReadingTable(QWidget* parent)
    : QTableView(parent)
{
    // AnyKeyPressed lets a typed digit open the editor on the current cell, so each room's reading
    // needs no double click first.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
        | QAbstractItemView::EditKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With tab navigation off, Tab leaves the grid for the next widget instead of stepping between
    // cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    horizontalHeader()->setStretchLastSection(true);
}

void ReadingTable::goToFirstEntry()
{
    if (!model() || m_entryColumn < 0)
        return;
    for (int row = 0; row < model()->rowCount(); ++row) {
        if (model()->flags(model()->index(row, m_entryColumn)) & Qt::ItemIsEditable) {
            setCurrentIndex(model()->index(row, m_entryColumn));
            return;
        }
    }
    // No editable entry cell at all: the cursor still lands on the first row's entry cell, so the
    // grid has a current cell.
    if (model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, m_entryColumn));
}

void ReadingTable::fitColumns()
{
    if (!model())
        return;
    // Another item has other columns: none keeps the stretch of the last one before.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    resizeColumnsToContents();
    // The entry column fits a reading of seven digits and two decimals while it is still empty,
    // with 16 pixels to spare; any other column is at least six digits wide.
    const int typed = fontMetrics().horizontalAdvance(QStringLiteral("0000000.00")) + 16;
    // The loop stops before the last column, which takes the stretch instead.
    for (int c = 0; c < model()->columnCount() - 1; ++c)
        setColumnWidth(
            c, qMax(columnWidth(c), c == m_entryColumn ? typed : fontMetrics().horizontalAdvance(u'0') * 6));
    if (model()->columnCount() > 0)
        horizontalHeader()->setSectionResizeMode(model()->columnCount() - 1, QHeaderView::Stretch);
}

void ReadingTable::widenToContents(int column)
{
    // The last column is left alone because it stretches to fill the view.
    if (!model() || column < 0 || column >= model()->columnCount() - 1)
        return;
    // The header's hint counts too, so a heading wider than every cell is never clipped.
    const int wanted = qMax(sizeHintForColumn(column), horizontalHeader()->sectionSizeHint(column));
    if (wanted > columnWidth(column))
        setColumnWidth(column, wanted);
}

void ReadingTable::moveDown(int column)
{
    const QModelIndex current = currentIndex();
    if (!model() || !current.isValid())
        return;
    // The search starts one row below the cursor. If no row below qualifies, the cursor stays
    // where it is.
    for (int row = current.row() + 1; row < model()->rowCount(); ++row) {
        const QModelIndex next = model()->index(row, column);
        if (column != m_entryColumn || (model()->flags(next) & Qt::ItemIsEditable)) {
            setCurrentIndex(next);
            scrollTo(next);
            return;
        }
    }
}

void ReadingTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The column is taken before the editor closes, so the move goes down the column the editor
    // was in.
    const int column = currentIndex().column();
    QTableView::closeEditor(editor, hint);
    // Enter in the editor: the reading is taken, the next room's cell is next.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveDown(column);
}

void ReadingTable::keyPressEvent(QKeyEvent* event)
{
    // During editing the key goes to the base class, so the editor commits and closeEditor moves
    // down; handling it here too would move two rows.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        moveDown(currentIndex().column());
        // Accepted, so the key goes no further up to the parent widgets.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

#include "moc_ReadingTable.cpp"
