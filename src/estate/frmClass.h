#pragma once

#include "MasterDataForm.h"

class QLineEdit;

// The count types (tblClass), each only a name; charge items refer to one by its ID.
class frmClass : public MasterDataForm
{
    Q_OBJECT
public:
    explicit frmClass(QWidget* parent = nullptr);

protected:
    QList<QWidget*> requiredOrder() const override;
    QLineEdit* nameField() const override { return txtClassName; }
    void addListRow(ListRow& row) override;
    void showChosen(QTreeWidgetItem* item) override;
    void clearForNew() override;
    std::optional<Columns> columnsToSave() override;

private:
    QLineEdit* txtClassName;
};
