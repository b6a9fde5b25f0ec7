/*
 * Drives the user-administration window the way a super administrator would, through the main
 * window's menu, with real clicks and keys against a test database. The tests cover its layout,
 * the order in which an addition is refused, the guard that keeps the last super administrator
 * when deleting, and password changes typed into the grid. They also cover the read-only clerk
 * connection that must borrow a user-management role. Before each test function and data row, init
 * rebuilds the database with "admin" at level 1 and "张三" at level 3, logs in as admin at level 1
 * and installs scripted dialog boxes that record every message shown. Columns are found by heading
 * and rows by user name, so no test relies on column order. Stored passwords, shown messages and
 * the captured log are checked together, so that a typed password never appears as plain text
 * anywhere.
 */
#include <DbError.h>
#include <EstateHarness.h>
#include <FakeSeams.h>
#include <LoginCheck.h>
#include <LoginState.h>
#include <MasterDataForm.h>
#include <OfficeRoles.h>
#include <PasswordHash.h>
#include <PgCluster.h>
#include <RecordsetModel.h>
#include <SqlConnection.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <UserAccounts.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <frmCategory.h>
#include <frmUser.h>
#include <mdiFrm.h>
#include <modFunction.h>
#include <modIni.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Passwords that init stores for the two seeded users; the password tests prove that after a
// change these no longer log in.
const QString kAdminPassword = QStringLiteral("Adm#2007pw");
const QString kClerkPassword = QStringLiteral("zs-8866");

// Scripted boxes that also let another workstation act while a question is open.
class ActingDialogs : public FakeDialogs
{
public:
    // Answers like the scripted base class, but first runs whileAsking when the box carries code
    // 33, the code deleteRules expects on the delete confirmation. A change made "by another
    // workstation" therefore lands between the question and the deletion that follows the answer.
    int message(QWidget* parent, const QString& prompt, int code, const QString& title) override
    {
        if (code == 33 && whileAsking)
            whileAsking();
        return FakeDialogs::message(parent, prompt, code, title);
    }
    // Empty unless a test sets it; the check above skips the call while it is empty, so the other
    // tests see plain scripted boxes.
    std::function<void()> whileAsking;
};

// Everything the program writes to its log while a test runs.
QStringList g_log;
// Collects lines only while a test has installed it with qInstallMessageHandler. It replaces the
// default handler, so the captured lines are not also printed. init clears the list after setup,
// so only the test's own lines are scanned for passwords.
void recordLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_log << text;
}

} // namespace

// The user window, opened from the main window's menu and driven as a super administrator
// drives it.
class tst_User : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, and runs init and cleanup around every test function and
    // every data row, so each row starts from a fresh database and a fresh main window.
    void initTestCase();
    void init();
    void cleanup();

    void windowAsDesigned();
    void refusesAnyoneButASuperAdministrator_data();
    void refusesAnyoneButASuperAdministrator();

    void addRefusalsInOrder_data();
    void addRefusalsInOrder();
    void addedUserLogsIn();
    void nameTakenByAnotherWorkstation();
    void fieldChecksWhenLeaving_data();
    void fieldChecksWhenLeaving();
    void enterMovesOnAndPasswordsSelectAll();
    void cancelClosesWithoutCheckingAndReleasesTheUsers();

    void deleteRules_data();
    void deleteRules();
    void lastSuperAdministratorKeptWhenAnotherDeletesMeanwhile();
    void deleteWithNoUserShown();

    void passwordTypedInGridLogsIn_data();
    void passwordTypedInGridLogsIn();
    void passwordCellLeftWithoutTypingKeepsHash_data();
    void passwordCellLeftWithoutTypingKeepsHash();
    void emptyPasswordTypedIsRefused();
    void failedAddThenPasswordChange_data();
    void failedAddThenPasswordChange();
    void nameAndLevelColumnsNeverChange_data();
    void nameAndLevelColumnsNeverChange();
    void gridNeverShowsAPassword();

    void clerkWritesUsersAsTheUserManagementRole();
    void withoutTheUserManagementRoleOnlyShows_data();
    void withoutTheUserManagementRoleOnlyShows();

private:
    frmUser* openFromMenu();
    // The form's parent widget is the MDI sub-window that frames it; the cast yields null if the
    // form is shown some other way.
    QMdiSubWindow* frameOf(frmUser* form) const { return qobject_cast<QMdiSubWindow*>(form->parentWidget()); }
    int columnOf(frmUser* form, const QString& heading) const;
    int rowOf(frmUser* form, const QString& userName) const;
    void clickCell(frmUser* form, int row, int column) const;
    QLineEdit* passwordEditor(frmUser* form) const;
    QLineEdit* openPasswordEditor(frmUser* form, int row, const QString& how, QChar firstKey = {}) const;
    void fillAndAdd(frmUser* form, const QString& name, const QString& pw0, const QString& pw1,
        const QString& level) const;
    // Reads the stored column straight from the test database, not through the window. The tests
    // can then compare the raw hash before and after, or check that it is in hash form.
    QString storedPassword(const QString& userName) const
    {
        return m_db->exec(QStringLiteral("SELECT PassWord FROM tblUser WHERE UserName = ?"), {userName})
            .toString();
    }
    QStringList messages() const { return m_dialogs->messages(); }
    // The program connects as a clerk of the office's roles, which may only read users.
    void connectAsClerk();
    // The role names the window offered when it asked for the user-management role.
    QStringList rolesOffered() const;
    // Counts server sessions logged in as the given role, read from PostgreSQL's pg_stat_activity.
    // It proves that the window's own connection as the user-management role ends with the window.
    int sessionsOf(const QString& role) const
    {
        return m_db->exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = ?"), {role})
            .toInt();
    }

    // Fakes stay installed for the whole test; reassigned in each init.
    Fakes m_fakes {};
    // Non-owning: init hands the object to Seams, and the pointer is kept only to script answers
    // and read what was shown.
    ActingDialogs* m_dialogs = nullptr;
    std::unique_ptr<TestDatabase> m_db;
    // Set only by connectAsClerk; cleanup resets it before the database so the roles go away while
    // the server is still there.
    std::unique_ptr<OfficeRoles> m_roles;
    std::unique_ptr<mdiFrm> m_main;
};

void tst_User::initTestCase()
{
    // cleanup closes the main window after every test; without this the application would quit on
    // the first close.
    QApplication::setQuitOnLastWindowClosed(false);
    // Keeps the many additions and password changes quick; the tests check hash form and
    // verification, never hashing cost.
    PasswordHash::useFastParametersForTests();
}

void tst_User::init()
{
    // Installed before anything else is built, so the database, the main window and the forms all
    // pick up the fakes.
    m_fakes = Fakes::install();
    m_dialogs = new ActingDialogs;
    // Ownership of the dialogs moves to Seams here; m_dialogs stays usable because Seams keeps the
    // object alive until the next install.
    Seams::install(std::unique_ptr<Seams::Dialogs>(m_dialogs));
    m_db = std::make_unique<TestDatabase>();
    // Makes this database the one the program's shared connection uses, so the window reads and
    // writes the rows the test checks.
    m_db->useAsShared();
    m_db->addUser(QStringLiteral("admin"), kAdminPassword, 1);
    m_db->addUser(QStringLiteral("张三"), kClerkPassword, 3);
    // The login state the window's permission check reads; the level is kept as text, and
    // refusesAnyoneButASuperAdministrator overwrites it per row.
    LoginState::CurrentUserName = QStringLiteral("admin");
    LoginState::CurrentUserLevel = QStringLiteral("1");
    // Only two windows can be opened: the user window under test and the category window, which
    // the clerk test uses to save a building beside it.
    m_main = std::make_unique<mdiFrm>(WindowList {{FormCommand::UserSetting, [] { return new frmUser; }},
        {FormCommand::Category, [] { return new frmCategory; }}});
    m_main->resize(1000, 700);
    m_main->show();
    // Key clicks and focus checks need an active top-level window; the wait fails init, and so the
    // test, if activation never happens.
    QApplication::setActiveWindow(m_main.get());
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    // Cleared after setup, so setup's own output never reaches the scans for passwords.
    g_log.clear();
}

