/*
 * Drives the resident register through the main window as a clerk would, and checks both the form
 * and the rows stored in tblMember. Register collects the form's controls by object name, stopping
 * the run if any is missing, and provides combo-box picking and the filling of a new resident's
 * fields. Each test gets its own temporary folder, set as TMPDIR before the desk is built, and a
 * fresh desk. Cleanup fails on unexpected dialogs, drops the desk before the folder and resets the
 * busy timeout to 15000 after the one test that lowers it. The tests cover display, add and edit,
 * rooms per building, dates, activation, refused saves, delete, export, layout, Enter navigation,
 * headings and full-width digits.
 */
#include "ResidentsDesk.h"

#include <PgCluster.h>
#include <DatePicker.h>
#include <EnterPressesButtons.h>
#include <LayoutRules.h>
#include <LoginState.h>
#include <RecordsetModel.h>
#include <SqlConnection.h>
#include <TestPrograms.h>
#include <Twips.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <frmFind.h>
#include <frmMember.h>
#include <usrBar.h>

#include <FileBytes.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The register's controls, by the names the window gives them.
struct Register
{
    // Every lookup goes through child, so a control renamed on the form stops the run here rather
    // than surfacing later as a null pointer.
    explicit Register(frmMember* f)
        : form(f)
        , number(ResidentsDesk::child<UsrText>(f, "UsrText1"))
        , name(ResidentsDesk::child<UsrText>(f, "UsrText5"))
        , sex(ResidentsDesk::child<QComboBox>(f, "usrCombo4"))
        , age(ResidentsDesk::child<UsrText>(f, "UsrText2"))
        , ethnic(ResidentsDesk::child<UsrText>(f, "UsrText7"))
        , phone(ResidentsDesk::child<UsrText>(f, "UsrText3"))
        , building(ResidentsDesk::child<QComboBox>(f, "ComCategory"))
        , room(ResidentsDesk::child<QComboBox>(f, "comSubCategory"))
        , movedIn(ResidentsDesk::child<DatePicker>(f, "DTPicker1"))
        , movedOut(ResidentsDesk::child<DatePicker>(f, "DTPicker2"))
        , remark(ResidentsDesk::child<UsrText>(f, "UsrText4"))
        , bar(ResidentsDesk::child<usrBar>(f, "usrBar1"))
        , grid(ResidentsDesk::child<QTableView>(f, "dg"))
    {
    }

    // Chooses an entry of a combo box's list, as a click in the drop-down list does.
    static void choose(QComboBox* box, const QString& text)
    {
        // A text missing from the list fails the check with that text as the message.
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so it is emitted here to reach the form's handlers for a real pick.
        emit box->activated(index);
    }
    static QStringList items(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    // Fills the fields of a new resident; the age as typed.
    void fill(const QString& no, const QString& who, const QString& years) const
    {
        ResidentsDesk::type(number, no);
        ResidentsDesk::type(name, who);
        // The sex is set as the box's edit text rather than picked from the list, so the register
        // must read what is typed in the box.
        sex->setEditText(QStringLiteral("女"));
        // The age goes through type, so "1.5" arrives as plain keys and full-width digits arrive
        // as one commit.
        ResidentsDesk::type(age, years);
        ResidentsDesk::type(ethnic, QStringLiteral("汉"));
        ResidentsDesk::type(phone, QStringLiteral("13900000000"));
        // The remark is non-empty, so a save is refused as incomplete only where a test clears it.
        ResidentsDesk::type(remark, QStringLiteral("新住户"));
    }

    frmMember* form;
    UsrText* number;
    UsrText* name;
    QComboBox* sex;
    UsrText* age;
    UsrText* ethnic;
    UsrText* phone;
    QComboBox* building;
    QComboBox* room;
    DatePicker* movedIn;
    DatePicker* movedOut;
    UsrText* remark;
    usrBar* bar;
    QTableView* grid;
};

QDateTime at(const char* text)
{
    // Text that does not match this exact pattern gives an invalid QDateTime, which no picker
    // value would equal.
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The rows of the first sheet of an exported workbook, read with unzip.
} // namespace

// The resident register driven as a clerk drives it, in the main window.
class tst_Member : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Exports go to a folder of each test's own.
        m_temp = std::make_unique<QTemporaryDir>();
        // Set before the desk is built; the export test expects its file inside this folder, so
        // exports must pick it up from here.
        qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
        m_desk = std::make_unique<ResidentsDesk>();
    }
    void cleanup()
    {
        QVERIFY2(m_desk->fakes.dialogs->unexpected.isEmpty(),
            qPrintable(m_desk->fakes.dialogs->unexpected.join(u'|')));
        m_desk.reset();
        m_temp.reset();
        // One test lowers the timeout to 100, so it is reset to 15000 here rather than carried
        // into the next test.
        clsCurrentDb::setBusyTimeout(15000);
    }

    void opensOnEveryResidentShowingTheFirst();
    void currentRowFillsTheFields();
    void addWithTakenNumberIsRefusedNamingIt();
    void editKeepingTheNumberIsNotChecked();
    void roomIsFoundWithinTheChosenBuilding();
    void moveOutDateMayStayEmpty();
    void activationKeepsWhatWasTyped_data();
    void activationKeepsWhatWasTyped();
    void refusedSaveWritesNothingAndTheNextEditUpdates_data();
    void refusedSaveWritesNothingAndTheNextEditUpdates();
    void cancelledAddThenEditChangesTheShownResident();
    void deleteAsksByName();
    void residentWithChargesIsKept();
    void printDetailsExportsTheGridsResidents();
    void typingIntoTheGridChangesNothing();
    void gridFillsTheWindowBelowTheToolbar();
    void enterReachesEveryFieldAndSaves();
    void keyColumnsHaveChineseHeadings();
    void fullWidthDigitsAreStoredAsDigits();
    void longerRemarkWidensItsColumn();

