/*
 * Fee entry is driven through the main window's frmRoom1 form the way a clerk drives it. Each test
 * gets a FeeDesk fixture with a fake clock, scripted dialog answers, a fake desktop that records
 * opened files, captured messages and a seeded database. Results are checked as the messages
 * shown, the focus left behind and the stored charges, each read as
 * "member/item/count/date/collector". Some tests call FeeEntry::check and FeeEntry::record
 * directly to put a database change between the two calls. twoWorkstationsOneMonth runs two
 * fee_writer processes against one database file at once.
 */
#include "FeeDesk.h"

#include <BillStatements.h>
#include <EnterPressesButtons.h>
#include <FeeEntry.h>
#include <FeeFilter.h>
#include <LaterMonth.h>
#include <LoginState.h>
#include <Numbers.h>
#include <SqlConnection.h>
#include <TestPrograms.h>
#include <UsrText.h>
#include <Workstations.h>
#include <clsCurrentDb.h>
#include <frmRoom1.h>

#include <FileBytes.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Shown after a charge is written; every successful entry in these tests ends with it.
const QString kSaved = QStringLiteral("更新成功");
const QString kRequired = QStringLiteral("必填项,不允许为空!");
const QString kNothingToPrint
    = QStringLiteral("表格中还没有可以打印的明细:请先录入一笔费用,表格会列出该收费项目的全部费用。");

// question(3) gives "3月的收费信息已经存在,是否覆盖?", the text asked when the month already holds a charge.
QString question(int month)
{
    return QString::number(month) + QStringLiteral("月的收费信息已经存在,是否覆盖?");
}

// The rows of the first sheet of an exported workbook, read with unzip.
} // namespace

// Fee entry driven as a clerk drives it, in the main window: the building, room and resident
// chain, the checks of an entry in their order, once a month, and the write that keeps the
// month's charge whole whatever fails.
class tst_FeeEntry : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;
    // Built fresh in init and dropped in cleanup; twoWorkstationsOneMonth drops it early, which is
    // why cleanup checks it.
    std::unique_ptr<FeeDesk> m_desk;

private slots:
    void init()
    {
        // Exports go to a folder of each test's own.
        m_temp = std::make_unique<QTemporaryDir>();
        // TMPDIR points into this test's own folder before the desk is built, and the folder is
        // released only after the desk in cleanup.
        qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
        m_desk = std::make_unique<FeeDesk>();
    }
    void cleanup()
    {
        // Fails the test if any dialog appeared that no test had scripted; the texts are joined
        // with "|" in the failure message.
        if (m_desk)
            QVERIFY2(m_desk->fakes.dialogs->unexpected.isEmpty(),
                qPrintable(m_desk->fakes.dialogs->unexpected.join(QLatin1Char('|'))));
        m_desk.reset();
        // lockedByAnotherWorkstation lowers the busy timeout to 300 ms; it goes back to 15000 here
        // whatever happened in the test.
        clsCurrentDb::setBusyTimeout(15000);
        m_temp.reset();
    }

    void opensWithTheListsAndTodaysDate();
    void ordinaryUserIsRefused();
    void roomsAndResidentOfTheChosenBuilding();
    void failuresInTheirOrder_data();
    void failuresInTheirOrder();
    void countBoxFollowsTheTick();
    void countAsTyped_data();
    void countAsTyped();
    void countThatIsNoNumberWritesNothing_data();
    void countThatIsNoNumberWritesNothing();
    void calendarMonth_data();
    void calendarMonth();
    void monthQuestionAnsweredNo();
    void monthQuestionAnsweredYes();
    void chargeRecordedWhileTheQuestionIsOpen_data();
    void chargeRecordedWhileTheQuestionIsOpen();
    void refusedInsertKeepsTheOldCharge();
    void lockedByAnotherWorkstation();
    void printDetails();
    void laterMonthAsksOnce_data();
    void laterMonthAsksOnce();
    void laterMonthThenTheMonthsQuestion();
    void enterFromTheCollectorRecords();
    void twoWorkstationsOneMonth_data();
    void twoWorkstationsOneMonth();
    void residentOfTheRoom_data();
    void residentOfTheRoom();
    void residentOrItemDeletedDuringTheEntry_data();
    void residentOrItemDeletedDuringTheEntry();
    void eachChargeKeepsItsPrice();
};

void tst_FeeEntry::opensWithTheListsAndTodaysDate()
{
    // The fake clock sets "today"; the date picker must open on this date.
    m_desk->fakes.clock->when = QDateTime(QDate(2026, 5, 17), QTime(9, 30));
    frmRoom1* form = m_desk->openEntry();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("费用数据录入-- 翠湖苑小区物业管理系统 "));
    // The building and item lists come from the seeded database; both combo boxes start with no
    // text chosen.
    QCOMPARE(FeeDesk::items(form->comCategory()), (QStringList {"1号楼", "2号楼", "3号楼"}));
    QCOMPARE(FeeDesk::items(form->comSubject()), (QStringList {"水费", "卫生费", "物业费"}));
    QCOMPARE(form->comCategory()->currentText(), QString());
    QCOMPARE(form->comSubject()->currentText(), QString());
    QVERIFY(form->comSubCategory()->count() == 0);
    QVERIFY(form->txtMember()->text().isEmpty());
    QVERIFY(!form->Check1()->isChecked());
    QVERIFY(!form->txtCount()->isEnabled());
    QCOMPARE(form->DTPicker1()->date(), QDate(2026, 5, 17));
    // The date's caption on one line, never broken in the middle of its phrase.
    auto* dateCaption = form->findChild<QLabel*>(QStringLiteral("lblDate"));
    QVERIFY(dateCaption);
    QCOMPARE(dateCaption->text(), QStringLiteral("收取费用的日期:注意每月只可以收取一次"));
    QVERIFY(!dateCaption->wordWrap());
    // The label is at least as wide as it wants to be, so its text is not cut.
    QVERIFY(dateCaption->width() >= dateCaption->sizeHint().width());
    // Before any entry the grid has no model, or an empty one.
    QVERIFY(!form->dg()->model() || form->dg()->model()->rowCount() == 0);
    QVERIFY(m_desk->takeMessages().isEmpty());
}

