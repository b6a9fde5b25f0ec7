/*
 * Manages shared meters by turning the names shown in combo boxes into the IDs stored in
 * tblSharedMeter and back. Form_Load fills the building and item choosers. addListRow turns stored
 * IDs and the basis code into names, and showChosen puts those names back into the editors.
 * columnsToSave looks each chosen name up again and refuses at the first field that fails.
 * editShares is a separate modal grid for the saved meter's per-room shares, which are stored as
 * whole ten-thousandths.
 */
#include "frmSharedMeter.h"

#include "KeyedList.h"
#include "ListPictures.h"
#include "ListRow.h"

#include <Cursor.h>
#include <ErrorReport.h>
#include <Numbers.h>
#include <Recordset.h>
#include <SharedMeters.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// Stands for no building: choosing it saves no CategoryID, and a null CategoryID lists as this
// text, so showChosen can select it again by name.
const QString kWholeEstate = QStringLiteral("全小区");

// The ways of splitting, as shown and as stored.
const QList<QPair<QString, QString>> kBases {{QStringLiteral("按面积"), QStringLiteral("area")},
    {QStringLiteral("按户平均"), QStringLiteral("equal")},
    {QStringLiteral("按份额"), QStringLiteral("shares")}};

// An unknown or empty code gives an empty caption; comBasis, not being editable, then keeps
// whatever it showed before when showChosen sets that text.
QString basisShown(const QString& stored)
{
    for (const auto& b : kBases) {
        if (b.second == stored)
            return b.first;
    }
    return {};
}

// When ValueText gives an empty key no lookup runs and the name is empty; otherwise it is the
// named column of the row whose ID equals the key.
QString nameOf(const QString& table, const QString& column, const QVariant& id)
{
    const QString key = modFunction::ValueText(id);
    if (key.isEmpty())
        return {};
    return modFunction::LookupValue(table, column, QStringLiteral("ID = ?"), {key});
}

// Editable so a name can be typed, but NoInsert keeps typed text out of the items; columnsToSave
// therefore has to check any typed name against its table.
QComboBox* chooser(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

// A share as the grid shows it: plain decimal, empty for none.
QString shareText(qint64 tenThousandths)
{
    // Zero, a room missing from the hash (QHash::value gives 0) and negative values all show as
    // blank, like a room left out of the split.
    if (tenThousandths <= 0)
        return {};
    // Shares are kept in ten-thousandths: 15000 divides to 1.5.
    return Numbers::plain(double(tenThousandths) / 10000.0);
}

} // namespace

frmSharedMeter::frmSharedMeter(QWidget* parent)
    : MasterDataForm(QStringLiteral("公摊表信息管理"), QStringLiteral("tblSharedMeter"),
        QStringLiteral("Name"), QStringLiteral("已经有这个名称的公摊表"), parent)
{
    setObjectName(QStringLiteral("frmSharedMeter"));
    txtName = addTextField(0, 0, QStringLiteral("公摊表名称"), "txtName", 1800);
    comCategory = chooser(this, "comCategory");
    addField(0, 1, QStringLiteral("楼号"), comCategory, 1500);
    txtPrice = addTextField(0, 2, QStringLiteral("单价"), "txtPrice", 1000);
    txtUnit = addTextField(0, 3, QStringLiteral("单位"), "txtUnit", 700, false);
    comSubject = chooser(this, "comSubject");
    addField(1, 0, QStringLiteral("记入收费项目"), comSubject, 1800);
    comReadItem = chooser(this, "comReadItem");
    addField(1, 1, QStringLiteral("随项目抄表"), comReadItem, 1500);
    // Filled in kBases order, so an index here is an index into kBases, which columnsToSave uses
    // to pick the stored code.
    comBasis = new QComboBox(this);
    comBasis->setObjectName(QStringLiteral("comBasis"));
    for (const auto& b : kBases)
        comBasis->addItem(b.first);
    addField(1, 2, QStringLiteral("分摊方式"), comBasis, 1000);
    chkMinusOwn = new QCheckBox(QStringLiteral("减去分户表用量"), this);
    chkMinusOwn->setObjectName(QStringLiteral("chkMinusOwn"));
    fields()->addWidget(chkMinusOwn, 1, 6, 1, 2);
    cmdShares = new QPushButton(QStringLiteral("份额..."), this);
    cmdShares->setObjectName(QStringLiteral("cmdShares"));
    fields()->addWidget(cmdShares, 2, 6, 1, 2);
    placeToolbar(2, 1, 5);

    KeyedList* lvw = makeList(QStringLiteral("公摊表列表"),
        {QStringLiteral("名称"), QStringLiteral("楼号"), QStringLiteral("记入项目"), QStringLiteral("单价"),
            QStringLiteral("分摊方式"), QStringLiteral("随项目抄表")},
        240);
    lvw->setColumnWidthTwips(0, 1800);
    lvw->setColumnWidthTwips(1, 1200);
    lvw->setColumnWidthTwips(2, 1500);
    connect(cmdShares, &QPushButton::clicked, this, &frmSharedMeter::editShares);
}