private:
    std::unique_ptr<ResidentsDesk> m_desk;
    std::unique_ptr<QTemporaryDir> m_temp;
};

void tst_Member::opensOnEveryResidentShowingTheFirst()
{
    frmMember* form = m_desk->openMember();
    QVERIFY(form);
    Register r(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("住户信息录入-- 翠湖苑小区物业管理系统 "));
    // The rows come in seed order.
    QCOMPARE(
        ResidentsDesk::numbers(r.grid), QStringList({"12", "112", "120", "3125", "7", "1%5", "105", "1_5"}));
    QCOMPARE(r.grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("编号"));
    QCOMPARE(r.number->text(), QStringLiteral("12"));
    QCOMPARE(r.name->text(), QStringLiteral("张三"));
    QCOMPARE(r.building->currentText(), QStringLiteral("A栋"));
    // Row 0 (12) is current on opening; its room id 1 is building A's 101, and the room list holds
    // only A's rooms.
    QCOMPARE(r.room->currentText(), QStringLiteral("101"));
    QCOMPARE(Register::items(r.building), QStringList({"A栋", "B栋"}));
    QCOMPARE(Register::items(r.room), QStringList({"101", "102"}));
    QCOMPARE(r.movedIn->value(), QVariant(at("2007-03-01 09:00:00")));
    // 12 has no move-out date, so the picker shows empty.
    QVERIFY(r.movedOut->isEmpty());
    QCOMPARE(ResidentsDesk::child<QGroupBox>(form, "Frame1")->title(), QStringLiteral("基本信息"));
    QCOMPARE(ResidentsDesk::child<QGroupBox>(form, "Frame2")->title(), QStringLiteral("其  它"));
    // Every field is reached by its label.
    for (UsrText* field : {r.number, r.name, r.age, r.ethnic, r.phone, r.remark}) {
        // A field counts as labelled when some QLabel names it as its buddy, which lets the
        // label's mnemonic move focus to it.
        bool labelled = false;
        for (QLabel* label : form->findChildren<QLabel*>())
            labelled = labelled || label->buddy() == field;
        QVERIFY2(labelled, qPrintable(field->objectName()));
    }
}

void tst_Member::currentRowFillsTheFields()
{
    Register r(m_desk->openMember());

    // Row 1 is 112, whose room id 3 is building B's 101; showing A with 101 would be the wrong
    // room.
    ResidentsDesk::clickRow(r.grid, 1);
    QCOMPARE(r.number->text(), QStringLiteral("112"));
    QCOMPARE(r.name->text(), QStringLiteral("李四"));
    QCOMPARE(r.sex->currentText(), QStringLiteral("女"));
    QCOMPARE(r.age->text(), QStringLiteral("45"));
    QCOMPARE(r.phone->text(), QStringLiteral("13800000002"));
    QCOMPARE(r.remark->text(), QStringLiteral("已搬走"));
    QCOMPARE(r.ethnic->text(), QStringLiteral("回"));
    QCOMPARE(r.movedIn->value(), QVariant(at("2008-05-02 10:00:00")));
    QCOMPARE(r.movedOut->value(), QVariant(at("2010-06-30 12:00:00")));
    // Room 101 of building B, not the room 101 of building A.
    QCOMPARE(r.building->currentText(), QStringLiteral("B栋"));
    QCOMPARE(r.room->currentText(), QStringLiteral("101"));
    QCOMPARE(Register::items(r.room), QStringList({"101"}));

    // The arrow key moves on: a resident without a room shows no room; the building stays.
    QTest::keyClick(r.grid, Qt::Key_Down);
    // Down moves to 120, which has neither a move-in date nor a room id, and the building combo is
    // left at B.
    QCOMPARE(r.name->text(), QStringLiteral("王五"));
    QVERIFY(r.movedIn->isEmpty());
    QCOMPARE(r.room->currentText(), QString());
    QCOMPARE(r.building->currentText(), QStringLiteral("B栋"));

    // A room id that names no room shows no room either.
    ResidentsDesk::clickRow(r.grid, 4);
    // Row 4 is 7, whose room id 99 matches no row of tblSubCategory.
    QCOMPARE(r.name->text(), QStringLiteral("赵六"));
    QCOMPARE(r.room->currentText(), QString());
}