void tst_FeeEntry::ordinaryUserIsRefused()
{
    // This level is refused fee entry; each road to the window shows the refusal once, so two
    // messages are expected.
    LoginState::CurrentUserLevel = QStringLiteral("3");
    // Neither the menu nor the window itself, whatever road leads to it.
    QVERIFY(!m_desk->window->runFormCommand(FormCommand::FeeEntry));
    QVERIFY(!m_desk->window->openForm(FormCommand::FeeEntry));
    QCOMPARE(m_desk->takeMessages(),
        (QStringList {
            QStringLiteral("权限不足,无法完成此动作!"), QStringLiteral("权限不足,无法完成此动作!")}));
    // The fee query is open to every level.
    QVERIFY(m_desk->openQuery());
    QVERIFY(m_desk->takeMessages().isEmpty());
}

void tst_FeeEntry::roomsAndResidentOfTheChosenBuilding()
{
    frmRoom1* form = m_desk->openEntry();
    QVERIFY(FeeDesk::pick(form->comCategory(), QStringLiteral("1号楼")));
    // Choosing a building fills its room list but leaves the room text and resident name empty.
    QCOMPARE(FeeDesk::items(form->comSubCategory()), (QStringList {"101", "102"}));
    QCOMPARE(form->comSubCategory()->currentText(), QString());
    QVERIFY(form->txtMember()->text().isEmpty());

    // Room 101 stands in both buildings: the resident is the one of the chosen building.
    QVERIFY(FeeDesk::pick(form->comCategory(), QStringLiteral("2号楼")));
    QCOMPARE(FeeDesk::items(form->comSubCategory()), (QStringList {"101", "201"}));
    QVERIFY(FeeDesk::pick(form->comSubCategory(), QStringLiteral("101")));
    QCOMPARE(form->txtMember()->text(), QStringLiteral("住户乙"));
    // Typed rather than picked, the same.
    FeeDesk::type(form->comSubCategory(), QStringLiteral("201"));
    QCOMPARE(form->txtMember()->text(), QStringLiteral("住户丙"));
    FeeDesk::type(form->comSubCategory(), QStringLiteral("101"));
    QCOMPARE(form->txtMember()->text(), QStringLiteral("住户乙"));

    // Another building empties the room and leaves the name; a room of no building changes nothing.
    FeeDesk::type(form->comCategory(), QStringLiteral("9号楼"));
    // An unknown building empties the room list, yet the last resident's name stays; typing 101
    // then finds no room and leaves it.
    QCOMPARE(form->comSubCategory()->count(), 0);
    QCOMPARE(form->comSubCategory()->currentText(), QString());
    QCOMPARE(form->txtMember()->text(), QStringLiteral("住户乙"));
    FeeDesk::type(form->comSubCategory(), QStringLiteral("101"));
    QCOMPARE(form->txtMember()->text(), QStringLiteral("住户乙"));
    // A building is the whole text typed: "1" is not 1号楼.
    FeeDesk::type(form->comCategory(), QStringLiteral("1"));
    // A building is found only by its whole text, so the typed "1" stays in the box but loads no
    // rooms.
    QCOMPARE(form->comCategory()->currentText(), QStringLiteral("1"));
    QCOMPARE(form->comSubCategory()->count(), 0);
    // A building without rooms, and a room without a resident.
    QVERIFY(FeeDesk::pick(form->comCategory(), QStringLiteral("3号楼")));
    QCOMPARE(form->comSubCategory()->count(), 0);
    QVERIFY(FeeDesk::pick(form->comCategory(), QStringLiteral("1号楼")));
    QVERIFY(FeeDesk::pick(form->comSubCategory(), QStringLiteral("102")));
    // Room 102 of 1号楼 has no resident, so the name is cleared.
    QCOMPARE(form->txtMember()->text(), QString());

    // Recorded against the resident of 2号楼's room 101 shown for the room.
    FeeDesk::fillEntry(form, QStringLiteral("2号楼"), QStringLiteral("101"), QStringLiteral("卫生费"),
        QDate(2007, 3, 5), QString(), QStringLiteral("小李"));
    QCOMPARE(form->txtMember()->text(), QStringLiteral("住户乙"));
    FeeDesk::click(form->entryButton());
    QCOMPARE(m_desk->takeMessages(), QStringList {kSaved});
    // Member 2 is 住户乙 of 2号楼's 101, item 2 is 卫生费, and −1.0 is the count stored when none was
    // given.
    QCOMPARE(m_desk->charges(), QStringList {"2/2/-1.0/2007-03-05 00:00:00/小李"});
    QCOMPARE(FeeDesk::column(form->dg(), QStringLiteral("名字")), QStringList {"住户乙"});
    QCOMPARE(FeeDesk::column(form->dg(), QStringLiteral("楼号")), QStringList {"2号楼"});
}

void tst_FeeEntry::failuresInTheirOrder_data()
{
    QTest::addColumn<QString>("building");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("collector");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // In the order the entry checks them; each row also fails every check after its own.
    QTest::newRow("resident name empty") << "9号楼"
                                         << "101"
                                         << ""
                                         << ""
                                         << "电费" << kRequired << "txtMember";
    // Like the empty name, an empty collector sends the focus back to its field; the room and item
    // failures leave focus unchecked.
    QTest::newRow("collector empty") << "9号楼"
                                     << "101"
                                     << "住户甲"
                                     << ""
                                     << "电费" << kRequired << "txtText1";
    QTest::newRow("no such building") << "9号楼"
                                      << "101"
                                      << "住户甲"
                                      << "小李"
                                      << "电费"
                                      << "您输入的房间号不存在,请先添加房间"
                                      << "";
    QTest::newRow("room of another building") << "2号楼"
                                              << "102"
                                              << "住户甲"
                                              << "小李"
                                              << "电费"
                                              << "您输入的房间号不存在,请先添加房间"
                                              << "";
    QTest::newRow("room empty") << "1号楼"
                                << ""
                                << "住户甲"
                                << "小李"
                                << "电费"
                                << "您输入的房间号不存在,请先添加房间"
                                << "";
    QTest::newRow("room without resident") << "1号楼"
                                           << "102"
                                           << "某人"
                                           << "小李"
                                           << "电费"
                                           << "您输入的用户不存在,请先添加用户"
                                           << "";
    QTest::newRow("no such charge item") << "1号楼"
                                         << "101"
                                         << "住户甲"
                                         << "小李"
                                         << "电费"
                                         << "您输入的收费科目不存在,请先添加收费"
                                         << "";
    QTest::newRow("charge item empty") << "1号楼"
                                       << "101"
                                       << "住户甲"
                                       << "小李"
                                       << ""
                                       << "您输入的收费科目不存在,请先添加收费"
                                       << "";
}

