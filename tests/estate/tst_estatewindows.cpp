// Where each master-data window differs from the cycle they share: what a click fills in, what
// 新增 keeps, rooms per building, the count type by name, and rows that load only in part.
#include "EstateHarness.h"

#include <KeyedList.h>
#include <MasterDataForm.h>
#include <PgCluster.h>
#include <TestPrograms.h>
#include <frmSubCategory.h>
#include <mdiFrm.h>
#include <modFunction.h>
#include <usrBar.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// Covers what each master-data window does beyond the shared cycle. Every test seeds rows through
// the helpers below, opens a window through the harness, drives it with clicks and typing, and
// then checks the scripted boxes, the widgets and the database.
class tst_EstateWindows : public QObject
{
    Q_OBJECT

private slots:
    // The tests open and close windows. Without this, closing the last window would make
    // QApplication quit its event loop partway through the run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // Each test function gets a new harness, meaning a fresh database and main window, so no rows
    // or open windows leak between tests or data rows.
    void init() { h = std::make_unique<EstateHarness>(); }
    void cleanup();

    void listReportsEachChoiceOnce();

    void buildingClickFillsEveryField();
    void buildingWithoutNoteShowsNoNoteIcon();

    void roomsPerBuilding();
    void duplicateRoomNumbersNamed();
    void editNeverMovesARoom();
    void roomsNeedABuilding_data();
    void roomsNeedABuilding();
    void roomWithoutSizeShowsEmptyCell();

    void countTypeChosenByNameShownByName();
    void countTypeThatNamesNoTypeIsRefused_data();
    void countTypeThatNamesNoTypeIsRefused();
    void priceThatIsNoNumberIsRefused_data();
    void priceThatIsNoNumberIsRefused();
    void fullWidthPriceIsTheNumber_data();
    void fullWidthPriceIsTheNumber();
    void itemsOfADeletedTypeStillLoad();

private:
    qlonglong building(const QString& name, const QVariant& note = QStringLiteral("备注"))
    {
        return h->insert(QStringLiteral("tblCategory"),
            {QStringLiteral("CategoryName"), QStringLiteral("DyNum"), QStringLiteral("Mj"),
                QStringLiteral("Note")},
            {name, QStringLiteral("3"), QStringLiteral("800"), note});
    }
    qlonglong room(qlonglong building, const QString& name, const QVariant& size = QStringLiteral("两室"))
    {
        return h->insert(QStringLiteral("tblSubCategory"),
            {QStringLiteral("CategoryID"), QStringLiteral("SubCategoryName"), QStringLiteral("pp"),
                QStringLiteral("BuyDay"), QStringLiteral("Note")},
            {building, name, size, QStringLiteral("60"), QStringLiteral("注") + name});
    }
    qlonglong countType(const QString& name)
    {
        return h->insert(QStringLiteral("tblClass"), {QStringLiteral("Name")}, {name});
    }
    qlonglong item(const QString& name, const QVariant& price, const QVariant& type)
    {
        return h->insert(QStringLiteral("tblSubject"),
            {QStringLiteral("科目"), QStringLiteral("单价"), QStringLiteral("ClassID")}, {name, price, type});
    }
    // Picks an entry of the combo box's list with the mouse.
    static bool pick(QWidget* form, const char* comboName, const QString& text);

    std::unique_ptr<EstateHarness> h;
};

// Every test ends by checking that no message box appeared that the test did not script. If the
// check fails, QVERIFY2 returns before reset, and the old harness is destroyed only when the next
// init assigns a new one.
void tst_EstateWindows::cleanup()
{
    QVERIFY2(h->dialogs().unexpected.isEmpty(), qPrintable(h->dialogs().unexpected.join(u'|')));
    h.reset();
}

