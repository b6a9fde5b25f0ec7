/*
 * Drives the login window as a user would, then checks three things: the shared LoginState fields,
 * what the fake dialogs and program seams recorded, and the password column the login leaves in
 * the test database. Each test starts in init, which makes a fresh test database the shared one,
 * installs fresh fakes, clears LoginState and adds admin at level 1 and clerk at level 2, whose
 * password the tests read back as plain text. openLogin loads and shows the window in the
 * program's order. attempt types a name and password and clicks the login button, so most tests
 * are a series of attempts followed by checks.
 */
#include <FakeSeams.h>
#include <LoginState.h>
#include <MainWindows.h>
#include <PasswordHash.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <frmLogin.h>
#include <mdiFrm.h>
#include <modIni.h>

#include <IniFile.h>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The login window driven as a user drives it.
class tst_Login : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Replaced in init by Fakes::install. Tests read dialogs->shown for the message boxes the
    // login raised and program->endCalls for the exit codes it asked for, instead of real dialogs
    // appearing or the run ending.
    Fakes m_fakes {};

    // Form_Load runs before show, as in the program. The window is then made active and waited
    // for, because the focus checks (name box focused, password box focused after a failure) only
    // hold in an active window. A window that does not activate only warns, so a test that relies
    // on focus fails at its own check.
    std::unique_ptr<frmLogin> openLogin()
    {
        auto login = std::make_unique<frmLogin>();
        login->Form_Load();
        login->show();
        QApplication::setActiveWindow(login.get());
        if (!QTest::qWaitForWindowActive(login.get()))
            qWarning("login window not active");
        return login;
    }

    void attempt(frmLogin* login, const QString& name, const QString& password)
    {
        // The texts are set directly rather than typed, so no key handling runs before the click.
        // TxtUser is reached through its inner line edit txtText1 wherever real key events or
        // focus are needed.
        login->TxtUser()->setText(name);
        login->txtPws()->setText(password);
        QTest::mouseClick(login->IsBOK(), Qt::LeftButton);
    }