void tst_FeeEntry::failuresInTheirOrder()
{
    QFETCH(QString, building);
    QFETCH(QString, room);
    QFETCH(QString, name);
    QFETCH(QString, collector);
    QFETCH(QString, item);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    // A charge already exists, so the test also shows that a refused entry deletes nothing.
    m_desk->addCharge(1, 1, 100, QStringLiteral("2007-03-05 00:00:00"));
    const QStringList before = m_desk->charges();
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, building, room, item, QDate(2007, 3, 20), QString(), collector);
    FeeDesk::type(form->txtMember(), name);
    FeeDesk::click(form->entryButton());

    QCOMPARE(m_desk->takeMessages(), QStringList {message});
    if (!focus.isEmpty())
        QCOMPARE(form->focusWidget()->objectName(), focus);
    QCOMPARE(m_desk->charges(), before);
    // No recordset means the grid was never filled.
    QVERIFY(!form->recordset());
}

void tst_FeeEntry::countBoxFollowsTheTick()
{
    frmRoom1* form = m_desk->openEntry();
    QVERIFY(!form->txtCount()->isEnabled());
    FeeDesk::tick(form->Check1());
    QVERIFY(form->Check1()->isChecked());
    QVERIFY(form->txtCount()->isEnabled());
    FeeDesk::type(form->txtCount(), QStringLiteral("135"));
    // Unticking disables the box but keeps its text.
    FeeDesk::tick(form->Check1());
    QVERIFY(!form->txtCount()->isEnabled());
    QCOMPARE(form->txtCount()->text(), QStringLiteral("135"));

    // Cleared, the box's text is not used: the charge has no count.
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("卫生费"),
        QDate(2007, 3, 5), QString(), QStringLiteral("小李"));
    FeeDesk::click(form->entryButton());
    QCOMPARE(m_desk->takeMessages(), QStringList {kSaved});
    // −1.0 is stored instead of any count: the tick, not the box's text, decides whether a count
    // is recorded.
    QCOMPARE(m_desk->charges(), QStringList {"1/2/-1.0/2007-03-05 00:00:00/小李"});
}

void tst_FeeEntry::countAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Counts are stored as reals, so whole numbers come back with ".0".
    QTest::newRow("whole") << "120"
                           << "120.0";
    QTest::newRow("decimal") << "85.5"
                             << "85.5";
    QTest::newRow("blanks around") << " 42 "
                                   << "42.0";
    // A missing whole part reads as zero: ".25" is stored as 0.25.
    QTest::newRow("leading point") << ".25"
                                   << "0.25";
    QTest::newRow("point at the end") << "12."
                                      << "12.0";
    QTest::newRow("zero") << "0"
                          << "0.0";
    // As a Chinese input method types them in full-width mode.
    QTest::newRow("full-width digits") << "１２０"
                                       << "120.0";
    QTest::newRow("full-width point") << "８５．５"
                                      << "85.5";
    QTest::newRow("ideographic full stop as the point") << "８５。５"
                                                        << "85.5";
    QTest::newRow("ideographic blanks around") << "\u3000４２\u3000"
                                               << "42.0";
}

void tst_FeeEntry::countAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"),
        QDate(2007, 3, 5), typed, QStringLiteral("小李"));
    FeeDesk::click(form->entryButton());
    QCOMPARE(m_desk->takeMessages(), QStringList {kSaved});
    QCOMPARE(m_desk->charges(), QStringList {"1/1/" + stored + "/2007-03-05 00:00:00/小李"});
}

void tst_FeeEntry::countThatIsNoNumberWritesNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // The expected texts come from the same FeeEntry and Numbers functions the window uses, so
    // only the choice of refusal is tested.
    const QString empty = FeeEntry::message(FeeEntry::Problem::CountEmpty);
    const auto refused = [](Numbers::Refusal why) { return Numbers::refusalText(FeeEntry::countField(), why); };
    const QString notANumber = refused(Numbers::Refusal::NotANumber);
    // Empty and all-blank input give the CountEmpty message, not a refusal.
    QTest::newRow("empty") << "" << empty;
    QTest::newRow("blanks") << "   " << empty;
    QTest::newRow("text") << "一百二" << notANumber;
    QTest::newRow("digits and a letter") << "12a" << notANumber;
    QTest::newRow("two points") << "1.2.3" << notANumber;
    QTest::newRow("thousands separator") << "1,200" << refused(Numbers::Refusal::Separator);
    QTest::newRow("exponent") << "1e5" << refused(Numbers::Refusal::Exponent);
    // A 1 followed by 400 zeros is refused as too large instead of becoming an infinite or rounded
    // value.
    QTest::newRow("beyond any number") << "1" + QString(400, QLatin1Char('0')) << refused(Numbers::Refusal::TooLarge);
    // Refused as too large even though it has only 15 digits.
    QTest::newRow("beyond what a bill is worked out from") << "922337203685478" << refused(Numbers::Refusal::TooLarge);
    // Five decimals are refused; bill statements keep readings to four places.
    QTest::newRow("more decimals than billed") << "12.34567" << refused(Numbers::Refusal::TooManyDecimals);
    QTest::newRow("more digits than are kept")
        << "12345678901234567.5" << refused(Numbers::Refusal::TooManyDigits);
    // The words "nan" and "inf" are not numbers here.
    QTest::newRow("not a number") << "nan" << notANumber;
    QTest::newRow("infinity") << "inf" << notANumber;
    QTest::newRow("sign alone") << "-" << notANumber;
    QTest::newRow("full-width letter") << "１２ａ" << notANumber;
    // A reading or an area is never below zero; -1 would be stored as "no count".
    const QString negative = refused(Numbers::Refusal::Signed);
    // −1 must be refused because it is the very value stored for "no count".
    QTest::newRow("minus one") << "-1" << negative;
    QTest::newRow("negative reading") << "-3" << negative;
    QTest::newRow("full-width minus") << "－３" << negative;
    // Any sign is refused, even a plus sign.
    QTest::newRow("a plus sign") << "+.25" << negative;
}