void tst_User::cleanup()
{
    // Closed as the user closes it, which closes its child windows first.
    m_main->close();
    // Destroys the main window and with it any form still open, before the connection it used is
    // released below.
    m_main.reset();
    // Nobody is connected as the office's roles any more when they are dropped.
    clsCurrentDb::releaseShared();
    m_roles.reset();
    m_db.reset();
    // Restores the default busy wait, which failedAddThenPasswordChange lowers to 200 so its
    // locked case fails fast; without this, later tests would keep the short wait.
    clsCurrentDb::setBusyTimeout(15000);
    // Any box the fakes recorded as unexpected fails the test, and the joined text names each of
    // them.
    QVERIFY2(m_dialogs->unexpected.isEmpty(), qPrintable(m_dialogs->unexpected.join(u'|')));
}

// Triggers the menu action as a user would, so the menu's own checks run as well. It returns null
// when the action is missing or no form ended up open, and callers report that with QVERIFY.
frmUser* tst_User::openFromMenu()
{
    auto* action = m_main->findChild<QAction*>(QStringLiteral("mnu_UserSetting"));
    if (!action)
        return nullptr;
    action->trigger();
    auto* form = qobject_cast<frmUser*>(m_main->openedForm(FormCommand::UserSetting));
    if (form)
        QTest::qWait(0); // the focus given at opening settles
    return form;
}

// Linear search over the horizontal headings; returns -1 when no heading matches exactly, which
// would make any index built from it invalid.
int tst_User::columnOf(frmUser* form, const QString& heading) const
{
    for (int c = 0; c < form->userModel()->columnCount(); ++c) {
        if (form->userModel()->headerData(c, Qt::Horizontal).toString() == heading)
            return c;
    }
    return -1;
}

// Searches the "用户名" column. A result of -1 means the name is not listed, and tests compare
// against 0 to assert presence or absence.
int tst_User::rowOf(frmUser* form, const QString& userName) const
{
    const int column = columnOf(form, QStringLiteral("用户名"));
    for (int r = 0; r < form->userModel()->rowCount(); ++r) {
        if (form->userModel()->index(r, column).data().toString() == userName)
            return r;
    }
    return -1;
}

// Clicks the centre of the cell's rectangle on the viewport, so selection and the current index
// change as with a real mouse. The cell must be visible for the rectangle to be non-empty.
void tst_User::clickCell(frmUser* form, int row, int column) const
{
    QTableView* grid = form->dgUser();
    const QRect cell = grid->visualRect(form->userModel()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Returns the password editor only while it is visible; null means the grid has closed it, which
// the QTRY loops poll for.
QLineEdit* tst_User::passwordEditor(frmUser* form) const
{
    auto* editor = form->dgUser()->findChild<QLineEdit*>(QStringLiteral("txtNewPassword"));
    return editor && editor->isVisible() ? editor : nullptr;
}

// Opens the password cell's editor as a user would: F2, a double-click, or typing at once.
QLineEdit* tst_User::openPasswordEditor(frmUser* form, int row, const QString& how, QChar firstKey) const
{
    QTableView* grid = form->dgUser();
    const int column = columnOf(form, QStringLiteral("密码"));
    clickCell(form, row, column);
    QTest::qWait(0); // the check of a field the click left runs before the next key arrives
    if (how == QLatin1String("F2")) {
        QTest::keyClick(grid, Qt::Key_F2);
    } else if (how == QLatin1String("double-click")) {
        const QRect cell = grid->visualRect(form->userModel()->index(row, column));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
        // With "type", the first character itself opens the editor, so callers send the rest
        // afterwards: "new-Pass7" becomes "n" here and then "ew-Pass7".
        QTest::keyClick(grid, firstKey.toLatin1());
    }
    // Null when none of the three gestures opened an editor, as in the read-only window.
    return passwordEditor(form);
}

void tst_User::fillAndAdd(
    frmUser* form, const QString& name, const QString& pw0, const QString& pw1, const QString& level) const
{
    // The focus waits in the second password box, which no check watches; the fields are filled
    // as typing would leave them.
    form->txtPws1(1)->setFocus();
    QTest::qWait(0);
    // setText puts the text in place without key events, so no field's leave check runs before the
    // click below.
    form->UsrUserName()->setText(name);
    form->txtPws1(0)->setText(pw0);
    form->txtPws1(1)->setText(pw1);
    // Sets the editable combo's text instead of choosing an item, so levels that were typed rather
    // than chosen can be tested.
    form->ComUserLevel()->setEditText(level);
    QTest::mouseClick(form->IsBAddUser(), Qt::LeftButton);
    // The zero wait lets any message box and any focus change caused by the click finish before
    // the caller checks.
    QTest::qWait(0);
}

void tst_User::windowAsDesigned()
{
    frmUser* form = openFromMenu();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    // The title starts with the window's own caption and carries the application title too, in
    // either order after it.
    QVERIFY(form->windowTitle().startsWith(QStringLiteral("系统用户设置")));
    QVERIFY(form->windowTitle().contains(modFunction::AppTitle()));

    // A fixed-size window without minimise and maximise buttons, filling the client area.
    QMdiSubWindow* frame = frameOf(form);
    QVERIFY(frame);
    // Equal minimum and maximum sizes are what keeps the frame from being resized.
    QCOMPARE(frame->minimumSize(), frame->maximumSize());
    QCOMPARE(frame->size(), m_main->mdiArea()->viewport()->size());
    QVERIFY(!(frame->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));

    // Every control inside the one frame, found by its name and its label.
    auto* groupBox = form->findChild<QWidget*>(QStringLiteral("Frame1"));
    QVERIFY(groupBox);
    // Object name and exact label text for each field. A label counts only if it is that field's
    // buddy, so its shortcut moves the focus into the field.
    const std::pair<const char*, const char*> fields[] = {{"UsrUserName", "用户名:"},
        {"txtPws1_0", "用户密码:"}, {"txtPws1_1", "在输入一次:"}, {"ComUserLevel", "用户级别:"}};
    for (const auto& [name, label] : fields) {
        auto* field = form->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(field && groupBox->isAncestorOf(field), name);
        bool labelled = false;
        const auto labels = form->findChildren<QLabel*>();
        for (QLabel* l : labels)
            labelled |= l->buddy() == field && l->text() == QString::fromUtf8(label);
        QVERIFY2(labelled, name);
    }
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(form->txtPws1(i)->echoMode(), QLineEdit::Password);
        // Two characters show as two asterisks, proving both boxes mask their input; they are
        // cleared so nothing typed here affects later checks.
        form->txtPws1(i)->setText(QStringLiteral("ab"));
        QCOMPARE(form->txtPws1(i)->displayText(), QStringLiteral("**"));
        form->txtPws1(i)->clear();
    }
    QCOMPARE(form->IsBAddUser()->text(), QStringLiteral("添加"));
    QCOMPARE(form->IsBDel()->text(), QStringLiteral("删除"));
    QCOMPARE(form->IsBCancel()->text(), QStringLiteral("取消"));

    QComboBox* level = form->ComUserLevel();
    QVERIFY(level->isEditable());
    // All three levels, from the lowest.
    QCOMPARE(level->count(), 3);
    QCOMPARE(level->itemText(0), QStringLiteral("普通用户"));
    QCOMPARE(level->itemText(1), QStringLiteral("管理员"));
    QCOMPARE(level->itemText(2), QStringLiteral("超级管理员"));
    // A new user starts as the lowest level, "普通用户", the first item.
    QCOMPARE(level->currentText(), QStringLiteral("普通用户"));

    auto* hint = form->findChild<QLabel*>(QStringLiteral("lblPasswordHint"));
    QVERIFY(hint);
    QCOMPARE(hint->text(), QStringLiteral("您可以直接修改表格中的密码来更改对应用户的密码!"));
    auto* explanation = form->findChild<QLabel*>(QStringLiteral("lblLabel1"));
    QVERIFY(explanation);
    QCOMPARE(explanation->text(),
        QStringLiteral("简单说明:\n  为保证数据的安全性,该系统采用三种用户级别来判定级别.\n\n"
                       "  超级管理员 : 添加删除用户,修改删除库中数据,查看数据!\n"
                       "  管理员     : 修改删除数据,查看数据!\n  普通用户   : 查看数据!\n\n"
                       "(由于系统功能不是很多所以没加入更多的权限设定)\n"));
    // Its lines whole and clear of its frame: as wide as the longest line, with room on every side.
    QVERIFY(!explanation->wordWrap());
    QVERIFY(explanation->width() >= explanation->sizeHint().width());
    const QRect text = explanation->contentsRect();
    // With a frame 1 pixel wide, the text must start at pixel 2 or later and end at least 3 pixels
    // short of each far edge.
    const int border = explanation->frameWidth();
    QVERIFY(text.left() > border && text.top() > border);
    QVERIFY(explanation->width() - text.right() > border + 1
        && explanation->height() - text.bottom() > border + 1);

    // The list of users: three columns under their headings, the levels as numbers.
    QTableView* grid = form->dgUser();
    QCOMPARE(grid->accessibleName(), QStringLiteral("系统用户信息设置"));
    auto* caption = form->findChild<QLabel*>(QStringLiteral("lblGridCaption"));
    QVERIFY(caption && caption->text() == QStringLiteral("系统用户信息设置"));
    RecordsetModel* model = form->userModel();
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("用户名"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("密码"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("用户级别"));
    // The seeded users in order, admin first; the level column shows the stored number, 3, not a
    // level name.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("admin"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("张三"));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("3"));
    // Opening the window shows no message at all.
    QCOMPARE(messages(), QStringList());
}

void tst_User::refusesAnyoneButASuperAdministrator_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("opens");
    QTest::newRow("super administrator") << QStringLiteral("1") << true;
    QTest::newRow("administrator") << QStringLiteral("2") << false;
    QTest::newRow("ordinary user") << QStringLiteral("3") << false;
    // An empty level is refused like the others: only "1" opens the window.
    QTest::newRow("no level at all") << QString() << false;
}

// The menu refuses them already; the window refuses them as well, whatever road leads to it.
void tst_User::refusesAnyoneButASuperAdministrator()
{
    QFETCH(QString, level);
    QFETCH(bool, opens);
    LoginState::CurrentUserLevel = level;
    ChildForm* form = m_main->openForm(FormCommand::UserSetting);
    QCOMPARE(form != nullptr, opens);
    // A refused window leaves no sub-window behind in the MDI area.
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), opens ? 1 : 0);
    QCOMPARE(messages(), opens ? QStringList() : QStringList {QStringLiteral("权限不足,无法完成此动作!")});
}

