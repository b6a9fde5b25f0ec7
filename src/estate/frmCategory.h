#pragma once

#include "MasterDataForm.h"

class QLineEdit;

// The register of the estate's buildings (tblCategory): number or name, unit number, area and a
// note. The model of the master-data windows; see MasterDataForm for the cycle they share.
class frmCategory : public MasterDataForm
{
    Q_OBJECT
public:
    explicit frmCategory(QWidget* parent = nullptr);

protected:
    QList<QWidget*> requiredOrder() const override;
    QLineEdit* nameField() const override { return txtCategoryName; }
    void addListRow(ListRow& row) override;
    void showChosen(QTreeWidgetItem* item) override;
    void clearForNew() override;
    std::optional<Columns> columnsToSave() override;

private:
    QLineEdit* txtCategoryName;
    QLineEdit* txtDyNum;
    QLineEdit* txtMj;
    QLineEdit* txtMan;
};