// Unlike typing into the combo box, this goes through its popup the way a mouse user does. It
// returns true only when the entry is chosen and the popup has closed.
bool tst_EstateWindows::pick(QWidget* form, const char* comboName, const QString& text)
{
    auto* combo = form->findChild<QComboBox*>(QLatin1String(comboName));
    // findText yields -1 for text not in the list, and a missing combo box is treated the same
    // way, so both fail before any popup opens.
    const int index = combo ? combo->findText(text) : -1;
    if (index < 0)
        return false;
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // Clicking before the popup's window is shown would hit nothing, so a popup that never appears
    // counts as failure.
    if (!QTest::qWaitForWindowExposed(view->window()))
        return false;
    // The index is taken in the combo box's model column so that it matches the row findText
    // found.
    const QModelIndex entry = view->model()->index(index, combo->modelColumn());
    // Scrolling first keeps visualRect inside the viewport when the entry lies below the popup's
    // visible rows; otherwise the click would miss.
    view->scrollTo(entry);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
    // A real pick both sets the text and closes the popup. An entry that was only highlighted
    // would leave the popup visible.
    return combo->currentText() == text && !view->isVisible();
}

// Checks that ItemClick fires exactly once per choice. This holds for a first click, for a
// repeated click on the item already shown, and for a move with the arrow keys.
void tst_EstateWindows::listReportsEachChoiceOnce()
{
    building(QStringLiteral("A"));
    building(QStringLiteral("B"));
    MasterDataForm* form = h->open(FormCommand::Category);
    QVERIFY(form);
    KeyedList* lvw = EstateHarness::list(form);
    // The spy counts ItemClick emissions from this point on, so the seeding and opening above do
    // not count.
    QSignalSpy chosen(lvw, &KeyedList::ItemClick);

    QVERIFY(EstateHarness::clickItem(lvw, QStringLiteral("A")));
    QCOMPARE(chosen.size(), 1);
    // Clicked again, after the fields were typed over: shown again.
    QVERIFY(EstateHarness::type(form, "txtCategoryName", QStringLiteral("x")));
    // Re-clicking the current item must still emit and refill the fields. Otherwise the typed-over
    // name "x" would stay on screen.
    QVERIFY(EstateHarness::clickItem(lvw, QStringLiteral("A")));
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(EstateHarness::text(form, "txtCategoryName"), QStringLiteral("A"));
    // Moved with the keyboard.
    lvw->setFocus();
    // Down moves from A to the next row, B, which counts as a third choice and shows B.
    QTest::keyClick(lvw->viewport(), Qt::Key_Down);
    QCOMPARE(chosen.size(), 3);
    QCOMPARE(EstateHarness::text(form, "txtCategoryName"), QStringLiteral("B"));
}

void tst_EstateWindows::buildingClickFillsEveryField()
{
    building(QStringLiteral("1号楼"));
    h->insert(QStringLiteral("tblCategory"),
        {QStringLiteral("CategoryName"), QStringLiteral("DyNum"), QStringLiteral("Mj"),
            QStringLiteral("Note")},
        {QStringLiteral("2号楼"), QStringLiteral("4单元"), QStringLiteral("1200.5"), QStringLiteral("临街")});
    MasterDataForm* form = h->open(FormCommand::Category);
    QVERIFY(form);
    // 2号楼 carries a text unit count and a fractional area, so a field filled from the wrong column
    // or rounded would show here.
    QVERIFY(EstateHarness::clickItem(EstateHarness::list(form), QStringLiteral("2号楼")));
    QCOMPARE(EstateHarness::text(form, "txtCategoryName"), QStringLiteral("2号楼"));
    QCOMPARE(EstateHarness::text(form, "txtDyNum"), QStringLiteral("4单元"));
    QCOMPARE(EstateHarness::text(form, "txtMj"), QStringLiteral("1200.5"));
    QCOMPARE(EstateHarness::text(form, "txtMan"), QStringLiteral("临街"));

    // A new building starts with the unit number and area of the one shown.
    QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    // 新增 clears the name and the note but keeps DyNum and Mj from the building shown.
    QCOMPARE(EstateHarness::text(form, "txtCategoryName"), QString());
    QCOMPARE(EstateHarness::text(form, "txtMan"), QString());
    QCOMPARE(EstateHarness::text(form, "txtDyNum"), QStringLiteral("4单元"));
    QCOMPARE(EstateHarness::text(form, "txtMj"), QStringLiteral("1200.5"));
}