// Each row fills in enough to pass the checks before the one it targets, which fixes the order of
// the checks. First the two passwords must match, and two empty ones count as equal. Then the name
// and the password may not be empty. Then the level must be exactly one of the list's three texts.
// Last, the name must be free, with case ignored. The final three rows are accepted and give the
// stored levels: 管理员 as 2, 超级管理员 as 1 and 普通用户 as 3.
void tst_User::addRefusalsInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pw0");
    QTest::addColumn<QString>("pw1");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("message"); // empty when the user is added
    QTest::addColumn<QString>("focus"); // where the focus is afterwards, when refused
    QTest::addColumn<int>("storedLevel");

    const QString differ = QStringLiteral("输入的密码二次不一致,请确认!");
    const QString required = QStringLiteral("必填项,不允许为空!");
    const QString badLevel = QStringLiteral("请选择合法的职位!");
    const QString taken = QStringLiteral("库里已经有改用名,请输入新的用户名称!");
    const QString clerk = QStringLiteral("普通用户");

    QTest::newRow("passwords differ, before the empty name")
        << QString() << "abc123"
        << "abc124" << clerk << differ << "txtPws1_0" << 0;
    QTest::newRow("second password missing differs")
        << QStringLiteral("李四") << "abc123" << QString() << clerk << differ << "txtPws1_0" << 0;
    QTest::newRow("two empty passwords are equal, then the empty name")
        << QString() << QString() << QString() << clerk << required << "UsrUserName" << 0;
    QTest::newRow("name without passwords")
        << QStringLiteral("李四") << QString() << QString() << clerk << required << "txtPws1_0" << 0;
    QTest::newRow("administrator followed by a blank")
        << QStringLiteral("李四") << "abc123"
        << "abc123" << QStringLiteral("管理员 ") << badLevel << "ComUserLevel" << 0;
    QTest::newRow("level left empty") << QStringLiteral("李四") << "abc123"
                                      << "abc123" << QString() << badLevel << "ComUserLevel" << 0;
    QTest::newRow("level as its number") << QStringLiteral("李四") << "abc123"
                                         << "abc123"
                                         << "2" << badLevel << "ComUserLevel" << 0;
    QTest::newRow("bad level before a taken name")
        << QStringLiteral("张三") << "abc123"
        << "abc123" << QStringLiteral("经理") << badLevel << "ComUserLevel" << 0;
    QTest::newRow("name taken in other letter case") << QStringLiteral("ADMIN") << "abc123"
                                                     << "abc123" << clerk << taken << "UsrUserName" << 0;
    QTest::newRow("Chinese name taken")
        << QStringLiteral("张三") << "abc123"
        << "abc123" << QStringLiteral("超级管理员") << taken << "UsrUserName" << 0;
    QTest::newRow("typed administrator")
        << QStringLiteral("李四") << "li4-pw"
        << "li4-pw" << QStringLiteral("管理员") << QString() << QString() << 2;
    QTest::newRow("super administrator from the list")
        << QStringLiteral("王五") << "w5-pw"
        << "w5-pw" << QStringLiteral("超级管理员") << QString() << QString() << 1;
    QTest::newRow("ordinary user from the list") << QStringLiteral("赵六") << "z6-pw"
                                                 << "z6-pw" << clerk << QString() << QString() << 3;
}