private slots:
    // Order matters: the database must be the shared one before users are added and before any
    // window opens. LoginState holds static fields shared by the whole run, so without the clears
    // a previous test's success or user name would carry over.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->useAsShared();
        m_fakes = Fakes::install();
        LoginState::LoginSucceeded = false;
        LoginState::CurrentUserName.clear();
        LoginState::CurrentUserLevel.clear();
        m_db->addUser(QStringLiteral("admin"), QStringLiteral("Hy#2007adm"), 1);
        m_db->addUser(QStringLiteral("clerk"), QStringLiteral("clerk888"), 2, true);
    }
    void cleanup()
    {
        // Main windows shown by a successful login are closed while the database they were opened
        // on still exists, then the database goes.
        MainWindows::closeAll();
        m_db.reset();
    }

    void windowIsCaptionedTopmostAndEmpty()
    {
        auto login = openLogin();
        // The comparison is exact, so the trailing space in the title is part of what the window
        // must show.
        QCOMPARE(login->windowTitle(), QStringLiteral("用户登陆-- 翠湖苑小区物业管理系统 "));
        QVERIFY(login->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // With no close-button hint, the title bar offers no way out besides Cancel or a login.
        QVERIFY(!login->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(login->TxtUser()->text(), QString());
        QCOMPARE(login->txtPws()->echoMode(), QLineEdit::Password);
        // Each character shows as "*", as in user management.
        login->txtPws()->setText(QStringLiteral("ab"));
        QCOMPARE(login->txtPws()->displayText(), QStringLiteral("**"));
        login->txtPws()->clear();
        // After openLogin the caret is in the name box's inner edit.
        QVERIFY(login->TxtUser()->txtText1()->hasFocus());
        // Enter in the name moves on to the password, which selects what it holds.
        login->txtPws()->setText(QStringLiteral("old"));
        // keyClicks types into the inner edit so the window's own key handling runs, unlike
        // attempt, which sets the text directly.
        QTest::keyClicks(login->TxtUser()->txtText1(), QStringLiteral("admin"));
        QTest::keyClick(login->TxtUser()->txtText1(), Qt::Key_Return);
        // QTRY because the focus move and the selection may only take effect once events are
        // processed.
        QTRY_VERIFY(login->txtPws()->hasFocus());
        QTRY_COMPARE(login->txtPws()->selectedText(), QStringLiteral("old"));
        // Enter in the name box must neither log in nor raise any message.
        QVERIFY(!LoginState::LoginSucceeded);
        QVERIFY(m_fakes.dialogs->shown.isEmpty());
    }

    void tenFailuresEndTheProgram()
    {
        auto login = openLogin();
        // The count covers every attempt of the run, whatever name was typed.
        const QStringList names
            = {QStringLiteral("admin"), QStringLiteral("nobody"), QStringLiteral("clerk")};
        // Names rotate by i % 3: attempt 1 uses nobody, 2 clerk, 3 admin, and so on. Unknown and
        // known names therefore count alike. After attempt i the prompt reports 10 - i chances,
        // e.g. 9 after the first and 1 after the ninth.
        for (int i = 1; i <= 9; ++i) {
            attempt(login.get(), names[i % 3], QStringLiteral("wrong"));
            QCOMPARE(m_fakes.dialogs->shown.last().prompt,
                QStringLiteral("您输入的用户或密码不正确,请重新输入!\r\n还有%1机会!").arg(10 - i));
            QCOMPARE(m_fakes.dialogs->shown.last().code, 64);
            QCOMPARE(m_fakes.dialogs->shown.last().title, QStringLiteral("- 翠湖苑小区物业管理系统 "));
            // Nothing asks the program to end before the tenth failure.
            QVERIFY(m_fakes.program->endCalls.isEmpty());
        }
        // After a failure the password box has focus with its whole text selected, so the next
        // entry replaces it.
        QVERIFY(login->txtPws()->hasFocus());
        QCOMPARE(login->txtPws()->selectedText(), QStringLiteral("wrong"));

        // The tenth failure uses a real name with a wrong password; it still ends the run.
        attempt(login.get(), QStringLiteral("admin"), QStringLiteral("still wrong"));
        QCOMPARE(m_fakes.dialogs->shown.last().prompt,
            QStringLiteral(
                "连续10没输入正确的用户名或密码,请重新开启程序运行,若在次无法成功登入,请与管理员联系!"));
        // endNow was asked for exactly once, with exit code 0.
        QCOMPARE(m_fakes.program->endCalls, QList<int>({0}));
        QVERIFY(!LoginState::LoginSucceeded);
    }

    void nameInOtherLetterCaseIsAccepted()
    {
        auto login = openLogin();
        attempt(login.get(), QStringLiteral("ADMIN"), QStringLiteral("Hy#2007adm"));
        QVERIFY(m_fakes.dialogs->shown.isEmpty());
        QVERIFY(LoginState::LoginSucceeded);
        // The user name is kept as typed, not as spelled in the table.
        QCOMPARE(LoginState::CurrentUserName, QStringLiteral("ADMIN"));
        QCOMPARE(LoginState::CurrentUserLevel, QStringLiteral("1"));
        // A success hides the login window, shows the main windows and writes the typed name to
        // the settings file under UserName.
        QVERIFY(!login->isVisible());
        QVERIFY(MainWindows::shown());
        QCOMPARE(modIni::ReadIniValue(QStringLiteral("UserName")), QStringLiteral("ADMIN"));
    }

    void passwordLetterCaseCounts()
    {
        auto login = openLogin();
        attempt(login.get(), QStringLiteral("admin"), QStringLiteral("hy#2007ADM"));
        // failedAttempts rises by one per wrong-case password, whether the stored value is a hash
        // (admin) or plain text (clerk).
        QCOMPARE(login->failedAttempts(), 1);
        attempt(login.get(), QStringLiteral("clerk"), QStringLiteral("CLERK888"));
        QCOMPARE(login->failedAttempts(), 2);
        QVERIFY(!LoginState::LoginSucceeded);
        // A failed plain match leaves the stored value alone.
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT PassWord FROM tblUser WHERE UserName = 'clerk'")).toString(),
            QStringLiteral("clerk888"));
    }

    void plainPasswordIsReplacedByItsHashAtFirstLogin()
    {
        {
            auto login = openLogin();
            login->TxtUser()->setText(QStringLiteral("clerk"));
            login->txtPws()->setText(QStringLiteral("clerk888"));
            // Enter in the password box acts as the login button.
            login->txtPws()->setFocus();
            // No click here: only the Enter key in the password box triggers the login.
            QTest::keyClick(login->txtPws(), Qt::Key_Return);
            QVERIFY(LoginState::LoginSucceeded);
            QCOMPARE(LoginState::CurrentUserLevel, QStringLiteral("2"));
        }
        // Read after the inner scope has destroyed the first window, so the upgrade has already
        // been written.
        const QString stored
            = m_db->exec(QStringLiteral("SELECT PassWord FROM tblUser WHERE UserName = 'clerk'")).toString();
        QVERIFY(PasswordHash::isHashForm(stored));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("clerk888")));

        // The next run checks the hash.
        MainWindows::closeAll();
        // LoginState is reset by hand so that the second success can be told apart from the first.
        LoginState::LoginSucceeded = false;
        auto again = openLogin();
        // Typing the stored hash as the password fails: the stored value is checked as a hash, not
        // compared as text.
        attempt(again.get(), QStringLiteral("clerk"), stored);
        QVERIFY(!LoginState::LoginSucceeded);
        attempt(again.get(), QStringLiteral("clerk"), QStringLiteral("clerk888"));
        QVERIFY(LoginState::LoginSucceeded);
    }

    void ambiguousOrEmptyRowsAreNeverAccepted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        // twin and TWIN both exist, so a name lookup that ignores letter case finds two rows.
        QTest::newRow("name held twice") << QStringLiteral("twin") << QStringLiteral("same");
        // Matched against the nopass row, whose PassWord column is NULL.
        QTest::newRow("null password") << QStringLiteral("nopass") << QString();
        // An empty entry against admin's real password.
        QTest::newRow("empty typed against a real password") << QStringLiteral("admin") << QString();
    }
    void ambiguousOrEmptyRowsAreNeverAccepted()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        m_db->addUser(QStringLiteral("twin"), QStringLiteral("same"), 3);
        m_db->addUser(QStringLiteral("TWIN"), QStringLiteral("same"), 3);
        m_db->exec(QStringLiteral(
            "INSERT INTO tblUser (UserID, UserName, PassWord, UserLevel) VALUES (3, 'nopass', NULL, 3)"));
        auto login = openLogin();
        attempt(login.get(), name, password);
        QVERIFY(!LoginState::LoginSucceeded);
        // Each of these refusals counts as exactly one failed attempt.
        QCOMPARE(login->failedAttempts(), 1);
    }

    void emptyStoredPasswordMatchesOnlyAnEmptyEntry()
    {
        // An empty string stored in the clear, which is not the same as the NULL of the nopass
        // row.
        m_db->addUser(QStringLiteral("blank"), QStringLiteral(""), 3, true);
        auto login = openLogin();
        attempt(login.get(), QStringLiteral("blank"), QStringLiteral("x"));
        QVERIFY(!LoginState::LoginSucceeded);
        // A null QString entry matches the empty stored password. The success then replaces the
        // stored value with its hash form.
        attempt(login.get(), QStringLiteral("blank"), QString());
        QVERIFY(LoginState::LoginSucceeded);
        QVERIFY(PasswordHash::isHashForm(
            m_db->exec(QStringLiteral("SELECT PassWord FROM tblUser WHERE UserName = 'blank'")).toString()));
    }

    void missingDatabaseIsAskedForBeforeTheWindowShows()
    {
        // The program folder set next is an empty temporary directory, so the program finds no
        // database beside itself.
        TestDatabase elsewhere(QStringLiteral("estate.db"));
        QTemporaryDir programFolder;
        modIni::setAppDirectoryForTests(programFolder.path());
        // The fake input box answers with empty text, as if the user gave no location.
        m_fakes.dialogs->answerInput(QString());
        frmLogin login;
        // Form_Load alone, without show: the question must come during loading. The window then
        // stays hidden and the program is asked to end with 0.
        login.Form_Load();
        QCOMPARE(m_fakes.dialogs->shown.size(), 1);
        QCOMPARE(m_fakes.dialogs->shown.first().prompt,
            QStringLiteral("程序同一目录下没有对应数据库,请输入数据位置!"));
        QCOMPARE(m_fakes.program->endCalls, QList<int>({0}));
        QVERIFY(!login.isVisible());
    }

    // A level the program does not know would pass the rules meant for administrators.
    void unknownLevelIsRefusedWithoutCountingAnAttempt_data()
    {
        // 0 and 7 lie outside the levels 1 to 3 the other tests use. The empty row stores NULL.
        QTest::addColumn<QString>("level");
        QTest::newRow("0") << QStringLiteral("0");
        QTest::newRow("7") << QStringLiteral("7");
        QTest::newRow("empty") << QString();
    }
    void unknownLevelIsRefusedWithoutCountingAnAttempt()
    {
        QFETCH(QString, level);
        m_db->addUser(QStringLiteral("odd"), QStringLiteral("pw"), 1);
        // An empty level binds a null QVariant, so the column becomes NULL rather than 0.
        m_db->exec(QStringLiteral("UPDATE tblUser SET UserLevel = ? WHERE UserName = 'odd'"),
            {level.isEmpty() ? QVariant() : QVariant(level.toInt())});
        auto login = openLogin();
        attempt(login.get(), QStringLiteral("odd"), QStringLiteral("pw"));
        QVERIFY(!LoginState::LoginSucceeded);
        // A refusal for the level is not counted toward the ten failures.
        QCOMPARE(login->failedAttempts(), 0);
        // Exactly one message, the one about an invalid user level. The window stays open for
        // another try, and no main window appears.
        QCOMPARE(m_fakes.dialogs->messages().size(), 1);
        QVERIFY(m_fakes.dialogs->messages().first().contains(QStringLiteral("用户级别无效")));
        QVERIFY(login->isVisible());
        QVERIFY(!MainWindows::shown());
    }

    // A database that cannot take the upgrade to the hash form (held by another workstation,
    // or read-only) does not keep a user with the right password out.
    void plainPasswordLogsInWhenTheUpgradeCannotBeWritten()
    {
        // The busy timeout is shortened so the blocked upgrade write gives up quickly. BEGIN
        // IMMEDIATE on the test's own connection holds the write lock, so storing the hash cannot
        // succeed during the attempt.
        clsCurrentDb::setBusyTimeout(100);
        m_db->exec(QStringLiteral("BEGIN IMMEDIATE"));
        auto login = openLogin();
        attempt(login.get(), QStringLiteral("clerk"), QStringLiteral("clerk888"));
        // The lock is released and the timeout restored before any check, so a failing QVERIFY,
        // which returns at once, cannot leave them in place for later tests.
        m_db->exec(QStringLiteral("ROLLBACK"));
        clsCurrentDb::setBusyTimeout(15000);
        QVERIFY(LoginState::LoginSucceeded);
        // The failed write raises no message, and the stored value stays plain text.
        QVERIFY(m_fakes.dialogs->shown.isEmpty());
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT PassWord FROM tblUser WHERE UserName = 'clerk'")).toString(),
            QStringLiteral("clerk888"));

        // The next login tries again and succeeds.
        MainWindows::closeAll();
        LoginState::LoginSucceeded = false;
        auto again = openLogin();
        // With the lock gone, the next login stores the hash form.
        attempt(again.get(), QStringLiteral("clerk"), QStringLiteral("clerk888"));
        QVERIFY(LoginState::LoginSucceeded);
        QVERIFY(PasswordHash::isHashForm(
            m_db->exec(QStringLiteral("SELECT PassWord FROM tblUser WHERE UserName = 'clerk'")).toString()));
    }

    // Every refusal costs one password check, so the time of the answer does not tell whether
    // the name exists.
    void everyRefusalCostsOneHashCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("unknown name") << QStringLiteral("nobody") << QStringLiteral("x");
        QTest::newRow("wrong password") << QStringLiteral("admin") << QStringLiteral("x");
        QTest::newRow("wrong password kept in the clear") << QStringLiteral("clerk") << QStringLiteral("x");
        // Two rows match the name, so neither is accepted.
        QTest::newRow("name held twice") << QStringLiteral("twin") << QStringLiteral("same");
        // The stored password is NULL, so there is no real hash to check.
        QTest::newRow("null password") << QStringLiteral("nopass") << QStringLiteral("x");
    }
    void everyRefusalCostsOneHashCheck()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        m_db->addUser(QStringLiteral("twin"), QStringLiteral("same"), 3);
        m_db->addUser(QStringLiteral("TWIN"), QStringLiteral("same"), 3);
        m_db->exec(QStringLiteral(
            "INSERT INTO tblUser (UserID, UserName, PassWord, UserLevel) VALUES (3, 'nopass', NULL, 3)"));
        auto login = openLogin();
        // Whatever dummyHash costs the first time falls before the count is read, so only the
        // attempt's own checks are measured.
        PasswordHash::dummyHash(); // made once per run, before the attempt is counted
        const int before = PasswordHash::verificationCount();
        attempt(login.get(), name, password);
        // Exactly one verification per refusal, whatever the reason: unknown name, wrong hash,
        // wrong plain password, two matching rows or a NULL password.
        QCOMPARE(PasswordHash::verificationCount() - before, 1);
        QVERIFY(!LoginState::LoginSucceeded);
    }

    // The caret is placed when the window first shows; coming back to the window later (after a
    // message box, or from another program) leaves it where it is.
    void focusIsPlacedOnceWhenTheWindowShows()
    {
        auto login = openLogin();
        QVERIFY(login->TxtUser()->txtText1()->hasFocus());
        // An empty name with a password fails and moves the caret to the password box.
        attempt(login.get(), QString(), QStringLiteral("x"));
        QVERIFY(login->txtPws()->hasFocus());
        // With the name cleared, a window that placed the caret again on each activation would
        // send it back to the name box. The last check shows it stays in the password box.
        login->TxtUser()->setText(QString());

        // A second top-level window takes activation, then the login window gets it back.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.hide();
        QApplication::setActiveWindow(login.get());
        QVERIFY(QTest::qWaitForWindowActive(login.get()));
        QVERIFY(login->txtPws()->hasFocus());
    }

    void cancelEndsTheProgram()
    {
        auto login = openLogin();
        // Cancel asks the program to end with 0, with no login and no main window.
        QTest::mouseClick(login->IsBCancel(), Qt::LeftButton);
        QCOMPARE(m_fakes.program->endCalls, QList<int>({0}));
        QVERIFY(!LoginState::LoginSucceeded);
        QVERIFY(!MainWindows::shown());
    }

    void unreadableDatabaseGivesOneClearMessage()
    {
        // No shared test database remains. The program folder below holds only a file named
        // Data.mdb that contains plain text.
        m_db.reset();
        QTemporaryDir folder;
        QFile text(folder.filePath(QStringLiteral("Data.mdb")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a database");
        text.close();
        modIni::setAppDirectoryForTests(folder.path());
        auto login = openLogin();
        attempt(login.get(), QStringLiteral("admin"), QStringLiteral("Hy#2007adm"));
        // Exactly one message, starting with the login-failed prefix.
        QCOMPARE(m_fakes.dialogs->shown.size(), 1);
        QVERIFY(m_fakes.dialogs->shown.first().prompt.startsWith(QStringLiteral("登录失败:")));
        // The failure is not counted as an attempt.
        QCOMPARE(login->failedAttempts(), 0);
        // Clears the folder override so later tests use the default location again.
        modIni::setAppDirectoryForTests(QString());
    }
};

ESTATE_TEST_MAIN(tst_login, tst_Login)
#include "tst_login.moc"
