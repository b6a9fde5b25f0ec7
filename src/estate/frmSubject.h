#pragma once

#include "MasterDataForm.h"

class QComboBox;
class QLineEdit;

// The charge items (tblSubject): name, unit price and count type. The count type is chosen by
// name in comClass and stored as the type's ID; the list shows the type's name again.
class frmSubject : public MasterDataForm
{
    Q_OBJECT
public:
    explicit frmSubject(QWidget* parent = nullptr);

    // Offers the count types as they are when the window opens, then loads the list.
    bool Form_Load() override;

protected:
    QList<QWidget*> requiredOrder() const override;
    QLineEdit* nameField() const override { return txtClassName; }
    void addListRow(ListRow& row) override;
    void showChosen(QTreeWidgetItem* item) override;
    void clearForNew() override;
    std::optional<Columns> columnsToSave() override;
    QString refusedValue() const override;

private:
    QLineEdit* txtClassName;
    QLineEdit* txtPrice;
    QComboBox* comClass;
};