void tst_User::addRefusalsInOrder()
{
    QFETCH(QString, name);
    QFETCH(QString, pw0);
    QFETCH(QString, pw1);
    QFETCH(QString, level);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(int, storedLevel);

    frmUser* form = openFromMenu();
    QVERIFY(form);
    // The list shows another row than the first when "添加" is clicked.
    clickCell(form, 1, 0);
    fillAndAdd(form, name, pw0, pw1, level);

    RecordsetModel* model = form->userModel();
    if (!message.isEmpty()) {
        QCOMPARE(messages(), QStringList {message});
        QWidget* focused = QApplication::focusWidget();
        // The expected widget is found by object name. The focus may be inside it, since the name
        // field wraps an inner line edit, as txtText1 shows.
        auto* expected = form->findChild<QWidget*>(focus);
        QVERIFY(focused && expected);
        QVERIFY2(focused == expected || expected->isAncestorOf(focused), qPrintable(focused->objectName()));
        // A refusal writes nothing: the table still holds only the two seeded users.
        QCOMPARE(m_db->count(QStringLiteral("tblUser")), 2);
        // Nothing typed is lost.
        QCOMPARE(form->UsrUserName()->text(), name);
        QCOMPARE(form->txtPws1(0)->text(), pw0);
        QCOMPARE(form->txtPws1(1)->text(), pw1);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(form->dgUser()->currentIndex().row(), 1); // the row the user chose stays current
        return;
    }

    QCOMPARE(messages(), QStringList());
    QCOMPARE(m_db->count(QStringLiteral("tblUser")), 3);
    QCOMPARE(m_db->exec(QStringLiteral("SELECT UserLevel FROM tblUser WHERE UserName = ?"), {name}).toInt(),
        storedLevel);
    QCOMPARE(m_db->exec(QStringLiteral("SELECT UserID FROM tblUser WHERE UserName = ?"), {name}).toInt(),
        storedLevel);
    const QString stored = storedPassword(name);
    // Stored in hash form, without the plain password anywhere in it, and still verifiable against
    // it.
    QVERIFY(PasswordHash::isHashForm(stored));
    QVERIFY(!stored.contains(pw0));
    QVERIFY(PasswordHash::verify(stored, pw0));
    // Emptied for the next user; the level stays.
    QCOMPARE(form->UsrUserName()->text(), QString());
    QCOMPARE(form->txtPws1(0)->text(), QString());
    QCOMPARE(form->txtPws1(1)->text(), QString());
    // Only the typed fields are emptied; the level text stays, and the list keeps its three items.
    QCOMPARE(form->ComUserLevel()->currentText(), level);
    QCOMPARE(form->ComUserLevel()->count(), 3);
    // The list shows the new user, with the mask.
    QCOMPARE(model->rowCount(), 3);
    const int row = rowOf(form, name);
    QVERIFY(row >= 0);
    // The grid moves to the new user's row; its password cell shows the mask, never the hash.
    QCOMPARE(form->dgUser()->currentIndex().row(), row);
    QCOMPARE(
        model->index(row, columnOf(form, QStringLiteral("密码"))).data().toString(), frmUser::passwordMask());
    QCOMPARE(model->index(row, columnOf(form, QStringLiteral("用户级别"))).data().toString(),
        QString::number(storedLevel));
}

void tst_User::addedUserLogsIn()
{
    frmUser* form = openFromMenu();
    QVERIFY(form);
    fillAndAdd(form, QStringLiteral("李四"), QStringLiteral("li4-pw"), QStringLiteral("li4-pw"),
        QStringLiteral("管理员"));
    QCOMPARE(messages(), QStringList());
    // Login returns the stored level, here 2, and differing letter case in the password fails, so
    // passwords compare case-sensitively.
    QCOMPARE(LoginCheck::check(QStringLiteral("李四"), QStringLiteral("li4-pw")), std::optional<int>(2));
    QCOMPARE(LoginCheck::check(QStringLiteral("李四"), QStringLiteral("li4-PW")), std::nullopt);
}

// Another workstation added the name after this window read its list; two users of one name
// could neither log in.
void tst_User::nameTakenByAnotherWorkstation()
{
    frmUser* form = openFromMenu();
    QVERIFY(form);
    // Written straight to the database after the window loaded its list, so only a check against
    // the database at the moment of adding can catch it.
    m_db->addUser(QStringLiteral("李四"), QStringLiteral("other-pw"), 3);
    fillAndAdd(form, QStringLiteral("李四"), QStringLiteral("li4-pw"), QStringLiteral("li4-pw"),
        QStringLiteral("普通用户"));
    QCOMPARE(messages(), QStringList {QStringLiteral("库里已经有改用名,请输入新的用户名称!")});
    // The other workstation's row is the only 李四, and it keeps its own password.
    QCOMPARE(
        m_db->count(QStringLiteral("tblUser"), QStringLiteral("UserName = ?"), {QStringLiteral("李四")}), 1);
    QVERIFY(PasswordHash::verify(storedPassword(QStringLiteral("李四")), QStringLiteral("other-pw")));
    // The list now shows the other workstation's user.
    QCOMPARE(form->userModel()->rowCount(), 3);
    QVERIFY(rowOf(form, QStringLiteral("李四")) >= 0);
    // The typed name stays in place so the user can change it.
    QCOMPARE(form->UsrUserName()->text(), QStringLiteral("李四"));
}

void tst_User::fieldChecksWhenLeaving_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message");

    const QString taken = QStringLiteral("库里已经有改用名,请输入新的用户名称!");
    const QString badLevel = QStringLiteral("请选择合法的职位!");
    // "Admin" differs from "admin" only in letter case and is still refused.
    QTest::newRow("taken name, Tab") << "UsrUserName" << QStringLiteral("Admin") << int(Qt::Key_Tab) << taken;
    QTest::newRow("taken name, Enter")
        << "UsrUserName" << QStringLiteral("张三") << int(Qt::Key_Return) << taken;
    QTest::newRow("free name") << "UsrUserName" << QStringLiteral("李四") << int(Qt::Key_Tab) << QString();
    QTest::newRow("bad level, Tab") << "ComUserLevel" << QStringLiteral("经理") << int(Qt::Key_Tab)
                                    << badLevel;
    QTest::newRow("bad level, Enter")
        << "ComUserLevel" << QStringLiteral("管理员 ") << int(Qt::Key_Return) << badLevel;
    // A level typed exactly as a list item is accepted and sets level 2.
    QTest::newRow("typed administrator")
        << "ComUserLevel" << QStringLiteral("管理员") << int(Qt::Key_Return) << QString();
}

void tst_User::fieldChecksWhenLeaving()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QString, message);

    frmUser* form = openFromMenu();
    QVERIFY(form);
    clickCell(form, 1, 0);
    // The name control wraps an inner line edit, which is what really holds the focus, so the key
    // is sent there.
    QWidget* target = field == QLatin1String("UsrUserName") ? form->UsrUserName()->txtText1()
                                                            : static_cast<QWidget*>(form->ComUserLevel());
    target->setFocus();
    QTest::qWait(0);
    if (field == QLatin1String("UsrUserName"))
        form->UsrUserName()->setText(text);
    else
        form->ComUserLevel()->setEditText(text);
    QTest::keyClick(target, Qt::Key(key));
    // The longer wait lets the leave check finish, along with its message box and the return of
    // the focus.
    QTest::qWait(50);

    QWidget* focused = QApplication::focusWidget();
    if (message.isEmpty()) {
        QCOMPARE(messages(), QStringList());
        QVERIFY(focused != target); // moved on
    } else {
        QCOMPARE(messages(), QStringList {message});
        QCOMPARE(focused, target); // back in the field
    }
    if (field == QLatin1String("UsrUserName")) {
        // nameFree and chosenLevel hold what the leave checks found. A refused level leaves
        // chosenLevel at 0, while 管理员 sets it to 2.
        QCOMPARE(form->nameFree(), message.isEmpty());
        // Checking the name on leaving reads the database without reloading the list or moving its
        // current row.
        QCOMPARE(form->userModel()->rowCount(), 2);
        QCOMPARE(form->dgUser()->currentIndex().row(), 1);
    } else {
        QCOMPARE(form->chosenLevel(), message.isEmpty() ? 2 : 0);
        QCOMPARE(form->ComUserLevel()->count(), 3); // a typed level is never added to the list
    }
}

void tst_User::enterMovesOnAndPasswordsSelectAll()
{
    frmUser* form = openFromMenu();
    QVERIFY(form);
    QLineEdit* name = form->UsrUserName()->txtText1();
    // When the window opens, the focus starts in the name field.
    QCOMPARE(QApplication::focusWidget(), name);
    form->UsrUserName()->setText(QStringLiteral("李四"));
    form->txtPws1(0)->setText(QStringLiteral("abc123"));
    form->txtPws1(1)->setText(QStringLiteral("abc123"));

    QTest::keyClick(name, Qt::Key_Return);
    // Enter moves on as Tab would, and each password box selects its whole text on entry, so
    // retyping replaces it. QTRY allows for the focus change coming through the event loop.
    QTRY_COMPARE(QApplication::focusWidget(), form->txtPws1(0));
    QTRY_COMPARE(form->txtPws1(0)->selectedText(), QStringLiteral("abc123"));
    QTest::keyClick(form->txtPws1(0), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), form->txtPws1(1));
    QTRY_COMPARE(form->txtPws1(1)->selectedText(), QStringLiteral("abc123"));
    QTest::keyClick(form->txtPws1(1), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), form->ComUserLevel());
    QTest::keyClick(form->ComUserLevel(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), form->IsBAddUser());
    // Gives any delayed handling of Enter time to show a message or add a row before the checks.
    QTest::qWait(20);
    QCOMPARE(messages(), QStringList());
    QCOMPARE(m_db->count(QStringLiteral("tblUser")), 2); // Enter moves on; it adds nobody
}