void tst_FeeEntry::countThatIsNoNumberWritesNothing()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QVERIFY(!message.isEmpty());
    // The month already holds a charge: a bad count neither asks nor deletes it.
    m_desk->addCharge(1, 1, 100, QStringLiteral("2007-03-05 00:00:00"));
    const QStringList before = m_desk->charges();
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"),
        QDate(2007, 3, 20), typed, QStringLiteral("小李"));
    FeeDesk::click(form->entryButton());
    QCOMPARE(m_desk->takeMessages(), QStringList {message});
    // Focus goes back to the count box so the clerk can correct it.
    QCOMPARE(form->focusWidget(), form->txtCount());
    QCOMPARE(m_desk->charges(), before);
    QVERIFY(!form->recordset());
}

void tst_FeeEntry::calendarMonth_data()
{
    // Two dates are in one month only when their year and month are both equal; day and time of
    // day do not matter.
    QTest::addColumn<QString>("recorded"); // stored by another workstation, time of day included
    QTest::addColumn<QDate>("entered");
    QTest::addColumn<bool>("sameMonth");
    QTest::newRow("1 and 31 March 2007") << "2007-03-01 00:00:00" << QDate(2007, 3, 31) << true;
    QTest::newRow("31 March late and 1 March") << "2007-03-31 23:59:59" << QDate(2007, 3, 1) << true;
    QTest::newRow("31 March 2007 and 1 March 2008") << "2007-03-31 00:00:00" << QDate(2008, 3, 1) << false;
    // These pairs have month numbers that share a leading digit, 1, 10 and 11, and must still be
    // told apart.
    QTest::newRow("January and October") << "2007-01-15 00:00:00" << QDate(2007, 10, 15) << false;
    QTest::newRow("January and November") << "2007-01-15 00:00:00" << QDate(2007, 11, 15) << false;
    QTest::newRow("October and November") << "2007-10-15 00:00:00" << QDate(2007, 11, 15) << false;
    QTest::newRow("November and January") << "2007-11-15 00:00:00" << QDate(2007, 1, 15) << false;
    QTest::newRow("October and October") << "2007-10-01 08:00:00" << QDate(2007, 10, 31) << true;
    // Adjacent days across a month end are different months.
    QTest::newRow("28 February and 1 March") << "2007-02-28 23:59:59" << QDate(2007, 3, 1) << false;
    QTest::newRow("31 December and 1 January") << "2007-12-31 12:00:00" << QDate(2008, 1, 1) << false;
    QTest::newRow("December and December") << "2007-12-01 00:00:00" << QDate(2007, 12, 31) << true;
}

void tst_FeeEntry::calendarMonth()
{
    QFETCH(QString, recorded);
    QFETCH(QDate, entered);
    QFETCH(bool, sameMonth);
    // Every date of the table lies in the past: no question about a later month.
    m_desk->fakes.clock->when = QDateTime(QDate(2008, 12, 31), QTime(12, 0));
    // The resident's earlier charge of this item, stored with the row's date text.
    m_desk->addCharge(1, 1, 100, recorded);
    // Another resident's and another item's charges of the same month are no concern.
    m_desk->addCharge(2, 1, 50, entered.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    m_desk->addCharge(1, 2, -1, entered.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"), entered,
        QStringLiteral("120"), QStringLiteral("小李"));
    // A Yes answer is scripted only when the month question is expected.
    if (sameMonth)
        m_desk->dialogs->answerMessage(6);
    FeeDesk::click(form->entryButton());

    const QString mine = "1/1/120.0/" + entered.toString(QStringLiteral("yyyy-MM-dd")) + " 00:00:00/小李";
    if (sameMonth) {
        QCOMPARE(m_desk->takeMessages(), (QStringList {question(entered.month()), kSaved}));
        QCOMPARE(m_desk->dialogs->shown.isEmpty(), true);
        // Replaced, not added: member 1 still has one 水费 charge, and it is the new one.
        QCOMPARE(m_desk->charges().count(mine), 1);
        QCOMPARE(
            m_desk->db->count(QStringLiteral("tblAccount"), QStringLiteral("MemberID = 1 AND SubjectID = 1")),
            1);
    } else {
        QCOMPARE(m_desk->takeMessages(), QStringList {kSaved});
        QCOMPARE(
            m_desk->db->count(QStringLiteral("tblAccount"), QStringLiteral("MemberID = 1 AND SubjectID = 1")),
            2);
        QCOMPARE(m_desk->charges().count(mine), 1);
    }
    // Three rows after a replacement (the new one plus the two unrelated charges), four when the
    // months differ.
    QCOMPARE(m_desk->db->count(QStringLiteral("tblAccount")), sameMonth ? 3 : 4);
}

void tst_FeeEntry::monthQuestionAnsweredNo()
{
    m_desk->addCharge(1, 1, 100, QStringLiteral("2007-03-05 00:00:00"));
    frmRoom1* form = m_desk->openEntry();
    // A first entry of another item puts its charges in the grid.
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("卫生费"),
        QDate(2007, 3, 5), QString(), QStringLiteral("小李"));
    FeeDesk::click(form->entryButton());
    QCOMPARE(m_desk->takeMessages(), QStringList {kSaved});
    // The grid's recordset after the first entry; a No answer must leave it untouched.
    const RecordsetPtr shown = form->recordset();
    QVERIFY(shown);
    const QStringList before = m_desk->charges();

    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"),
        QDate(2007, 3, 31), QStringLiteral("135"), QStringLiteral("小李"));
    // 7 answers No to the month question.
    m_desk->dialogs->answerMessage(7);
    FeeDesk::click(form->entryButton());
    QCOMPARE(m_desk->dialogs->shown.size(), 1);
    QCOMPARE(m_desk->dialogs->shown.first().code, 36);
    QCOMPARE(m_desk->takeMessages(), QStringList {question(3)});
    // Nothing changes in the database and the grid keeps its recordset, still listing only 卫生费.
    QCOMPARE(m_desk->charges(), before);
    QCOMPARE(form->recordset(), shown);
    QCOMPARE(FeeDesk::column(form->dg(), QStringLiteral("科目")), QStringList {"卫生费"});
}