// A building whose note is missing gets an empty note cell and no note icon, while the name column
// keeps its icon.
void tst_EstateWindows::buildingWithoutNoteShowsNoNoteIcon()
{
    building(QStringLiteral("1号楼"), QVariant());
    building(QStringLiteral("2号楼"), QStringLiteral("临街"));
    MasterDataForm* form = h->open(FormCommand::Category);
    QVERIFY(form);
    KeyedList* lvw = EstateHarness::list(form);
    // rows() joins a row's cells with '|', so "1号楼|" is a building with an empty note cell.
    QCOMPARE(lvw->rows(), QStringList({QStringLiteral("1号楼|"), QStringLiteral("2号楼|临街")}));
    QVERIFY(lvw->topLevelItem(0)->icon(1).isNull());
    QVERIFY(!lvw->topLevelItem(1)->icon(1).isNull());
    QVERIFY(!lvw->topLevelItem(0)->icon(0).isNull());
}

void tst_EstateWindows::roomsPerBuilding()
{
    const qlonglong a = building(QStringLiteral("A座"));
    const qlonglong b = building(QStringLiteral("B座"));
    room(a, QStringLiteral("101"));
    room(a, QStringLiteral("102"));
    room(b, QStringLiteral("101"));
    // qobject_cast gives nullptr both when the window is refused and when it is not a
    // frmSubCategory, and the QVERIFY below catches either.
    auto* form = qobject_cast<frmSubCategory*>(h->open(FormCommand::SubCategory));
    QVERIFY(form);
    KeyedList* buildings = form->buildingList();
    KeyedList* rooms = form->list();
    QCOMPARE(form->windowTitle(), QStringLiteral("房屋信息管理-") + modFunction::AppTitle());
    QCOMPARE(buildings->rows(), QStringList({QStringLiteral("A座"), QStringLiteral("B座")}));
    // No building is chosen yet, so no rooms are listed, even though three exist.
    QCOMPARE(rooms->topLevelItemCount(), 0);

    QVERIFY(EstateHarness::clickItem(buildings, QStringLiteral("A座")));
    QCOMPARE(form->windowTitle(), QStringLiteral("子类信息管理    A座"));
    QCOMPARE(rooms->rows(), QStringList({QStringLiteral("101|两室|60"), QStringLiteral("102|两室|60")}));
    QVERIFY(EstateHarness::clickItem(rooms, QStringLiteral("102")));
    QCOMPARE(EstateHarness::text(form, "txtNote"), QStringLiteral("注102"));

    // Another building: its rooms and caption; the fields keep the room shown before.
    QVERIFY(EstateHarness::clickItem(buildings, QStringLiteral("B座")));
    QCOMPARE(form->windowTitle(), QStringLiteral("子类信息管理    B座"));
    QCOMPARE(rooms->rows(), QStringList({QStringLiteral("101|两室|60")}));
    // Switching buildings reloads the list and caption but leaves the fields on A's room 102.
    QCOMPARE(EstateHarness::text(form, "txtSubCategoryName"), QStringLiteral("102"));

    // A name of this building is refused, a name of the other building's is accepted here.
    QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    QVERIFY(EstateHarness::type(form, "txtSubCategoryName", QStringLiteral("101")));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    // B already has 101, so saving 101 under B is refused with the duplicate message.
    QCOMPARE(h->dialogs().messages(), QStringList {QStringLiteral("您选择的子类信息重复")});
    QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    QVERIFY(EstateHarness::type(form, "txtSubCategoryName", QStringLiteral("102")));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    // Still one message: A also has a 102, but 102 saves under B because duplicates are checked
    // within the chosen building. B now has 101 and 102.
    QCOMPARE(h->dialogs().messages().size(), 1);
    QCOMPARE(h->db().count(QStringLiteral("tblSubCategory"), QStringLiteral("CategoryID = ?"), {b}), 2);
    QCOMPARE(rooms->rows(), QStringList({QStringLiteral("101|两室|60"), QStringLiteral("102|两室|60")}));

    // Deleting B's 101 leaves A's 101.
    QVERIFY(EstateHarness::clickItem(rooms, QStringLiteral("101")));
    // Scripts the answer to the confirmation box before the delete asks for it.
    h->dialogs().answerMessage(6);
    QVERIFY(EstateHarness::click(form, "IsBDelData"));
    QCOMPARE(h->dialogs().messages().last(), QStringLiteral("您确定要删除 名称:101 的信息?"));
    QCOMPARE(rooms->rows(), QStringList({QStringLiteral("102|两室|60")}));
    // Of the two rooms named 101, only A's remains, so the delete was limited to B's row.
    QCOMPARE(h->db().count(QStringLiteral("tblSubCategory"), QStringLiteral("SubCategoryName = '101'")), 1);
    QVERIFY(EstateHarness::clickItem(buildings, QStringLiteral("A座")));
    QCOMPARE(rooms->rows(), QStringList({QStringLiteral("101|两室|60"), QStringLiteral("102|两室|60")}));
}