void tst_User::cancelClosesWithoutCheckingAndReleasesTheUsers()
{
    frmUser* form = openFromMenu();
    QVERIFY(form);
    // A weak reference that does not keep the record set alive, so its expiry proves that no one
    // holds it once the window is gone.
    std::weak_ptr<Recordset> users = form->recordset();
    QVERIFY(!users.expired());
    // A taken name and a bad level are still in the fields the user leaves by "取消".
    form->ComUserLevel()->setEditText(QStringLiteral("经理"));
    form->UsrUserName()->setText(QStringLiteral("admin"));
    form->UsrUserName()->txtText1()->setFocus();
    QTest::qWait(0);
    QPointer<frmUser> watch(form);
    // Pressed and released as a hand does, with the program at work in between.
    QTest::mousePress(form->IsBCancel(), Qt::LeftButton);
    // The press takes the focus out of the name field, where a taken name sits, yet no check may
    // run during the wait.
    QTest::qWait(20);
    QCOMPARE(messages(), QStringList());
    QTest::mouseRelease(form->IsBCancel(), Qt::LeftButton);
    // QPointer becomes null once the form is deleted; QTRY polls because the deletion is deferred
    // to the event loop.
    QTRY_VERIFY(!watch);
    QCOMPARE(messages(), QStringList());
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 0);
    QVERIFY(users.expired());
    QCOMPARE(m_db->count(QStringLiteral("tblUser")), 2);

    // Opened again, it starts afresh; closed by its frame, it checks nothing either.
    form = openFromMenu();
    QVERIFY(form);
    users = form->recordset();
    form->UsrUserName()->setText(QStringLiteral("admin"));
    watch = form;
    // Closing by the frame's own close takes the other road out and must skip the field checks as
    // well.
    frameOf(form)->close();
    QTRY_VERIFY(!watch);
    QTest::qWait(20);
    QCOMPARE(messages(), QStringList());
    QVERIFY(users.expired());
}

void tst_User::deleteRules_data()
{
    QTest::addColumn<bool>("twoSuperAdministrators");
    QTest::addColumn<QString>("victim");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("deleted");

    const QString onlyOne = QStringLiteral("不能删除唯一一个超级管理员!");
    // Builds the confirmation text with the user's name placed between its two fixed parts.
    const auto question = [](const char* name) {
        return QStringLiteral("您确认要删除 用户:") + QString::fromUtf8(name) + QStringLiteral("的相关信息?");
    };
    // Answer 0 scripts nothing, because this case expects only the refusal and no question; 1 and
    // 2 are the OK and Cancel that the row names give.
    QTest::newRow("the only super administrator") << false << "admin" << 0 << QStringList {onlyOne} << false;
    QTest::newRow("ordinary user, OK") << false << "张三" << 1 << QStringList {question("张三")} << true;
    QTest::newRow("ordinary user, Cancel") << false << "张三" << 2 << QStringList {question("张三")} << false;
    // Deleting the super administrator who is logged in is allowed when a second one remains.
    QTest::newRow("one of two, the one logged in")
        << true << "admin" << 1 << QStringList {question("admin")} << true;
    QTest::newRow("one of two, the other") << true << "李四" << 1 << QStringList {question("李四")} << true;
}

void tst_User::deleteRules()
{
    QFETCH(bool, twoSuperAdministrators);
    QFETCH(QString, victim);
    QFETCH(int, answer);
    QFETCH(QStringList, expected);
    QFETCH(bool, deleted);

    if (twoSuperAdministrators)
        m_db->addUser(QStringLiteral("李四"), QStringLiteral("li4-pw"), 1);
    frmUser* form = openFromMenu();
    QVERIFY(form);
    const int before = form->userModel()->rowCount();
    const int row = rowOf(form, victim);
    QVERIFY(row >= 0);
    clickCell(form, row, 0);
    // An answer is scripted only for rows that expect the confirmation question.
    if (answer)
        m_dialogs->answerMessage(answer);
    QTest::mouseClick(form->IsBDel(), Qt::LeftButton);

    QCOMPARE(messages(), expected);
    if (answer)
        QCOMPARE(m_dialogs->shown.last().code, 33);
    QCOMPARE(
        m_db->count(QStringLiteral("tblUser"), QStringLiteral("UserName = ?"), {victim}), deleted ? 0 : 1);
    // The list drops the deleted row itself, without a reopen; a cancelled or refused delete
    // leaves it alone.
    QCOMPARE(form->userModel()->rowCount(), deleted ? before - 1 : before);
    QCOMPARE(rowOf(form, victim) >= 0, !deleted);
}

void tst_User::lastSuperAdministratorKeptWhenAnotherDeletesMeanwhile()
{
    m_db->addUser(QStringLiteral("李四"), QStringLiteral("li4-pw"), 1);
    frmUser* form = openFromMenu();
    QVERIFY(form);
    clickCell(form, rowOf(form, QStringLiteral("admin")), 0);
    // While the question is open, another workstation deletes the other super administrator.
    m_dialogs->whileAsking = [this] {
        m_db->exec(QStringLiteral("DELETE FROM tblUser WHERE UserName = ?"), {QStringLiteral("李四")});
    };
    m_dialogs->answerMessage(1);
    QTest::mouseClick(form->IsBDel(), Qt::LeftButton);
    // The question comes first and the refusal after it, so the count happens after the answer and
    // not only before the question.
    QCOMPARE(messages(),
        QStringList({QStringLiteral("您确认要删除 用户:admin的相关信息?"),
            QStringLiteral("不能删除唯一一个超级管理员!")}));
    // Exactly one super administrator remains, and the list still shows admin.
    QCOMPARE(m_db->count(QStringLiteral("tblUser"), QStringLiteral("UserLevel = 1")), 1);
    QVERIFY(rowOf(form, QStringLiteral("admin")) >= 0);
}

void tst_User::deleteWithNoUserShown()
{
    // With the table empty the grid has no current row, so the delete has nobody to act on.
    m_db->exec(QStringLiteral("DELETE FROM tblUser"));
    frmUser* form = openFromMenu();
    QVERIFY(form);
    QCOMPARE(form->userModel()->rowCount(), 0);
    QTest::mouseClick(form->IsBDel(), Qt::LeftButton);
    QCOMPARE(messages(), QStringList {QStringLiteral("请先在表格中选中要删除的用户!")});
}

void tst_User::passwordTypedInGridLogsIn_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("commit");

    // Each row pairs a way of opening the editor with a way of committing it. "add" commits by
    // clicking 添加 while the form's fields are empty.
    QTest::newRow("F2, Enter") << "张三" << kClerkPassword << 3 << "F2"
                               << "Enter";
    QTest::newRow("double-click, Tab") << "张三" << kClerkPassword << 3 << "double-click"
                                       << "Tab";
    QTest::newRow("typing at once, another row clicked") << "admin" << kAdminPassword << 1 << "type"
                                                         << "click";
    QTest::newRow("F2, 添加 clicked") << "admin" << kAdminPassword << 1 << "F2"
                                      << "add";
}

