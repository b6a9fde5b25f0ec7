/*
 * Gives the building register its fields, list and record mapping within the MasterDataForm cycle.
 * Listed rows show the name and note. showChosen copies those two back from the list item and
 * takes unit number and area from the chosen record. columnsToSave returns all four fields
 * untrimmed, with no check of its own.
 */
#include "frmCategory.h"

#include "KeyedList.h"
#include "ListPictures.h"
#include "ListRow.h"

#include <modFunction.h>

#include <QLineEdit>
#include <QTreeWidgetItem>

frmCategory::frmCategory(QWidget* parent)
    : MasterDataForm(QStringLiteral("楼号信息管理"), QStringLiteral("tblCategory"),
        QStringLiteral("CategoryName"), QStringLiteral("您选择的信息重复"), parent)
{
    setObjectName(QStringLiteral("frmCategory"));
    // Field texts are saved under other column names: txtMan as Note, txtDyNum as DyNum and txtMj
    // as Mj.
    txtCategoryName = addTextField(0, 0, QStringLiteral("楼房编号"), "txtCategoryName", 1800);
    txtDyNum = addTextField(0, 1, QStringLiteral("单元号"), "txtDyNum", 1200);
    txtMj = addTextField(0, 2, QStringLiteral("面积"), "txtMj", 1200);
    txtMan = addTextField(1, 0, QStringLiteral("备注"), "txtMan", 1800);
    placeToolbar(1, 2, 5);

    // Two columns without captions: the building, then its note.
    KeyedList* lvw = makeList(QStringLiteral("楼房列表"), {QString(), QString()}, 240);
    lvw->setColumnWidthTwips(0, 2400);
}

QList<QWidget*> frmCategory::requiredOrder() const
{
    return {txtMj, txtDyNum, txtMan, txtCategoryName};
}

void frmCategory::addListRow(ListRow& row)
{
    row.addItem(QStringLiteral("CategoryName"), ListPictures::building());
    row.setCell(1, QStringLiteral("Note"));
    row.setCellIcon(1, ListPictures::tag());
}

void frmCategory::showChosen(QTreeWidgetItem* item)
{
    txtCategoryName->setText(item->text(0));
    txtMan->setText(item->text(1));
    // Unit number and area have no list column, so they are read from the chosen record by column
    // name.
    txtDyNum->setText(chosenColumnText(QStringLiteral("DyNum")));
    txtMj->setText(chosenColumnText(QStringLiteral("Mj")));
}

void frmCategory::clearForNew()
{
    // A new building starts with the unit number and area of the building last shown.
    txtCategoryName->clear();
    txtMan->clear();
}

std::optional<MasterDataForm::Columns> frmCategory::columnsToSave()
{
    return Columns {{QStringLiteral("CategoryName"), txtCategoryName->text()},
        {QStringLiteral("DyNum"), txtDyNum->text()}, {QStringLiteral("Mj"), txtMj->text()},
        {QStringLiteral("Note"), txtMan->text()}};
}

#include "moc_frmCategory.cpp"
