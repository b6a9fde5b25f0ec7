#pragma once

#include "MasterDataForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The shared meters (tblSharedMeter, 公摊表): name, the building served (or 全小区), the charge
// item its shares are billed as, its price and unit, how it is split (按面积, 按户平均, 按份额), the
// households' item it is read with in 抄表录入 and whether their own use of it is taken off
// first (a master meter with sub-meters). Items and buildings are chosen by name and stored by ID.
// A meter split by shares has its rooms' shares set in a small grid of its own (份额...).
class frmSharedMeter : public MasterDataForm
{
    Q_OBJECT
public:
    explicit frmSharedMeter(QWidget* parent = nullptr);

    bool Form_Load() override;

protected:
    QList<QWidget*> requiredOrder() const override;
    QLineEdit* nameField() const override { return txtName; }
    void addListRow(ListRow& row) override;
    void showChosen(QTreeWidgetItem* item) override;
    void clearForNew() override;
    std::optional<Columns> columnsToSave() override;
    QString refusedValue() const override;

private:
    void editShares();

    QLineEdit* txtName;
    QComboBox* comCategory;
    QLineEdit* txtPrice;
    QLineEdit* txtUnit;
    QComboBox* comSubject;
    QComboBox* comReadItem;
    QComboBox* comBasis;
    QCheckBox* chkMinusOwn;
    QPushButton* cmdShares;
};