// A password typed into the list's cell becomes that user's password, the old one no longer
// lets the user in, and the cell shows the mask again.
void tst_User::passwordTypedInGridLogsIn()
{
    QFETCH(QString, user);
    QFETCH(QString, oldPassword);
    QFETCH(int, level);
    QFETCH(QString, open);
    QFETCH(QString, commit);
    // Captures the program's log from here on, so the loop at the end can prove that the new
    // password was never written to it.
    qInstallMessageHandler(recordLog);

    frmUser* form = openFromMenu();
    QVERIFY(form);
    const int row = rowOf(form, user);
    const QString newPassword = QStringLiteral("new-Pass7");
    QLineEdit* editor = openPasswordEditor(form, row, open, newPassword.at(0));
    QVERIFY(editor);
    QCOMPARE(editor->echoMode(), QLineEdit::Password);
    QTest::keyClicks(editor, open == QLatin1String("type") ? newPassword.mid(1) : newPassword);
    QCOMPARE(editor->text(), newPassword);
    // Masked while typing: "new-Pass7" shows as nine asterisks.
    QCOMPARE(editor->displayText(), QString(newPassword.size(), u'*'));

    if (commit == QLatin1String("Enter"))
        QTest::keyClick(editor, Qt::Key_Return);
    else if (commit == QLatin1String("Tab"))
        QTest::keyClick(editor, Qt::Key_Tab);
    else if (commit == QLatin1String("click"))
        clickCell(form, row == 0 ? 1 : 0, 0);
    else
        QTest::mouseClick(form->IsBAddUser(), Qt::LeftButton); // the empty fields are refused
    // Waits until the grid has closed the editor, which is when the change is saved.
    QTRY_VERIFY(!passwordEditor(form));
    QTest::qWait(20);
    qInstallMessageHandler(nullptr);

    // The new password logs in at the user's unchanged level and the old one is refused, so the
    // hash itself was replaced.
    QCOMPARE(LoginCheck::check(user, newPassword), std::optional<int>(level));
    QCOMPARE(LoginCheck::check(user, oldPassword), std::nullopt);
    QVERIFY(PasswordHash::isHashForm(storedPassword(user)));
    QCOMPARE(m_db->count(QStringLiteral("tblUser")), 2);
    // The edited cell goes back to showing the mask, not the typed text.
    QCOMPARE(form->userModel()->index(row, columnOf(form, QStringLiteral("密码"))).data().toString(),
        frmUser::passwordMask());
    // The change is told, once the grid has let go of its editor.
    const QString changed = QStringLiteral("密码已修改");
    // For "add", the click commits the editor and also triggers the addition. The refusal of the
    // empty fields is shown first, then the change message.
    const QStringList expected = commit == QLatin1String("add")
        ? QStringList {QStringLiteral("必填项,不允许为空!"), changed}
        : QStringList {changed};
    QCOMPARE(messages(), expected);
    for (const QString& line : std::as_const(g_log))
        QVERIFY(!line.contains(newPassword));
}

void tst_User::passwordCellLeftWithoutTypingKeepsHash_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("leave");
    // Leaving without typing, or typing and then pressing Escape, must not touch the stored hash
    // in any way.
    QTest::newRow("F2, Enter") << "F2"
                               << "Enter";
    QTest::newRow("F2, Tab") << "F2"
                             << "Tab";
    QTest::newRow("F2, Escape") << "F2"
                                << "Escape";
    QTest::newRow("double-click, another row clicked") << "double-click"
                                                       << "click";
    QTest::newRow("typed and taken back with Escape") << "type"
                                                      << "Escape";
}

void tst_User::passwordCellLeftWithoutTypingKeepsHash()
{
    QFETCH(QString, open);
    QFETCH(QString, leave);
    const QString before = storedPassword(QStringLiteral("张三"));

    frmUser* form = openFromMenu();
    QVERIFY(form);
    const int row = rowOf(form, QStringLiteral("张三"));
    QLineEdit* editor = openPasswordEditor(form, row, open, u'x');
    QVERIFY(editor);
    // The editor starts empty: the mask is nobody's password.
    QCOMPARE(editor->text(), open == QLatin1String("type") ? QStringLiteral("x") : QString());
    if (leave == QLatin1String("Enter"))
        QTest::keyClick(editor, Qt::Key_Return);
    else if (leave == QLatin1String("Tab"))
        QTest::keyClick(editor, Qt::Key_Tab);
    else if (leave == QLatin1String("Escape"))
        QTest::keyClick(editor, Qt::Key_Escape);
    else
        clickCell(form, 0, 0);
    QTRY_VERIFY(!passwordEditor(form));
    QTest::qWait(20);

    // The stored value is identical, not merely still able to verify the password, so nothing was
    // hashed again.
    QCOMPARE(storedPassword(QStringLiteral("张三")), before);
    QCOMPARE(LoginCheck::check(QStringLiteral("张三"), kClerkPassword), std::optional<int>(3));
    QCOMPARE(messages(), QStringList());
}

void tst_User::emptyPasswordTypedIsRefused()
{
    const QString before = storedPassword(QStringLiteral("张三"));
    frmUser* form = openFromMenu();
    QVERIFY(form);
    QLineEdit* editor = openPasswordEditor(form, rowOf(form, QStringLiteral("张三")), QStringLiteral("F2"));
    QVERIFY(editor);
    // Typing one character and erasing it leaves an edited but empty editor, which must be refused
    // instead of silently skipped.
    QTest::keyClick(editor, 'a');
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY because the message comes once the grid has let go of the editor.
    QTRY_COMPARE(messages(), QStringList {QStringLiteral("新密码不能为空,该用户的密码没有修改!")});
    QCOMPARE(storedPassword(QStringLiteral("张三")), before);
    // No empty password was stored: an empty entry does not log in.
    QCOMPARE(LoginCheck::check(QStringLiteral("张三"), QString()), std::nullopt);
}

void tst_User::failedAddThenPasswordChange_data()
{
    QTest::addColumn<QString>("obstacle");
    // "refused" makes the test database reject inserts into tblUser; "locked" has a second
    // connection hold the database's write lock.
    QTest::newRow("the database refuses the row") << "refused";
    QTest::newRow("another workstation holds the database") << "locked";
}

// A failed addition leaves nothing pending behind: the next password typed into the list changes
// the user shown, and nobody is added.
void tst_User::failedAddThenPasswordChange()
{
    QFETCH(QString, obstacle);
    qInstallMessageHandler(recordLog);
    frmUser* form = openFromMenu();
    QVERIFY(form);

    std::unique_ptr<SqlConnection> other;
    if (obstacle == QLatin1String("refused")) {
        m_db->refuseInserts(QStringLiteral("tblUser"));
    } else {
        // The short busy wait is set before the program's connection is ended and started again,
        // so the locked addition fails after about 200 ms instead of waiting 15 s.
        clsCurrentDb::setBusyTimeout(200);
        modFunction::Db().Class_Terminate();
        modFunction::Db().Class_Initialize();
        other = std::make_unique<SqlConnection>(m_db->path());
        // BEGIN IMMEDIATE takes SQLite's write lock on the same file at once, so the window's
        // insert finds the database busy.
        other->exec(QStringLiteral("BEGIN IMMEDIATE"));
    }

    const QString typed = QStringLiteral("li4-secret");
    fillAndAdd(form, QStringLiteral("李四"), typed, typed, QStringLiteral("普通用户"));
    // One message, starting with the failure prefix; the field is kept and the list shows no new
    // row.
    QCOMPARE(messages().size(), 1);
    QVERIFY2(messages().first().startsWith(QStringLiteral("添加用户失败:")), qPrintable(messages().first()));
    QCOMPARE(form->UsrUserName()->text(), QStringLiteral("李四")); // kept for another try
    QCOMPARE(form->userModel()->rowCount(), 2);

    if (other) {
        other->exec(QStringLiteral("ROLLBACK")); // the other workstation is done
        other.reset();
    }
    // The user the list shows as current gets the new password.
    const int row = form->dgUser()->currentIndex().row();
    const QString shown
        = form->userModel()->index(row, columnOf(form, QStringLiteral("用户名"))).data().toString();
    QLineEdit* editor = openPasswordEditor(form, row, QStringLiteral("F2"));
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("changed-1"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!passwordEditor(form));
    QTest::qWait(20);
    qInstallMessageHandler(nullptr);

    // The failure message and the change message, in that order, and nothing else.
    QCOMPARE(messages().size(), 2);
    QCOMPARE(messages().last(), QStringLiteral("密码已修改"));
    QVERIFY(LoginCheck::check(shown, QStringLiteral("changed-1")).has_value());
    QCOMPARE(m_db->count(QStringLiteral("tblUser")), 2);
    // No 李四 row appears, proving the failed addition was not repeated when the password change was
    // saved.
    QCOMPARE(
        m_db->count(QStringLiteral("tblUser"), QStringLiteral("UserName = ?"), {QStringLiteral("李四")}), 0);
    QCOMPARE(form->userModel()->rowCount(), 2);
    // The typed password is in no message and in no line of the log.
    QVERIFY(!g_log.isEmpty());
    for (const QString& line : std::as_const(g_log))
        QVERIFY2(!line.contains(typed) && !line.contains(QStringLiteral("$argon2")), qPrintable(line));
    for (const QString& shownText : messages())
        QVERIFY(!shownText.contains(typed));
}