bool frmSharedMeter::Form_Load()
{
    modFunction::FillCategoryCombo(comCategory);
    // Inserted after filling so the whole-estate choice is first and becomes the default set
    // below.
    comCategory->insertItem(0, kWholeEstate);
    modFunction::FillSubjectCombo(comSubject);
    modFunction::FillSubjectCombo(comReadItem);
    // An empty first entry means no household item; it saves an empty ReadItemID.
    comReadItem->insertItem(0, QString());
    comCategory->setCurrentIndex(0);
    // No charge item is preselected, so a new meter cannot be saved until one is chosen.
    comSubject->setCurrentIndex(-1);
    comReadItem->setCurrentIndex(0);
    txtUnit->setText(QStringLiteral("度"));
    return MasterDataForm::Form_Load();
}

QList<QWidget*> frmSharedMeter::requiredOrder() const
{
    return {txtName, txtPrice};
}

void frmSharedMeter::addListRow(ListRow& row)
{
    row.addItem(QStringLiteral("Name"), ListPictures::tag());
    // Each cell is given as a lambda reading row.record(), turning the stored ID into a name by
    // its own lookup.
    row.setCell(1, [&] {
        const QVariant building = row.record().value(QStringLiteral("CategoryID"));
        return building.isNull()
            ? kWholeEstate
            : nameOf(QStringLiteral("tblCategory"), QStringLiteral("CategoryName"), building);
    });
    row.setCell(2, [&] {
        return nameOf(QStringLiteral("tblSubject"), QStringLiteral("科目"),
            row.record().value(QStringLiteral("SubjectID")));
    });
    row.setCell(3, QStringLiteral("Price"));
    row.setCell(4, [&] { return basisShown(row.record().value(QStringLiteral("Basis")).toString()); });
    row.setCell(5, [&] {
        const QString item = nameOf(QStringLiteral("tblSubject"), QStringLiteral("科目"),
            row.record().value(QStringLiteral("ReadItemID")));
        // The suffix is added only when MinusOwn is set and the read item's name was found.
        return row.record().value(QStringLiteral("MinusOwn")).toInt() != 0 && !item.isEmpty()
            ? item + QStringLiteral("(减去分户表)")
            : item;
    });
}

void frmSharedMeter::showChosen(QTreeWidgetItem* item)
{
    txtName->setText(item->text(0));
    comCategory->setCurrentText(item->text(1));
    comSubject->setCurrentText(item->text(2));
    txtPrice->setText(item->text(3));
    comBasis->setCurrentText(item->text(4));
    // The read item is found from its stored ID rather than from column 5, whose text may carry
    // the 减去分户表 suffix and so match no entry.
    comReadItem->setCurrentText(nameOf(QStringLiteral("tblSubject"), QStringLiteral("科目"),
        chosenColumnText(QStringLiteral("ReadItemID"))));
    txtUnit->setText(chosenColumnText(QStringLiteral("Unit")));
    chkMinusOwn->setChecked(chosenColumnText(QStringLiteral("MinusOwn")) == QLatin1String("1"));
}

void frmSharedMeter::clearForNew()
{
    // The building, items and price stay, for the next meter of the same kind.
    txtName->clear();
}

