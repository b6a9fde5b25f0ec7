#pragma once

#include <QStringList>
#include <QTreeWidget>

// A list in report view whose items each keep a key: the letter "a" followed by the record's ID.
// It reports a chosen item once per choice, whether the user clicked it (again) or moved the
// selection with the keyboard.
class KeyedList : public QTreeWidget
{
    Q_OBJECT
public:
    // Headings all empty: the list shows no heading row.
    KeyedList(const QString& objectName, const QString& accessibleName, const QStringList& headings,
        QWidget* parent = nullptr);

    // The key every item of a record gets.
    static QString keyFor(const QVariant& id);
    // The item's key, and the record's ID taken from it: the key with every "a" removed.
    static QString keyOf(const QTreeWidgetItem* item);
    static QString idOf(const QTreeWidgetItem* item);

    QTreeWidgetItem* addItem(const QString& key, const QString& text, const QIcon& icon);
    QTreeWidgetItem* itemWithKey(const QString& key) const;
    QTreeWidgetItem* selectedItem() const;
    // The texts of every item's columns, one line per item, columns joined by "|".
    QStringList rows() const;

    void setColumnWidthTwips(int column, int twips);

signals:
    // An item was clicked, or became the selected one by the keyboard.
    void ItemClick(QTreeWidgetItem* item);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void selectionMoved();
    void clicked(QTreeWidgetItem* item);

    bool m_pressing = false;
    // The item a mouse press just chose; the click that follows the press does not choose it again.
    QString m_chosenByPress;
};
