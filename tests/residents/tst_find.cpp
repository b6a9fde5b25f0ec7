/*
 * Drives the owner search the way a clerk does, with a fresh desk for each test: it types into the
 * search field, picks a mode, presses Find and checks the rows by owner number. The search helper
 * reuses an already open search window, so a second search in the same test lands on the same grid
 * as the first. The tests also follow how a chosen owner is handed to the register through
 * LoginState::SelectedOwnerNumber: the search sets it, and the register's next opening takes it
 * and clears it. Cleanup fails the test if the fake dialogs recorded any dialog they were not told
 * to expect.
 */
#include "ResidentsDesk.h"

#include <LoginState.h>
#include <OwnerSearch.h>
#include <TestPrograms.h>
#include <UsrText.h>
#include <frmFind.h>
#include <frmMember.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

// The owner search driven as a clerk drives it, and its hand-over of one owner to the register.
class tst_Find : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_desk = std::make_unique<ResidentsDesk>(); }
    void cleanup()
    {
        // Any unexpected dialogs fail the test, listed with '|' between them.
        QVERIFY2(m_desk->fakes.dialogs->unexpected.isEmpty(),
            qPrintable(m_desk->fakes.dialogs->unexpected.join(u'|')));
        m_desk.reset();
    }

    void opensOnEveryResidentWithNobodyPending();
    void searchModes_data();
    void searchModes();
    void searchTextIsRequired();
    void ageThatIsNotANumberIsOneMessage();
    void allListsEveryoneAndFitsTheWindowAgain();
    void rowChosenWithTheKeysIsHandedOverOnce();
    void doubleClickOpensTheRegisterOnThatOwner();
    void registerAlreadyOpenKeepsTheNumberPending();
    void ordinaryUserIsRefusedTheRegister();

private:
    frmFind* search(int mode, const QString& text)
    {
        // A second search in one test must act on the window that is already open, whose grid
        // still holds the previous result for comparison.
        frmFind* form = m_desk->window->openedForm(FormCommand::Find)
            ? qobject_cast<frmFind*>(m_desk->window->openedForm(FormCommand::Find))
            : m_desk->openFind();
        auto* field = ResidentsDesk::child<UsrText>(form, "UsrText1");
        ResidentsDesk::clear(field);
        // Empty text is left empty, so Find reaches the required-field check.
        if (!text.isEmpty())
            ResidentsDesk::type(field, text);
        // The mode's value picks the radio named OptOp with that value appended.
        QTest::mouseClick(
            ResidentsDesk::child<QRadioButton>(form, qPrintable(QStringLiteral("OptOp%1").arg(mode))),
            Qt::LeftButton);
        ResidentsDesk::click(form, "cmdFind");
        return form;
    }
    static QTableView* grid(const QWidget* form) { return ResidentsDesk::child<QTableView>(form, "dg"); }

    std::unique_ptr<ResidentsDesk> m_desk;
};

void tst_Find::opensOnEveryResidentWithNobodyPending()
{
    // Keyboard shortcut of the menu entry, as the clerk opens it.
    QTest::keyClick(m_desk->window.get(), Qt::Key_H, Qt::ControlModifier);
    auto* form = qobject_cast<frmFind*>(m_desk->window->openedForm(FormCommand::Find));
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("业主信息查找-- 翠湖苑小区物业管理系统 "));
    // Eight is every seeded resident.
    QCOMPARE(ResidentsDesk::numbers(grid(form)).size(), 8);
    QCOMPARE(grid(form)->toolTip(), QStringLiteral("双击显示会员对应信息"));
    QVERIFY(ResidentsDesk::child<QRadioButton>(form, "OptOp0")->isChecked());
    QCOMPARE(ResidentsDesk::child<QLabel>(form, "Label1")->text(), QStringLiteral("用户"));
    QCOMPARE(ResidentsDesk::child<QLabel>(form, "Label2")->text(), QStringLiteral("双击显示业主对应信息"));
    // Listing puts the grid on its first row; that chooses nobody.
    QVERIFY(LoginState::SelectedOwnerNumber.isEmpty());
    // A search also lists rows, and it still chooses nobody.
    search(OwnerSearch::ByNumber, QStringLiteral("12"));
    QVERIFY(LoginState::SelectedOwnerNumber.isEmpty());
}

