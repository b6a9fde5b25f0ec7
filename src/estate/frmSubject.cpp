#include "frmSubject.h"

#include "KeyedList.h"
#include "ListPictures.h"
#include "ListRow.h"

#include <Recordset.h>
#include <Numbers.h>
#include <modFunction.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidgetItem>

namespace {

// The name of a count type, empty when the ID names none.
QString typeName(const QVariant& classId)
{
    return modFunction::LookupValue(QStringLiteral("tblClass"), QStringLiteral("Name"),
        QStringLiteral("ID = ?"), {modFunction::ValueText(classId)});
}

} // namespace

frmSubject::frmSubject(QWidget* parent)
    : MasterDataForm(QStringLiteral("收费项目信息管理"), QStringLiteral("tblSubject"), QStringLiteral("科目"),
        QStringLiteral("您选择的信息重复"), parent)
{
    setObjectName(QStringLiteral("frmSubject"));
    txtClassName = addTextField(0, 0, QStringLiteral("收费项目名称"), "txtClassName", 1800);
    // Any text may be typed; a price the database cannot take as a number is refused on saving.
    txtPrice = addTextField(0, 1, QStringLiteral("单价"), "txtPrice", 1200);
    comClass = new QComboBox(this);
    comClass->setObjectName(QStringLiteral("comClass"));
    comClass->setEditable(true);
    comClass->setInsertPolicy(QComboBox::NoInsert);
    // Tagged like the other fields, but the required-field check looks at text fields only.
    modFunction::SetTag(comClass, QStringLiteral("1"));
    addField(0, 2, QStringLiteral("计数类型"), comClass, 1500);
    placeToolbar(1, 1, 5);

    KeyedList* lvw = makeList(QStringLiteral("收费项目列表"),
        {QStringLiteral("名称"), QStringLiteral("单价"), QStringLiteral("类型")}, 240);
    lvw->setColumnWidthTwips(0, 2400);
    lvw->setColumnWidthTwips(1, 1500);
}

bool frmSubject::Form_Load()
{
    modFunction::FillClassCombo(comClass);
    return MasterDataForm::Form_Load();
}

QList<QWidget*> frmSubject::requiredOrder() const
{
    return {txtPrice, txtClassName};
}

void frmSubject::addListRow(ListRow& row)
{
    row.addItem(QStringLiteral("科目"), ListPictures::tag());
    row.setCell(1, QStringLiteral("单价"));
    // One lookup per item: a type renamed since shows its new name, a deleted one an empty cell.
    row.setCell(2, [&] { return typeName(row.record().value(QStringLiteral("ClassID"))); });
}

void frmSubject::showChosen(QTreeWidgetItem* item)
{
    txtClassName->setText(item->text(0));
    txtPrice->setText(item->text(1));
    const QString classId = chosenColumnText(QStringLiteral("ClassID"));
    // An item without a type leaves the type shown before.
    if (classId.isEmpty())
        return;
    comClass->setCurrentText(typeName(classId));
}

void frmSubject::clearForNew()
{
    // Price and count type stay, for a row of similar items.
    txtClassName->clear();
}

std::optional<MasterDataForm::Columns> frmSubject::columnsToSave()
{
    // The type is looked up by its name before anything else; a name that is no type is refused
    // rather than stored as an item without one.
    const QString name = comClass->currentText();
    if (name.isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("请选择计数类型!"), 64, this);
        comClass->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    const QString classId = modFunction::LookupValue(
        QStringLiteral("tblClass"), QStringLiteral("ID"), QStringLiteral("Name = ?"), {name});
    if (classId.isEmpty()) {
        modFunction::ShowMessage(
            QStringLiteral("没有名为“%1”的计数类型,请从列表中选择计数类型!").arg(name), 64, this);
        comClass->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    // A price typed in full-width digits is the number it shows; one a double cannot keep to its
    // last digit is refused, naming the field, rather than stored changed.
    const Numbers::Field field = Numbers::Field::price(QStringLiteral("单价"));
    const Numbers::Read price = Numbers::read(txtPrice->text(), field);
    if (!price.ok()) {
        modFunction::ShowMessage(Numbers::refusalText(field, price.refusal), 64, this);
        txtPrice->setFocus(Qt::OtherFocusReason);
        txtPrice->selectAll();
        return std::nullopt;
    }
    return Columns {{QStringLiteral("科目"), txtClassName->text()}, {QStringLiteral("单价"), price.value->toDouble()},
        {QStringLiteral("ClassID"), classId}};
}

QString frmSubject::refusedValue() const
{
    // The count type is a known one by now; what the table refuses is the price.
    return QStringLiteral("单价必须是数字");
}

#include "moc_frmSubject.cpp"
