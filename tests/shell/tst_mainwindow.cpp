/*
 * Tests the main window with fake child windows. init maps every command in kCommands to a factory
 * that builds a FakeForm recording into that command's FormLog, hands the map to mdiFrm and shows
 * it at 1000×700 with level 1. Tests trigger menu actions found by object name, or call openForm
 * directly, then read the logs, the MDI area and the fake dialogs. The backup tests list the
 * database folder and, when TestEngine::onServer, follow a server database's naming instead of a
 * file's. The exit and re-login tests replace the program seam with RecordingProgram to see
 * whether the shared database had been released before each call.
 */
#include <ChildForm.h>
#include <DatabaseBackup.h>
#include <DbFile.h>
#include <FakeSeams.h>
#include <LoginState.h>
#include <PgCluster.h>
#include <SqlConnection.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>
#include <frmAbout.h>
#include <mdiFrm.h>
#include <modFunction.h>
#include <modIni.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <map>
#include <memory>

namespace {

// What happened to the windows a command made.
struct FormLog
{
    // FakeForm constructions for the command. A command refused by level leaves it at 0.
    int made = 0;
    // Calls to Form_Load.
    int loads = 0;
    // Calls to Form_Activate.
    int activations = 0;
    // Show events the form received.
    int shows = 0;
    // What Form_Load returns. false has the main window discard the form without showing it.
    bool acceptLoad = true;
    // When set, Form_Load throws a std::runtime_error instead of returning.
    bool throwAtLoad = false;
    // Size of the form's parent when Form_Load ran, or an empty size if it had no parent yet.
    QSize sizeAtLoad;
    // A QPointer, so tests can see the form being deleted: it becomes null when the form goes.
    QPointer<ChildForm> last;
};

// Stands in for every real child window. It keeps a reference to its command's log in m_logs, so
// the log must outlive the form; cleanup resets the window before the next init clears the logs.
class FakeForm : public ChildForm
{
public:
    explicit FakeForm(FormLog& log)
        : m_log(log)
    {
        ++log.made;
        log.last = this;
    }
    bool Form_Load() override
    {
        ++m_log.loads;
        // A parent here means the main window placed the form before loading it.
        // windowIsFittedBeforeItLoads compares this size with the client area.
        m_log.sizeAtLoad = parentWidget() ? parentWidget()->size() : QSize();
        if (m_log.throwAtLoad)
            throw std::runtime_error("hash out of memory");
        return m_log.acceptLoad;
    }
    void Form_Activate() override { ++m_log.activations; }

protected:
    void showEvent(QShowEvent* event) override
    {
        // Counted by event rather than by show() calls, so a form that was never really shown
        // reads 0.
        ++m_log.shows;
        ChildForm::showEvent(event);
    }

private:
    FormLog& m_log;
};

// Records the program layer's calls together with whether the database had been let go by then.
class RecordingProgram : public Seams::Program
{
public:
    explicit RecordingProgram(bool startSucceeds)
        : m_startSucceeds(startSucceeds)
    {
    }
    // Each call appends a line such as "end 0 released". It records the exit code and whether
    // clsCurrentDb still had a shared database at that moment.
    void endNow(int exitCode) override { calls << QStringLiteral("end %1 %2").arg(exitCode).arg(state()); }
    // Returns the outcome given at construction. false lets the tests see what the main window
    // does when no new copy starts.
    bool startNewCopy() override
    {
        calls << QStringLiteral("start ") + state();
        return m_startSucceeds;
    }
    QStringList calls;

private:
    static QString state()
    {
        return clsCurrentDb::hasShared() ? QStringLiteral("open") : QStringLiteral("released");
    }
    bool m_startSucceeds;
};

// init makes one FormLog and one factory per entry. accessByLevel's rows name the same commands.
const FormCommand kCommands[] = {FormCommand::UserSetting, FormCommand::Category, FormCommand::SubCategory,
    FormCommand::Class, FormCommand::Subject, FormCommand::Member, FormCommand::Find, FormCommand::FeeEntry,
    FormCommand::FeeQuery, FormCommand::Readings, FormCommand::ReadingImport, FormCommand::MemberImport,
    FormCommand::Payment, FormCommand::Arrears, FormCommand::Bills, FormCommand::Collection,
    FormCommand::DayClosing, FormCommand::MonthClosing, FormCommand::ReadingReview, FormCommand::Trail,
    FormCommand::FeeRules, FormCommand::SharedMeter, FormCommand::SharedSplit};

// Sets PATH for the lifetime of the guard.
class PathGuard
{
public:
    // The old value is read before the new one is put, and put back in the destructor. A failing
    // QVERIFY that returns early therefore still restores PATH.
    explicit PathGuard(const QString& path)
        : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(path));
    }
    ~PathGuard() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menus();
    void findShortcut();
    void accessByLevel_data();
    void accessByLevel();
    void oneWindowPerCommand();
    void refusedLoadIsNeverShown();
    void windowsRefuseOrdinaryUsersWhateverTheRoad_data();
    void windowsRefuseOrdinaryUsersWhateverTheRoad();
    void windowIsFittedBeforeItLoads();
    void windowsFollowTheClientArea();
    void missingWindowSaysSo();
    void failureWhileOpeningIsOneMessage();
    void closingClosesChildren();

    void backupName();
    void backupReplacesSameSecond();
    void backupIsConsistentWhileAnotherWrites();
    void failedBackupSaysSo();

    void exitAndLoginAgain_data();
    void exitAndLoginAgain();

    void failedLoginAgainKeepsOpenSetsWriting();
    void backupClearsWhatStoppedBackupsLeft();
    void aboutBox();
    void aboutSystemInfo_data();
    void aboutSystemInfo();
    void hiddenAboutEntry();