void tst_Member::addWithTakenNumberIsRefusedNamingIt()
{
    Register r(m_desk->openMember());
    // Adding empties the number, the sex and the building.
    ResidentsDesk::click(r.bar, "IsBAddNew");
    QCOMPARE(r.number->text(), QString());
    QCOMPARE(r.sex->currentText(), QString());
    QCOMPARE(r.building->currentText(), QString());
    r.fill(QStringLiteral("12"), QStringLiteral("张三丰"), QStringLiteral("33"));
    // Letters are refused by the digits-only field itself.
    QTest::keyClicks(r.age->txtText1(), QStringLiteral("x"));
    // keyClicks bypasses type, so the x arrives as a key press and the field's own filter alone
    // decides whether to take it.
    QCOMPARE(r.age->text(), QStringLiteral("33"));
    // Drops any message shown while filling, so the takes below see only the messages from the
    // saves.
    m_desk->fakes.dialogs->shown.clear();

    // An empty remark is refused as a required field, and focus moves to the remark.
    ResidentsDesk::clear(r.remark);
    ResidentsDesk::click(r.bar, "IsBSave");
    QCOMPARE(m_desk->takeMessages(), QStringList {QStringLiteral("必填项,不允许为空!")});
    QCOMPARE(QApplication::focusWidget(), r.remark->txtText1());
    ResidentsDesk::type(r.remark, QStringLiteral("备注"));

    ResidentsDesk::click(r.bar, "IsBSave");
    // Number 12 is taken: the save is refused naming it, the toolbar stays in adding (1), focus
    // returns to the number and nothing is inserted.
    QCOMPARE(m_desk->takeMessages(), QStringList {QStringLiteral("库中已经存在 12 编号的信息! 无法保存...")});
    QCOMPARE(r.bar->CurrentSate(), 1);
    QCOMPARE(QApplication::focusWidget(), r.number->txtText1());
    QCOMPARE(m_desk->residents(), 8);

    // The corrected number is checked again, and the resident is added once.
    ResidentsDesk::clear(r.number);
    // The number is typed again after clearing; 13 is free, so the save goes through, the toolbar
    // returns to 0 and the count becomes 9.
    ResidentsDesk::type(r.number, QStringLiteral("13"));
    ResidentsDesk::click(r.bar, "IsBSave");
    QCOMPARE(m_desk->takeMessages(), QStringList());
    QCOMPARE(r.bar->CurrentSate(), 0);
    QCOMPARE(m_desk->residents(), 9);
    QCOMPARE(
        m_desk->stored(QStringLiteral("13"), QStringLiteral("名字")).toString(), QStringLiteral("张三丰"));
    // The age typed as text is stored as the integer 33.
    QCOMPARE(m_desk->stored(QStringLiteral("13"), QStringLiteral("年龄")), QVariant(33));
    QCOMPARE(m_desk->stored(QStringLiteral("13"), QStringLiteral("性别")).toString(), QStringLiteral("女"));
    QCOMPARE(ResidentsDesk::numbers(r.grid).size(), 9);
    // The new resident is appended and made current, at row 8 of nine.
    QCOMPARE(r.grid->currentIndex().row(), 8);
}

// The extra row means two residents share number 12; editing row 0 without touching its number
// must still save, so an unchanged number is not checked against others.
void tst_Member::editKeepingTheNumberIsNotChecked()
{
    // Two residents already share a number.
    m_desk->db->exec(
        QStringLiteral("INSERT INTO tblMember (编号, 名字, 年龄) VALUES ('12', '张三的家人', 8)"));
    Register r(m_desk->openMember());

    ResidentsDesk::clickRow(r.grid, 0);
    ResidentsDesk::click(r.bar, "IsBEdit");
    // The grid is disabled while editing and enabled again after the save.
    QVERIFY(!r.grid->isEnabled());
    ResidentsDesk::clear(r.name);
    ResidentsDesk::type(r.name, QStringLiteral("张三丰"));
    ResidentsDesk::click(r.bar, "IsBSave");
    QCOMPARE(m_desk->takeMessages(), QStringList());
    QCOMPARE(r.bar->CurrentSate(), 0);
    QVERIFY(r.grid->isEnabled());
    // ID 1 is the first seeded resident, 12; its name changed while the count stays at 9, so the
    // edit updated rather than inserted.
    QCOMPARE(m_desk->db->exec(QStringLiteral("SELECT 名字 FROM tblMember WHERE ID = 1")).toString(),
        QStringLiteral("张三丰"));
    QCOMPARE(m_desk->residents(), 9);

    // Changing a number to another resident's is refused.
    ResidentsDesk::clickRow(r.grid, 1);
    // Row 1 is 112 (ID 2); changing its number to 3125 is refused, the toolbar stays in editing
    // (2) and the stored number is still 112.
    ResidentsDesk::click(r.bar, "IsBEdit");
    ResidentsDesk::clear(r.number);
    ResidentsDesk::type(r.number, QStringLiteral("3125"));
    ResidentsDesk::click(r.bar, "IsBSave");
    QCOMPARE(
        m_desk->takeMessages(), QStringList {QStringLiteral("库中已经存在 3125 编号的信息! 无法保存...")});
    QCOMPARE(r.bar->CurrentSate(), 2);
    QCOMPARE(m_desk->db->exec(QStringLiteral("SELECT 编号 FROM tblMember WHERE ID = 2")).toString(),
        QStringLiteral("112"));
    // Cancel leaves editing and enables the grid again.
    ResidentsDesk::click(r.bar, "IsBCancel");
    QVERIFY(r.grid->isEnabled());
}