std::optional<MasterDataForm::Columns> frmSharedMeter::columnsToSave()
{
    // Shows the reason, moves focus to the field at fault and yields nullopt to stop the save; the
    // checks run top to bottom and the first failure wins.
    const auto refuse = [this](const QString& why, QWidget* field) {
        modFunction::ShowMessage(why, 64, this);
        field->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    };
    QVariant building;
    const QString buildingName = comCategory->currentText().trimmed();
    // Blank is refused rather than taken as the whole estate, which must be chosen by name.
    if (buildingName.isEmpty())
        return refuse(QStringLiteral("请选择楼号,整个小区共用的表请选择“全小区”!"), comCategory);
    // Only a real building name is looked up; 全小区 leaves building as an empty QVariant.
    if (buildingName != kWholeEstate) {
        const QString id = modFunction::LookupValue(QStringLiteral("tblCategory"), QStringLiteral("ID"),
            QStringLiteral("CategoryName = ?"), {buildingName});
        if (id.isEmpty())
            return refuse(QStringLiteral("没有“%1”这个楼号,请从列表中选择!").arg(buildingName), comCategory);
        building = id.toLongLong();
    }
    const QString itemName = comSubject->currentText().trimmed();
    // A blank name skips the lookup and meets the same refusal as a name with no match, since both
    // leave an empty ID.
    const QString item = itemName.isEmpty()
        ? QString()
        : modFunction::LookupValue(
            QStringLiteral("tblSubject"), QStringLiteral("ID"), QStringLiteral("\"科目\" = ?"), {itemName});
    if (item.isEmpty())
        return refuse(QStringLiteral("请从列表中选择公摊费用记入的收费项目!"), comSubject);
    const QString readName = comReadItem->currentText().trimmed();
    QVariant readItem;
    if (!readName.isEmpty()) {
        const QString id = modFunction::LookupValue(
            QStringLiteral("tblSubject"), QStringLiteral("ID"), QStringLiteral("\"科目\" = ?"), {readName});
        if (id.isEmpty())
            return refuse(QStringLiteral("没有“%1”这个收费项目,请从列表中选择随哪个项目抄表!").arg(readName),
                comReadItem);
        // The two IDs compare as the text LookupValue returned, so a meter cannot be billed as the
        // same item it is read with.
        if (id == item)
            return refuse(QStringLiteral("公摊费用的收费项目不能与随之抄表的分户表项目相同!"), comReadItem);
        readItem = id.toLongLong();
    }
    if (chkMinusOwn->isChecked() && readItem.isNull())
        return refuse(QStringLiteral("要减去分户表用量,请选择分户表的收费项目(随项目抄表)!"), comReadItem);
    const Numbers::Field field = Numbers::Field::price(QStringLiteral("单价"));
    const Numbers::Read price = Numbers::read(txtPrice->text(), field);
    if (!price.ok()) {
        txtPrice->selectAll();
        return refuse(Numbers::refusalText(field, price.refusal), txtPrice);
    }
    // Name and unit are trimmed. A combo index of -1 or out of range falls back to the first
    // basis, area.
    return Columns {{QStringLiteral("Name"), txtName->text().trimmed()},
        {QStringLiteral("CategoryID"), building}, {QStringLiteral("ReadItemID"), readItem},
        {QStringLiteral("SubjectID"), item.toLongLong()}, {QStringLiteral("Price"), price.value->toDouble()},
        {QStringLiteral("Unit"), txtUnit->text().trimmed()},
        {QStringLiteral("Basis"), kBases.value(comBasis->currentIndex(), kBases.first()).second},
        {QStringLiteral("MinusOwn"), chkMinusOwn->isChecked() ? 1 : 0}};
}

QString frmSharedMeter::refusedValue() const
{
    return QStringLiteral("单价必须是数字");
}