// Rooms that already share a number within one building are reported in a notice that names the
// building, the number and how many rooms share it. The notice hides once the numbers differ.
void tst_EstateWindows::duplicateRoomNumbersNamed()
{
    // Old data: A座 holds 101 twice. The window says so until one is renamed.
    const qlonglong a = building(QStringLiteral("A座"));
    room(a, QStringLiteral("101"));
    room(a, QStringLiteral("101"));
    auto* form = qobject_cast<frmSubCategory*>(h->open(FormCommand::SubCategory));
    QVERIFY(form);
    auto* notice = form->findChild<QLabel*>(QStringLiteral("lblDuplicates"));
    QVERIFY(notice && !notice->isHidden());
    // QVERIFY2 prints the actual notice on failure; only the start is fixed, so further text after
    // the sentence is allowed.
    QVERIFY2(notice->text().startsWith(QStringLiteral("同一栋楼里重复的房间号:A座 101(2 间)。")), qPrintable(notice->text()));

    QVERIFY(EstateHarness::clickItem(form->buildingList(), QStringLiteral("A座")));
    // Both rows read 101, so the second is clicked by item rather than by text.
    QVERIFY(EstateHarness::clickItem(form->list(), form->list()->topLevelItem(1)));
    QVERIFY(EstateHarness::click(form, "IsBEdit"));
    QVERIFY(EstateHarness::type(form, "txtSubCategoryName", QStringLiteral("101A")));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages(), QStringList());
    // Saving the rename recomputes the duplicates. With none left, the notice hides.
    QVERIFY(notice->isHidden());
}

// Editing a room after switching to another building updates the room in place and keeps it in its
// original building.
void tst_EstateWindows::editNeverMovesARoom()
{
    const qlonglong a = building(QStringLiteral("A座"));
    building(QStringLiteral("B座"));
    const qlonglong r = room(a, QStringLiteral("102"));
    auto* form = qobject_cast<frmSubCategory*>(h->open(FormCommand::SubCategory));
    QVERIFY(form);
    QVERIFY(EstateHarness::clickItem(form->buildingList(), QStringLiteral("A座")));
    QVERIFY(EstateHarness::clickItem(form->list(), QStringLiteral("102")));
    // B is chosen after room 102 of A was shown, so the fields still hold A's room while B is the
    // building on screen.
    QVERIFY(EstateHarness::clickItem(form->buildingList(), QStringLiteral("B座")));

    QVERIFY(EstateHarness::click(form, "IsBEdit"));
    QVERIFY(EstateHarness::type(form, "txtSubCategoryName", QStringLiteral("103")));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages(), QStringList());
    // The edited row keeps CategoryID a and takes the new name.
    QCOMPARE(
        h->db().exec(QStringLiteral("SELECT CategoryID FROM tblSubCategory WHERE ID = ?"), {r}).toLongLong(),
        a);
    QCOMPARE(h->db()
                 .exec(QStringLiteral("SELECT SubCategoryName FROM tblSubCategory WHERE ID = ?"), {r})
                 .toString(),
        QStringLiteral("103"));
    // B's list stays empty, confirming the room was not saved into B.
    QCOMPARE(form->list()->topLevelItemCount(), 0);
}