void tst_Member::roomIsFoundWithinTheChosenBuilding()
{
    Register r(m_desk->openMember());
    ResidentsDesk::click(r.bar, "IsBAddNew");
    // Choosing B narrows the room list to B's single 101, and the save stores room id 3, not A's
    // 101 with id 1.
    r.fill(QStringLiteral("500"), QStringLiteral("吴十"), QStringLiteral("50"));
    Register::choose(r.building, QStringLiteral("B栋"));
    QCOMPARE(Register::items(r.room), QStringList({"101"}));
    Register::choose(r.room, QStringLiteral("101"));
    ResidentsDesk::click(r.bar, "IsBSave");
    QCOMPARE(m_desk->takeMessages(), QStringList());
    QCOMPARE(m_desk->stored(QStringLiteral("500"), QStringLiteral("SubCategoryID")), QVariant(3));

    // A room typed that the building does not have leaves the resident without one.
    ResidentsDesk::click(r.bar, "IsBAddNew");
    // This time 102 is typed rather than chosen; B has no 102 (only A does), so the stored room id
    // is NULL.
    r.fill(QStringLiteral("501"), QStringLiteral("郑十一"), QStringLiteral("51"));
    Register::choose(r.building, QStringLiteral("B栋"));
    r.room->setEditText(QStringLiteral("102"));
    ResidentsDesk::click(r.bar, "IsBSave");
    QVERIFY(m_desk->stored(QStringLiteral("501"), QStringLiteral("SubCategoryID")).isNull());

    // Shown again, each shows its own building and room.
    ResidentsDesk::clickRow(r.grid, 8);
    // Rows 8 and 9 are the two residents just added after the eight seeded ones; row 0 (12) shows
    // building A.
    QCOMPARE(r.building->currentText(), QStringLiteral("B栋"));
    QCOMPARE(r.room->currentText(), QStringLiteral("101"));
    ResidentsDesk::clickRow(r.grid, 0);
    QCOMPARE(r.building->currentText(), QStringLiteral("A栋"));
    ResidentsDesk::clickRow(r.grid, 9);
    QCOMPARE(r.room->currentText(), QString());
}

void tst_Member::moveOutDateMayStayEmpty()
{
    Register r(m_desk->openMember());
    ResidentsDesk::click(r.bar, "IsBAddNew");
    // A new resident has moved in now and not moved out.
    QCOMPARE(r.movedIn->value(), QVariant(m_desk->fakes.clock->when));
    QVERIFY(r.movedOut->isEmpty());
    r.fill(QStringLiteral("600"), QStringLiteral("冯十二"), QStringLiteral("60"));
    ResidentsDesk::click(r.bar, "IsBSave");
    // The new resident's move-in date is the fake clock's time, and that time is stored as text.
    QCOMPARE(m_desk->stored(QStringLiteral("600"), QStringLiteral("入住日期")).toString(),
        QStringLiteral("2007-03-28 14:05:09"));
    QVERIFY(m_desk->stored(QStringLiteral("600"), QStringLiteral("迁出日期")).isNull());

    // Edited without touching the dates: empty dates stay empty, others stay as they were.
    ResidentsDesk::clickRow(r.grid, 2);
    // Row 2 is 120, with both dates NULL; saving an untouched edit must not fill them with a
    // picker's default.
    ResidentsDesk::click(r.bar, "IsBEdit");
    ResidentsDesk::click(r.bar, "IsBSave");
    QVERIFY(m_desk->stored(QStringLiteral("120"), QStringLiteral("入住日期")).isNull());
    QVERIFY(m_desk->stored(QStringLiteral("120"), QStringLiteral("迁出日期")).isNull());
    // Row 1 is 112, whose move-out date must survive an untouched edit.
    ResidentsDesk::clickRow(r.grid, 1);
    ResidentsDesk::click(r.bar, "IsBEdit");
    ResidentsDesk::click(r.bar, "IsBSave");
    QCOMPARE(m_desk->stored(QStringLiteral("112"), QStringLiteral("迁出日期")).toString(),
        QStringLiteral("2010-06-30 12:00:00"));

    // A move-out date taken back: the tick box empties the picker.
    ResidentsDesk::click(r.bar, "IsBEdit");
    // Still on 112: clicking the tick box of a filled picker empties it, and the save then stores
    // NULL.
    QTest::mouseClick(r.movedOut->checkBox(), Qt::LeftButton);
    ResidentsDesk::click(r.bar, "IsBSave");
    QVERIFY(m_desk->stored(QStringLiteral("112"), QStringLiteral("迁出日期")).isNull());
    QCOMPARE(m_desk->takeMessages(), QStringList());
}

void tst_Member::activationKeepsWhatWasTyped_data()
{
    QTest::addColumn<bool>("adding");
    QTest::newRow("during an add") << true;
    QTest::newRow("during an edit") << false;
}

void tst_Member::activationKeepsWhatWasTyped()
{
    QFETCH(bool, adding);
    frmMember* form = m_desk->openMember();
    Register r(form);
    frmFind* search = m_desk->openFind();
    // Opening the search made it the active window, so the register is brought back before typing.
    m_desk->activate(form);

    if (adding) {
        ResidentsDesk::click(r.bar, "IsBAddNew");
        r.fill(QStringLiteral("700"), QStringLiteral("褚十三"), QStringLiteral("70"));
    } else {
        ResidentsDesk::clickRow(r.grid, 0);
        ResidentsDesk::click(r.bar, "IsBEdit");
        ResidentsDesk::clear(r.name);
        ResidentsDesk::type(r.name, QStringLiteral("张三丰"));
    }
    Register::choose(r.building, QStringLiteral("B栋"));
    Register::choose(r.room, QStringLiteral("101"));
    // The picker was empty, so the tick box fills it with the fake clock's time, which the checks
    // below expect.
    QTest::mouseClick(r.movedOut->checkBox(), Qt::LeftButton);

    // Another workstation adds a building while the clerk looks at the search.
    m_desk->db->exec(QStringLiteral("INSERT INTO tblCategory (ID, CategoryName) VALUES (3, 'C栋')"));
    // Switching to the search and back reloads the building list, which now includes C. The typed
    // name, the chosen building and room, the move-out date and the add or edit state all survive
    // the switch.
    m_desk->activate(search);
    m_desk->activate(form);

    QCOMPARE(r.name->text(), adding ? QStringLiteral("褚十三") : QStringLiteral("张三丰"));
    QCOMPARE(r.building->currentText(), QStringLiteral("B栋"));
    QCOMPARE(r.room->currentText(), QStringLiteral("101"));
    QCOMPARE(r.movedOut->value(), QVariant(m_desk->fakes.clock->when));
    QCOMPARE(Register::items(r.building), QStringList({"A栋", "B栋", "C栋"}));
    QCOMPARE(Register::items(r.room), QStringList({"101"}));
    QCOMPARE(r.bar->CurrentSate(), adding ? 1 : 2);

    ResidentsDesk::click(r.bar, "IsBSave");
    QCOMPARE(m_desk->takeMessages(), QStringList());
    const QString number = adding ? QStringLiteral("700") : QStringLiteral("12");
    QCOMPARE(m_desk->stored(number, QStringLiteral("名字")).toString(), r.name->text());
    // Room id 3 is B's 101, chosen before the switch.
    QCOMPARE(m_desk->stored(number, QStringLiteral("SubCategoryID")), QVariant(3));
    QCOMPARE(
        m_desk->stored(number, QStringLiteral("迁出日期")).toString(), QStringLiteral("2007-03-28 14:05:09"));
    QCOMPARE(m_desk->residents(), adding ? 9 : 8);
}