// The rooms of the meter's building (or the estate) with their shares, typed in a grid and kept
// all at once.
void frmSharedMeter::editShares()
{
    // Shares are keyed by the meter's ID, so a row must be chosen in the list first.
    if (chosenId().isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("请先在列表中选择一个公摊表!"), 64, this);
        return;
    }
    const qint64 meter = chosenId().toLongLong();
    // The dialog lives on the stack and exec() blocks, so the by-reference captures in the accept
    // handler stay valid while it is open.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgShares"));
    dialog.setWindowTitle(QStringLiteral("公摊份额 — %1").arg(txtName->text()));
    auto* grid = new QTableWidget(&dialog);
    grid->setObjectName(QStringLiteral("dgShares"));
    grid->setAccessibleName(QStringLiteral("各房间的份额"));
    grid->setColumnCount(3);
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("楼号"), QStringLiteral("房间号"), QStringLiteral("份额")});
    grid->horizontalHeader()->setStretchLastSection(true);
    QList<qint64> rooms;
    const bool read = ErrorReport::guard(this, QStringLiteral("读取公摊份额"), [&] {
        clsCurrentDb& db = clsCurrentDb::shared();
        // The building comes from the stored meter, not comCategory, so an unsaved change of
        // building does not change which rooms appear.
        const QVariant building
            = db.firstValue(QStringLiteral("SELECT CategoryID FROM tblSharedMeter WHERE ID = ?"), {meter});
        const QHash<qint64, qint64> shares = SharedMeters::sharesOf(db, meter);
        QString sql
            = QStringLiteral("SELECT r.ID, c.CategoryName, r.SubCategoryName FROM tblSubCategory r JOIN "
                             "tblCategory c ON c.ID = r.CategoryID");
        QVariantList params;
        // A null CategoryID, meaning the whole estate, adds no filter and lists every room of
        // every building, ordered by building and then room.
        if (!building.isNull() && building.isValid()) {
            sql += QStringLiteral(" WHERE r.CategoryID = ?");
            params << building;
        }
        const auto q = db.connection().openCursor(sql + QStringLiteral(" ORDER BY c.ID, r.ID"), params);
        while (q->next()) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            // rooms runs parallel to the grid: rooms[row] is the ID of that grid row, which the
            // save handler relies on.
            rooms << q->value(0).toLongLong();
            for (int c = 0; c < 2; ++c) {
                auto* cell = new QTableWidgetItem(modFunction::ValueText(q->value(c + 1)));
                cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
                grid->setItem(row, c, cell);
            }
            grid->setItem(row, 2, new QTableWidgetItem(shareText(shares.value(rooms.last()))));
        }
    });
    if (!read)
        return;
    auto* note
        = new QLabel(QStringLiteral("填写每个房间的份额(例如 2 或 1.5),不参加分摊的房间留空。"), &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("保存"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(note);
    layout->addWidget(grid, 1);
    layout->addWidget(buttons);
    dialog.resize(460, 420);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Handles accept itself: the dialog closes only after every typed share parses and the save
    // succeeds, and a failed save leaves the typed shares in place.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const Numbers::Field field = Numbers::Field::count(QStringLiteral("份额"));
        QHash<qint64, qint64> shares;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QString typed = grid->item(row, 2) ? grid->item(row, 2)->text().trimmed() : QString();
            // A blank cell leaves that room out of the map passed to setShares.
            if (typed.isEmpty())
                continue;
            const Numbers::Read share = Numbers::read(typed, field);
            // The first bad entry stops the loop, names its building and room, selects the cell
            // and keeps the dialog open with nothing saved.
            if (!share.ok()) {
                modFunction::ShowMessage(
                    QStringLiteral("%1 %2: ").arg(grid->item(row, 0)->text(), grid->item(row, 1)->text())
                        + Numbers::refusalText(field, share.refusal),
                    64, &dialog);
                grid->setCurrentCell(row, 2);
                return;
            }
            // Scaled to four decimals as a whole number, the inverse of shareText: 1.5 becomes
            // 15000.
            shares.insert(rooms[row], *share.value->scaled(4));
        }
        const bool saved = ErrorReport::guard(&dialog, QStringLiteral("保存公摊份额"),
            [&] { SharedMeters::setShares(clsCurrentDb::shared(), meter, shares); });
        if (saved)
            dialog.accept();
    });
    dialog.exec();
}

#include "moc_frmSharedMeter.cpp"
