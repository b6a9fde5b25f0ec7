#pragma once

#include <QTableView>

// The grid of a month's readings, made for typing a building's readings one after another: a
// number typed on a room's cell replaces it, Enter records it and goes down to the next room's
// cell, rooms where nothing can be typed passed over; Space ticks or clears a confirmation.
class ReadingTable : public QTableView
{
    Q_OBJECT
public:
    explicit ReadingTable(QWidget* parent = nullptr);

    // The column where Enter moves down; -1 for none.
    void setEntryColumn(int column) { m_entryColumn = column; }
    // Puts the cursor on the first room whose entry can be typed.
    void goToFirstEntry();
    // Columns as wide as their contents, the entry column wide enough for a reading still to be
    // typed, the last column taking the rest.
    void fitColumns();
    // Widens a column to its widest cell (never narrows it), as entries change what it shows.
    void widenToContents(int column);

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void moveDown(int column);

    int m_entryColumn = -1;
};