void tst_Member::refusedSaveWritesNothingAndTheNextEditUpdates_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("obstacle"); // "age": an age that is not a whole number
    QTest::newRow("add, age not whole") << true << "age";
    QTest::newRow("edit, age not whole") << false << "age";
    QTest::newRow("add, database locked") << true << "locked";
    QTest::newRow("edit, database locked") << false << "locked";
    // The write itself goes through, its COMMIT does not: nothing of it may stay in the grid.
    QTest::newRow("add, another workstation reading at the commit") << true << "reading";
    QTest::newRow("edit, another workstation reading at the commit") << false << "reading";
}

void tst_Member::refusedSaveWritesNothingAndTheNextEditUpdates()
{
    SKIP_ON_SERVER("a reader holds up a commit only on a file");
    QFETCH(bool, adding);
    QFETCH(QString, obstacle);
    // Both "locked" and "reading" are lock obstacles; only "age" is a bad value.
    const bool locked = obstacle != QLatin1String("age");
    // The save waits at most 100 ms for the other connection instead of the usual 15000; cleanup
    // restores the latter.
    clsCurrentDb::setBusyTimeout(100);
    Register r(m_desk->openMember());
    // A second connection on the same database file plays the other workstation.
    SqlConnection otherWorkstation(m_desk->db->path());

    // 12 is made current first, so an edit changes 12 and an add starts from a shown resident.
    ResidentsDesk::clickRow(r.grid, 0);
    // In the lock cases the age is valid, so only the lock can stop the save; otherwise 1.5 is
    // what gets refused.
    if (adding) {
        ResidentsDesk::click(r.bar, "IsBAddNew");
        r.fill(QStringLiteral("800"), QStringLiteral("卫十四"),
            locked ? QStringLiteral("80") : QStringLiteral("1.5"));
    } else {
        ResidentsDesk::click(r.bar, "IsBEdit");
        ResidentsDesk::clear(r.age);
        ResidentsDesk::type(r.age, locked ? QStringLiteral("31") : QStringLiteral("1.5"));
    }
    // The other connection takes the write lock before the register saves.
    if (obstacle == QLatin1String("locked"))
        otherWorkstation.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (obstacle == QLatin1String("reading")) {
        // The SELECT inside the open transaction keeps the other connection reading until the
        // rollback below.
        otherWorkstation.exec(QStringLiteral("BEGIN"));
        otherWorkstation.exec(QStringLiteral("SELECT count(*) FROM tblMember"));
    }

    ResidentsDesk::click(r.bar, "IsBSave");
    const QStringList shown = m_desk->takeMessages();
    QCOMPARE(shown.size(), 1);
    // One message in the window's words: what failed and why, or which field to correct.
    if (locked) {
        QVERIFY2(shown.first().startsWith(QStringLiteral("保存住户信息失败:")), qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(QStringLiteral("正被其他工作站占用")), qPrintable(shown.first()));
    } else {
        QCOMPARE(shown.first(), QStringLiteral("“年龄”必须是整数,不能有小数,例如 35,请重新输入!"));
    }
    // Only the lock cases opened a transaction on the other connection; rolling it back frees the
    // file for the second save.
    if (locked)
        otherWorkstation.exec(QStringLiteral("ROLLBACK"));
    // Nothing written; the toolbar still adding or editing, so the user can correct and save.
    QCOMPARE(m_desk->residents(), 8);
    // 12's stored age is still its seeded 30, whichever case ran.
    QCOMPARE(m_desk->stored(QStringLiteral("12"), QStringLiteral("年龄")), QVariant(30));
    QCOMPARE(r.bar->CurrentSate(), adding ? 1 : 2);
    QVERIFY(ResidentsDesk::child<QPushButton>(r.bar, "IsBSave")->isEnabled());
    // The grid as before, the fields as typed.
    QCOMPARE(ResidentsDesk::numbers(r.grid).size(), 8);
    QCOMPARE(r.age->text(),
        locked ? (adding ? QStringLiteral("80") : QStringLiteral("31")) : QStringLiteral("1.5"));

    if (adding && !locked) {
        // Given up: the clerk edits the resident shown instead.
        ResidentsDesk::click(r.bar, "IsBCancel");
        // Cancel keeps the typed fields, so moving to row 1 and back to row 0 reloads 12 into
        // them; the edit below then changes 12, not the add's values.
        ResidentsDesk::clickRow(r.grid, 1);
        ResidentsDesk::clickRow(r.grid, 0);
        ResidentsDesk::click(r.bar, "IsBEdit");
    }
    // Every case ends by saving an age of 31, which is now valid and unlocked.
    ResidentsDesk::clear(r.age);
    ResidentsDesk::type(r.age, QStringLiteral("31"));
    ResidentsDesk::click(r.bar, "IsBSave");
    QCOMPARE(m_desk->takeMessages(), QStringList());
    QCOMPARE(r.bar->CurrentSate(), 0);
    // Only an add refused by the lock is retried as an add, so 800 is inserted with age 31.
    if (adding && locked) {
        QCOMPARE(m_desk->residents(), 9);
        QCOMPARE(m_desk->stored(QStringLiteral("800"), QStringLiteral("年龄")), QVariant(31));
    } else {
        // The shown resident updated, never a copy of it inserted.
        QCOMPARE(m_desk->residents(), 8);
        QCOMPARE(m_desk->db->count(QStringLiteral("tblMember"), QStringLiteral("编号 = '12'")), 1);
        QCOMPARE(m_desk->stored(QStringLiteral("12"), QStringLiteral("年龄")), QVariant(31));
        QCOMPARE(m_desk->db->count(QStringLiteral("tblMember"), QStringLiteral("编号 = '800'")), 0);
    }
    // The grid holds exactly the stored rows, so no refused write left a row behind.
    QCOMPARE(ResidentsDesk::numbers(r.grid).size(), m_desk->residents());
}