// Six rows: with no buildings at all, or with buildings but none chosen, each combined with add,
// save and delete.
void tst_EstateWindows::roomsNeedABuilding_data()
{
    QTest::addColumn<bool>("withBuildings");
    QTest::addColumn<QString>("action");
    for (const bool with : {false, true}) {
        for (const char* action : {"add", "save", "delete"}) {
            QTest::addRow("%s, %s", with ? "none chosen yet" : "empty building register", action)
                << with << QString::fromLatin1(action);
        }
    }
}

// Without a chosen building, each of add, save and delete shows the "choose a building" message
// and writes nothing. In the save case, choosing a building afterwards lets the same entry save.
void tst_EstateWindows::roomsNeedABuilding()
{
    QFETCH(bool, withBuildings);
    QFETCH(QString, action);
    if (withBuildings)
        room(building(QStringLiteral("A座")), QStringLiteral("101"));
    MasterDataForm* form = h->open(FormCommand::SubCategory);
    QVERIFY(form);
    // The baseline is 0 or 1 depending on the row, and the final count must equal it.
    const int rooms = h->db().count(QStringLiteral("tblSubCategory"));
    const QString choose = QStringLiteral("请先在左边的列表中选择楼房!");

    QStringList expected;
    if (action == QLatin1String("delete")) {
        QVERIFY(EstateHarness::type(form, "txtSubCategoryName", QStringLiteral("101")));
        QVERIFY(EstateHarness::click(form, "IsBDelData"));
        // A delete without a chosen building shows the message once, even with a name typed.
        expected << choose;
    } else {
        QVERIFY(EstateHarness::click(form, "IsBAddNew"));
        // 新增 itself shows the message, so the save case expects it twice: once here and once at
        // 保存.
        expected << choose;
        if (action == QLatin1String("save")) {
            QVERIFY(EstateHarness::type(form, "txtSubCategoryName", QStringLiteral("101")));
            QVERIFY(EstateHarness::type(form, "txtPp", QStringLiteral("两室")));
            QVERIFY(EstateHarness::type(form, "txtBuyDay", QStringLiteral("60")));
            QVERIFY(EstateHarness::click(form, "IsBSave"));
            expected << choose;
            // The toolbar stays in state 1, which priceThatIsNoNumberIsRefused's data names
            // adding, and 保存 stays clickable with the typed name kept. The user can therefore
            // choose a building and save without retyping.
            QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 1);
            QVERIFY(EstateHarness::saveEnabled(form));
            QCOMPARE(EstateHarness::text(form, "txtSubCategoryName"), QStringLiteral("101"));
        }
    }
    QCOMPARE(h->dialogs().messages(), expected);
    QCOMPARE(h->db().count(QStringLiteral("tblSubCategory")), rooms);

    // Only with a building to choose can the refused entry be saved afterwards.
    if (withBuildings && action == QLatin1String("save")) {
        // Once a building is chosen, the same entry saves into it.
        auto* rooms = qobject_cast<frmSubCategory*>(form);
        QVERIFY(EstateHarness::clickItem(rooms->buildingList(), QStringLiteral("A座")));
        QVERIFY(EstateHarness::type(form, "txtSubCategoryName", QStringLiteral("102")));
        QVERIFY(EstateHarness::click(form, "IsBSave"));
        QCOMPARE(h->dialogs().messages(), expected);
        // A now lists the seeded 101 and the new 102, and no new message was added.
        QCOMPARE(rooms->list()->rows().size(), 2);
    }
}

