#pragma once

#include <ChildForm.h>
#include <LayoutRules.h>
#include <MasterData.h>
#include <Recordset.h>

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

class KeyedList;
class ListRow;
class QGridLayout;
class QLineEdit;
class QTreeWidgetItem;
class usrBar;

// What the buildings, rooms, count types and charge items windows have in common: a few entry
// fields, the record-edit toolbar usrBar1 and the list lvw of the table's records, and one cycle
// of choosing, adding, editing, deleting, saving and reloading. A window states only where it
// differs: its fields, its list's row, what a click fills in, what 新增 empties and what it saves.
//
// The chosen id is the ID of the record last clicked in lvw, as text; it is the record an edit
// updates and it is kept through adding, cancelling, deleting and saving.
class MasterDataForm : public ChildForm
{
    Q_OBJECT
public:
    // Loads the list; a list that cannot be read keeps the window from opening.
    bool Form_Load() override;

    usrBar* toolbar() const { return m_bar; }
    KeyedList* list() const { return m_list; }
    QString chosenId() const { return m_chosenId; }
    // The chosen record's column as the list read it; an edit writes a column only while the table
    // still holds this value.
    QVariant chosenValue(const QString& column) const;
    // The chosen record's column read afresh from the table, as text; what it read is what a save
    // of that column then guards.
    QString chosenColumnText(const QString& column);

    QSize minimumSizeHint() const override;

protected:
    // Column names and the values to store in them, in the order they are written.
    using Columns = MasterData::Columns;
    // The records among which a name must be unique and which a delete by name reaches.
    using Scope = MasterData::Scope;

    // caption: the window's own caption; table and nameColumn: its records and the column that
    // names one; duplicateMessage: what a name already present says.
    MasterDataForm(const QString& caption, const QString& table, const QString& nameColumn,
        const QString& duplicateMessage, QWidget* parent = nullptr);

    // Building the window. Rows and columns are those of the grid of fields above the list; the
    // width of a field is designed in twips.
    QLineEdit* addTextField(
        int row, int column, const QString& label, const char* name, int widthTwips, bool required = true);
    void addField(int row, int column, const QString& label, QWidget* field, int widthTwips);
    void placeToolbar(int row, int column, int columnSpan = 1);
    // The main list lvw, left edge in twips; its right edge kept inside the window when the list
    // does not start at the left.
    KeyedList* makeList(const QString& accessibleName, const QStringList& headings, int leftTwips,
        LayoutRules::RightEdge rightEdge = LayoutRules::RightEdge::AsDesigned);
    // The narrowest the main list may become when the window is made small, in twips.
    void setListMinimumWidth(int twips) { m_listMinimumTwips = twips; }

    // What each window states.
    // The required fields, in the order they are checked.
    virtual QList<QWidget*> requiredOrder() const = 0;
    // The field holding the record's name: the delete question and the duplicate test use it.
    virtual QLineEdit* nameField() const = 0;
    // One list item for the record the row stands on.
    virtual void addListRow(ListRow& row) = 0;
    // The fields of the record whose item was clicked (the chosen id is already set).
    virtual void showChosen(QTreeWidgetItem* item) = 0;
    // 新增: the fields a new record starts without.
    virtual void clearForNew() = 0;
    // The values a save stores, or nothing when the window refuses the save (having said why).
    virtual std::optional<Columns> columnsToSave() = 0;

    // Where windows differ from the whole-table model.
    // The records the list shows; nullptr for an empty list.
    virtual RecordsetPtr openListRows();
    // Whether the window has what adding, saving and deleting need; says why not.
    virtual bool readyForRecords() { return true; }
    // The records the window works on now: a new record goes there, a delete by name reaches
    // only them, and a new name must be unique among them.
    virtual Scope currentScope() const { return {}; }
    // The records among which the chosen record's name must be unique, for an edit.
    virtual Scope scopeOfChosen() const { return {}; }
    // Which typed value the database refuses when it refuses a save (a price that is no number),
    // for the message; empty when the window cannot tell.
    virtual QString refusedValue() const { return {}; }
    // Places the lists after a resize.
    virtual void placeLists();

    // Empties lvw and fills it again (ListViewLoadData).
    void ListViewLoadData();

    QGridLayout* fields() const { return m_fields; }

    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseItem(QTreeWidgetItem* item);
    void addNewRecord();
    void deleteRecord();
    void saveRecord();
    bool store();
    bool insertNew(const Columns& columns);
    bool updateChosen(const Columns& columns);
    void showCurrentValues();

    MasterData::Register m_register;
    QString m_duplicateMessage;
    QGridLayout* m_fields;
    usrBar* m_bar = nullptr;
    KeyedList* m_list = nullptr;
    LayoutRules::RightEdge m_rightEdge = LayoutRules::RightEdge::AsDesigned;
    int m_listMinimumTwips = 2400;
    QString m_chosenId;
    // Every record of the list as it was read, by ID; the chosen one's values.
    QHash<QString, QVariantMap> m_read;
    QVariantMap m_chosenRead;
};