void tst_Member::cancelledAddThenEditChangesTheShownResident()
{
    Register r(m_desk->openMember());
    // Row 3 (3125) is current when adding starts.
    ResidentsDesk::clickRow(r.grid, 3);
    ResidentsDesk::click(r.bar, "IsBAddNew");
    r.fill(QStringLiteral("900"), QStringLiteral("蒋十五"), QStringLiteral("90"));
    // A click on another row while adding leaves the entry as typed.
    ResidentsDesk::clickRow(r.grid, 0);
    QCOMPARE(r.name->text(), QStringLiteral("蒋十五"));
    ResidentsDesk::click(r.bar, "IsBCancel");
    // The fields keep what was typed; an edit now writes it over the resident shown.
    QCOMPARE(r.number->text(), QStringLiteral("900"));
    // Edit and Save now write the typed number 900 and its fields over row 0 (ID 1), as the name
    // check shows, and the count stays at 8.
    ResidentsDesk::click(r.bar, "IsBEdit");
    ResidentsDesk::click(r.bar, "IsBSave");
    QCOMPARE(m_desk->takeMessages(), QStringList());
    QCOMPARE(m_desk->residents(), 8);
    QCOMPARE(m_desk->db->exec(QStringLiteral("SELECT 名字 FROM tblMember WHERE ID = 1")).toString(),
        QStringLiteral("蒋十五"));
}

void tst_Member::deleteAsksByName()
{
    Register r(m_desk->openMember());
    ResidentsDesk::clickRow(r.grid, 1);
    // The fake answers the confirmation with 7 and the resident stays; with 6 below, the delete
    // goes through.
    m_desk->fakes.dialogs->answerMessage(7);
    ResidentsDesk::click(r.bar, "IsBDelData");
    QCOMPARE(m_desk->takeMessages(), QStringList {QStringLiteral("您确定要删除 名称:李四 的信息?")});
    QCOMPARE(m_desk->residents(), 8);

    m_desk->fakes.dialogs->answerMessage(6);
    ResidentsDesk::click(r.bar, "IsBDelData");
    QCOMPARE(m_desk->takeMessages(), QStringList {QStringLiteral("您确定要删除 名称:李四 的信息?")});
    QCOMPARE(m_desk->residents(), 7);
    QCOMPARE(m_desk->db->count(QStringLiteral("tblMember"), QStringLiteral("编号 = '112'")), 0);
    QCOMPARE(ResidentsDesk::numbers(r.grid).size(), 7);
    // The fields show the resident that is current now, so an edit cannot write over the wrong one.
    QCOMPARE(r.grid->currentIndex().row(), 1);
    QCOMPARE(r.name->text(), QStringLiteral("王五"));
}

// A resident's charges are the office's money record: while there are any, the resident stays.
void tst_Member::residentWithChargesIsKept()
{
    // Row 1 is 112; its ID is read back to attach three charge rows in tblAccount.
    Register r(m_desk->openMember());
    ResidentsDesk::clickRow(r.grid, 1);
    const QVariant id = m_desk->db->exec(QStringLiteral("SELECT ID FROM tblMember WHERE 编号 = '112'"));
    for (const char* day : {"2007-03-05 00:00:00", "2007-04-05 00:00:00", "2007-05-05 00:00:00"})
        m_desk->db->exec(
            QStringLiteral(
                "INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate) VALUES (?, 1, -1, ?)"),
            {id, QString::fromLatin1(day)});
    // The delete is confirmed, so the refusal comes from the charges: a second message counts the
    // three, and the resident, the grid rows and the charges are all kept.
    m_desk->fakes.dialogs->answerMessage(6);
    ResidentsDesk::click(r.bar, "IsBDelData");
    QCOMPARE(m_desk->takeMessages(),
        (QStringList {QStringLiteral("您确定要删除 名称:李四 的信息?"),
            QStringLiteral("删除住户失败:这位住户还有 3 条收费记录。收费记录是账目的依据,不能随住户删除;"
                           "住户迁出时请填写迁出日期。")}));
    QCOMPARE(m_desk->residents(), 8);
    QCOMPARE(ResidentsDesk::numbers(r.grid).size(), 8);
    QCOMPARE(m_desk->db->count(QStringLiteral("tblAccount")), 3);
}