void tst_Find::searchModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // A contains search: 105 and 1%5 lack the substring 12.
    QTest::newRow("number contains 12")
        << int(OwnerSearch::ByNumber) << QStringLiteral("12") << QStringList({"12", "112", "120", "3125"});
    // If % and _ acted as LIKE wildcards, "%" would list all eight residents and "1_" would also
    // match 12, 112, 120, 105 and 3125.
    QTest::newRow("a typed % is a percent sign")
        << int(OwnerSearch::ByNumber) << QStringLiteral("%") << QStringList({"1%5"});
    QTest::newRow("a typed _ is an underscore")
        << int(OwnerSearch::ByNumber) << QStringLiteral("1_") << QStringList({"1_5"});
    QTest::newRow("name is exact: 张 is not 张三")
        << int(OwnerSearch::ByName) << QStringLiteral("张") << QStringList({"3125"});
    QTest::newRow("name 张三") << int(OwnerSearch::ByName) << QStringLiteral("张三") << QStringList({"12"});
    QTest::newRow("age 30") << int(OwnerSearch::ByAge) << QStringLiteral("30") << QStringList({"12", "120"});
    // 30.0 is read as the age 30; 99 matches nobody's age (resident 7's room id of 99 is not an
    // age).
    QTest::newRow("age as 30.0") << int(OwnerSearch::ByAge) << QStringLiteral("30.0")
                                 << QStringList({"12", "120"});
    QTest::newRow("nobody aged 99") << int(OwnerSearch::ByAge) << QStringLiteral("99") << QStringList();
}

void tst_Find::searchModes()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    frmFind* form = search(mode, text);
    QCOMPARE(m_desk->takeMessages(), QStringList());
    QCOMPARE(ResidentsDesk::numbers(grid(form)), found);
    // Exactly one mode is chosen.
    int chosen = 0;
    // Picking a mode must uncheck the others, so the loop counts exactly one checked radio.
    for (const char* name : {"OptOp0", "OptOp1", "OptOp2"})
        chosen += ResidentsDesk::child<QRadioButton>(form, name)->isChecked() ? 1 : 0;
    QCOMPARE(chosen, 1);
}

void tst_Find::searchTextIsRequired()
{
    // The first search leaves four rows (12, 112, 120, 3125), so a grid left untouched by the
    // refused search still counts four.
    frmFind* form = search(OwnerSearch::ByNumber, QStringLiteral("12"));
    search(OwnerSearch::ByNumber, QString());
    QCOMPARE(m_desk->takeMessages(), QStringList {QStringLiteral("必填项,不允许为空!")});
    // Focus returns to the field's inner line edit, not to the UsrText wrapper.
    QCOMPARE(QApplication::focusWidget(), ResidentsDesk::child<UsrText>(form, "UsrText1")->txtText1());
    // The grid keeps the rows it had.
    QCOMPARE(ResidentsDesk::numbers(grid(form)).size(), 4);
}

void tst_Find::ageThatIsNotANumberIsOneMessage()
{
    frmFind* form = search(OwnerSearch::ByNumber, QStringLiteral("12"));
    // abc is plain, so it reaches the field key by key; the age check shows exactly one message
    // and keeps the earlier four rows.
    search(OwnerSearch::ByAge, QStringLiteral("abc"));
    QCOMPARE(m_desk->takeMessages(), QStringList {QStringLiteral("按年龄查找时请输入数字,例如 35。")});
    QCOMPARE(ResidentsDesk::numbers(grid(form)).size(), 4);
}

void tst_Find::allListsEveryoneAndFitsTheWindowAgain()
{
    frmFind* form = search(OwnerSearch::ByName, QStringLiteral("张三"));
    auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    // The sub-window is restored to normal size and moved, so the refit after All can be seen.
    frame->showNormal();
    frame->setGeometry(40, 30, 900, 500);
    ResidentsDesk::click(form, "cmdAll");
    QCOMPARE(ResidentsDesk::numbers(grid(form)).size(), 8);
    // After All, the frame again covers the whole MDI viewport from its top-left corner.
    QCOMPARE(frame->geometry(), QRect(QPoint(0, 0), m_desk->window->mdiArea()->viewport()->size()));
}

