#include <DatabaseLocation.h>
#include <FakeSeams.h>
#include <LegacyConversion.h>
#include <LoginState.h>
#include <MainWindows.h>
#include <PasswordHash.h>
#include <SqlConnection.h>
#include <TestPrograms.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <frmLogin.h>
#include <mdiFrm.h>
#include <modFunction.h>
#include <modIni.h>

#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// An office moving from its old installation starts the program on the old program's Data.mdb.
class tst_Conversion : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    std::unique_ptr<QTemporaryDir> m_folder;

    QString oldFile() const { return m_folder->filePath(QStringLiteral("Data.mdb")); }
    QString newFile() const { return m_folder->filePath(QStringLiteral("Data(新).mdb")); }

    static QByteArray digest(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        PasswordHash::useFastParametersForTests();
    }

    void init()
    {
        m_fakes = Fakes::install();
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(QFile::copy(QStringLiteral(LEGACY_FIXTURE), oldFile()));
        QFile::setPermissions(oldFile(), QFile::ReadOwner | QFile::WriteOwner);
        modIni::setAppDirectoryForTests(m_folder->path());
        modFunction::InstallDatabaseLocator();
        clsCurrentDb::releaseShared();
        LoginState::LoginSucceeded = false;
    }

    void cleanup()
    {
        MainWindows::closeAll();
        clsCurrentDb::releaseShared();
        modIni::setAppDirectoryForTests(QString());
        m_folder.reset();
    }

    // Yes: the new database stands beside the old one, the settings file names it, the old file is
    // untouched and keeps its place, and the old users log in with their old passwords.
    void convertedOnYesAndUsedFromThenOn()
    {
        const QByteArray before = digest(oldFile());
        m_fakes.dialogs->answerMessage(6);
        frmLogin login;
        login.Form_Load();

        QVERIFY2(m_fakes.program->endCalls.isEmpty(), qPrintable(m_fakes.dialogs->messages().join(u'|')));
        const QStringList messages = m_fakes.dialogs->messages();
        QCOMPARE(messages.size(), 2);
        QVERIFY(messages[0].contains(oldFile()));
        QVERIFY(messages[0].contains(newFile()));
        QCOMPARE(m_fakes.dialogs->shown[0].code, 36);
        QVERIFY(messages[1].contains(QStringLiteral("已经转换")));
        QCOMPARE(digest(oldFile()), before);
        QCOMPARE(modIni::ReadIniValue(QStringLiteral("DataBaseFilePath")), newFile());
        QCOMPARE(modFunction::LocateDatabaseFile().text(), newFile());
        {
            SqlConnection converted(newFile());
            QCOMPARE(converted.count(QStringLiteral("tblAccount")), 40);
        }

        login.TxtUser()->setText(QStringLiteral("clerk"));
        login.txtPws()->setText(QStringLiteral("clerk888"));
        QTest::mouseClick(login.IsBOK(), Qt::LeftButton);
        QVERIFY(LoginState::LoginSucceeded);
        QCOMPARE(LoginState::CurrentUserLevel, QStringLiteral("2"));

        // The next start goes straight to the converted database, asking nothing.
        m_fakes.dialogs->clear();
        frmLogin again;
        again.Form_Load();
        QVERIFY(m_fakes.dialogs->shown.isEmpty());
    }

    // No: nothing is written, the reason is said, and the program ends, as it must without a
    // database it can use.
    void noWritesNothingAndEnds()
    {
        const QByteArray before = digest(oldFile());
        m_fakes.dialogs->answerMessage(7);
        frmLogin login;
        login.Form_Load();
        QCOMPARE(m_fakes.program->endCalls, QList<int>({0}));
        QCOMPARE(m_fakes.dialogs->messages().size(), 2);
        QVERIFY(m_fakes.dialogs->messages()[1].contains(QStringLiteral("旧版程序的格式")));
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList {QStringLiteral("Data.mdb")});
        QCOMPARE(digest(oldFile()), before);
    }

    // Nothing is written into an installation: an old file found beside an installed program is
    // converted into the user's configuration folder.
    void installedProgramConvertsIntoTheConfigurationFolder()
    {
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/applications")));
        QFile entry(prefix.filePath(QStringLiteral("share/applications/estate-office.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.close();
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(prefix.filePath(QStringLiteral("config"))));
        modIni::setAppDirectoryForTests(prefix.filePath(QStringLiteral("bin")));
        QVERIFY(modIni::IsInstalled());

        const QString target = LegacyConversion::newPathFor(prefix.filePath(QStringLiteral("bin/Data.mdb")));
        QCOMPARE(QFileInfo(target).absolutePath() + u'/', modIni::ConfigDirectory());
        QCOMPARE(QFileInfo(target).fileName(), QStringLiteral("Data(新).mdb"));
        if (config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
    }

    // A converted file's name never replaces a file that is there already.
    void newNameIsAlwaysFree()
    {
        QCOMPARE(LegacyConversion::newPathFor(oldFile()), newFile());
        QFile taken(newFile());
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        QCOMPARE(
            LegacyConversion::newPathFor(oldFile()), m_folder->filePath(QStringLiteral("Data(新)2.mdb")));
    }
};

ESTATE_TEST_MAIN(tst_conversion, tst_Conversion)
#include "tst_conversion.moc"