private:
    QAction* action(const char* name) const
    {
        // qFatal ends the whole run on a missing action, since QVERIFY cannot be used in a helper
        // that returns a value.
        auto* found = m_window->findChild<QAction*>(QLatin1String(name));
        if (!found)
            qFatal("no action %s", name);
        return found;
    }
    // A file's backup lies beside it; a server's beside the settings file, named after the database.
    QString backupOf(const QDateTime& when) const
    {
        // On a server, the base name is the folder plus everything after "dbname=" in the server
        // string. For example, a string ending "dbname=estate" gives folder/estate, which is
        // passed to DbFile::backupName with the time.
        if (TestEngine::onServer())
            return DbFile::backupName(
                m_db->folder() + QLatin1Char('/') + m_db->server().section(QStringLiteral("dbname="), 1),
                when);
        return DatabaseBackup::targetFor(m_db->path(), when);
    }
    // What the program says after a backup into the file given.
    static QString backupSaid(const QString& target)
    {
        // On a server the message also names the backup file.
        return TestEngine::onServer() ? QStringLiteral("备份成功!\n备份文件: ") + target
                                      : QStringLiteral("备份成功!");
    }
    // The program's folder after a backup into the file given: the database file or, on a server,
    // the settings file that names the server, and the backup.
    QStringList foldersEntriesAfterBackup(const QString& target) const
    {
        // Sorted, so it compares equal to a sorted listing whatever order the entries were built
        // in.
        QStringList entries {QFileInfo(target).fileName(),
            TestEngine::onServer() ? QFileInfo(modIni::settingsFilePath()).fileName()
                                   : QStringLiteral("Data.mdb")};
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    QStringList folderEntries() const
    {
        // Hidden entries are included, so leftover temporary or journal files would show up in the
        // comparisons.
        return QDir(m_db->folder())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    Fakes m_fakes {};
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<mdiFrm> m_window;
    // Keyed by command. The factories capture references into these entries, which std::map keeps
    // stable while later entries are inserted.
    std::map<FormCommand, FormLog> m_logs;
};

void tst_MainWindow::initTestCase()
{
    // Closing the main window in a test must not end the test program.
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_MainWindow::init()
{
    // Fakes go in first, so the database and the window are made with them in place.
    m_fakes = Fakes::install();
    m_db = std::make_unique<TestDatabase>();
    m_db->useAsShared();
    // Level 1 opens every command; tests that need another level set it themselves.
    LoginState::CurrentUserLevel = QStringLiteral("1");
    // Safe to clear: cleanup has already destroyed the previous window, and with it every form
    // that referenced these logs.
    m_logs.clear();
    WindowList windows;
    for (FormCommand command : kCommands) {
        FormLog& log = m_logs[command];
        // The lambda holds a reference to this command's log. Each made form increments made and
        // becomes last.
        windows[command] = [&log] { return new FakeForm(log); };
    }
    m_window = std::make_unique<mdiFrm>(windows);
    // A known size, so windowsFollowTheClientArea can shrink the window below it and grow it back.
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_MainWindow::cleanup()
{
    // Fails the test if any dialog appeared that the fakes did not expect, listing them joined by
    // '|'. This runs before teardown, so dialogs raised while closing are not covered.
    QVERIFY2(m_fakes.dialogs->unexpected.isEmpty(), qPrintable(m_fakes.dialogs->unexpected.join(u'|')));
    // The window goes before the database, so its forms are closed while the database still
    // exists.
    m_window.reset();
    m_db.reset();
    LoginState::CurrentUserLevel.clear();
}

void tst_MainWindow::menus()
{
    QStringList bar;
    for (QAction* top : m_window->menuBar()->actions()) {
        const QString name = top->menu() ? top->menu()->objectName() : top->objectName();
        // Each top entry becomes objectName|text, with the menu's objectName used when the entry
        // has a menu, plus |hidden when the entry is invisible.
        bar << name + u'|' + top->text() + (top->isVisible() ? QString() : QStringLiteral("|hidden"));
    }
    QCOMPARE(bar,
        QStringList({QStringLiteral("mnu_SysTem|系统设置(&F)"), QStringLiteral("mnuAdd|基本信息(&A)"),
            QStringLiteral("mnubrowse|数据录入信息管理(&B)"), QStringLiteral("mnuFy|费用管理"),
            QStringLiteral("mnu_About|关于|hidden")}));

    QStringList entries;
    for (QAction* top : m_window->menuBar()->actions()) {
        if (!top->menu())
            continue;
        for (QAction* entry : top->menu()->actions()) {
            // The shortcut is appended only when one is set, e.g. Ctrl+H on the owner search.
            entries << top->menu()->objectName() + u'/' + entry->objectName() + u'|' + entry->text()
                    + (entry->shortcut().isEmpty() ? QString() : u'|' + entry->shortcut().toString());
        }
    }
    QCOMPARE(entries,
        QStringList({
            QStringLiteral("mnu_SysTem/mnu_UserSetting|用户管理(&U)"),
            QStringLiteral("mnu_SysTem/mnuCopyData|系统数据备份"),
            QStringLiteral("mnu_SysTem/mnu_LoginAgain|重新登陆(&R)"),
            QStringLiteral("mnu_SysTem/mnu_Exit|退出系统(&X)"),
            QStringLiteral("mnuAdd/mnuCategory|楼房信息管理"),
            QStringLiteral("mnuAdd/mnuSubCategory|房屋信息管理"),
            QStringLiteral("mnuAdd/mnuClass|计数类型"),
            QStringLiteral("mnuAdd/mnuSubject|项目信息"),
            QStringLiteral("mnuAdd/mnuSharedMeter|公摊表信息"),
            QStringLiteral("mnubrowse/mnu_AddFolder|业主信息录入(&M)..."),
            QStringLiteral("mnubrowse/mnu_AddSound|业主信息查找(&E)|Ctrl+H"),
            QStringLiteral("mnubrowse/mnuMemberImport|导入住户..."),
            QStringLiteral("mnuFy/mnuKcRoom|费用数据录入"),
            QStringLiteral("mnuFy/mnuReadings|抄表录入"),
            QStringLiteral("mnuFy/mnuReadingImport|导入读数..."),
            QStringLiteral("mnuFy/mnuSharedSplit|公摊分摊"),
            QStringLiteral("mnuFy/mnuFkcRoom|费用数据查询"),
            QStringLiteral("mnuFy/mnuPayment|收费登记"),
            QStringLiteral("mnuFy/mnuArrears|欠费查询"),
            QStringLiteral("mnuFy/mnuBills|缴费通知单"),
            QStringLiteral("mnuFy/mnuCollection|收费统计"),
            QStringLiteral("mnuFy/mnuDayClosing|日结"),
            QStringLiteral("mnuFy/mnuMonthClosing|月结"),
            QStringLiteral("mnuFy/mnuReadingReview|读数核对"),
            QStringLiteral("mnuFy/mnuTrail|操作记录"),
            QStringLiteral("mnuFy/mnuFeeRules|收费规则"),
        }));

    QCOMPARE(m_window->windowTitle(), QStringLiteral("主窗体"));
}

void tst_MainWindow::findShortcut()
{
    // The owner search is open to every level, so the shortcut works for an ordinary user too.
    LoginState::CurrentUserLevel = QStringLiteral("3");
    // The window is activated and waited for, because the key event only reaches the shortcut in
    // the active window.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(m_window->openedForm(FormCommand::Find));
    QCOMPARE(m_logs[FormCommand::Find].loads, 1);
}

void tst_MainWindow::accessByLevel_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("opens");

    struct Row
    {
        const char* action;
        FormCommand command;
        bool opensAt[3]; // levels 1, 2, 3
    };
    const Row rows[] = {
        {"mnu_UserSetting", FormCommand::UserSetting, {true, false, false}},
        {"mnuCategory", FormCommand::Category, {true, false, false}},
        {"mnuSubCategory", FormCommand::SubCategory, {true, false, false}},
        {"mnuClass", FormCommand::Class, {true, false, false}},
        {"mnuSubject", FormCommand::Subject, {true, false, false}},
        {"mnuSharedMeter", FormCommand::SharedMeter, {true, false, false}},
        {"mnu_AddFolder", FormCommand::Member, {true, true, false}},
        {"mnu_AddSound", FormCommand::Find, {true, true, true}},
        {"mnuKcRoom", FormCommand::FeeEntry, {true, true, false}},
        {"mnuFkcRoom", FormCommand::FeeQuery, {true, true, true}},
        {"mnuReadings", FormCommand::Readings, {true, true, false}},
        {"mnuReadingImport", FormCommand::ReadingImport, {true, true, false}},
        {"mnuSharedSplit", FormCommand::SharedSplit, {true, true, false}},
        {"mnuMemberImport", FormCommand::MemberImport, {true, true, false}},
        {"mnuPayment", FormCommand::Payment, {true, true, true}},
        {"mnuArrears", FormCommand::Arrears, {true, true, true}},
        {"mnuBills", FormCommand::Bills, {true, true, true}},
        {"mnuCollection", FormCommand::Collection, {true, true, true}},
        {"mnuDayClosing", FormCommand::DayClosing, {true, true, false}},
        {"mnuMonthClosing", FormCommand::MonthClosing, {true, false, false}},
        {"mnuReadingReview", FormCommand::ReadingReview, {true, false, false}},
        {"mnuTrail", FormCommand::Trail, {true, false, false}},
        {"mnuFeeRules", FormCommand::FeeRules, {true, false, false}},
    };
    for (const Row& row : rows) {
        for (int level = 1; level <= 3; ++level) {
            // Each row yields three data rows, one per level. For example, mnuTrail gives
            // "mnuTrail level 1" opening, then levels 2 and 3 refused.
            QTest::addRow("%s level %d", row.action, level)
                << QString::fromLatin1(row.action) << int(row.command) << level << row.opensAt[level - 1];
        }
    }
}

void tst_MainWindow::accessByLevel()
{
    QFETCH(QString, action);
    QFETCH(int, command);
    QFETCH(int, level);
    QFETCH(bool, opens);
    // The command travels through the data table as an int and is cast back here.
    const auto cmd = FormCommand(command);

    LoginState::CurrentUserLevel = QString::number(level);
    // this-> is needed because the local QString named action hides the member function.
    this->action(action.toLatin1().constData())->trigger();

    const FormLog& log = m_logs[cmd];
    // An opened command shows no message and has exactly one form, loaded and shown once. A
    // refused one shows only the refusal and constructs nothing.
    if (opens) {
        QVERIFY(m_fakes.dialogs->shown.isEmpty());
        QVERIFY(m_window->openedForm(cmd));
        QCOMPARE(m_window->openedForm(cmd), log.last.data());
        QCOMPARE(log.loads, 1);
        QCOMPARE(log.shows, 1);
        QCOMPARE(m_window->mdiArea()->subWindowList().size(), 1);
    } else {
        QCOMPARE(m_fakes.dialogs->messages(), QStringList {QStringLiteral("权限不足,无法完成此动作!")});
        QCOMPARE(m_fakes.dialogs->shown.first().code, 64);
        QCOMPARE(log.made, 0);
        QVERIFY(!m_window->openedForm(cmd));
        QVERIFY(m_window->mdiArea()->subWindowList().isEmpty());
    }
}

void tst_MainWindow::oneWindowPerCommand()
{
    FormLog& buildings = m_logs[FormCommand::Category];
    FormLog& items = m_logs[FormCommand::Subject];

    action("mnuCategory")->trigger();
    // Held as a QPointer so its deletion can be seen after the close below.
    QPointer<ChildForm> first = buildings.last;
    QVERIFY(first);
    QCOMPARE(buildings.loads, 1);
    QCOMPARE(buildings.activations, 1);
    QVERIFY(first->isVisible());

    action("mnuSubject")->trigger();
    // The second command's form is the active subwindow.
    QCOMPARE(m_window->mdiArea()->activeSubWindow()->widget(), items.last.data());

    // Again: the open window comes to the front, nothing is made or loaded a second time.
    action("mnuCategory")->trigger();
    QCOMPARE(buildings.made, 1);
    QCOMPARE(buildings.loads, 1);
    QCOMPARE(buildings.activations, 2);
    QCOMPARE(m_window->mdiArea()->subWindowList().size(), 2);
    QCOMPARE(m_window->mdiArea()->activeSubWindow()->widget(), first.data());
    // openForm on a command already open returns the existing form without loading it again.
    QCOMPARE(m_window->openForm(FormCommand::Category), first.data());
    QCOMPARE(buildings.loads, 1);

    // Once closed, the next command makes the window afresh.
    m_window->mdiArea()->activeSubWindow()->close();
    // The form may only be deleted once events are processed after the close, so the test waits
    // for the pointer to clear.
    QTRY_VERIFY(!first);
    QVERIFY(!m_window->openedForm(FormCommand::Category));
    action("mnuCategory")->trigger();
    QCOMPARE(buildings.made, 2);
    QCOMPARE(buildings.loads, 2);
    // Two subwindows: the Subject one and the freshly made Category one.
    QCOMPARE(m_window->mdiArea()->subWindowList().size(), 2);
}

void tst_MainWindow::refusedLoadIsNeverShown()
{
    FormLog& log = m_logs[FormCommand::Member];
    log.acceptLoad = false;
    action("mnu_AddFolder")->trigger();
    // Loaded once, then never shown or activated.
    QCOMPARE(log.loads, 1);
    QCOMPARE(log.shows, 0);
    QCOMPARE(log.activations, 0);
    QVERIFY(!log.last); // deleted at once
    QVERIFY(m_window->mdiArea()->subWindowList().isEmpty());
    QVERIFY(!m_window->openedForm(FormCommand::Member));

    log.acceptLoad = true;
    action("mnu_AddFolder")->trigger();
    // The next trigger makes a new form rather than reusing the discarded one.
    QCOMPARE(log.made, 2);
    QCOMPARE(log.loads, 2);
    QCOMPARE(log.shows, 1);
    QVERIFY(m_window->openedForm(FormCommand::Member));
}

void tst_MainWindow::windowsRefuseOrdinaryUsersWhateverTheRoad_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("refuses");
    // Opened by another road than the menu (the owner search opening the resident register).
    QTest::newRow("buildings") << int(FormCommand::Category) << true;
    QTest::newRow("rooms") << int(FormCommand::SubCategory) << true;
    QTest::newRow("count types") << int(FormCommand::Class) << true;
    QTest::newRow("charge items") << int(FormCommand::Subject) << true;
    QTest::newRow("resident register") << int(FormCommand::Member) << true;
    QTest::newRow("fee entry") << int(FormCommand::FeeEntry) << true;
    QTest::newRow("readings") << int(FormCommand::Readings) << true;
    QTest::newRow("import of readings") << int(FormCommand::ReadingImport) << true;
    QTest::newRow("import of residents") << int(FormCommand::MemberImport) << true;
    QTest::newRow("owner search") << int(FormCommand::Find) << false;
    QTest::newRow("fee query") << int(FormCommand::FeeQuery) << false;
    // The money windows open for an ordinary user, who only looks in them.
    QTest::newRow("payment entry") << int(FormCommand::Payment) << false;
    QTest::newRow("arrears") << int(FormCommand::Arrears) << false;
    QTest::newRow("printed bills") << int(FormCommand::Bills) << false;
    QTest::newRow("month's overview") << int(FormCommand::Collection) << false;
    // The closing windows refuse an ordinary user themselves.
    QTest::newRow("a collector's day") << int(FormCommand::DayClosing) << true;
    QTest::newRow("closing months") << int(FormCommand::MonthClosing) << true;
    QTest::newRow("lower readings") << int(FormCommand::ReadingReview) << true;
    QTest::newRow("the trail") << int(FormCommand::Trail) << true;
    QTest::newRow("late fee rules") << int(FormCommand::FeeRules) << true;
    QTest::newRow("users: the menu alone guards it") << int(FormCommand::UserSetting) << false;
}

void tst_MainWindow::windowsRefuseOrdinaryUsersWhateverTheRoad()
{
    QFETCH(int, command);
    QFETCH(bool, refuses);
    const auto cmd = FormCommand(command);
    LoginState::CurrentUserLevel = QStringLiteral("3");

    // Called directly, bypassing the menu's level check, so any refusal comes from the window's
    // own opening path.
    ChildForm* form = m_window->openForm(cmd);

    const FormLog& log = m_logs[cmd];
    if (refuses) {
        // openForm returns null when refusing.
        QVERIFY(!form);
        QCOMPARE(m_fakes.dialogs->messages(), QStringList {QStringLiteral("权限不足,无法完成此动作!")});
        QCOMPARE(log.made, 0);
        QVERIFY(m_window->mdiArea()->subWindowList().isEmpty());
    } else {
        QVERIFY(form);
        QVERIFY(m_fakes.dialogs->shown.isEmpty());
        QCOMPARE(log.loads, 1);
    }
}

void tst_MainWindow::windowIsFittedBeforeItLoads()
{
    action("mnuCategory")->trigger();
    // The window's own loading already sees it over the whole client area.
    QCOMPARE(m_logs[FormCommand::Category].sizeAtLoad, m_window->mdiArea()->viewport()->size());
    // The child's title carries the program's title suffix.
    QVERIFY(m_logs[FormCommand::Category].last->windowTitle().contains(
        QStringLiteral("- 翠湖苑小区物业管理系统 ")));
}

// The main window made smaller: a child window that filled the client area fills the smaller
// one, and one the smaller area would cut off is fitted into it again; a small one that still
// fits stays where the user put it.
void tst_MainWindow::windowsFollowTheClientArea()
{
    action("mnuCategory")->trigger();
    action("mnuSubCategory")->trigger();
    action("mnuClass")->trigger();
    // A form's parent widget is the QMdiSubWindow frame that the MDI area put it in.
    const auto frame = [this](FormCommand command) {
        return qobject_cast<QMdiSubWindow*>(m_logs[command].last->parentWidget());
    };
    QMdiSubWindow* filling = frame(FormCommand::Category);
    QMdiSubWindow* placed = frame(FormCommand::SubCategory);
    QMdiSubWindow* small = frame(FormCommand::Class);
    // The frame at 300,200 sized 600×400 reaches to 900,600, beyond the 700×500 window made below,
    // so it must be moved or shrunk. The small one reaches only 210,160 and still fits.
    placed->setGeometry(300, 200, 600, 400);
    small->setGeometry(10, 10, 200, 150);

    m_window->resize(700, 500);
    // QTRY because the MDI area only lays out again once the resize events are processed.
    QTRY_COMPARE(filling->geometry(), QRect(QPoint(0, 0), m_window->mdiArea()->viewport()->size()));
    const QRect area(QPoint(0, 0), m_window->mdiArea()->viewport()->size());
    // The client area is no wider than the window and shorter than it, since the menu bar takes
    // height.
    QVERIFY(area.width() <= 700 && area.height() < 500);
    QVERIFY(area.contains(placed->geometry()));
    QCOMPARE(small->geometry(), QRect(10, 10, 200, 150));

    // Made larger again, the filling one follows.
    m_window->resize(1000, 700);
    QTRY_COMPARE(filling->geometry(), QRect(QPoint(0, 0), m_window->mdiArea()->viewport()->size()));
    QCOMPARE(small->geometry(), QRect(10, 10, 200, 150));
}

void tst_MainWindow::missingWindowSaysSo()
{
    // A program built without the window: the menu entry says so instead of doing nothing.
    mdiFrm bare;
    bare.findChild<QAction*>(QStringLiteral("mnuSubject"))->trigger();
    // Exactly one message, the one saying the window is not yet provided. No subwindow is made.
    QCOMPARE(m_fakes.dialogs->messages().size(), 1);
    QVERIFY(m_fakes.dialogs->messages().first().contains(QStringLiteral("还没有提供")));
    QVERIFY(bare.mdiArea()->subWindowList().isEmpty());
}

// Not only database errors: whatever fails while a window loads is one message, and the program
// goes on without the window.
void tst_MainWindow::failureWhileOpeningIsOneMessage()
{
    m_logs[FormCommand::FeeQuery].throwAtLoad = true;
    // The test also fails if this exact warning, carrying the exception's text, is not logged.
    QTest::ignoreMessage(QtWarningMsg, "打开窗口: hash out of memory");
    action("mnuFkcRoom")->trigger();
    // The user sees a fixed message without the exception's text, and no subwindow is left behind.
    QCOMPARE(m_fakes.dialogs->messages(), QStringList {QStringLiteral("打开窗口失败:程序内部出错,请重试。")});
    QVERIFY(!m_window->openedForm(FormCommand::FeeQuery));
    QVERIFY(m_window->mdiArea()->subWindowList().isEmpty());

    // With the throw switched off, the same command opens normally, so the failure left no stuck
    // state.
    m_logs[FormCommand::FeeQuery].throwAtLoad = false;
    action("mnuFkcRoom")->trigger();
    QVERIFY(m_window->openedForm(FormCommand::FeeQuery));
}

void tst_MainWindow::closingClosesChildren()
{
    action("mnuCategory")->trigger();
    action("mnuKcRoom")->trigger();
    QPointer<ChildForm> a = m_logs[FormCommand::Category].last;
    QPointer<ChildForm> b = m_logs[FormCommand::FeeEntry].last;
    QVERIFY(a && b);

    // close returns true: no child window refused to close.
    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    // The children are deleted too, possibly only once events are processed.
    QTRY_VERIFY(!a && !b);
}

void tst_MainWindow::backupName()
{
    // Skipped on a server, where backups follow the server naming instead.
    SKIP_ON_SERVER("a file backup beside the file");
    // Every part with its leading zero, and the hour counted to 23.
    m_fakes.clock->when = QDateTime(QDate(2007, 3, 1), QTime(23, 5, 9));
    // An ordinary user may back up too.
    LoginState::CurrentUserLevel = QStringLiteral("3");

    // Level 3 was set just above, so an ordinary user can reach the backup.
    action("mnuCopyData")->trigger();

    // The timestamp and suffix are appended to the whole database path, extension included.
    const QString expected = m_db->path() + QStringLiteral("20070301230509数据库备份.mdb");
    QCOMPARE(backupOf(m_fakes.clock->when), expected);
    QVERIFY(QFileInfo(expected).isFile());
    QCOMPARE(m_fakes.dialogs->messages(), QStringList {QStringLiteral("备份成功!")});
    QCOMPARE(m_fakes.dialogs->shown.first().code, 64);
    // Only the database and its backup remain, so no temporary copy was left.
    QCOMPARE(folderEntries(), QStringList({QStringLiteral("Data.mdb"), QFileInfo(expected).fileName()}));
}

void tst_MainWindow::backupReplacesSameSecond()
{
    SKIP_ON_SERVER("a file backup beside the file");
    // The fake clock does not advance, so both backups below get this same name.
    const QString target = backupOf(m_fakes.clock->when);
    action("mnuCopyData")->trigger();
    // A row added between the two backups, so the copies can be told apart.
    m_db->exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES (?)"), {QStringLiteral("吨")});
    action("mnuCopyData")->trigger();

    QCOMPARE(
        m_fakes.dialogs->messages(), QStringList({QStringLiteral("备份成功!"), QStringLiteral("备份成功!")}));
    QCOMPARE(folderEntries(), QStringList({QStringLiteral("Data.mdb"), QFileInfo(target).fileName()}));
    // The second copy, which has the row, replaced the first.
    SqlConnection backup(target);
    // One row, which only the second copy has.
    QCOMPARE(backup.value(QStringLiteral("SELECT count(*) FROM tblClass")).toInt(), 1);
}

void tst_MainWindow::backupIsConsistentWhileAnotherWrites()
{
    m_db->exec(
        QStringLiteral("INSERT INTO tblCategory (CategoryName) VALUES (?)"), {QStringLiteral("一号楼")});
    m_db->exec(
        QStringLiteral("INSERT INTO tblCategory (CategoryName) VALUES (?)"), {QStringLiteral("二号楼")});
    // The program's own connection is open before the backup starts.
    QCOMPARE(modFunction::Db().State(), int(clsCurrentDb::adStateOpen));

    // Another workstation is in the middle of writing.
    SqlConnection other(m_db->path());
    // Another connection holds the write lock with an uncommitted row. The backup must contain
    // only the two committed rows.
    other.value(QStringLiteral("BEGIN IMMEDIATE"));
    other.value(
        QStringLiteral("INSERT INTO tblCategory (CategoryName) VALUES (?)"), {QStringLiteral("三号楼")});

    action("mnuCopyData")->trigger();
    const QString target = backupOf(m_fakes.clock->when);
    QCOMPARE(m_fakes.dialogs->messages(), QStringList {backupSaid(target)});
    // The backup is a SQLite file that passes its integrity check, with the rows in insertion (ID)
    // order.
    QCOMPARE(DbFile::probe(target), DbFile::Kind::SQLite);
    {
        SqlConnection backup(target);
        QCOMPARE(backup.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(backup
                     .value(QStringLiteral("SELECT group_concat(CategoryName, ',') FROM "
                                           "(SELECT CategoryName FROM tblCategory ORDER BY ID)"))
                     .toString(),
            QStringLiteral("一号楼,二号楼"));
    }
    // Committed only after the backup's connection has closed at the end of the block above.
    other.value(QStringLiteral("COMMIT"));

    // Our own connection is open again and sees the other workstation's row.
    QCOMPARE(modFunction::Db().State(), int(clsCurrentDb::adStateOpen));
    // Three rows: the program's connection is usable again and sees the other connection's commit.
    QCOMPARE(modFunction::Db().firstValue(QStringLiteral("SELECT count(*) FROM tblCategory")).toInt(), 3);
}

// Backups killed half-way left their unfinished copies beside the database; the next backup clears
// them, but never a copy another workstation may still be writing, nor a file that is not ours.
void tst_MainWindow::backupClearsWhatStoppedBackupsLeft()
{
    SKIP_ON_SERVER("what stopped backups left beside a file");
    // Built from the backup name for another date plus a 32-hex-digit .tmp suffix. This matches
    // the pattern of an unfinished copy.
    const QString stopped = backupOf(QDateTime(QDate(2026, 12, 1), QTime(9, 0)))
        + QStringLiteral(".0123456789abcdef0123456789abcdef.tmp");
    const QString fresh = backupOf(QDateTime(QDate(2026, 12, 2), QTime(9, 0)))
        + QStringLiteral(".fedcba9876543210fedcba9876543210.tmp");
    // Named after the database but not after the backup pattern, so it must survive.
    const QString notOurs = m_db->path() + QStringLiteral(".notes.tmp");
    for (const QString& path : {stopped, stopped + QStringLiteral("-journal"), fresh, notOurs}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half a copy");
        file.flush();
        // All but fresh are backdated an hour. fresh is just written, so it counts as a copy that
        // may still be in progress and must stay.
        if (path != fresh)
            QVERIFY(file.setFileTime(
                QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        file.close();
    }
    action("mnuCopyData")->trigger();
    QCOMPARE(m_fakes.dialogs->messages(), QStringList {QStringLiteral("备份成功!")});
    // The stale copy and its -journal file are gone.
    QVERIFY(!QFileInfo::exists(stopped));
    QVERIFY(!QFileInfo::exists(stopped + QStringLiteral("-journal")));
    QVERIFY(QFileInfo::exists(fresh));
    QVERIFY(QFileInfo::exists(notOurs));
    QVERIFY(QFileInfo(backupOf(m_fakes.clock->when)).isFile());
}

void tst_MainWindow::failedBackupSaysSo()
{
    // A folder already carries the backup's name: no user, root included, can replace it by a file.
    const QString target = backupOf(m_fakes.clock->when);
    // A directory under the backup's own name makes writing the backup fail.
    QVERIFY(QDir().mkdir(target));

    action("mnuCopyData")->trigger();

    const QStringList messages = m_fakes.dialogs->messages();
    QCOMPARE(messages.size(), 1);
    // Exactly one message, the backup-failed one, and no success message.
    QVERIFY2(messages.first().startsWith(QStringLiteral("数据库备份失败")), qPrintable(messages.first()));
    QVERIFY(!messages.contains(QStringLiteral("备份成功!")));
    QVERIFY(QFileInfo(target).isDir());
    // The temporary copy went again.
    QStringList entries = folderEntries();
    std::sort(entries.begin(), entries.end());
    // The folder holds only the database or settings file and the blocking directory: the
    // temporary copy was removed.
    QCOMPARE(entries, foldersEntriesAfterBackup(target));
    // The program's connection is open again after the failure.
    QCOMPARE(modFunction::Db().State(), int(clsCurrentDb::adStateOpen));
}

void tst_MainWindow::exitAndLoginAgain_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("warns");

    // Exit asks to end with 0, and only after the database was released.
    QTest::newRow("exit") << "mnu_Exit" << true << QStringList {QStringLiteral("end 0 released")} << false;
    // Re-login starts a new copy and then ends this one, both after the release.
    QTest::newRow("login again") << "mnu_LoginAgain" << true
                                 << QStringList(
                                        {QStringLiteral("start released"), QStringLiteral("end 0 released")})
                                 << false;
    // Ending without a new copy would leave the user with nothing.
    QTest::newRow("login again, no new copy")
        << "mnu_LoginAgain" << false << QStringList {QStringLiteral("start released")} << true;
}

void tst_MainWindow::exitAndLoginAgain()
{
    QFETCH(QString, action);
    QFETCH(bool, startSucceeds);
    QFETCH(QStringList, calls);
    QFETCH(bool, warns);

    // The raw pointer stays usable for reading calls while ownership passes to Seams::install.
    auto* program = new RecordingProgram(startSucceeds);
    Seams::install(std::unique_ptr<Seams::Program>(program));
    LoginState::CurrentUserLevel = QStringLiteral("3");
    modFunction::Db();
    // A shared database exists before the action, so "released" in the calls shows the action let
    // it go.
    QVERIFY(clsCurrentDb::hasShared());

    this->action(action.toLatin1().constData())->trigger();

    QCOMPARE(program->calls, calls);
    // Only a failed start raises one warning. The connection is then open again instead of staying
    // released.
    QCOMPARE(m_fakes.dialogs->messages().size(), warns ? 1 : 0);
    if (warns)
        QCOMPARE(modFunction::Db().State(), int(clsCurrentDb::adStateOpen));
}

// The windows still open after a re-login that could not start a new copy keep working: their
// record sets write through the connection, which is open again.
void tst_MainWindow::failedLoginAgainKeepsOpenSetsWriting()
{
    Seams::install(std::unique_ptr<Seams::Program>(new RecordingProgram(false)));
    // Opened before the re-login, so it belongs to the connection that is released and opened
    // again.
    RecordsetPtr rs = modFunction::Db().OpenRecordset(QStringLiteral("Select * From tblClass"));

    action("mnu_LoginAgain")->trigger();

    QCOMPARE(m_fakes.dialogs->messages().size(), 1);
    rs->AddNew();
    rs->setValue(QStringLiteral("Name"), QStringLiteral("按面积"));
    // The update goes through the reopened connection and lands in the table.
    rs->Update();
    QCOMPARE(m_db->count(QStringLiteral("tblClass")), 1);
}

void tst_MainWindow::aboutBox()
{
    frmAbout box(m_window.get());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QCOMPARE(box.windowTitle(), QStringLiteral("关于 翠湖苑小区物业管理系统"));
    QCOMPARE(
        box.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("翠湖苑小区物业管理系统"));
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("版本 1.0.0"));
    QVERIFY(!box.findChild<QLabel*>(QStringLiteral("lblDescription"))->text().isEmpty());
    QVERIFY(!box.findChild<QLabel*>(QStringLiteral("lblDisclaimer"))->text().isEmpty());
    auto* ok = box.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    QCOMPARE(ok->text(), QStringLiteral("确定"));
    QVERIFY(ok->isDefault());
    QCOMPARE(
        box.findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->text(), QStringLiteral("系统信息(&S)..."));
    // Equal minimum and maximum sizes make the box fixed in size.
    QCOMPARE(box.minimumSize(), box.maximumSize());

    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!box.isVisible());
    // "确定" is the cancel button too: Esc closes the box.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Activated so the Escape key reaches the box.
    box.activateWindow();
    QTest::keyClick(&box, Qt::Key_Escape);
    QVERIFY(!box.isVisible());
}

void tst_MainWindow::aboutSystemInfo_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("no system-information program") << false;
    QTest::newRow("hardinfo on the path") << true;
}

