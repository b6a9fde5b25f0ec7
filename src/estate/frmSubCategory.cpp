/*
 * Runs the room register as two lists. Choosing a building in lvwCategory stores its ID and
 * reloads the room list. That ID decides which rooms are opened, the scope used for new rooms and
 * name checks, and whether a save may go ahead. A red notice of room numbers repeated within a
 * building is refreshed on load and on each reload of rooms. placeLists makes space for that
 * notice above both lists.
 */
#include "frmSubCategory.h"

#include "KeyedList.h"
#include "ListPictures.h"
#include "ListRow.h"

#include <DuplicateNames.h>
#include <ErrorReport.h>
#include <Twips.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidgetItem>

frmSubCategory::frmSubCategory(QWidget* parent)
    : MasterDataForm(QStringLiteral("房屋信息管理"), QStringLiteral("tblSubCategory"),
        QStringLiteral("SubCategoryName"), QStringLiteral("您选择的子类信息重复"), parent)
{
    setObjectName(QStringLiteral("frmSubCategory"));
    QMargins margins = fields()->contentsMargins();
    // The left margin matches lvwCategory's left edge of 120 twips.
    margins.setLeft(Twips::toPixelsX(120, this));
    fields()->setContentsMargins(margins);

    txtSubCategoryName = addTextField(0, 0, QStringLiteral("房屋编号"), "txtSubCategoryName", 1800);
    txtPp = addTextField(0, 1, QStringLiteral("房屋大小"), "txtPp", 1200);
    txtBuyDay = addTextField(0, 2, QStringLiteral("使用面积"), "txtBuyDay", 1200);
    txtNote = addTextField(1, 0, QStringLiteral("备注"), "txtNote", 1800, false);
    placeToolbar(1, 2, 5);

    // Old data can hold a room number twice in one building; a reading or a charge naming it is
    // refused until one of them is renamed here.
    lblDuplicates = new QLabel(this);
    lblDuplicates->setObjectName(QStringLiteral("lblDuplicates"));
    lblDuplicates->setWordWrap(true);
    lblDuplicates->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblDuplicates->hide();

    lvwCategory = new KeyedList(QStringLiteral("lvwCategory"), QStringLiteral("楼房列表"), {QString()}, this);
    // At x 120 and 3720 wide, the building list ends at 3840, leaving a 120-twip gap before the
    // room list at 3960; placeLists sets its top and height.
    lvwCategory->setGeometry(Twips::toPixelsX(120, this), 0, Twips::toPixelsX(3720, this), 0);
    connect(lvwCategory, &KeyedList::ItemClick, this, &frmSubCategory::chooseBuilding);

    // The room list starts right of the buildings; its right edge stays inside the window.
    KeyedList* lvw = makeList(QStringLiteral("房屋列表"),
        {QStringLiteral("房屋编号"), QStringLiteral("大小"), QStringLiteral("使用面积")}, 3960,
        LayoutRules::RightEdge::KeepInside);
    lvw->setColumnWidthTwips(0, 1800);
    lvw->setColumnWidthTwips(1, 1500);
    setListMinimumWidth(5400);
}

bool frmSubCategory::Form_Load()
{
    // The guard's result is ignored, so the load goes on whatever it returns.
    ErrorReport::guard(this, QStringLiteral("读取房屋"), [&] { showDuplicates(); });
    // The room list stays empty until a building is chosen.
    ListViewLoadDataCategory();
    return MasterDataForm::Form_Load();
}

QList<QWidget*> frmSubCategory::requiredOrder() const
{
    return {txtBuyDay, txtPp, txtSubCategoryName};
}

void frmSubCategory::ListViewLoadDataCategory()
{
    lvwCategory->clear();
    RecordsetPtr rs
        = modFunction::Db().OpenRecordset(QStringLiteral("SELECT * From tblCategory ORDER BY ID"));
    // Testing both EOF and BOF ends the loop at once on an empty table.
    for (; !rs->isEOF() && !rs->isBOF(); rs->MoveNext()) {
        ListRow row(lvwCategory, *rs);
        row.addItem(QStringLiteral("CategoryName"), ListPictures::building());
    }
    rs->Close();
}

void frmSubCategory::chooseBuilding(QTreeWidgetItem* item)
{
    // The caption names the building without the title suffix until captions are stamped again.
    setWindowTitle(QStringLiteral("子类信息管理    ") + item->text(0));
    // Stored before the reload; openListRows, readyForRecords and both scopes read it.
    m_buildingId = KeyedList::idOf(item);
    ErrorReport::guard(this, QStringLiteral("读取房屋"), [&] { ListViewLoadData(); });
}