void tst_Member::printDetailsExportsTheGridsResidents()
{
    // A pending owner set before opening narrows the register to 112.
    LoginState::SelectedOwnerNumber = QStringLiteral("112");
    frmMember* form = m_desk->openMember();
    Register r(form);
    QCOMPARE(ResidentsDesk::numbers(r.grid), QStringList {"112"});

    // An edit is left under way while exporting.
    ResidentsDesk::click(r.bar, "IsBEdit");
    ResidentsDesk::clear(r.name);
    ResidentsDesk::type(r.name, QStringLiteral("李四海"));
    ResidentsDesk::click(form, "IsBPrint");
    // The export is written into this test's TMPDIR under a name built from the fake clock, and
    // handed to the fake desktop to open.
    QCOMPARE(m_desk->fakes.desktop->opened,
        QStringList {QDir(m_temp->path()).filePath(QStringLiteral("住户信息_20070328-140509.xlsx"))});
    const QByteArray xml = FileBytes::sheetXml(m_desk->fakes.desktop->opened.first());
    // Two rows: the heading row and 112's; dates are written with slashes.
    QCOMPARE(xml.count("<row "), 2);
    QVERIFY(xml.contains("<t>112</t>"));
    QVERIFY(xml.contains("<t>2010/06/30 12:00:00</t>"));
    // The set is after its last resident, and the grid shows no current row.
    QVERIFY(form->recordset()->isEOF());
    QVERIFY(!r.grid->currentIndex().isValid());

    // The edit under way still saves the resident being edited.
    ResidentsDesk::click(r.bar, "IsBSave");
    // Although the recordset is at EOF, saving updates 112 with the typed name and inserts
    // nothing.
    QCOMPARE(m_desk->takeMessages(), QStringList());
    QCOMPARE(
        m_desk->stored(QStringLiteral("112"), QStringLiteral("名字")).toString(), QStringLiteral("李四海"));
    QCOMPARE(m_desk->residents(), 8);

    // After an export, a click on the row chooses it again.
    ResidentsDesk::click(form, "IsBPrint");
    // Clicking row 0 after a second export makes it current and moves the recordset off EOF again.
    ResidentsDesk::clickRow(r.grid, 0);
    QCOMPARE(r.grid->currentIndex().row(), 0);
    QVERIFY(!form->recordset()->isEOF());
}

void tst_Member::typingIntoTheGridChangesNothing()
{
    Register r(m_desk->openMember());
    ResidentsDesk::clickRow(r.grid, 3);
    r.grid->setFocus();
    // Letters neither edit a cell nor jump to a row starting with them.
    QTest::keyClicks(r.grid, QStringLiteral("1zq "));
    QTest::keyClick(r.grid, Qt::Key_F2);
    QCOMPARE(r.grid->currentIndex().row(), 3);
    QVERIFY(r.grid->findChildren<QLineEdit*>().isEmpty()); // no cell editor opened
    // The fields and the stored name of 3125 still hold its seeded 张.
    QCOMPARE(r.name->text(), QStringLiteral("张"));
    QCOMPARE(m_desk->stored(QStringLiteral("3125"), QStringLiteral("名字")).toString(), QStringLiteral("张"));
}

void tst_Member::gridFillsTheWindowBelowTheToolbar()
{
    frmMember* form = m_desk->openMember();
    Register r(form);
    auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    // Restored to normal size and resized to 900 by 600, so the layout is checked for a known
    // frame.
    frame->showNormal();
    frame->resize(900, 600);
    const QSize outer = LayoutRules::outerSize(form);
    const int toolbarTop = r.bar->mapTo(form, QPoint()).y();
    // The grid starts right under the toolbar; it spans the form's outer width less 500 twips and
    // its outer height less the toolbar's top and 1000 twips, converted to pixels for the form.
    QCOMPARE(r.grid->y(), toolbarTop + r.bar->height());
    QCOMPARE(r.grid->width(), outer.width() - Twips::toPixelsX(500, form));
    QCOMPARE(r.grid->height(), outer.height() - toolbarTop - Twips::toPixelsY(1000, form));

    // Too narrow for both frames side by side: the second stands under the first, whole, and the
    // toolbar and the grid follow below it.
    frame->resize(560, 600);
    auto* basic = ResidentsDesk::child<QGroupBox>(form, "Frame1");
    auto* other = ResidentsDesk::child<QGroupBox>(form, "Frame2");
    QCOMPARE(other->x(), basic->x());
    QVERIFY(other->y() >= basic->geometry().bottom());
    QVERIFY(other->geometry().right() < form->width());
    QVERIFY(basic->geometry().right() < form->width());
    QVERIFY(r.bar->y() > other->geometry().bottom());
    // In the stacked layout the grid also stays directly under the toolbar.
    QCOMPARE(r.grid->y(), r.bar->y() + r.bar->height());
}

