#pragma once

#include "MasterDataForm.h"

class QLabel;
class QLineEdit;

// The rooms of each building (tblSubCategory). The user picks a building in the left list,
// lvwCategory, and works on that building's rooms in lvw to its right.
//
// The selected building is the one whose rooms lvw shows: new rooms go into it, and the name of a
// new room and a delete by name reach only its rooms. Until a building is chosen, adding,
// saving and deleting say that one must be chosen first.
class frmSubCategory : public MasterDataForm
{
    Q_OBJECT
public:
    explicit frmSubCategory(QWidget* parent = nullptr);

    bool Form_Load() override;

    KeyedList* buildingList() const { return lvwCategory; }
    // The ID of the selected building, as text; empty while none is chosen.
    QString selectedBuildingId() const { return m_buildingId; }

protected:
    QList<QWidget*> requiredOrder() const override;
    QLineEdit* nameField() const override { return txtSubCategoryName; }
    void addListRow(ListRow& row) override;
    void showChosen(QTreeWidgetItem* item) override;
    void clearForNew() override;
    std::optional<Columns> columnsToSave() override;

    RecordsetPtr openListRows() override;
    bool readyForRecords() override;
    Scope currentScope() const override;
    Scope scopeOfChosen() const override;
    void placeLists() override;

private:
    // Fills lvwCategory with every building.
    void ListViewLoadDataCategory();
    void chooseBuilding(QTreeWidgetItem* item);
    // Says which room numbers a building holds twice, if any.
    void showDuplicates();

    QLineEdit* txtSubCategoryName;
    QLineEdit* txtPp;
    QLineEdit* txtBuyDay;
    QLineEdit* txtNote;
    KeyedList* lvwCategory;
    QLabel* lblDuplicates;
    QString m_buildingId;
};
