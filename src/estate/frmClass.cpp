/*
 * Gives the count types one name field and a one-column list of names. The name is read back from
 * the list item and saved under Name as typed, with no check of its own.
 */
#include "frmClass.h"

#include "KeyedList.h"
#include "ListPictures.h"
#include "ListRow.h"

#include <QLineEdit>
#include <QTreeWidgetItem>

frmClass::frmClass(QWidget* parent)
    : MasterDataForm(QStringLiteral("类型信息管理"), QStringLiteral("tblClass"), QStringLiteral("Name"),
        QStringLiteral("您选择的信息重复"), parent)
{
    setObjectName(QStringLiteral("frmClass"));
    txtClassName = addTextField(0, 0, QStringLiteral("类型名称"), "txtClassName", 1800);
    placeToolbar(0, 2);
    // The one uncaptioned column holds the name that addListRow fills in.
    makeList(QStringLiteral("计数类型列表"), {QString()}, 240);
}

QList<QWidget*> frmClass::requiredOrder() const
{
    return {txtClassName};
}

void frmClass::addListRow(ListRow& row)
{
    row.addItem(QStringLiteral("Name"), ListPictures::tag());
}

void frmClass::showChosen(QTreeWidgetItem* item)
{
    txtClassName->setText(item->text(0));
}

void frmClass::clearForNew()
{
    txtClassName->clear();
}

std::optional<MasterDataForm::Columns> frmClass::columnsToSave()
{
    return Columns {{QStringLiteral("Name"), txtClassName->text()}};
}

#include "moc_frmClass.cpp"