void tst_FeeEntry::monthQuestionAnsweredYes()
{
    m_desk->addCharge(1, 1, 100, QStringLiteral("2007-03-05 00:00:00"));
    m_desk->addCharge(1, 1, 90, QStringLiteral("2007-02-05 00:00:00"));
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"),
        QDate(2007, 3, 31), QStringLiteral("135"), QStringLiteral("小李"));
    m_desk->dialogs->answerMessage(6);
    FeeDesk::click(form->entryButton());
    QCOMPARE(m_desk->dialogs->shown.first().code, 36);
    QCOMPARE(m_desk->takeMessages(), (QStringList {question(3), kSaved}));
    // The February charge, stored by addCharge with its default collector 老王, is not touched;
    // March's 100 is replaced by 135 with the entered date.
    QCOMPARE(m_desk->charges(),
        (QStringList {"1/1/90.0/2007-02-05 00:00:00/老王", "1/1/135.0/2007-03-31 00:00:00/小李"}));
    // The grid lists the item's charges.
    QCOMPARE(FeeDesk::column(form->dg(), QStringLiteral("数量")), (QStringList {"90", "135"}));
}

void tst_FeeEntry::chargeRecordedWhileTheQuestionIsOpen_data()
{
    QTest::addColumn<int>("secondAnswer");
    QTest::newRow("asked again, replaced") << 6;
    QTest::newRow("asked again, kept") << 7;
}

void tst_FeeEntry::chargeRecordedWhileTheQuestionIsOpen()
{
    QFETCH(int, secondAnswer);
    const qlonglong first = m_desk->addCharge(1, 1, 100, QStringLiteral("2007-03-05 00:00:00"));
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"),
        QDate(2007, 3, 20), QStringLiteral("135"), QStringLiteral("小李"));
    // While the clerk reads the question, another workstation replaces the month's charge.
    m_desk->dialogs->whileNextQuestionOpen = [&] {
        m_desk->db->exec(QStringLiteral("DELETE FROM tblAccount WHERE ID = ?"), {first});
        m_desk->addCharge(1, 1, 110, QStringLiteral("2007-03-10 00:00:00"), QStringLiteral("老张"));
    };
    m_desk->dialogs->answerMessage(6);
    // After the first Yes the entry finds a different charge and asks again; the second answer
    // decides.
    m_desk->dialogs->answerMessage(secondAnswer);
    FeeDesk::click(form->entryButton());
    if (secondAnswer == 6) {
        // With a second Yes, 老张's charge is replaced by the clerk's 135.
        QCOMPARE(m_desk->takeMessages(), (QStringList {question(3), question(3), kSaved}));
        QCOMPARE(m_desk->charges(), QStringList {"1/1/135.0/2007-03-20 00:00:00/小李"});
    } else {
        QCOMPARE(m_desk->takeMessages(), (QStringList {question(3), question(3)}));
        // With a second No, nothing is written and no success message is shown; 老张's charge stays.
        QCOMPARE(m_desk->charges(), QStringList {"1/1/110.0/2007-03-10 00:00:00/老张"});
    }
}

void tst_FeeEntry::refusedInsertKeepsTheOldCharge()
{
    m_desk->addCharge(1, 1, 100, QStringLiteral("2007-03-05 00:00:00"));
    // The table refuses this collector's rows, as it would refuse any value it cannot keep.
    m_desk->db->refuseInserts(QStringLiteral("tblAccount"), QStringLiteral("NEW.收款人 = '拒收'"));
    const QStringList before = m_desk->charges();
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"),
        QDate(2007, 3, 20), QStringLiteral("135"), QStringLiteral("拒收"));
    m_desk->dialogs->answerMessage(6);
    // The failed write also logs a warning beginning "录入费用: "; QTest would otherwise count it as
    // unexpected.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^录入费用: ")));
    FeeDesk::click(form->entryButton());
    const QStringList shown = m_desk->takeMessages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0), question(3));
    QVERIFY2(shown.at(1).startsWith(QStringLiteral("录入费用失败:")), qPrintable(shown.at(1)));
    QVERIFY(!shown.contains(kSaved));
    // The month's old charge survives the Yes answer because the failed insert does not leave it
    // deleted; the grid is not filled either.
    QCOMPARE(m_desk->charges(), before);
    QVERIFY(!form->recordset());

    // The window stays usable: the same entry with another collector replaces the charge.
    FeeDesk::type(form->UsrText1()->txtText1(), QStringLiteral("小李"));
    m_desk->dialogs->answerMessage(6);
    FeeDesk::click(form->entryButton());
    QCOMPARE(m_desk->takeMessages(), (QStringList {question(3), kSaved}));
    QCOMPARE(m_desk->charges(), QStringList {"1/1/135.0/2007-03-20 00:00:00/小李"});
}