void frmSubCategory::showDuplicates()
{
    const QStringList rooms = DuplicateNames::rooms(modFunction::Db().connection());
    const bool wasHidden = lblDuplicates->isHidden();
    lblDuplicates->setVisible(!rooms.isEmpty());
    lblDuplicates->setText(rooms.isEmpty() ? QString()
                                           : QStringLiteral("同一栋楼里重复的房间号:%1。抄表和收费时无法确定是哪一间,"
                                                            "请选中其中一间改名。")
                                                 .arg(rooms.join(QStringLiteral("、"))));
    // Placing again is what moves both lists below the notice or back up when it appears or goes.
    if (wasHidden != lblDuplicates->isHidden())
        placeLists();
}

RecordsetPtr frmSubCategory::openListRows()
{
    // Refreshed on every reload, so renaming one of two repeated rooms clears it from the notice.
    showDuplicates();
    if (m_buildingId.isEmpty())
        return nullptr;
    return modFunction::Db().OpenRecordset(
        QStringLiteral("SELECT * From tblSubCategory WHERE CategoryID = ? ORDER BY ID"), {m_buildingId});
}

void frmSubCategory::addListRow(ListRow& row)
{
    row.addItem(QStringLiteral("SubCategoryName"), ListPictures::room());
    row.setCell(1, QStringLiteral("pp"));
    row.setCell(2, QStringLiteral("BuyDay"));
}

void frmSubCategory::showChosen(QTreeWidgetItem* item)
{
    txtSubCategoryName->setText(item->text(0));
    txtPp->setText(item->text(1));
    txtBuyDay->setText(item->text(2));
    txtNote->setText(chosenColumnText(QStringLiteral("Note")));
}

void frmSubCategory::clearForNew()
{
    // Size, area and note stay, for a row of similar rooms.
    txtSubCategoryName->clear();
}

bool frmSubCategory::readyForRecords()
{
    if (!m_buildingId.isEmpty())
        return true;
    modFunction::ShowMessage(QStringLiteral("请先在左边的列表中选择楼房!"), 64, this);
    return false;
}

std::optional<MasterDataForm::Columns> frmSubCategory::columnsToSave()
{
    // Without a chosen building nothing is saved; readyForRecords has already shown the message.
    if (!readyForRecords())
        return std::nullopt;
    // An edit leaves the room's building as it is.
    return Columns {{QStringLiteral("SubCategoryName"), txtSubCategoryName->text()},
        {QStringLiteral("pp"), txtPp->text()}, {QStringLiteral("BuyDay"), txtBuyDay->text()},
        {QStringLiteral("Note"), txtNote->text()}};
}

MasterDataForm::Scope frmSubCategory::currentScope() const
{
    // The filter and its parameter limit the scope to the selected building's rooms, and the
    // CategoryID pair carries that building's ID as a column value; with no building chosen the ID
    // is empty.
    return {QStringLiteral("CategoryID = ?"), {m_buildingId}, {{QStringLiteral("CategoryID"), m_buildingId}}};
}

MasterDataForm::Scope frmSubCategory::scopeOfChosen() const
{
    // Scoped by the chosen room's own building through a subquery, so it holds even when another
    // building is selected; it gives no column values.
    return {QStringLiteral("CategoryID = (SELECT CategoryID FROM tblSubCategory WHERE ID = ?)"), {chosenId()},
        {}};
}

void frmSubCategory::placeLists()
{
    MasterDataForm::placeLists();
    // The building list takes the room list's top and height from the base placement.
    QRect g = lvwCategory->geometry();
    g.setTop(list()->y());
    g.setHeight(list()->height());
    lvwCategory->setGeometry(g);
    // The notice of room numbers given twice stands above both lists while there are any.
    if (lblDuplicates->isHidden())
        return;
    // The notice spans from the building list's left edge to the room list's right edge, with 4
    // pixels added below the wrapped text.
    const int width = list()->geometry().right() - g.left();
    const int height = lblDuplicates->heightForWidth(width) + 4;
    lblDuplicates->setGeometry(g.left(), g.top(), width, height);
    for (QWidget* w : {static_cast<QWidget*>(lvwCategory), static_cast<QWidget*>(list())}) {
        QRect r = w->geometry();
        // setTop keeps the bottom edge, so each list grows shorter by the notice's height rather
        // than running past the window.
        r.setTop(r.top() + height);
        w->setGeometry(r);
    }
}

#include "moc_frmSubCategory.cpp"