void tst_MainWindow::aboutSystemInfo()
{
    QFETCH(bool, installed);
    QTemporaryDir bin;
    const QString ran = bin.filePath(QStringLiteral("ran"));
    if (installed) {
        QFile script(bin.filePath(QStringLiteral("hardinfo")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // When run, the script creates the file ran: ':' does nothing, and the redirect creates
        // the file.
        script.write(QStringLiteral("#!/bin/sh\n: > '%1'\n").arg(ran).toUtf8());
        script.close();
        // Owner-executable, so it can be run from PATH.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // PATH holds only the temporary folder. The system-information program is then found only when
    // the script was written, and never elsewhere on the system.
    PathGuard path(bin.path());

    frmAbout box(m_window.get());
    box.show();
    QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("cmdSysInfo")), Qt::LeftButton);

    if (installed) {
        // The program runs as a separate process, so the test waits for its file to appear.
        QTRY_VERIFY(QFile::exists(ran));
        QVERIFY(m_fakes.dialogs->shown.isEmpty());
    } else {
        QCOMPARE(m_fakes.dialogs->messages(), QStringList {QStringLiteral("此时系统信息不可用")});
        QCOMPARE(m_fakes.dialogs->shown.first().code, 64);
    }
}

void tst_MainWindow::hiddenAboutEntry()
{
    // Never shown to users, but the entry still opens the About box modally.
    bool wasModal = false;
    // trigger does not return while the box is modal. This timer fires inside the box's own event
    // loop, checks the box is the active modal widget and rejects it.
    QTimer::singleShot(0, this, [&wasModal] {
        if (auto* box = qobject_cast<frmAbout*>(QApplication::activeModalWidget())) {
            wasModal = true;
            box->reject();
        }
    });
    action("mnu_About")->trigger();
    QVERIFY(wasModal);
    // Once closed, no frmAbout is left as a child of the main window.
    QVERIFY(!m_window->findChild<frmAbout*>());
}

ESTATE_TEST_MAIN(tst_mainwindow, tst_MainWindow)
#include "tst_mainwindow.moc"