void tst_FeeEntry::lockedByAnotherWorkstation()
{
    m_desk->addCharge(1, 1, 100, QStringLiteral("2007-03-05 00:00:00"));
    const QStringList before = m_desk->charges();
    // A short busy timeout, so the blocked write gives up quickly; cleanup restores it.
    clsCurrentDb::setBusyTimeout(300);
    m_desk->db->useAsShared();
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"),
        QDate(2007, 3, 20), QStringLiteral("135"), QStringLiteral("小李"));
    {
        SqlConnection other(m_desk->db->path());
        // A second connection holds the database's write lock for the whole block.
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^录入费用: ")));
        FeeDesk::click(form->entryButton());
        const QStringList shown = m_desk->takeMessages();
        // Exactly one message: the lock error is shown before any month question, and it names
        // 其他工作站.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("录入费用失败:")), qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(QStringLiteral("其他工作站")), qPrintable(shown.first()));
        // The rollback releases the lock, and the same form's next click writes normally.
        other.exec(QStringLiteral("ROLLBACK"));
    }
    QCOMPARE(m_desk->charges(), before);

    // Once the other workstation is done, the entry goes through.
    m_desk->dialogs->answerMessage(6);
    FeeDesk::click(form->entryButton());
    QCOMPARE(m_desk->takeMessages(), (QStringList {question(3), kSaved}));
    QCOMPARE(m_desk->charges(), QStringList {"1/1/135.0/2007-03-20 00:00:00/小李"});
}

void tst_FeeEntry::printDetails()
{
    // 住户乙's February water charge, so the grid after the entry lists two residents.
    m_desk->addCharge(2, 1, 40, QStringLiteral("2007-02-07 00:00:00"));
    frmRoom1* form = m_desk->openEntry();
    // Nothing to print before the first entry, and the clerk is told so.
    FeeDesk::click(form->printButton());
    QVERIFY(m_desk->fakes.desktop->opened.isEmpty());
    // Printing before any entry opens no file and explains why.
    QCOMPARE(m_desk->takeMessages(), QStringList {kNothingToPrint});

    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"),
        QDate(2007, 3, 20), QStringLiteral("135"), QStringLiteral("小李"));
    FeeDesk::click(form->entryButton());
    QCOMPARE(m_desk->takeMessages(), QStringList {kSaved});
    // The grid lists all 水费 charges, not only 住户甲's.
    QCOMPARE(form->dg()->model()->rowCount(), 2);
    FeeDesk::click(form->printButton());
    QVERIFY(m_desk->takeMessages().isEmpty());
    QCOMPARE(m_desk->fakes.desktop->opened.size(), 1);
    const QByteArray xml = FileBytes::sheetXml(m_desk->fakes.desktop->opened.first());
    // Three sheet rows for the grid's two; dates are written as yyyy/MM/dd.
    QCOMPARE(xml.count("<row "), 3);
    QVERIFY(xml.contains("<t>住户甲</t>"));
    QVERIFY(xml.contains("<t>住户乙</t>"));
    QVERIFY(xml.contains("<t>2007/03/20 00:00:00</t>"));
    // The export reads the grid's recordset to its end.
    QVERIFY(form->recordset()->isEOF());
}

void tst_FeeEntry::laterMonthAsksOnce_data()
{
    QTest::addColumn<QDate>("date");
    // The fixture's default today is 28 March 2007.
    QTest::addColumn<int>("answer"); // 0: not asked, 6 Yes, 7 No
    // Today is 28 March 2007.
    QTest::newRow("later in this month") << QDate(2007, 3, 31) << 0;
    QTest::newRow("an earlier month") << QDate(2007, 2, 10) << 0;
    QTest::newRow("next month, Yes") << QDate(2007, 4, 1) << 6;
    QTest::newRow("next month, No") << QDate(2007, 4, 1) << 7;
    QTest::newRow("January of next year") << QDate(2008, 1, 5) << 6;
    QTest::newRow("this month a year on, No") << QDate(2008, 3, 5) << 7;
}

void tst_FeeEntry::laterMonthAsksOnce()
{
    QFETCH(QDate, date);
    QFETCH(int, answer);
    const QDate today = m_desk->fakes.clock->when.date();
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"), date,
        QStringLiteral("120"), QStringLiteral("小李"));
    if (answer)
        m_desk->dialogs->answerMessage(answer);
    FeeDesk::click(form->entryButton());

    QStringList expected;
    if (answer)
        expected << LaterMonth::question(date, today);
    // A No to the later-month question writes nothing and shows no success message.
    if (answer != 7)
        expected << kSaved;
    QCOMPARE(m_desk->takeMessages(), expected);
    QCOMPARE(m_desk->charges().size(), answer == 7 ? 0 : 1);
    // The question is asked exactly when LaterMonth::isLater says so, including a year on with the
    // same month number.
    QCOMPARE(LaterMonth::isLater(date, today), answer != 0);
}

// A later month that already holds a charge: the later month is asked about once, then the
// month's own question, and nothing is asked twice.
void tst_FeeEntry::laterMonthThenTheMonthsQuestion()
{
    m_desk->addCharge(1, 1, 100, QStringLiteral("2007-04-02 00:00:00"));
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"),
        QDate(2007, 4, 20), QStringLiteral("135"), QStringLiteral("小李"));
    // Two Yes answers: the first for the later month, the second for the month question.
    m_desk->dialogs->answerMessage(6);
    m_desk->dialogs->answerMessage(6);
    FeeDesk::click(form->entryButton());
    QCOMPARE(m_desk->takeMessages(),
        (QStringList {LaterMonth::question(QDate(2007, 4, 20), QDate(2007, 3, 28)), question(4), kSaved}));
    QCOMPARE(m_desk->charges(), QStringList {"1/1/135.0/2007-04-20 00:00:00/小李"});
}

// As the old program's clerks work: Enter in 收费人员 goes on to 录入, and Enter there records.
void tst_FeeEntry::enterFromTheCollectorRecords()
{
    // Installed here as the program does at start-up; Enter moving between buttons depends on it.
    EnterPressesButtons::install(); // as the program installs it at start-up
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"),
        QDate(2007, 3, 20), QStringLiteral("135"), QStringLiteral("小李"));
    form->UsrText1()->focusField();
    QTest::keyClick(form->UsrText1()->txtText1(), Qt::Key_Return);
    // QTRY_COMPARE waits for the focus to arrive, since it may only move once events are
    // processed.
    QTRY_COMPARE(QApplication::focusWidget(), form->entryButton());
    QVERIFY(m_desk->takeMessages().isEmpty());

    // Enter on the focused 录入 button records the charge.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_desk->takeMessages(), QStringList {kSaved});
    QCOMPARE(m_desk->charges(), QStringList {"1/1/135.0/2007-03-20 00:00:00/小李"});

    // And on 打印明细, Enter exports.
    form->printButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->printButton(), Qt::Key_Return);
    // Enter on the print button exports one file.
    QCOMPARE(m_desk->fakes.desktop->opened.size(), 1);
}

