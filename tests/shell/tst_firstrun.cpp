/*
 * Drives the program's first start with no database anywhere: the login window or
 * `modFunction::LocateDatabaseFile` asks for a location, offers to make a database there, asks for
 * its first super administrator and makes it. `init` builds a fresh temporary tree with program,
 * office and config folders. It points the application directory and `XDG_CONFIG_HOME` into that
 * tree and installs the locator with `DatabaseCreator::createEmpty` as maker. Each test queues its
 * dialog answers in the order the boxes are expected, then checks the recorded boxes through
 * `shownKinds`, the file made, the settings file and the login. `cleanup` fails the test if the
 * fakes recorded any dialog that had no queued answer.
 */
#include <DatabaseCreator.h>
#include <DatabaseLocation.h>
#include <FakeSeams.h>
#include <LoginState.h>
#include <MainWindows.h>
#include <NewAdministratorDialog.h>
#include <PasswordHash.h>
#include <SqlConnection.h>
#include <TestPrograms.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <frmLogin.h>
#include <mdiFrm.h>
#include <modFunction.h>
#include <modIni.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <unistd.h>

namespace {

// Exact prompt text the input box must show; the tests compare recorded prompts against it
// character for character.
const QString kPrompt = QStringLiteral("程序同一目录下没有对应数据库,请输入数据位置!");

// Expected confirmation text for a path; the `\r\n` breaks are part of the comparison.
QString question(const QString& path)
{
    return QStringLiteral("没有找到数据库文件:\r\n%1\r\n\r\n是否在这个位置新建一个数据库?").arg(path);
}

// Gives an empty array when the file cannot be opened, so a missing settings file passes a "does
// not contain" check instead of erroring.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The first start with no database anywhere: the prompt's answer names a new file, the program
// offers to make the database there, asks for its first super administrator, and that user logs in.
class tst_FirstRun : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // Owns the whole temporary tree; resetting it deletes every folder below, including the office
    // folder and any database made there.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program; // the program's folder
    QString m_office; // an existing, writable folder for the new database
    QString m_config; // the user's configuration folder for the program