void tst_Find::rowChosenWithTheKeysIsHandedOverOnce()
{
    frmFind* form = m_desk->openFind();
    // From the first row, two Down presses land on row 2, which is owner 120 in seed order; unlike
    // the initial listing, a move by key chooses the owner.
    grid(form)->setFocus();
    QTest::keyClick(grid(form), Qt::Key_Down);
    QTest::keyClick(grid(form), Qt::Key_Down);
    QCOMPARE(LoginState::SelectedOwnerNumber, QStringLiteral("120"));

    // Opened from the menu afterwards: that owner only, and the number is taken.
    frmMember* member = m_desk->openMember();
    // The register opened from the menu takes the pending number: only 120 is listed, its name is
    // in the fields and the number is cleared.
    QCOMPARE(ResidentsDesk::numbers(grid(member)), QStringList {"120"});
    QCOMPARE(ResidentsDesk::child<UsrText>(member, "UsrText5")->text(), QStringLiteral("王五"));
    QVERIFY(LoginState::SelectedOwnerNumber.isEmpty());

    // Closed and opened again: everyone.
    member->parentWidget()->close();
    // Closing only schedules the deletion; flushing the deferred deletes ensures the next
    // openMember meets no leftover register.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    member = m_desk->openMember();
    QCOMPARE(ResidentsDesk::numbers(grid(member)).size(), 8);
}

void tst_Find::doubleClickOpensTheRegisterOnThatOwner()
{
    frmFind* form = m_desk->openFind();
    // Row 3 is owner 3125.
    ResidentsDesk::doubleClickRow(grid(form), 3);
    auto* member = qobject_cast<frmMember*>(m_desk->window->openedForm(FormCommand::Member));
    QVERIFY(member);
    // The double click opens the register, makes it the active sub-window and hands it 3125, so
    // nothing is left pending.
    QCOMPARE(m_desk->window->mdiArea()->activeSubWindow()->widget(), member);
    QCOMPARE(ResidentsDesk::numbers(grid(member)), QStringList {"3125"});
    QVERIFY(LoginState::SelectedOwnerNumber.isEmpty());
    // The number is in the search field, so a search right away finds it and those containing it.
    QCOMPARE(ResidentsDesk::child<UsrText>(form, "UsrText1")->text(), QStringLiteral("3125"));
    m_desk->activate(form);
    ResidentsDesk::click(form, "cmdFind");
    // 3125 is contained in no other owner number, so the repeated search lists it alone.
    QCOMPARE(ResidentsDesk::numbers(grid(form)), QStringList {"3125"});
    QCOMPARE(m_desk->takeMessages(), QStringList());
}

void tst_Find::registerAlreadyOpenKeepsTheNumberPending()
{
    frmMember* member = m_desk->openMember();
    frmFind* form = m_desk->openFind();
    // Row 1 is owner 112.
    ResidentsDesk::doubleClickRow(grid(form), 1);
    // Only brought forward, still on everyone; the owner waits for the register's next opening.
    QCOMPARE(m_desk->window->mdiArea()->activeSubWindow()->widget(), member);
    // The open register keeps all eight rows; 112 only takes effect once the register is closed
    // and opened again.
    QCOMPARE(ResidentsDesk::numbers(grid(member)).size(), 8);
    QCOMPARE(LoginState::SelectedOwnerNumber, QStringLiteral("112"));
    member->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(ResidentsDesk::numbers(grid(m_desk->openMember())), QStringList {"112"});
}

void tst_Find::ordinaryUserIsRefusedTheRegister()
{
    // The level is set after the desk was built with its default level, so the search still opens
    // and only the register is refused.
    LoginState::CurrentUserLevel = QStringLiteral("3");
    frmFind* form = m_desk->openFind();
    QVERIFY(form);
    ResidentsDesk::doubleClickRow(grid(form), 0);
    QCOMPARE(m_desk->takeMessages(), QStringList {QStringLiteral("权限不足,无法完成此动作!")});
    QVERIFY(!m_desk->window->openedForm(FormCommand::Member));
    // No sub-window was made for the register: the search's is the only one, and its grid is
    // untouched.
    QCOMPARE(m_desk->window->mdiArea()->subWindowList().size(), 1);
    QCOMPARE(ResidentsDesk::numbers(grid(form)).size(), 8);
}

ESTATE_TEST_MAIN(tst_find, tst_Find)
#include "tst_find.moc"