// Enter goes from field to field, through the combo boxes and the date pickers as well, down to
// 备注 and on to 保存, where it saves: nothing typed lands in a field it was not meant for.
void tst_Member::enterReachesEveryFieldAndSaves()
{
    EnterPressesButtons::install(); // as the program installs it at start-up
    frmMember* form = m_desk->openMember();
    Register r(form);
    const int before = m_desk->residents();
    ResidentsDesk::click(r.bar, "IsBAddNew");
    r.fill(QStringLiteral("800"), QStringLiteral("钱八"), QStringLiteral("41"));
    auto* save = ResidentsDesk::child<QPushButton>(r.bar, "IsBSave");
    const QList<QWidget*> chain {r.name->txtText1(), r.sex, r.age->txtText1(), r.ethnic->txtText1(),
        r.phone->txtText1(), r.building, r.room, r.movedIn->checkBox(), r.movedOut->checkBox(),
        r.remark->txtText1(), save};
    // Focus starts in the number field, and each Return must move it to the next widget in the
    // chain.
    r.number->focusField();
    for (QWidget* next : chain) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // QTRY_COMPARE keeps processing events until focus arrives or its timeout runs out, so a
        // focus move made after the key event returns is still caught.
        QTRY_COMPARE(QApplication::focusWidget(), next);
    }
    // Passing through the sex box and the move-out picker with Return changes neither of them.
    QCOMPARE(r.sex->currentText(), QStringLiteral("女"));
    QVERIFY(r.movedOut->isEmpty());

    // Return on the focused Save button performs the save: one more row, the name stored and the
    // toolbar back at 0.
    QTest::keyClick(save, Qt::Key_Return);
    QCOMPARE(m_desk->takeMessages(), QStringList());
    QCOMPARE(m_desk->residents(), before + 1);
    QCOMPARE(
        m_desk->stored(QStringLiteral("800"), QStringLiteral("名字")).toString(), QStringLiteral("钱八"));
    QCOMPARE(r.bar->CurrentSate(), 0);
}

// The two key columns are headed in Chinese; the fields, and the names an export writes, stay.
void tst_Member::keyColumnsHaveChineseHeadings()
{
    frmMember* form = m_desk->openMember();
    Register r(form);
    QStringList headings;
    // Collects every header the view shows, in column order.
    for (int c = 0; c < r.grid->model()->columnCount(); ++c)
        headings << r.grid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headings.first(), QStringLiteral("序号"));
    QCOMPARE(headings.last(), QStringLiteral("房间序号"));
    // The raw field names appear in no heading, yet the recordset's first field is still ID.
    QVERIFY(!headings.contains(QStringLiteral("ID")) && !headings.contains(QStringLiteral("SubCategoryID")));
    QCOMPARE(form->recordset()->fieldName(0), QStringLiteral("ID"));

    ResidentsDesk::click(form, "IsBPrint");
    QCOMPARE(m_desk->fakes.desktop->opened.size(), 1);
    const QByteArray xml = FileBytes::sheetXml(m_desk->fakes.desktop->opened.first());
    // The export writes the field names, not the Chinese headings.
    QVERIFY(xml.contains("<t>ID</t>"));
    QVERIFY(xml.contains("<t>SubCategoryID</t>"));

    // The owner search shows the same headings.
    frmFind* find = m_desk->openFind();
    QVERIFY(find);
    auto* grid = ResidentsDesk::child<QTableView>(find, "dg");
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
}

// An age and a telephone typed with a Chinese input method in full-width mode are stored as the
// numbers they show.
void tst_Member::fullWidthDigitsAreStoredAsDigits()
{
    Register r(m_desk->openMember());
    ResidentsDesk::click(r.bar, "IsBAddNew");
    // Full-width digits are not plain, so they reach the fields as input-method commits, and the
    // age field shows them as 35.
    r.fill(QStringLiteral("９０１"), QStringLiteral("孙九"), QStringLiteral("３５"));
    ResidentsDesk::clear(r.phone);
    ResidentsDesk::type(r.phone, QStringLiteral("１３９０００００００１"));
    QCOMPARE(r.age->text(), QStringLiteral("35"));
    ResidentsDesk::click(r.bar, "IsBSave");
    QCOMPARE(m_desk->takeMessages(), QStringList());
    // The age is stored as the 64-bit integer 35 and the phone as ASCII digits.
    QCOMPARE(m_desk->stored(QStringLiteral("901"), QStringLiteral("年龄")), QVariant(35LL));
    QCOMPARE(m_desk->stored(QStringLiteral("901"), QStringLiteral("联系电话")).toString(),
        QStringLiteral("13900000001"));
}

// A new resident's remark longer than any before shows whole, not cut off with "…".
void tst_Member::longerRemarkWidensItsColumn()
{
    frmMember* form = m_desk->openMember();
    Register r(form);
    const int column = form->recordset()->fieldIndex(QStringLiteral("备注"));
    const int before = r.grid->columnWidth(column);
    ResidentsDesk::click(r.bar, "IsBAddNew");
    r.fill(QStringLiteral("801"), QStringLiteral("周一"), QStringLiteral("41"));
    ResidentsDesk::clear(r.remark);
    // A remark longer than any seeded one, so its column has to grow.
    const QString remark = QStringLiteral("新住户,二〇二六年十二月搬入,车位在地下二层");
    ResidentsDesk::type(r.remark, remark);
    ResidentsDesk::click(r.bar, "IsBSave");
    QCOMPARE(m_desk->takeMessages(), QStringList());
    // After the save the new resident is current; its remark cell holds the whole text, and the
    // column is at least as wide as that cell's size hint.
    const QModelIndex cell = r.grid->currentIndex().siblingAtColumn(column);
    QCOMPARE(cell.data().toString(), remark);
    QVERIFY(r.grid->columnWidth(column) > before);
    QVERIFY(r.grid->columnWidth(column) >= r.grid->sizeHintForIndex(cell).width());
}

ESTATE_TEST_MAIN(tst_member, tst_Member)
#include "tst_member.moc"