    // Turns each recorded box's kind index into a word (0 message, 1 plain, 2 input, 3
    // administrator), so a run of input, Yes box and administrator dialog reads "input message
    // administrator".
    QString shownKinds() const
    {
        QStringList kinds;
        for (const FakeDialogs::Shown& s : m_fakes.dialogs->shown)
            kinds << QStringList {QStringLiteral("message"), QStringLiteral("plain"), QStringLiteral("input"),
                QStringLiteral("administrator")}[s.kind];
        return kinds.join(QLatin1Char(' '));
    }

private slots:
    void init()
    {
        // Set before any administrator's password is hashed in the test.
        PasswordHash::useFastParametersForTests();
        m_fakes = Fakes::install();
        m_dir = std::make_unique<QTemporaryDir>();
        m_program = m_dir->filePath(QStringLiteral("program"));
        m_office = m_dir->filePath(QStringLiteral("物业处"));
        m_config = m_dir->filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(m_program));
        QVERIFY(QDir().mkpath(m_office));
        // An installed program's settings then land under `m_config`, which the installed row
        // expects at `m_config/estate-office/UserDefault.ini`.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
        modIni::setAppDirectoryForTests(m_program);
        modFunction::InstallDatabaseLocator();
        // Tests may replace this maker with a failing one or with none; `cleanup` clears it again.
        modFunction::InstallDatabaseMaker(&DatabaseCreator::createEmpty);
        // These are globals; without the reset a login from an earlier test would satisfy
        // `LoginSucceeded` and the level check.
        LoginState::LoginSucceeded = false;
        LoginState::CurrentUserName.clear();
        LoginState::CurrentUserLevel.clear();
    }

    void cleanup()
    {
        MainWindows::closeAll();
        clsCurrentDb::releaseShared();
        modFunction::InstallDatabaseMaker({});
        modIni::setAppDirectoryForTests(QString());
        // The read-only row removes write permission; it is restored before `m_dir.reset()` so the
        // tree can be deleted.
        QFile::setPermissions(m_office, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Copied before the tree is removed and checked last, because a failing `QVERIFY2` returns
        // and would skip the cleanup steps above it.
        const QStringList unexpected = m_fakes.dialogs->unexpected;
        m_dir.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
    }

    // A copy run from its own folder remembers the new file beside it; an installed program in
    // the user's configuration folder, writing nothing into its own.
    void newDatabaseAtFirstStartThenItsAdministratorLogsIn_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("copy in a folder of its own") << false;
        QTest::newRow("installed program") << true;
    }

    void newDatabaseAtFirstStartThenItsAdministratorLogsIn()
    {
        QFETCH(bool, installed);
        // A `usr/bin` program folder with `usr/share/applications/estate-office.desktop` beside it
        // is the layout `modIni::IsInstalled()` accepts in the conversion test.
        if (installed) {
            m_program = m_dir->filePath(QStringLiteral("usr/bin"));
            QVERIFY(QDir().mkpath(m_program));
            QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("usr/share/applications"))));
            QFile entry(m_dir->filePath(QStringLiteral("usr/share/applications/estate-office.desktop")));
            QVERIFY(entry.open(QIODevice::WriteOnly));
            modIni::setAppDirectoryForTests(m_program);
        }
        const QString path = m_office + QStringLiteral("/Data.mdb");
        const QString password = QStringLiteral("Hy#2026新密码");
        // The answer carries blanks around it; `shown[2].prompt` equalling `path` and the file
        // appearing at `path` show that they are trimmed away.
        m_fakes.dialogs->answerInput(QStringLiteral("  ") + path + QStringLiteral(" "));
        // 6 is the Yes answer, paired that way in the conversion test's comments.
        m_fakes.dialogs->answerMessage(6);
        m_fakes.dialogs->answerAdministrator(QStringLiteral("张经理"), password, password);

        frmLogin login;
        login.Form_Load();

        // Exactly these three boxes: the prompt does not come back once a database is made.
        QCOMPARE(shownKinds(), QStringLiteral("input message administrator"));
        const QList<FakeDialogs::Shown>& shown = m_fakes.dialogs->shown;
        QCOMPARE(shown[0].prompt, kPrompt);
        QCOMPARE(shown[0].defaultAnswer, modFunction::DefaultNetworkPath());
        QCOMPARE(shown[1].prompt, question(path));
        QCOMPARE(shown[1].code, 36);
        QCOMPARE(shown[1].title, modFunction::AppTitle());
        // The administrator dialog is given the path of the database it is for.
        QCOMPARE(shown[2].prompt, path);
        QVERIFY(m_fakes.program->endCalls.isEmpty());

        // The database as the tool makes it, with the one super administrator.
        QVERIFY(QFileInfo(path).isFile());
        {
            SqlConnection db(path);
            // A new database holds one level-1 user whose password is stored only in hash form,
            // and no categories.
            QCOMPARE(db.count(QStringLiteral("tblUser")), 1);
            QCOMPARE(
                db.exec(QStringLiteral("SELECT UserName FROM tblUser")).toString(), QStringLiteral("张经理"));
            QCOMPARE(db.exec(QStringLiteral("SELECT UserLevel FROM tblUser")).toInt(), 1);
            const QString stored = db.exec(QStringLiteral("SELECT PassWord FROM tblUser")).toString();
            QVERIFY(PasswordHash::isHashForm(stored));
            QVERIFY(PasswordHash::verify(stored, password));
            QCOMPARE(db.count(QStringLiteral("tblCategory")), 0);
        }
        // Remembered in the settings file, which for an installed program is the user's own.
        const QString settings = installed ? m_config + QStringLiteral("/estate-office/UserDefault.ini")
                                           : m_program + QStringLiteral("/UserDefault.ini");
        QCOMPARE(modIni::settingsFilePath(), settings);
        QCOMPARE(modIni::ReadIniValue(QStringLiteral("DataBaseFilePath")), path);

        // The login window finds the file through the settings, and the new user gets in.
        login.show();
        // The window must be active before the click is sent; the wait fails the test if it never
        // becomes so.
        QApplication::setActiveWindow(&login);
        QVERIFY(QTest::qWaitForWindowActive(&login));
        login.TxtUser()->setText(QStringLiteral("张经理"));
        login.txtPws()->setText(password);
        QTest::mouseClick(login.IsBOK(), Qt::LeftButton);
        QVERIFY(LoginState::LoginSucceeded);
        QCOMPARE(LoginState::CurrentUserLevel, QStringLiteral("1"));
        QVERIFY(MainWindows::shown());
        // After login the shared connection is open on the new file.
        QCOMPARE(modFunction::Db().databasePath(), path);
        // Still three boxes: logging in raised no dialog.
        QCOMPARE(shown.size(), 3);

        // The password is nowhere but in the database's hash.
        QVERIFY(!readFile(settings).contains(password.toUtf8()));
        // The clear password must not appear in any box's text or default answer.
        for (const FakeDialogs::Shown& s : shown)
            QVERIFY(!s.prompt.contains(password) && !s.defaultAnswer.contains(password));
        // An installed program writes nothing into its own folder, hidden files included.
        if (installed) {
            QCOMPARE(QDir(m_program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList());
        }
    }

    // What is typed into the administrator's dialog is checked; the dialog comes back with the
    // name kept and the password fields empty until the answer will do.
    void administratorIsCheckedUntilTheAnswerWillDo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("refusal");
        // In every row the first administrator answer is refused with its message; the second
        // queued answer, " admin " with "ok" twice, is accepted.
        QTest::newRow("empty name") << QString() << QStringLiteral("pw") << QStringLiteral("pw")
                                    << QStringLiteral("超级管理员的用户名不能为空,请重新输入!");
        QTest::newRow("blank name") << QStringLiteral("   ") << QStringLiteral("pw") << QStringLiteral("pw")
                                    << QStringLiteral("超级管理员的用户名不能为空,请重新输入!");
        QTest::newRow("empty password") << QStringLiteral("admin") << QString() << QString()
                                        << QStringLiteral("密码不能为空,请重新输入!");
        QTest::newRow("passwords differ")
            << QStringLiteral("admin") << QStringLiteral("secret1") << QStringLiteral("Secret1")
            << QStringLiteral("两次输入的密码不一致,请重新输入!");
    }

    void administratorIsCheckedUntilTheAnswerWillDo()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, repeated);
        QFETCH(QString, refusal);
        const QString path = m_office + QStringLiteral("/estate.db");
        m_fakes.dialogs->answerInput(path);
        m_fakes.dialogs->answerMessage(6);
        m_fakes.dialogs->answerAdministrator(name, password, repeated);
        m_fakes.dialogs->answerAdministrator(
            QStringLiteral(" admin "), QStringLiteral("ok"), QStringLiteral("ok"));

        // Called directly, without a login window; the located text is the typed path once the
        // database is made.
        QCOMPARE(modFunction::LocateDatabaseFile().text(), path);

        // A refusal shows a message and then the administrator dialog again, so one refusal gives
        // five boxes.
        QCOMPARE(shownKinds(), QStringLiteral("input message administrator message administrator"));
        QCOMPARE(m_fakes.dialogs->shown[3].prompt, refusal);
        // 64 is the message code the refusal box must carry.
        QCOMPARE(m_fakes.dialogs->shown[3].code, 64);
        // The repeated dialog offers the name as typed, trimmed; the blank-name row gives "   ",
        // which comes back as "".
        QCOMPARE(m_fakes.dialogs->shown[4].defaultAnswer, name.trimmed());
        SqlConnection db(path);
        // A name is kept without the blanks around it, which nobody could type at the login.
        QCOMPARE(db.exec(QStringLiteral("SELECT UserName FROM tblUser")).toString(), QStringLiteral("admin"));
        QVERIFY(PasswordHash::verify(
            db.exec(QStringLiteral("SELECT PassWord FROM tblUser")).toString(), QStringLiteral("ok")));
    }

    // Where no new database is offered or made, the prompt comes back with the answer as before,
    // and nothing is left behind.
    void promptComesBackWhenNoDatabaseIsMade_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("kinds"); // the boxes before the prompt comes back
        // `situation` picks what goes wrong; `answer` holds `{office}`, replaced with the real
        // office folder at run time.
        QTest::newRow("No") << QStringLiteral("no") << QStringLiteral("{office}/Data.mdb")
                            << QStringLiteral("input message");
        QTest::newRow("administrator cancelled")
            << QStringLiteral("cancel") << QStringLiteral("{office}/Data.mdb")
            << QStringLiteral("input message administrator");
        QTest::newRow("making the file fails")
            << QStringLiteral("fails") << QStringLiteral("{office}/Data.mdb")
            << QStringLiteral("input message administrator message");
        // A missing folder, like the read-only and no-maker rows, brings the prompt straight back
        // without any message box.
        QTest::newRow("folder does not exist")
            << QString() << QStringLiteral("{office}/缺少/Data.mdb") << QStringLiteral("input");
        // A folder is said to be one before the prompt comes back.
        QTest::newRow("answer names a folder")
            << QString() << QStringLiteral("{office}") << QStringLiteral("input message");
        QTest::newRow("answer ends in a slash")
            << QString() << QStringLiteral("{office}/") << QStringLiteral("input message");
        QTest::newRow("read-only folder")
            << QStringLiteral("read-only") << QStringLiteral("{office}/Data.mdb") << QStringLiteral("input");
        QTest::newRow("no maker in this program")
            << QStringLiteral("no maker") << QStringLiteral("{office}/Data.mdb") << QStringLiteral("input");
    }

    void promptComesBackWhenNoDatabaseIsMade()
    {
        QFETCH(QString, situation);
        QFETCH(QString, answer);
        QFETCH(QString, kinds);
        // Substituted before queuing, so `defaultAnswer` can later be compared against the very
        // text that was typed.
        answer.replace(QStringLiteral("{office}"), m_office);
        m_fakes.dialogs->answerInput(answer);
        if (situation == QLatin1String("no")) {
            m_fakes.dialogs->answerMessage(7);
        } else if (situation == QLatin1String("cancel")) {
            m_fakes.dialogs->answerMessage(6);
            m_fakes.dialogs->cancelAdministrator();
        } else if (situation == QLatin1String("fails")) {
            m_fakes.dialogs->answerMessage(6);
            m_fakes.dialogs->answerAdministrator(
                QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("pw"));
            modFunction::InstallDatabaseMaker(
                [](const QString&, const QString&, const QString&, QString* error) {
                    *error = QStringLiteral("磁盘已满");
                    return false;
                });
        } else if (situation == QLatin1String("read-only")) {
            // The superuser ignores the folder's permissions, which would let the file be made and
            // break the row's expectations.
            if (::geteuid() == 0)
                QSKIP("the superuser writes into read-only folders");
            QVERIFY(QFile::setPermissions(m_office, QFile::ReadOwner | QFile::ExeOwner));
        } else if (situation == QLatin1String("no maker")) {
            modFunction::InstallDatabaseMaker({});
        }
        // The returned prompt gets an empty answer, so the locator gives up with empty text and
        // the program is ended with `endCalls` {0}.
        m_fakes.dialogs->answerInput(QString());

        QCOMPARE(modFunction::LocateDatabaseFile().text(), QString());

        QCOMPARE(shownKinds(), kinds + QStringLiteral(" input"));
        const FakeDialogs::Shown again = m_fakes.dialogs->shown.last();
        QCOMPARE(again.prompt, kPrompt);
        // The prompt comes back offering the previous answer, e.g. "{office}/" exactly as typed,
        // slash included.
        QCOMPARE(again.defaultAnswer, answer);
        if (situation == QLatin1String("fails"))
            QCOMPARE(m_fakes.dialogs->messages().last(), QStringLiteral("新建数据库失败:磁盘已满"));
        QCOMPARE(m_fakes.program->endCalls, QList<int>({0}));
        // Write permission is restored here as well as in `cleanup`, which covers tests that stop
        // earlier.
        QFile::setPermissions(m_office, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // No partial database or stray file may remain in the office folder.
        QCOMPARE(
            QDir(m_office).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // Nothing is remembered when no database was made.
        QVERIFY(!QFileInfo::exists(modIni::settingsFilePath()));
    }

    // The real dialog behind the layer: the passwords are masked, every field has its label, and
    // what was typed comes back; Cancel gives nothing.
    void realDialogMasksThePasswords_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void realDialogMasksThePasswords()
    {
        QFETCH(bool, accept);
        // Real layers show the actual `NewAdministratorDialog`; the fakes are installed again at
        // the end so `cleanup` reads fake records.
        Seams::installRealLayers();
        const QString path = m_office + QStringLiteral("/Data.mdb");

        QString title;
        QString offered;
        QStringList labels;
        QList<QLineEdit::EchoMode> modes;
        QTimer poll;
        // The dialog blocks the call below in its own event loop, so this timer, polled every 10
        // ms, finds it as the active modal widget and drives it from inside that loop.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<NewAdministratorDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            title = box->windowTitle();
            offered = box->txtAdminName()->text();
            const auto found = box->findChildren<QLabel*>();
            for (QLabel* label : found) {
                // Only labels tied to a field count, each recorded as "objectName=text".
                if (label->buddy())
                    labels << label->buddy()->objectName() + QLatin1Char('=') + label->text();
            }
            modes = {box->txtAdminName()->echoMode(), box->txtAdminPassword()->echoMode(),
                box->txtAdminPassword2()->echoMode()};
            QVERIFY(box->findChild<QLabel*>(QStringLiteral("lblIntro"))->text().contains(path));
            box->txtAdminName()->setText(QStringLiteral("张经理"));
            QTest::keyClicks(box->txtAdminPassword(), QStringLiteral("pw1"));
            QTest::keyClicks(box->txtAdminPassword2(), QStringLiteral("pw2"));
            QTest::mouseClick(accept ? box->IsBOK() : box->IsBCancel(), Qt::LeftButton);
        });
        poll.start(10);
        // After five seconds any modal widget is closed, so a dialog that is never found cannot
        // hang the test.
        QTimer::singleShot(5000, &poll, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });

        // The prefilled name "admin" must be offered in the name field; the passwords "old" must
        // not be. `keyClicks` append text, so a field still holding "old" would yield "oldpw1"
        // instead of the expected "pw1".
        Seams::NewAdministrator answer {
            QStringLiteral("admin"), QStringLiteral("old"), QStringLiteral("old")};
        QCOMPARE(Seams::dialogs().newAdministrator(nullptr, path, &answer), accept);
        QCOMPARE(title, QStringLiteral("新建数据库-") + modFunction::AppTitle());
        QCOMPARE(offered, QStringLiteral("admin"));
        QCOMPARE(modes,
            (QList<QLineEdit::EchoMode> {QLineEdit::Normal, QLineEdit::Password, QLineEdit::Password}));
        // Sorted so the comparison does not depend on the order `findChildren` returns.
        labels.sort();
        QCOMPARE(labels,
            QStringList({QStringLiteral("txtAdminName=用户名(&U):"),
                QStringLiteral("txtAdminPassword2=再输入一次密码(&R):"),
                QStringLiteral("txtAdminPassword=密码(&P):")}));
        // After Cancel the answer's contents are not checked, only the false result.
        if (accept) {
            QCOMPARE(answer.name, QStringLiteral("张经理"));
            QCOMPARE(answer.password, QStringLiteral("pw1"));
            QCOMPARE(answer.repeated, QStringLiteral("pw2"));
        }
        m_fakes = Fakes::install();
    }
};

// Defines the test program's `main` for this class, with the name `tst_firstrun`.
ESTATE_TEST_MAIN(tst_firstrun, tst_FirstRun)
#include "tst_firstrun.moc"
