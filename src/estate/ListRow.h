#pragma once

#include <QIcon>
#include <QSet>
#include <QString>
#include <functional>

class KeyedList;
class QTreeWidgetItem;
class Recordset;

// One row of a record set becoming one item of a list, step by step. A step that fails (a
// column that is missing or empty, a lookup the database refuses) is left out and the next step
// runs; when the item itself cannot be added, the row adds nothing. So one odd record never stops
// the rest of the list from loading.
class ListRow
{
public:
    ListRow(KeyedList* list, const Recordset& record);

    const Recordset& record() const { return m_record; }

    // The item: key "a" followed by the record's ID, the column's text, the small icon.
    void addItem(const QString& textColumn, const QIcon& icon);
    // Cell n (1 is the first cell after the item's own text) := the column's value.
    void setCell(int cell, const QString& column);
    // The same with a value worked out for the row (a name looked up in another table).
    void setCell(int cell, const std::function<QString()>& value);
    // An icon for a cell that was filled.
    void setCellIcon(int cell, const QIcon& icon);

private:
    void step(const char* what, const std::function<void()>& work);

    KeyedList* m_list;
    const Recordset& m_record;
    QTreeWidgetItem* m_item = nullptr;
    QSet<int> m_filled;
};
