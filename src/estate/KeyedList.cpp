/*
 * Shows records as a flat, single-selection list of rows, each item carrying a record key in
 * column 0's UserRole data. ItemClick fires once per choice made by keyboard or mouse. A mouse
 * press sets m_pressing while the base class handles it, so a selection change during that press
 * records the chosen key. The click that follows on the same item is then swallowed, while a click
 * on an item that was already selected still emits from clicked.
 */
#include "KeyedList.h"

#include <Twips.h>
#include <modFunction.h>

#include <QEvent>
#include <QHeaderView>

KeyedList::KeyedList(
    const QString& objectName, const QString& accessibleName, const QStringList& headings, QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setColumnCount(headings.size());
    setHeaderLabels(headings);
    // The heading row is hidden only when every heading is empty: {"", ""} hides it, {"", "Name"}
    // shows it.
    bool captions = false;
    for (const QString& h : headings)
        captions = captions || !h.isEmpty();
    setHeaderHidden(!captions);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);

    // Clicking the item that is already selected changes no selection, so itemClicked is needed as
    // well as itemSelectionChanged.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &KeyedList::selectionMoved);
    connect(this, &QTreeWidget::itemClicked, this, &KeyedList::clicked);
}

QString KeyedList::keyFor(const QVariant& id)
{
    // If the ID's text is 42, the key is "a42".
    return QLatin1Char('a') + modFunction::ValueText(id);
}

QString KeyedList::keyOf(const QTreeWidgetItem* item)
{
    // A null item gives an empty key.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QString KeyedList::idOf(const QTreeWidgetItem* item)
{
    // Every "a" is removed, not only the first: "a42" gives "42".
    return keyOf(item).remove(QLatin1Char('a'));
}

QTreeWidgetItem* KeyedList::addItem(const QString& key, const QString& text, const QIcon& icon)
{
    auto* item = new QTreeWidgetItem(this);
    item->setData(0, Qt::UserRole, key);
    item->setText(0, text);
    item->setIcon(0, icon);
    return item;
}

QTreeWidgetItem* KeyedList::itemWithKey(const QString& key) const
{
    // Linear scan of top-level items; with repeated keys the first match wins.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (keyOf(topLevelItem(i)) == key)
            return topLevelItem(i);
    }
    return nullptr;
}

QTreeWidgetItem* KeyedList::selectedItem() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

QStringList KeyedList::rows() const
{
    QStringList out;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < columnCount(); ++c)
            cells << topLevelItem(i)->text(c);
        // Cells "Main" and "3" give the line "Main|3".
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

void KeyedList::setColumnWidthTwips(int column, int twips)
{
    setColumnWidth(column, Twips::toPixelsX(twips, this));
}

bool KeyedList::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QTreeWidget::viewportEvent(event);
    // The selection change caused by the press arrives inside the base call, while the flag is
    // still set.
    m_pressing = true;
    const bool handled = QTreeWidget::viewportEvent(event);
    m_pressing = false;
    return handled;
}

void KeyedList::selectionMoved()
{
    QTreeWidgetItem* item = selectedItem();
    // A keyboard move clears the remembered key, so a later click on that item emits again.
    m_chosenByPress = m_pressing && item ? keyOf(item) : QString();
    if (item)
        emit ItemClick(item);
}

void KeyedList::clicked(QTreeWidgetItem* item)
{
    // Clearing here means only the one click right after the press is swallowed.
    const bool alreadyChosen = !m_chosenByPress.isEmpty() && keyOf(item) == m_chosenByPress;
    m_chosenByPress.clear();
    if (!alreadyChosen)
        emit ItemClick(item);
}

#include "moc_KeyedList.cpp"