void tst_FeeEntry::twoWorkstationsOneMonth_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("each declines the question") << "no";
    QTest::newRow("each replaces") << "yes";
}

void tst_FeeEntry::twoWorkstationsOneMonth()
{
    QFETCH(QString, answer);
    // Both workstations record the same resident and item for the same months, at once, through
    // the code the window runs. Whoever comes second is asked; every month ends with one charge.
    m_desk.reset();
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO tblClass (ID, Name) VALUES (1, '按读数')"));
    db.exec(QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '水费', 2.5, 1)"));
    db.exec(QStringLiteral("INSERT INTO tblCategory (ID, CategoryName) VALUES (1, '1号楼')"));
    db.exec(
        QStringLiteral("INSERT INTO tblSubCategory (ID, CategoryID, SubCategoryName) VALUES (1, 1, '101')"));
    db.exec(QStringLiteral(
        "INSERT INTO tblMember (ID, 编号, 名字, SubCategoryID) VALUES (1, '0001', '住户甲', 1)"));

    // Each writer records one charge in each of 120 consecutive months from January 2007.
    const int months = 120;
    const QString go = QDir(m_temp->path()).filePath(QStringLiteral("go"));
    // The writers take the database, the month count and the answer; each adds its collector name
    // and the start file that releases both.
    const QStringList args {db.path(), QString::number(months), answer};
    const QList<WorkstationRun> runs = runTogether(QStringLiteral(FEE_WRITER_PATH),
        {args + QStringList {QStringLiteral("甲站"), go}, args + QStringList {QStringLiteral("乙站"), go}},
        go);
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0].exitCode, 0);
    QCOMPARE(runs[1].exitCode, 0);
    const QStringList outA = runs[0].out.split(QLatin1Char(' '));
    const QStringList outB = runs[1].out.split(QLatin1Char(' '));
    QCOMPARE(outA.size(), 2);
    QCOMPARE(outB.size(), 2);
    const int recorded = outA[0].toInt() + outB[0].toInt();
    const int asked = outA[1].toInt() + outB[1].toInt();

    // Whatever the race, exactly one charge per month remains: 120 rows.
    QCOMPARE(db.count(QStringLiteral("tblAccount")), months);
    for (int m = 0; m < months; ++m) {
        const QDate day = QDate(2007, 1, 1).addMonths(m);
        // Each month is counted from its 1st to the next month's 1st, matching the writers' dates,
        // which stay within their month.
        QCOMPARE(db.count(QStringLiteral("tblAccount"), QStringLiteral("isDate >= ? AND isDate < ?"),
                     {day.toString(QStringLiteral("yyyy-MM-01 00:00:00")),
                         day.addMonths(1).toString(QStringLiteral("yyyy-MM-01 00:00:00"))}),
            1);
    }
    // Each month was written by one without a question; the other was asked.
    QCOMPARE(asked, months);
    // When both answer yes, both writes count as recorded, so 240; when both answer no, only the
    // first writes, so 120.
    QCOMPARE(recorded, answer == QLatin1String("yes") ? 2 * months : months);
}

ESTATE_TEST_MAIN(tst_feeentry, tst_FeeEntry)
// Who is charged for a room: the resident living there on the charge date, picked by the clerk
// when there are several. 1号楼's room 102 gets the residents listed, in that order, with IDs
// from 10; a resident "name|date" moved out on that day.
void tst_FeeEntry::residentOfTheRoom_data()
{
    QTest::addColumn<QStringList>("residents");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name"); // picked from the list when listed, else typed; empty: as shown
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("booked"); // empty: refused
    const QDate december(2026, 12, 15);
    QTest::newRow("one resident") << QStringList {"周新"} << december << "" << QStringList {"周新"} << "周新";
    QTest::newRow("moved out and moved in")
        << QStringList {"钱秀梅|2026-11-30", "周新"} << december << "" << QStringList {"周新"} << "周新";
    QTest::newRow("charged for a month before the move-out")
        << QStringList {"钱秀梅|2026-11-30", "周新"} << QDate(2026, 11, 10) << "钱秀梅"
        << QStringList {"钱秀梅", "周新"} << "钱秀梅";
    QTest::newRow("two current, the clerk picks the second")
        << QStringList {"张三", "李四"} << december << "李四" << QStringList {"张三", "李四"} << "李四";
    QTest::newRow("a typed stranger")
        << QStringList {"周新"} << december << "王五" << QStringList {"周新"} << "";
    QTest::newRow("the one who moved out, typed")
        << QStringList {"钱秀梅|2026-11-30", "周新"} << december << "钱秀梅" << QStringList {"周新"} << "";
}