void tst_User::nameAndLevelColumnsNeverChange_data()
{
    QTest::addColumn<QString>("heading");
    QTest::newRow("用户名") << "用户名";
    QTest::newRow("用户级别") << "用户级别";
}

void tst_User::nameAndLevelColumnsNeverChange()
{
    QFETCH(QString, heading);
    frmUser* form = openFromMenu();
    QVERIFY(form);
    QTableView* grid = form->dgUser();
    const int column = columnOf(form, heading);
    const int row = rowOf(form, QStringLiteral("张三"));
    const QModelIndex cell = form->userModel()->index(row, column);

    clickCell(form, row, column);
    // Tries both F2 and a double-click, each followed by typing and Enter, on a column that must
    // not be editable.
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClicks(grid, QStringLiteral("hacker1"));
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::keyClicks(grid, QStringLiteral("9"));
    QTest::keyClick(grid, Qt::Key_Return);
    // No line editor is visible in the grid afterwards.
    QVERIFY(!grid->findChild<QLineEdit*>() || !grid->findChild<QLineEdit*>()->isVisible());
    // Nor does a change that reaches the list by another road get through.
    QVERIFY(!form->userModel()->setData(cell, QStringLiteral("hacker1")));

    // Neither 张三 nor admin changed, and no row called hacker1 appeared.
    QCOMPARE(m_db->count(QStringLiteral("tblUser"), QStringLiteral("UserName = ? AND UserLevel = 3"),
                 {QStringLiteral("张三")}),
        1);
    QCOMPARE(
        m_db->count(QStringLiteral("tblUser"), QStringLiteral("UserName = ?"), {QStringLiteral("hacker1")}),
        0);
    QCOMPARE(m_db->count(QStringLiteral("tblUser"), QStringLiteral("UserName = ? AND UserLevel = 1"),
                 {QStringLiteral("admin")}),
        1);
    QCOMPARE(form->userModel()->index(row, 0).data().toString(), QStringLiteral("张三"));
    QCOMPARE(messages(), QStringList());
}

// Neither a hash nor a password an older file kept in the clear ever shows, whatever asks.
void tst_User::gridNeverShowsAPassword()
{
    // A fourth user, whose password is kept as it was stored, which the checks below look for.
    m_db->addUser(QStringLiteral("老王"), QStringLiteral("legacy-pw"), 2, true);
    frmUser* form = openFromMenu();
    QVERIFY(form);
    RecordsetModel* model = form->userModel();
    const int passwordColumn = columnOf(form, QStringLiteral("密码"));
    QCOMPARE(model->rowCount(), 3);
    for (int r = 0; r < model->rowCount(); ++r) {
        QCOMPARE(model->index(r, passwordColumn).data().toString(), frmUser::passwordMask());
        for (int c = 0; c < model->columnCount(); ++c) {
            // Every text role that a view, a tooltip or an accessibility tool could ask for, on
            // every cell of every row.
            for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole),
                     int(Qt::StatusTipRole), int(Qt::WhatsThisRole), int(Qt::AccessibleTextRole)}) {
                const QString text = model->index(r, c).data(role).toString();
                QVERIFY(!text.contains(QStringLiteral("$argon2")));
                QVERIFY(!text.contains(QStringLiteral("legacy-pw")));
            }
        }
    }
    // Copying the cell copies the mask.
    clickCell(form, rowOf(form, QStringLiteral("老王")), passwordColumn);
    // Copying through the standard shortcut puts the mask on the clipboard, not the stored value.
    QTest::keySequence(form->dgUser(), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), frmUser::passwordMask());
    // Its editor starts empty.
    QLineEdit* editor = openPasswordEditor(form, rowOf(form, QStringLiteral("老王")), QStringLiteral("F2"));
    QVERIFY(editor);
    // The editor starts empty even for a user whose stored password is not a hash.
    QCOMPARE(editor->text(), QString());
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(messages(), QStringList());
}

void tst_User::connectAsClerk()
{
    // Creates the office's roles on the test server and writes the clerk's connection string into
    // the program's settings.
    m_roles = std::make_unique<OfficeRoles>(m_db->server());
    modIni::WriteIniValue(QStringLiteral("DataBaseServer"), m_roles->conninfoAs(m_roles->clerk()));
    // Drops the shared connection, so that the setting just written is what the next connection
    // uses.
    clsCurrentDb::releaseShared();
}

// Collects, in the order shown, the role name each role-login box suggested.
QStringList tst_User::rolesOffered() const
{
    QStringList offered;
    for (const FakeDialogs::Shown& shown : std::as_const(m_dialogs->shown)) {
        if (shown.kind == FakeDialogs::Shown::RoleLogin)
            offered << shown.defaultAnswer;
    }
    return offered;
}