// A room whose size is missing shows an empty middle cell instead of breaking its row.
void tst_EstateWindows::roomWithoutSizeShowsEmptyCell()
{
    const qlonglong a = building(QStringLiteral("A座"));
    room(a, QStringLiteral("101"), QVariant());
    room(a, QStringLiteral("102"));
    auto* form = qobject_cast<frmSubCategory*>(h->open(FormCommand::SubCategory));
    QVERIFY(form);
    QVERIFY(EstateHarness::clickItem(form->buildingList(), QStringLiteral("A座")));
    QCOMPARE(form->list()->rows(), QStringList({QStringLiteral("101||60"), QStringLiteral("102|两室|60")}));
}

// Charge items store the count type's ID but show and take its name. 新增 keeps price and type, and
// typing a type's name counts as choosing it.
void tst_EstateWindows::countTypeChosenByNameShownByName()
{
    const qlonglong reading = countType(QStringLiteral("按读数"));
    const qlonglong area = countType(QStringLiteral("按面积"));
    item(QStringLiteral("物业费"), 1.2, area);
    item(QStringLiteral("旧项目"), 5, QVariant());
    MasterDataForm* form = h->open(FormCommand::Subject);
    QVERIFY(form);
    KeyedList* lvw = EstateHarness::list(form);
    // 旧项目 has no type, so its third cell is empty.
    QCOMPARE(lvw->rows(), QStringList({QStringLiteral("物业费|1.2|按面积"), QStringLiteral("旧项目|5|")}));

    QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    QVERIFY(EstateHarness::type(form, "txtClassName", QStringLiteral("水费")));
    QVERIFY(EstateHarness::type(form, "txtPrice", QStringLiteral("2.5")));
    QVERIFY(pick(form, "comClass", QStringLiteral("按读数")));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages(), QStringList());
    // Picking 按读数 stored that type's ID rather than its name.
    QCOMPARE(h->db().exec(QStringLiteral("SELECT ClassID FROM tblSubject WHERE 科目 = '水费'")).toLongLong(),
        reading);
    QCOMPARE(lvw->rows().last(), QStringLiteral("水费|2.5|按读数"));

    // A click shows the item's type by name; an item without one leaves the type shown before.
    QVERIFY(EstateHarness::clickItem(lvw, QStringLiteral("物业费")));
    QCOMPARE(EstateHarness::text(form, "comClass"), QStringLiteral("按面积"));
    QCOMPARE(EstateHarness::text(form, "txtPrice"), QStringLiteral("1.2"));
    QVERIFY(EstateHarness::clickItem(lvw, QStringLiteral("旧项目")));
    // 旧项目 has no type, so the combo box keeps 按面积 from 物业费 while the price updates.
    QCOMPARE(EstateHarness::text(form, "comClass"), QStringLiteral("按面积"));
    QCOMPARE(EstateHarness::text(form, "txtPrice"), QStringLiteral("5"));

    // 新增 keeps price and type; a type typed by name counts as chosen.
    QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    QCOMPARE(EstateHarness::text(form, "txtClassName"), QString());
    // The price 5 comes from 旧项目, the item shown before 新增.
    QCOMPARE(EstateHarness::text(form, "txtPrice"), QStringLiteral("5"));
    QVERIFY(EstateHarness::type(form, "txtClassName", QStringLiteral("电费")));
    // Typing the name into the combo box, with no pick from its list, is enough to save with that
    // type.
    QVERIFY(EstateHarness::type(form, "comClass", QStringLiteral("按读数")));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(lvw->rows().last(), QStringLiteral("电费|5|按读数"));
}