void tst_FeeEntry::residentOfTheRoom()
{
    QFETCH(QStringList, residents);
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QFETCH(QStringList, listed);
    QFETCH(QString, booked);
    QHash<QString, int> ids;
    // IDs start at 10; ids maps each name to its ID so the expected charge can be built.
    int id = 10;
    for (const QString& r : residents) {
        const QStringList parts = r.split(u'|');
        // A resident without a move-out date gets a null string, so the column is NULL.
        const QVariant movedOut = parts.size() > 1 ? QVariant(parts[1] + QStringLiteral(" 00:00:00"))
                                                   : QVariant(QMetaType::fromType<QString>());
        m_desk->db->exec(
            QStringLiteral(
                "INSERT INTO tblMember (ID, 编号, 名字, 迁出日期, SubCategoryID) VALUES (?, ?, ?, ?, 2)"),
            {id, QString::number(id), parts[0], movedOut});
        ids.insert(parts[0], id++);
    }

    // Today is 17 December 2026, so no charge date in the table is a later month.
    m_desk->fakes.clock->when = QDateTime(QDate(2026, 12, 17), QTime(9, 30));
    frmRoom1* form = m_desk->openEntry();
    FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("102"), QStringLiteral("卫生费"), date,
        QString(), QStringLiteral("小李"));
    // The list holds only the residents living in the room on the charge date, and the name shown
    // is one of them.
    QCOMPARE(FeeDesk::items(form->comMember()), listed);
    QVERIFY(listed.contains(form->txtMember()->text()));
    // A name in the list is picked; any other name is typed into the name box.
    if (!name.isEmpty() && !FeeDesk::pick(form->comMember(), name))
        FeeDesk::type(form->txtMember(), name);
    FeeDesk::click(form->entryButton());

    if (booked.isEmpty()) {
        QCOMPARE(
            m_desk->takeMessages(), QStringList {FeeEntry::message(FeeEntry::Problem::NotResidentOfRoom)});
        // A refused name sends the focus to the name box or the list, and nothing is written.
        QVERIFY(form->focusWidget() == form->txtMember() || form->focusWidget() == form->comMember());
        QCOMPARE(m_desk->charges(), QStringList());
        return;
    }
    QCOMPARE(m_desk->takeMessages(), QStringList {kSaved});
    // The charge goes to the chosen resident's ID, with no count and the ISO charge date.
    QCOMPARE(m_desk->charges(),
        QStringList {QStringLiteral("%1/2/-1.0/%2 00:00:00/小李")
                         .arg(ids.value(booked))
                         .arg(date.toString(Qt::ISODate))});
}

void tst_FeeEntry::residentOrItemDeletedDuringTheEntry_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<int>("outcome");
    QTest::newRow("resident") << "DELETE FROM tblMember WHERE ID = 1" << int(FeeEntry::Outcome::ResidentGone);
    QTest::newRow("item") << "DELETE FROM tblSubject WHERE ID = 2" << int(FeeEntry::Outcome::ItemGone);
}

// Another workstation deletes the resident or the item between the entry's checks and its write:
// nothing is written, and the clerk is told instead of "更新成功".
void tst_FeeEntry::residentOrItemDeletedDuringTheEntry()
{
    QFETCH(QString, deleted);
    QFETCH(int, outcome);
    FeeEntry::Form form;
    form.building = QStringLiteral("1号楼");
    form.room = QStringLiteral("101");
    form.member = QStringLiteral("住户甲");
    form.item = QStringLiteral("卫生费");
    form.date = QDate(2007, 3, 5);
    form.collector = QStringLiteral("小李");
    // The check passes while the resident and item still exist; the deletion comes only after it.
    const FeeEntry::Checked checked = FeeEntry::check(form);
    QCOMPARE(checked.problem, FeeEntry::Problem::None);
    m_desk->db->exec(deleted);
    // The answer callback would replace any existing charge, but the month has none.
    const FeeEntry::Outcome result = FeeEntry::record(checked.charge, [] { return true; });
    QCOMPARE(int(result), outcome);
    // Each outcome has its own message for the clerk.
    QVERIFY(!FeeEntry::message(result).isEmpty());
    QCOMPARE(m_desk->charges(), QStringList());
}

// A charge is billed at the price in force when it was recorded: a new price changes only the
// charges recorded afterwards, an overwritten month included.
void tst_FeeEntry::eachChargeKeepsItsPrice()
{
    // December 2007, so the March and April entries are not later months.
    m_desk->fakes.clock->when = QDateTime(QDate(2007, 12, 1), QTime(9, 30));
    frmRoom1* form = m_desk->openEntry();
    const auto enter = [&](const QDate& day, const QString& reading) {
        FeeDesk::fillEntry(form, QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("水费"), day,
            reading, QStringLiteral("小李"));
        FeeDesk::click(form->entryButton());
    };
    // Reads the price stored with charges 1 to 3; an ID without a row gives an empty string.
    const auto prices = [&] {
        QStringList out;
        for (int i = 1; i <= 3; ++i)
            out << m_desk->db->exec(QStringLiteral("SELECT 单价 FROM tblAccount WHERE ID = ?"), {i})
                       .toString();
        return out;
    };
    enter(QDate(2007, 3, 5), QStringLiteral("120"));
    // The item's price changes between the two entries.
    m_desk->db->exec(QStringLiteral("UPDATE tblSubject SET 单价 = 3 WHERE ID = 1"));
    enter(QDate(2007, 4, 5), QStringLiteral("135"));
    QCOMPARE(m_desk->takeMessages(), (QStringList {kSaved, kSaved}));
    // March keeps 2.5, April has 3, and there is no third charge yet.
    QCOMPARE(prices(), (QStringList {"2.5", "3", ""}));
    const QString statement = BuildBillStatements(clsCurrentDb::shared(), FilterCondition());
    // The statement uses each charge's stored price: 120 × 2.5 = 300 and (135 − 120) × 3 = 45.
    QVERIFY2(statement.contains(QStringLiteral("费用为:120*2.5为: 300\r\n")), qPrintable(statement));
    QVERIFY2(statement.contains(QStringLiteral("费用为:15*3为: 45\r\n")), qPrintable(statement));

    // March recorded again: the new charge takes the price of now.
    m_desk->dialogs->answerMessage(6);
    // A Yes to the month question replaces March's charge; the new row is stored at the current
    // price of 3.
    enter(QDate(2007, 3, 6), QStringLiteral("121"));
    QCOMPARE(m_desk->takeMessages(), (QStringList {question(3), kSaved}));
    QCOMPARE(
        m_desk->db->exec(QStringLiteral("SELECT 单价 FROM tblAccount WHERE isCount = 121")).toDouble(), 3.0);
    // Still two rows: March was replaced, not added.
    QCOMPARE(m_desk->db->count(QStringLiteral("tblAccount")), 2);
}

#include "tst_feeentry.moc"