// On a server whose clerks may only read users, the window asks for the user-management role and
// keeps the users through a connection of its own as that role: adding, a new password and
// deleting all go through, while a building saved in another window meanwhile goes through the
// clerk's connection, which that role could not have written.
void tst_User::clerkWritesUsersAsTheUserManagementRole()
{
    // Only a database server has roles; the file database skips this test.
    if (!TestEngine::onServer())
        QSKIP("a database file has no roles: whoever opens it writes users, and nothing is asked");
    qInstallMessageHandler(recordLog);
    connectAsClerk();
    // Names the role in the settings and scripts the login box to answer with its name and
    // password.
    modIni::WriteIniValue(QStringLiteral("UserAdminRole"), m_roles->userManager());
    m_dialogs->answerRoleLogin(m_roles->userManager(), OfficeRoles::userManagerPassword());
    frmUser* form = openFromMenu();
    QVERIFY(form);
    // Exactly one role-login box was shown, offering the role named in the settings.
    QCOMPARE(rolesOffered(), QStringList {m_roles->userManager()});
    QCOMPARE(messages(), QStringList());
    QVERIFY(!form->isReadOnly());
    // Two connections: the window's own, logged in as the user-management role, and the program's
    // shared one, still logged in as the clerk.
    QCOMPARE(
        form->usersDb().firstValue(QStringLiteral("SELECT current_user")).toString(), m_roles->userManager());
    QCOMPARE(
        modFunction::Db().firstValue(QStringLiteral("SELECT current_user")).toString(), m_roles->clerk());

    fillAndAdd(form, QStringLiteral("李四"), QStringLiteral("li4-pw"), QStringLiteral("li4-pw"),
        QStringLiteral("超级管理员"));
    QCOMPARE(messages(), QStringList());
    QCOMPARE(m_db->count(QStringLiteral("tblUser"), QStringLiteral("UserName = ? AND UserLevel = 1"),
                 {QStringLiteral("李四")}),
        1);

    QLineEdit* editor = openPasswordEditor(form, rowOf(form, QStringLiteral("张三")), QStringLiteral("F2"));
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("zs-new-1"));
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY because the change message comes once the grid has let go of its editor.
    QTRY_COMPARE(messages(), QStringList {QStringLiteral("密码已修改")});
    // The login reads the users through the clerk's connection.
    QCOMPARE(LoginCheck::check(QStringLiteral("张三"), QStringLiteral("zs-new-1")), std::optional<int>(3));

    clickCell(form, rowOf(form, QStringLiteral("admin")), 0);
    m_dialogs->answerMessage(1);
    QTest::mouseClick(form->IsBDel(), Qt::LeftButton);
    // The change message from before plus the delete question make two.
    QCOMPARE(messages().size(), 2);
    QCOMPARE(
        m_db->count(QStringLiteral("tblUser"), QStringLiteral("UserName = ?"), {QStringLiteral("admin")}), 0);
    QVERIFY(rowOf(form, QStringLiteral("admin")) < 0);

    // Another window, open beside it, saves a building as the clerk.
    auto* buildings = qobject_cast<MasterDataForm*>(m_main->openForm(FormCommand::Category));
    QVERIFY(buildings);
    QVERIFY(EstateHarness::click(buildings, "IsBAddNew"));
    const std::pair<const char*, QString> building[]
        = {{"txtCategoryName", QStringLiteral("1号楼")}, {"txtDyNum", QStringLiteral("2")},
            {"txtMj", QStringLiteral("120.5")}, {"txtMan", QStringLiteral("南区")}};
    for (const auto& [field, text] : building)
        QVERIFY2(EstateHarness::type(buildings, field, text), field);
    QVERIFY(EstateHarness::click(buildings, "IsBSave"));
    // Still two, so the building was saved without any message.
    QVERIFY2(messages().size() == 2, qPrintable(messages().join(u'|')));
    QCOMPARE(m_db->count(QStringLiteral("tblCategory"), QStringLiteral("CategoryName = ?"),
                 {QStringLiteral("1号楼")}),
        1);
    // The role's connection may not write buildings, which proves the save above went through the
    // clerk's connection.
    QVERIFY_THROWS_EXCEPTION(DbError,
        form->usersDb().ExeSql(QStringLiteral("INSERT INTO tblCategory (CategoryName) VALUES ('2号楼')")));
    // The clerk's connection itself still may not touch a user.
    QVERIFY_THROWS_EXCEPTION(
        DbError, modFunction::Db().ExeSql(QStringLiteral("UPDATE tblUser SET UserLevel = 1")));
    // After admin's deletion, 李四 is the only super administrator, and the clerk's update changed
    // nothing.
    QCOMPARE(m_db->count(QStringLiteral("tblUser"), QStringLiteral("UserLevel = 1")), 1);

    // The role's connection ends with the window.
    QCOMPARE(sessionsOf(m_roles->userManager()), 1);
    QPointer<frmUser> watch = form;
    frameOf(form)->close();
    QTRY_VERIFY(!watch);
    QTRY_COMPARE(sessionsOf(m_roles->userManager()), 0);
    qInstallMessageHandler(nullptr);
    // The role's password is never logged, whether in the login or in any later step.
    for (const QString& line : std::as_const(g_log))
        QVERIFY2(!line.contains(OfficeRoles::userManagerPassword()), qPrintable(line));
}

void tst_User::withoutTheUserManagementRoleOnlyShows_data()
{
    QTest::addColumn<QString>("answer");
    // For the two answers that type a role, the test fills %1 with that role's name.
    QTest::addColumn<QString>("message"); // %1: the role typed

    const QString onlyShows = QStringLiteral("用户列表只能查看,不能修改。");
    QTest::newRow("cancelled") << "cancel" << QStringLiteral("没有以管理用户的数据库角色连接,") + onlyShows;
    QTest::newRow("wrong password") << "wrong password"
                                    << QStringLiteral("数据库角色“%1”的密码不对(或者服务器上没有这个角色),")
            + onlyShows;
    QTest::newRow("a role that may not write users either")
        << "the clerk's role" << QStringLiteral("数据库角色“%1”也不能修改用户,") + onlyShows;
}

// Without the user-management role the window opens, shows the users, and changes none, with one
// message; no connection as that role is left behind.
void tst_User::withoutTheUserManagementRoleOnlyShows()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    if (!TestEngine::onServer())
        QSKIP("a database file has no roles: whoever opens it writes users, and nothing is asked");
    qInstallMessageHandler(recordLog);
    connectAsClerk();
    const QString before = storedPassword(QStringLiteral("张三"));
    QString typedRole;
    if (answer == QLatin1String("cancel")) {
        // The login box is cancelled, and no role is written to the settings.
        m_dialogs->cancelRoleLogin();
    } else {
        modIni::WriteIniValue(QStringLiteral("UserAdminRole"), m_roles->userManager());
        const bool clerk = answer == QLatin1String("the clerk's role");
        // The clerk's own role is offered with an empty password; the other row gives the
        // user-management role a wrong password.
        typedRole = clerk ? m_roles->clerk() : m_roles->userManager();
        m_dialogs->answerRoleLogin(typedRole, clerk ? QString() : QStringLiteral("wrong-Pw9"));
    }
    frmUser* form = openFromMenu();
    QVERIFY(form);
    // Without a role in the settings, the office's usual name is offered.
    QCOMPARE(rolesOffered(),
        QStringList {
            answer == QLatin1String("cancel") ? QStringLiteral("estate_users") : m_roles->userManager()});
    // The one message that fits the answer, with the typed role put in its place.
    QCOMPARE(messages(), QStringList {message.arg(typedRole)});
    QVERIFY(form->isReadOnly());
    QCOMPARE(form->userModel()->rowCount(), 2);
    // Every control that could change a user is disabled; only 取消 is left working.
    for (QWidget* control : std::initializer_list<QWidget*> {
             form->IsBAddUser(), form->IsBDel(), form->UsrUserName(), form->txtPws1(0), form->ComUserLevel()})
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    QVERIFY(form->IsBCancel()->isEnabled());
    // Neither F2 nor a double-click opens a password editor in the read-only grid.
    QVERIFY(!openPasswordEditor(form, rowOf(form, QStringLiteral("张三")), QStringLiteral("F2")));
    QVERIFY(!openPasswordEditor(form, rowOf(form, QStringLiteral("张三")), QStringLiteral("double-click")));
    // A click on the disabled delete button shows nothing: there is still just the one message.
    QTest::mouseClick(form->IsBDel(), Qt::LeftButton);
    QCOMPARE(messages().size(), 1);
    QCOMPARE(storedPassword(QStringLiteral("张三")), before);
    QCOMPARE(m_db->count(QStringLiteral("tblUser")), 2);
    // No session as the role was left open by the failed or cancelled login.
    QCOMPARE(sessionsOf(m_roles->userManager()), 0);
    // The window is still there, and closes as usual.
    QVERIFY(form->isVisible());
    QPointer<frmUser> watch = form;
    QTest::mouseClick(form->IsBCancel(), Qt::LeftButton);
    QTRY_VERIFY(!watch);
    // Closing through 取消 adds no message either.
    QCOMPARE(messages().size(), 1);
    qInstallMessageHandler(nullptr);
    // The wrong password typed into the login box never reaches the log.
    for (const QString& line : std::as_const(g_log))
        QVERIFY2(!line.contains(QStringLiteral("wrong-Pw9")), qPrintable(line));
}

ESTATE_TEST_MAIN(tst_user, tst_User)
#include "tst_user.moc"