// A name that matches no type gets a message naming it, while an empty entry gets the general
// prompt.
void tst_EstateWindows::countTypeThatNamesNoTypeIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such type") << QStringLiteral("按人头")
                                  << QStringLiteral("没有名为“按人头”的计数类型,请从列表中选择计数类型!");
    QTest::newRow("none") << QString() << QStringLiteral("请选择计数类型!");
}

// In both cases the save stays in state 1, nothing is written, focus moves to the combo box, and
// the typed text stays for correction.
void tst_EstateWindows::countTypeThatNamesNoTypeIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    countType(QStringLiteral("按读数"));
    MasterDataForm* form = h->open(FormCommand::Subject);
    QVERIFY(form);
    QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    QVERIFY(EstateHarness::type(form, "txtClassName", QStringLiteral("水费")));
    QVERIFY(EstateHarness::type(form, "txtPrice", QStringLiteral("2.5")));
    QVERIFY(EstateHarness::type(form, "comClass", typed));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages(), QStringList {message});
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 1);
    // Focus lands on comClass so the user can fix the type at once.
    QCOMPARE(QApplication::focusWidget(), form->findChild<QComboBox*>(QStringLiteral("comClass")));
    QCOMPARE(h->db().count(QStringLiteral("tblSubject")), 0);
    QCOMPARE(EstateHarness::text(form, "comClass"), typed);
}

// States 1 and 2 are the toolbar states for adding and editing, as read back through CurrentSate.
void tst_EstateWindows::priceThatIsNoNumberIsRefused_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("adding") << 1;
    QTest::newRow("editing") << 2;
}

// A price that is not a number is refused in both adding and editing, without changing the state,
// the typed text or the stored row. Once corrected, the same entry saves.
void tst_EstateWindows::priceThatIsNoNumberIsRefused()
{
    QFETCH(int, state);
    const qlonglong type = countType(QStringLiteral("按读数"));
    const qlonglong water = item(QStringLiteral("水费"), 2.5, type);
    MasterDataForm* form = h->open(FormCommand::Subject);
    QVERIFY(form);
    // Editing starts from the existing 水费, while adding fills in every other required field, so
    // the price is the only bad value in either case.
    if (state == 2) {
        QVERIFY(EstateHarness::clickItem(EstateHarness::list(form), QStringLiteral("水费")));
        QVERIFY(EstateHarness::click(form, "IsBEdit"));
    } else {
        QVERIFY(EstateHarness::click(form, "IsBAddNew"));
        QVERIFY(EstateHarness::type(form, "txtClassName", QStringLiteral("电费")));
        QVERIFY(EstateHarness::type(form, "comClass", QStringLiteral("按读数")));
    }
    QVERIFY(EstateHarness::type(form, "txtPrice", QStringLiteral("两块五")));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages().size(), 1);
    QCOMPARE(h->dialogs().messages().first(), QStringLiteral("“单价”必须是数字,例如 2.5,请重新输入!"));
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), state);
    QCOMPARE(EstateHarness::text(form, "txtPrice"), QStringLiteral("两块五"));
    // In both states only the seeded row exists and its price is still 2.5. The refused edit did
    // not reach the database.
    QCOMPARE(h->db().count(QStringLiteral("tblSubject")), 1);
    QCOMPARE(
        h->db().exec(QStringLiteral("SELECT 单价 FROM tblSubject WHERE ID = ?"), {water}).toDouble(), 2.5);

    // Corrected, the same entry saves.
    QVERIFY(EstateHarness::type(form, "txtPrice", QStringLiteral("3")));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages().size(), 1);
    // State 0 follows a successful save. In the adding case the new 电费 holds 3; in the editing
    // case 水费 was updated to 3, so exactly one row matches either way.
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 0);
    QCOMPARE(h->db().count(QStringLiteral("tblSubject"), QStringLiteral("单价 = 3")), 1);
}

void tst_EstateWindows::fullWidthPriceIsTheNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("full-width digits") << QStringLiteral("１２") << 12.0;
    QTest::newRow("full-width point") << QStringLiteral("０．５６") << 0.56;
    QTest::newRow("mixed widths") << QStringLiteral("2．５") << 2.5;
    // 。 is accepted as the decimal point, so "１。２" is stored as 1.2.
    QTest::newRow("ideographic full stop as the point") << QStringLiteral("１。２") << 1.2;
}

// A price typed with a Chinese input method in full-width mode is stored as the number it shows.
void tst_EstateWindows::fullWidthPriceIsTheNumber()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    countType(QStringLiteral("按读数"));
    MasterDataForm* form = h->open(FormCommand::Subject);
    QVERIFY(form);
    QVERIFY(EstateHarness::click(form, "IsBAddNew"));
    QVERIFY(EstateHarness::type(form, "txtClassName", QStringLiteral("电费")));
    QVERIFY(EstateHarness::type(form, "comClass", QStringLiteral("按读数")));
    QVERIFY(EstateHarness::type(form, "txtPrice", typed));
    QVERIFY(EstateHarness::click(form, "IsBSave"));
    QCOMPARE(h->dialogs().messages(), QStringList());
    QCOMPARE(EstateHarness::toolbar(form)->CurrentSate(), 0);
    // Stored as a number, not as the text typed (a server's column holds nothing else).
    if (!TestEngine::onServer())
        QCOMPARE(h->db().exec(QStringLiteral("SELECT typeof(单价) FROM tblSubject")).toString(),
            QStringLiteral("real"));
    // QCOMPARE on doubles uses a fuzzy comparison, so 0.56 matches despite binary rounding.
    QCOMPARE(h->db().exec(QStringLiteral("SELECT 单价 FROM tblSubject")).toDouble(), stored);
}

// Charge items whose type row no longer exists still load: their type cell is empty, and clicking
// one shows no type and no error.
void tst_EstateWindows::itemsOfADeletedTypeStillLoad()
{
    const qlonglong reading = countType(QStringLiteral("按读数"));
    const qlonglong gone = countType(QStringLiteral("按户"));
    item(QStringLiteral("水费"), 2.5, reading);
    item(QStringLiteral("垃圾费"), 10, gone);
    item(QStringLiteral("电费"), 0.8, reading);

    // The type was deleted by an older program, which let it go while items used it; the charge
    // items keep its ID.
    h->db().exec(QStringLiteral("DELETE FROM tblClass WHERE ID = ?"), {gone});
    // Confirms the item still holds the deleted ID, so the window meets a dangling ID rather than
    // a null.
    QCOMPARE(h->db().count(QStringLiteral("tblSubject"), QStringLiteral("ClassID = ?"), {gone}), 1);

    MasterDataForm* items = h->open(FormCommand::Subject);
    QVERIFY(items);
    // The orphaned item keeps its row, in insert order, with an empty type cell.
    QCOMPARE(EstateHarness::list(items)->rows(),
        QStringList({QStringLiteral("水费|2.5|按读数"), QStringLiteral("垃圾费|10|"),
            QStringLiteral("电费|0.8|按读数")}));
    QVERIFY(EstateHarness::clickItem(EstateHarness::list(items), QStringLiteral("水费")));
    QVERIFY(EstateHarness::clickItem(EstateHarness::list(items), QStringLiteral("垃圾费")));
    // After 水费 showed 按读数, clicking the orphan clears the combo box. This differs from an item
    // whose ClassID is null, which keeps the previous type (see countTypeChosenByNameShownByName).
    QCOMPARE(EstateHarness::text(items, "comClass"), QString());
    QCOMPARE(h->dialogs().messages().size(), 0);
}

ESTATE_TEST_MAIN(tst_estatewindows, tst_EstateWindows)
#include "tst_estatewindows.moc"
