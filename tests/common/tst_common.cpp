/*
 * Tests the program's shared helpers with Qt Test: reading and writing the settings file and
 * choosing where it lives, finding the database file through a scripted prompt, stamping window
 * captions, reading full-width numbers, message and input boxes, required-field checks, lookups
 * and combo fillers, window placement, twips and the user level. Each test gets a fresh temporary
 * folder from init, with fake dialog and program layers installed so prompts are answered from
 * queued replies. Each data-driven test pairs a _data function that builds rows with a same-named
 * function that fetches and checks them. Rows name paths by placeholders that expand turns into
 * real paths, because the temporary folder is known only at run time. cleanup releases the shared
 * database, resets the program folder and fails the test if the fake dialogs recorded an
 * unexpected box.
 */
#include <DatabaseLocation.h>
#include <DbError.h>
#include <FakeSeams.h>
#include <IniFile.h>
#include <LoginState.h>
#include <Numbers.h>
#include <PgCluster.h>
#include <RequiredTextField.h>
#include <Seams.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <Twips.h>
#include <clsCurrentDb.h>
#include <modFrmConfig.h>
#include <modFunction.h>
#include <modIni.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// The section the expected file contents show modIni using; tests that call IniFile directly pass
// it so both paths read and write the same place.
const QString kSection = QStringLiteral("UserDefault");
// The label the database prompt must carry; locateDatabaseFile checks each input box against it
// and realInputBox passes it to the real box.
const QString kPrompt = QStringLiteral("程序同一目录下没有对应数据库,请输入数据位置!");

// A database path on a share with Chinese folder names: far longer than the 78 bytes the old
// program kept of a settings value.
QString longTail()
{
    // Returned without a root so expand can hang it under the test folder ({long}) and data rows
    // can hang it under /mnt/; each Chinese character takes three bytes in UTF-8, which makes the
    // path long in bytes.
    return QStringLiteral(
        "翠湖苑物业管理处/财务科共享资料/二〇〇七年度收费数据库备份与当前使用的数据库/Data.mdb");
}

// A file that cannot be opened yields a null array, so a missing settings file compares equal to
// QByteArray() and to an earlier readFile of the same missing file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so rows can place files several levels deep, such as
    // usr/share/applications under the test folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // On failure QVERIFY2 records it with the path and returns from this helper only; the calling
    // test goes on.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// A control of the program's own that takes part in the required-field check as a text field,
// as the validated text field does: the text and the focus belong to an inner line edit.
class OwnTextField : public QWidget, public RequiredTextField
{
public:
    // The inner edit is a child of this widget, so the field's widget tree owns and deletes it.
    explicit OwnTextField(QWidget* parent)
        : QWidget(parent)
        , edit(new QLineEdit(this))
    {
    }
    // The check reads the inner edit's text, so filling edit is what makes the field count as
    // filled.
    QString fieldText() const override { return edit->text(); }
    // The test expects focus to land on this inner edit, not on the outer widget, when the field
    // is reported empty.
    void focusField() override { edit->setFocus(Qt::OtherFocusReason); }
    // Public so the test can type into it and compare the focused widget with it.
    QLineEdit* edit;
};

} // namespace

// Per-test state is rebuilt by init and torn down by cleanup, so no file, folder or scripted reply
// outlives one test row.
class tst_Common : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // Recreated in init; resetting it in cleanup deletes the whole tree, including the program,
    // config and elsewhere folders.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Tests that move it (usr/bin, gone, afile) must call setAppDirectoryForTests again so modIni
    // sees the same folder.
    QString m_program; // the program's folder, without the final "/"

    // Always the file beside the program, even in layouts where modIni keeps settings in the
    // configuration folder; those tests build the config path themselves.
    QString iniPath() const { return m_program + QStringLiteral("/UserDefault.ini"); }

    // Paths in the test's folder that the tables below name by placeholder.
    QString expand(QString text) const
    {
        // All placeholder files live under one folder apart from the program folder, so a stored
        // path never matches Data.mdb beside the program by accident.
        const QString other = m_dir->filePath(QStringLiteral("elsewhere"));
        // AppDirectory ends in "/", so "{app}Data.mdb" becomes for example
        // "<test>/program/Data.mdb" with no doubled slash.
        text.replace(QStringLiteral("{app}"), modIni::AppDirectory());
        text.replace(QStringLiteral("{other}"), other + QStringLiteral("/Data.mdb"));
        text.replace(QStringLiteral("{gone}"), other + QStringLiteral("/gone.mdb"));
        text.replace(QStringLiteral("{folder}"), other);
        text.replace(QStringLiteral("{long}"), other + QLatin1Char('/') + longTail());
        // {net} stands for the default answer the database prompt offers when nothing better is
        // known.
        text.replace(QStringLiteral("{net}"), modFunction::DefaultNetworkPath());
        return text;
    }

private slots:
    // Runs before every test row, so each row starts from new fakes, a new temporary folder and an
    // empty program folder.
    void init()
    {
        // The returned handles let tests queue answers on m_fakes.dialogs, read what was shown,
        // and count end calls on m_fakes.program.
        m_fakes = Fakes::install();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_program = m_dir->filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(m_program));
        // From here on modIni treats the temporary program folder as the executable's folder.
        modIni::setAppDirectoryForTests(m_program);
        // The user's configuration folder, for an installed or read-only program.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("config"))));
    }

    // Runs after every row, also after a failed one.
    void cleanup()
    {
        // Drops any shared database connection a test opened before the next row installs its own.
        clsCurrentDb::releaseShared();
        // An empty folder makes AppDirectory fall back to the executable's folder, as
        // appDirectory's last row shows.
        modIni::setAppDirectoryForTests(QString());
        // Tests of the real boxes put the real layer back in place of the fakes.
        const bool faked = &Seams::dialogs() == m_fakes.dialogs;
        // Only read while the fake layer is still in place; tests of the real boxes replace it,
        // and then there is no list of unexpected boxes to check.
        const QStringList unexpected = faked ? m_fakes.dialogs->unexpected : QStringList();
        m_dir.reset();
        // Checked after the reset so the temporary folder is removed even when this verification
        // fails and returns early.
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
    }

    // ---- The settings file ----------------------------------------------------------------

    void readIniValue_data()
    {
        QTest::addColumn<QByteArray>("content"); // a null array: no file at all
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // Rows below show the reader's rules: names of sections and keys match in any letter case,
        // a BOM and CRLF endings are accepted, blanks around name and value are dropped, lines
        // starting with ; or # are comments, only keys inside UserDefault count, and the first of
        // two equal keys wins.
        const QString path = QStringLiteral("DataBaseFilePath");
        const QString user = QStringLiteral("UserName");
        // A null content means no file is written at all, which must read as empty rather than
        // fail.
        QTest::newRow("no file") << QByteArray() << path << QString();
        QTest::newRow("no section") << QByteArray("[Other]\nDataBaseFilePath=/srv/Data.mdb\n") << path
                                    << QString();
        QTest::newRow("no key") << QByteArray("[UserDefault]\nUserName=张三\n") << path << QString();
        QTest::newRow("empty value") << QByteArray("[UserDefault]\nUserName=\n") << user << QString();
        QTest::newRow("plain") << QByteArray(
            "[UserDefault]\nDataBaseFilePath=/srv/物业/Data.mdb\nUserName=张三\n")
                               << user << QStringLiteral("张三");
        QTest::newRow("names ignore letter case")
            << QByteArray("[userdefault]\ndatabasefilepath=/srv/Data.mdb\n") << path
            << QStringLiteral("/srv/Data.mdb");
        // The three bytes before the section header are the UTF-8 byte order mark; the header must
        // still be found.
        QTest::newRow("BOM and CRLF") << QByteArray("\xEF\xBB\xBF[UserDefault]\r\nUserName=admin\r\nX=1\r\n")
                                      << user << QStringLiteral("admin");
        QTest::newRow("blanks around name and value")
            << QByteArray("  [ UserDefault ]\n  UserName =  李四  \n") << user << QStringLiteral("李四");
        QTest::newRow("comments are not keys")
            << QByteArray("[UserDefault]\n;UserName=old\n# UserName=older\nUserName=new\n") << user
            << QStringLiteral("new");
        // UserName appears before any section, in [Other] and in [Later], but never inside
        // [UserDefault], so the result is empty.
        QTest::newRow("only its own section")
            << QByteArray("UserName=global\n[Other]\nUserName=other\n[UserDefault]\nDataBaseFilePath=/"
                          "x\n[Later]\nUserName=later\n")
            << user << QString();
        QTest::newRow("first of two") << QByteArray("[UserDefault]\nUserName=first\nUserName=second\n")
                                      << user << QStringLiteral("first");
        // Only whole lines are comments; a ; or # inside a value stays part of the value.
        QTest::newRow("comment marks inside a value")
            << QByteArray("[UserDefault]\nDataBaseFilePath=/srv/a;b#c/Data.mdb\n") << path
            << QStringLiteral("/srv/a;b#c/Data.mdb");
        // Only the first = splits name from value; later ones stay in the value.
        QTest::newRow("equals sign in value")
            << QByteArray("[UserDefault]\nDataBaseFilePath=/srv/a=b/Data.mdb\n") << path
            << QStringLiteral("/srv/a=b/Data.mdb");
        // Backslashes are not escapes: a UNC-style path reads back exactly as stored.
        QTest::newRow("windows path taken literally")
            << QByteArray("[UserDefault]\nDataBaseFilePath=\\\\server\\share\\Data.mdb\n") << path
            << QStringLiteral("\\\\server\\share\\Data.mdb");
        // A file from an old Windows installation, in the Chinese ANSI code page.
        QTest::newRow("GBK file from Windows") << QByteArray(
            "[UserDefault]\r\nDataBaseFilePath=D:\\\xCE\xEF\xD2\xB5\\Data.mdb\r\nUserName="
            "\xD5\xC5\xC8\xFD\r\n") << user << QStringLiteral("张三");
        // The file's bytes are not UTF-8, and the expected value shows the reader decoding them in
        // the Chinese ANSI code page, path included.
        QTest::newRow("GBK path") << QByteArray(
            "[UserDefault]\r\nDataBaseFilePath=D:\\\xCE\xEF\xD2\xB5\\Data.mdb\r\n")
                                  << path << QStringLiteral("D:\\物业\\Data.mdb");
        const QString longValue = QStringLiteral("/mnt/") + longTail();
        // Guards the row's premise, so a shorter longTail cannot quietly turn this into an
        // ordinary row.
        QVERIFY(longValue.toUtf8().size() > 78);
        QTest::newRow("long value read whole")
            << (QByteArray("[UserDefault]\r\nDataBaseFilePath=") + longValue.toUtf8() + "\r\n") << path
            << longValue;
    }

    void readIniValue()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // A null array means no file, so both readers below meet a missing file.
        if (!content.isNull())
            writeFile(iniPath(), content);
        // The modIni wrapper and IniFile::read with the explicit path and section must give the
        // same answer for every row.
        QCOMPARE(modIni::ReadIniValue(key), expected);
        QCOMPARE(IniFile::read(iniPath(), kSection, key), expected);
        // Reading never writes.
        QCOMPARE(QFileInfo::exists(iniPath()), !content.isNull());
    }

    void writeIniValue_data()
    {
        QTest::addColumn<QByteArray>("before"); // a null array: no file yet
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // Rows below show the writer's rules: a missing section is appended after a blank line, a
        // new key goes at the end of its section, an earlier key is rewritten in place in the
        // caller's spelling, comments and the file's line endings are kept, and a GBK file is
        // written back as UTF-8.
        QTest::newRow("creates file, section and key")
            << QByteArray() << QStringLiteral("DataBaseFilePath") << QStringLiteral("/srv/Data.mdb")
            << QByteArray("[UserDefault]\nDataBaseFilePath=/srv/Data.mdb\n");
        QTest::newRow("adds the section after the others")
            << QByteArray("; 设置\n[Other]\nA=1\n") << QStringLiteral("UserName") << QStringLiteral("张三")
            << QByteArray("; 设置\n[Other]\nA=1\n\n[UserDefault]\nUserName=张三\n");
        // The new key lands after DataBaseFilePath=/a and before the blank line that separates
        // [Other], not at the end of the file.
        QTest::newRow("adds the key inside its section")
            << QByteArray("[UserDefault]\nDataBaseFilePath=/a\n\n[Other]\nA=1\n")
            << QStringLiteral("UserName") << QStringLiteral("张三")
            << QByteArray("[UserDefault]\nDataBaseFilePath=/a\nUserName=张三\n\n[Other]\nA=1\n");
        // The section header keeps its lowercase, but the rewritten key takes the caller's
        // spelling and loses the blanks around =; the comment above it survives.
        QTest::newRow("replaces the earlier value, whatever its letter case")
            << QByteArray("[userdefault]\n; 数据库位置\ndatabasefilepath = /old\nUserName=张三\n")
            << QStringLiteral("DataBaseFilePath") << QStringLiteral("/new")
            << QByteArray("[userdefault]\n; 数据库位置\nDataBaseFilePath=/new\nUserName=张三\n");
        QTest::newRow("keeps BOM and CRLF")
            << QByteArray("\xEF\xBB\xBF[UserDefault]\r\nUserName=a\r\n[Other]\r\nB=2\r\n")
            << QStringLiteral("UserName") << QStringLiteral("b")
            << QByteArray("\xEF\xBB\xBF[UserDefault]\r\nUserName=b\r\n[Other]\r\nB=2\r\n");
        // The file has no final line break, so the writer ends B=2 with CRLF before adding a blank
        // line and the new section.
        QTest::newRow("CRLF for a new section too")
            << QByteArray("[Other]\r\nB=2") << QStringLiteral("UserName") << QStringLiteral("b")
            << QByteArray("[Other]\r\nB=2\r\n\r\n[UserDefault]\r\nUserName=b\r\n");
        QTest::newRow("same key of another section kept")
            << QByteArray("[Other]\nUserName=x\n[UserDefault]\nUserName=y\n") << QStringLiteral("UserName")
            << QStringLiteral("z") << QByteArray("[Other]\nUserName=x\n[UserDefault]\nUserName=z\n");
        QTest::newRow("windows path kept literally")
            << QByteArray() << QStringLiteral("DataBaseFilePath")
            << QStringLiteral("\\\\server\\share\\Data.mdb")
            << QByteArray("[UserDefault]\nDataBaseFilePath=\\\\server\\share\\Data.mdb\n");
        // Every line, the comment included, is re-encoded, not just the changed one; the CRLF
        // endings stay.
        QTest::newRow("GBK file written back whole as UTF-8")
            << QByteArray("; "
                          "\xC9\xE8\xD6\xC3\r\n[UserDefault]\r\nDataBaseFilePath=D:\\\xCE\xEF\xD2\xB5\\Data."
                          "mdb\r\nUserName=x\r\n")
            << QStringLiteral("UserName") << QStringLiteral("张三")
            << QStringLiteral(
                   "; 设置\r\n[UserDefault]\r\nDataBaseFilePath=D:\\物业\\Data.mdb\r\nUserName=张三\r\n")
                   .toUtf8();
        const QString longValue = QStringLiteral("/mnt/") + longTail();
        QTest::newRow("long value kept whole")
            << QByteArray("[UserDefault]\nDataBaseFilePath=/a\n") << QStringLiteral("DataBaseFilePath")
            << longValue << (QByteArray("[UserDefault]\nDataBaseFilePath=") + longValue.toUtf8() + "\n");
    }

    void writeIniValue()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            writeFile(iniPath(), before);
        // The program folder is writable and not an installation, so the write goes to iniPath.
        modIni::WriteIniValue(key, value);
        // Exact bytes are compared, so line endings, blank lines and key spelling all count.
        QCOMPARE(readFile(iniPath()), after);
        // Whatever was written reads back unchanged through the same layer.
        QCOMPARE(modIni::ReadIniValue(key), value);
        // Nothing is left beside the settings file.
        QCOMPARE(QDir(m_program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("UserDefault.ini")});
    }

    // Each situation leaves the write impossible; IniFile::write must report false and
    // WriteIniValue must return without writing anything.
    void writeThatCannotHappenIsIgnored_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("settings path is a folder") << QStringLiteral("folder");
        QTest::newRow("program folder gone") << QStringLiteral("gone");
        QTest::newRow("program folder is a file") << QStringLiteral("file");
        QTest::newRow("value with a line break") << QStringLiteral("line break");
    }

    void writeThatCannotHappenIsIgnored()
    {
        QFETCH(QString, situation);
        QString value = QStringLiteral("/srv/Data.mdb");
        const QByteArray kept("[UserDefault]\nUserName=a\n");
        if (situation == QLatin1String("folder")) {
            // A folder named UserDefault.ini takes the settings file's place.
            QVERIFY(QDir().mkpath(iniPath()));
        } else if (situation == QLatin1String("gone") || situation == QLatin1String("file")) {
            // The program folder is either missing or a plain file, so nothing can be created
            // inside it.
            m_program = m_dir->filePath(
                situation == QLatin1String("gone") ? QStringLiteral("gone") : QStringLiteral("afile"));
            if (situation == QLatin1String("file"))
                writeFile(m_program, "not a folder");
            // The settings then go to the configuration folder; here that cannot be made either.
            writeFile(m_dir->filePath(QStringLiteral("blocked")), "not a folder");
            // The fallback configuration folder would sit under "blocked", which is a file, so it
            // cannot be created either.
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("blocked/config"))));
        } else {
            writeFile(iniPath(), kept);
            // A line break in the value would put a second line, here a second DataBaseFilePath
            // entry, into the file; the writer must refuse the value and leave the file as it was.
            value = QStringLiteral("/srv/Data.mdb\nDataBaseFilePath=/evil");
        }
        // Needed because m_program may have been moved above.
        modIni::setAppDirectoryForTests(m_program);
        // Snapshot of the folder's contents so the test can show the failed writes created
        // nothing, no temporary or backup file included.
        const QStringList entries
            = QDir(m_program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QVERIFY(!IniFile::write(iniPath(), kSection, QStringLiteral("DataBaseFilePath"), value));
        modIni::WriteIniValue(QStringLiteral("DataBaseFilePath"), value);

        // In the line-break case the kept file has no DataBaseFilePath, so an empty read means the
        // refused value never reached it.
        QCOMPARE(modIni::ReadIniValue(QStringLiteral("DataBaseFilePath")), QString());
        QCOMPARE(QDir(m_program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
        if (situation == QLatin1String("folder"))
            QVERIFY(QFileInfo(iniPath()).isDir());
        if (situation == QLatin1String("line break"))
            QCOMPARE(readFile(iniPath()), kept);
    }

    // An office may give its clerks the settings file but not the program's folder.
    void writableFileInReadOnlyFolder()
    {
        // The superuser ignores permission bits, so the folder would not really be read-only.
        if (::geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        writeFile(iniPath(), "[UserDefault]\r\nUserName=a\r\n");
        // The folder loses its write bit but the file keeps its own, so only editing the existing
        // file in place can work.
        QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner));
        // The expected bytes show the value written into the file beside the program, in its CRLF
        // style, not sent to the configuration folder.
        modIni::WriteIniValue(QStringLiteral("DataBaseFilePath"), QStringLiteral("/srv/Data.mdb"));
        // Write permission is restored so that cleanup can delete the folder.
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readFile(iniPath()),
            QByteArray("[UserDefault]\r\nUserName=a\r\nDataBaseFilePath=/srv/Data.mdb\r\n"));
    }

    // Rows show AppDirectory ends in exactly one "/" whether or not the folder given had one, and
    // "/" stays "/".
    void appDirectory_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("without final slash")
            << QStringLiteral("/srv/estate") << QStringLiteral("/srv/estate/");
        QTest::newRow("with final slash") << QStringLiteral("/srv/estate/") << QStringLiteral("/srv/estate/");
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
        // An empty override means no override: the executable's own folder is used.
        QTest::newRow("the executable's folder")
            << QString() << QCoreApplication::applicationDirPath() + QLatin1Char('/');
    }

    void appDirectory()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        modIni::setAppDirectoryForTests(folder);
        QCOMPARE(modIni::AppDirectory(), expected);
    }

    // A copy run from a folder of its own keeps its settings beside it; an installed program, or
    // one whose folder the user cannot write to, keeps them in the user's configuration folder and
    // writes nothing into its own folder. Data.mdb beside the program is used either way.
    void settingsFileFollowsTheKindOfInstallation_data()
    {
        // inConfig says whether the settings must go to the user's configuration folder instead of
        // beside the program.
        QTest::addColumn<QString>("layout"); // "copy", "installed" or "read-only"
        QTest::addColumn<bool>("inConfig");
        QTest::newRow("copy in a folder of its own") << QStringLiteral("copy") << false;
        QTest::newRow("installed under a prefix") << QStringLiteral("installed") << true;
        QTest::newRow("copy in a read-only folder") << QStringLiteral("read-only") << true;
    }

    void settingsFileFollowsTheKindOfInstallation()
    {
        QFETCH(QString, layout);
        QFETCH(bool, inConfig);
        // Mimics a prefix installation: the binary folder is bin, with a .desktop entry under
        // share/applications beside it, which IsInstalled is expected to detect.
        if (layout == QLatin1String("installed")) {
            // prefix/bin/estate-office with prefix/share/applications/estate-office.desktop
            m_program = m_dir->filePath(QStringLiteral("usr/bin"));
            QVERIFY(QDir().mkpath(m_program));
            writeFile(m_dir->filePath(QStringLiteral("usr/share/applications/estate-office.desktop")),
                "[Desktop Entry]\n");
            modIni::setAppDirectoryForTests(m_program);
        }
        // A Data.mdb beside the program in every layout; LocateDatabaseFile must find it whatever
        // the kind of installation.
        writeFile(m_program + QStringLiteral("/Data.mdb"), "SQLite format 3");
        if (layout == QLatin1String("read-only")) {
            if (::geteuid() == 0)
                QSKIP("the superuser writes into read-only folders (the install test covers this as nobody)");
            // Removes the folder's write bit; unlike writableFileInReadOnlyFolder there is no
            // settings file yet, so one would have to be created.
            QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner));
        }
        // The configuration folder under the XDG_CONFIG_HOME set in init, with the program's own
        // subfolder and a final "/".
        const QString config = m_dir->filePath(QStringLiteral("config/estate-office/"));
        const QStringList before
            = QDir(m_program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QCOMPARE(modIni::IsInstalled(), layout == QLatin1String("installed"));
        QCOMPARE(modIni::CanCreateFilesIn(m_program), layout != QLatin1String("read-only"));
        QCOMPARE(modIni::ConfigDirectory(), config);
        // SettingsDirectory picks between the two folders; both end in "/" so callers can append a
        // file name.
        QCOMPARE(modIni::SettingsDirectory(), inConfig ? config : modIni::AppDirectory());
        QCOMPARE(
            modFunction::LocateDatabaseFile().text(), modIni::AppDirectory() + QStringLiteral("Data.mdb"));
        modIni::WriteIniValue(QStringLiteral("UserName"), QStringLiteral("张三"));
        QCOMPARE(modIni::ReadIniValue(QStringLiteral("UserName")), QStringLiteral("张三"));
        QCOMPARE(QFileInfo::exists(config + QStringLiteral("UserDefault.ini")), inConfig);
        // Restored before the comparisons so a failed check, which returns early, does not leave a
        // folder cleanup cannot delete.
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (inConfig) {
            // When settings go to the configuration folder, the program folder must hold exactly
            // what it held before.
            QCOMPARE(
                QDir(m_program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
            QCOMPARE(readFile(config + QStringLiteral("UserDefault.ini")),
                QByteArray("[UserDefault]\nUserName=张三\n"));
        } else {
            QCOMPARE(readFile(iniPath()), QByteArray("[UserDefault]\nUserName=张三\n"));
        }
    }

    // ---- Finding the database file ------------------------------------------------------

    void locateDatabaseFile_data()
    {
        QTest::addColumn<QString>("beside"); // Data.mdb in the program folder: "", "file" or "folder"
        QTest::addColumn<QString>("stored"); // DataBaseFilePath; a null text: no settings file
        QTest::addColumn<QStringList>("answers"); // typed into the prompt, in turn
        QTest::addColumn<QStringList>("defaults"); // the default answer each prompt offered
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("storedAfter"); // a null text: the settings file is untouched
        QTest::addColumn<QStringList>("folders"); // the paths said to be folders, in turn

        // Short names for the values rows use; none is a null text, so it means no file and no
        // settings entry.
        const QString none;
        const QString file = QStringLiteral("file");
        const QString folder = QStringLiteral("folder");
        const QString other = QStringLiteral("{other}");
        const QString gone = QStringLiteral("{gone}");
        const QString longPath = QStringLiteral("{long}");
        // The path expected whenever the Data.mdb beside the program is the one taken.
        const QString beside = QStringLiteral("{app}Data.mdb");
        const QStringList noPrompt;
        const QStringList net {QStringLiteral("{net}")};
        // A file beside the program beats the stored path: nothing is asked and the settings stay
        // untouched.
        QTest::newRow("Data.mdb beside wins")
            << file << other << noPrompt << noPrompt << beside << false << none << QStringList();
        QTest::newRow("Data.mdb beside, no settings file")
            << file << none << noPrompt << noPrompt << beside << false << none << QStringList();
        // With a stored file to fall back on, a folder named Data.mdb is passed over silently.
        QTest::newRow("a folder named Data.mdb is no file")
            << folder << other << noPrompt << noPrompt << other << false << none << QStringList();
        // A folder under the database's name is said to be one, then the prompt asks.
        QTest::newRow("a folder named Data.mdb and nothing stored")
            << folder << none << QStringList {other} << net << other << false << other
            << QStringList {beside};
        // An existing stored file is used as is, with no prompt and no write.
        QTest::newRow("stored file exists")
            << none << other << noPrompt << noPrompt << other << false << none << QStringList();
        QTest::newRow("long stored path")
            << none << longPath << noPrompt << noPrompt << longPath << false << none << QStringList();
        // The answer is trimmed of blanks and a tab before use, the first prompt offers the
        // network default, and the found path is stored.
        QTest::newRow("stored file gone") << none << gone << QStringList {QStringLiteral("  {other}\t")}
                                          << net << other << false << other << QStringList();
        QTest::newRow("no settings file") << none << none << QStringList {longPath} << net << longPath
                                          << false << longPath << QStringList();
        // A stored path that is a folder just leads to the prompt; only an answer naming a folder
        // produces the folder message.
        QTest::newRow("stored path is a folder") << none << QStringLiteral("{folder}") << QStringList {other}
                                                 << net << other << false << other << QStringList();
        // Traced: the first prompt offers {net}; {gone} is missing, so the second prompt offers
        // {gone}; " {folder} " trims to a folder, so its message is shown and the third prompt
        // offers {folder}; {other} exists and is stored. The stored entry is an empty text, not a
        // missing one.
        QTest::newRow("answers naming no file ask again")
            << none << QString("") << QStringList {gone, QStringLiteral(" {folder} "), other}
            << QStringList {QStringLiteral("{net}"), gone, QStringLiteral("{folder}")} << other << false
            << other << QStringList {QStringLiteral("{folder}")};
        // An empty answer asks the program to end once, returns an empty location and leaves the
        // settings file byte for byte as it was.
        QTest::newRow("empty answer ends the program")
            << none << gone << QStringList {QString("")} << net << none << true << none << QStringList();
        // An old program's file beside the program gives way to the database it was converted into.
        QTest::newRow("old Jet file beside, converted one stored")
            << QStringLiteral("jet") << other << noPrompt << noPrompt << other << false << none
            << QStringList();
        // With the stored file gone, the old-format file beside the program is still the one
        // returned, and nothing is asked.
        QTest::newRow("old Jet file beside, nothing converted yet")
            << QStringLiteral("jet") << gone << noPrompt << noPrompt << beside << false << none
            << QStringList();
        // A settings file copied from the old Windows installation names a path of that machine.
        QTest::newRow("Windows path of the old installation")
            << none << QStringLiteral("D:\\物业\\Data.mdb") << QStringList {other} << net << other << false
            << other << QStringList();
        // Three blanks trim to an empty answer and end the program; the second prompt offered the
        // wrong first answer as its default.
        QTest::newRow("blank answer after a wrong one ends the program")
            << none << none << QStringList {gone, QStringLiteral("   ")}
            << QStringList {QStringLiteral("{net}"), gone} << none << true << none << QStringList();
    }

    void locateDatabaseFile()
    {
        QFETCH(QString, beside);
        QFETCH(QString, stored);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, defaults);
        QFETCH(QString, result);
        QFETCH(bool, ended);
        QFETCH(QString, storedAfter);
        QFETCH(QStringList, folders);

        // Both candidate files exist in every row; {other} gets the 16-byte SQLite header with its
        // final NUL, {long} only the text, and both count as database files.
        writeFile(expand(QStringLiteral("{other}")), QByteArray("SQLite format 3\0", 16));
        writeFile(expand(QStringLiteral("{long}")), "SQLite format 3");
        if (beside == QLatin1String("file"))
            writeFile(m_program + QStringLiteral("/Data.mdb"), "SQLite format 3");
        else if (beside == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(m_program + QStringLiteral("/Data.mdb")));
        else if (beside == QLatin1String("jet"))
            writeFile(m_program + QStringLiteral("/Data.mdb"),
                QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20));
        // The settings hold a comment and a UserName around DataBaseFilePath so the test can check
        // that storing an answer keeps the rest.
        if (!stored.isNull())
            writeFile(iniPath(),
                QByteArray("; 物业管理\r\n[UserDefault]\r\nUserName=张三\r\nDataBaseFilePath=")
                    + expand(stored).toUtf8() + "\r\n");
        // A null array when there is no file, which the untouched-settings check then compares
        // against.
        const QByteArray settingsBefore = readFile(iniPath());
        // Replies are queued before the call and used one per prompt, in order.
        for (const QString& a : answers)
            m_fakes.dialogs->answerInput(expand(a));

        // Only the location's text is compared; a server location is covered by
        // serverAnswerIsTheLocation.
        QCOMPARE(modFunction::LocateDatabaseFile().text(), expand(result));

        QStringList offered;
        QStringList told;
        // Every box must carry the program title; messages are gathered in order, and every other
        // box must be the database prompt, whose default answers are gathered.
        for (const FakeDialogs::Shown& s : m_fakes.dialogs->shown) {
            QCOMPARE(s.title, modFunction::AppTitle());
            if (s.kind == FakeDialogs::Shown::Message) {
                told << s.prompt;
                continue;
            }
            QCOMPARE(s.kind, FakeDialogs::Shown::Input);
            QCOMPARE(s.prompt, kPrompt);
            offered << s.defaultAnswer;
        }
        QStringList expectedTold;
        // The expected message names the folder as cleaned, trimmed, native-separator path,
        // matching how " {folder} " is reported.
        for (const QString& f : folders)
            expectedTold << QDir::toNativeSeparators(QDir::cleanPath(expand(f).trimmed()))
                    + QStringLiteral(
                        " 是一个文件夹,不是数据库文件。请把它改名或移走,或者输入数据库文件的位置。");
        QCOMPARE(told, expectedTold);
        QStringList expectedOffers;
        for (const QString& d : defaults)
            expectedOffers << expand(d);
        QCOMPARE(offered, expectedOffers);
        // The program must be asked to end exactly once when a row says so, and never otherwise.
        QCOMPARE(m_fakes.program->endCalls.size(), ended ? 1 : 0);
        // A null storedAfter means the settings file must still be absent, or byte-identical to
        // what was written.
        if (storedAfter.isNull()) {
            QCOMPARE(QFileInfo::exists(iniPath()), !stored.isNull());
            QCOMPARE(readFile(iniPath()), settingsBefore);
        } else {
            // Otherwise the stored path is checked, and UserName must survive when there was a
            // file to begin with.
            QCOMPARE(modIni::ReadIniValue(QStringLiteral("DataBaseFilePath")), expand(storedAfter));
            QCOMPARE(modIni::ReadIniValue(QStringLiteral("UserName")),
                stored.isNull() ? QString() : QStringLiteral("张三"));
        }
    }

    // A file named relative to the folder the program was started from is remembered whole, so a
    // start from another folder finds it again.
    void relativeAnswerIsRememberedWhole()
    {
        const QString folder = m_dir->filePath(QStringLiteral("elsewhere"));
        writeFile(folder + QStringLiteral("/Data.mdb"), "SQLite format 3");
        const QString started = QDir::currentPath();
        // The answer below is relative to this folder.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        m_fakes.dialogs->answerInput(QStringLiteral("elsewhere/Data.mdb"));
        const QString found = modFunction::LocateDatabaseFile().text();
        // The starting folder is restored before any comparison, so a failed check cannot leave
        // later tests in the wrong current folder.
        QDir::setCurrent(started);
        QCOMPARE(found, folder + QStringLiteral("/Data.mdb"));
        // The stored value is the absolute path, not the relative text typed.
        QCOMPARE(modIni::ReadIniValue(QStringLiteral("DataBaseFilePath")), found);
    }

    // A database server named at the prompt is the database found, handed back as such, and the
    // settings keep it for the next start; the file's entry stays as it was.
    void serverAnswerIsTheLocation_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("a URI") << QStringLiteral("postgresql://db.office/estate");
        QTest::newRow("a connection string") << QStringLiteral("host=db.office dbname=estate");
    }

    void serverAnswerIsTheLocation()
    {
        QFETCH(QString, answer);
        // The stored file does not exist, so the prompt is shown.
        writeFile(iniPath(),
            QByteArray("[UserDefault]\r\nUserName=张三\r\nDataBaseFilePath=")
                + expand(QStringLiteral("{gone}")).toUtf8() + "\r\n");
        // Blanks around the answer are trimmed, as the text compared below shows.
        m_fakes.dialogs->answerInput(QStringLiteral(" ") + answer + QStringLiteral(" "));
        const DatabaseLocation found = modFunction::LocateDatabaseFile();
        QVERIFY(found.isServer());
        QCOMPARE(found.text(), answer);
        // A server answer is kept under its own key, DataBaseServer, not in DataBaseFilePath.
        QCOMPARE(modIni::ReadIniValue(QStringLiteral("DataBaseServer")), answer);
        QCOMPARE(modIni::ReadIniValue(QStringLiteral("DataBaseFilePath")), expand(QStringLiteral("{gone}")));
        QCOMPARE(m_fakes.program->endCalls.size(), 0);
    }

    // The first use of the shared gateway finds the file (asking for it), and after a release the
    // next use opens it again from the stored path without asking.
    void gatewayOpensTheLocatedFile()
    {
        SKIP_ON_SERVER("about finding a database file");
        // A database file with a non-ASCII name, whose path is typed into the prompt below.
        TestDatabase db(QStringLiteral("物业.db"));
        db.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积')"));
        modIni::setAppDirectoryForTests(m_program);
        // Nothing is opened yet; the first lookup through the shared gateway triggers the search
        // and the prompt.
        modFunction::InstallDatabaseLocator();
        m_fakes.dialogs->answerInput(db.path());

        QCOMPARE(modFunction::LookupValue(QStringLiteral("tblClass"), QStringLiteral("Name")),
            QStringLiteral("按面积"));
        // Exactly one box: the prompt answered with the database's path.
        QCOMPARE(m_fakes.dialogs->shown.size(), 1);
        QCOMPARE(modIni::ReadIniValue(QStringLiteral("DataBaseFilePath")), db.path());

        // After the release the next Db() must reopen from the stored path; the dialog count
        // staying at one shows no second prompt.
        modFunction::ReleaseDatabase();
        QVERIFY(!clsCurrentDb::hasShared());
        QCOMPARE(modFunction::Db().State(), int(clsCurrentDb::adStateOpen));
        QCOMPARE(modFunction::Db().databasePath(), db.path());
        QCOMPARE(m_fakes.dialogs->shown.size(), 1);
    }

    // ---- Captions -----------------------------------------------------------------------

    void stampFormCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expected");
        // Rows show the title suffix is appended unless the caption already holds AppTitle, final
        // blank included, anywhere in it; an empty caption gets the suffix alone.
        QTest::newRow("login") << QStringLiteral("用户登陆")
                               << QStringLiteral("用户登陆-- 翠湖苑小区物业管理系统 ");
        QTest::newRow("empty") << QString() << QStringLiteral("-- 翠湖苑小区物业管理系统 ");
        QTest::newRow("already stamped") << QStringLiteral("楼房信息-- 翠湖苑小区物业管理系统 ")
                                         << QStringLiteral("楼房信息-- 翠湖苑小区物业管理系统 ");
        QTest::newRow("suffix inside") << QStringLiteral("X- 翠湖苑小区物业管理系统 (副本)")
                                       << QStringLiteral("X- 翠湖苑小区物业管理系统 (副本)");
        // Without its final blank the suffix is not recognised, so a second one is appended.
        QTest::newRow("suffix without its final blank")
            << QStringLiteral("关于- 翠湖苑小区物业管理系统")
            << QStringLiteral("关于- 翠湖苑小区物业管理系统-- 翠湖苑小区物业管理系统 ");
    }

    void stampFormCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, expected);
        QCOMPARE(modFunction::AppTitle(), QStringLiteral("- 翠湖苑小区物业管理系统 "));
        // The form is never shown, so stamping must also reach hidden forms that are only marked.
        QWidget form; // loaded but not shown
        modFunction::MarkAsForm(&form);
        form.setWindowTitle(caption);
        QWidget other; // not a window of the program's own: a box, a tool tip
        other.setWindowTitle(caption);

        modFunction::StampFormCaptions();
        QCOMPARE(form.windowTitle(), expected);
        // A second stamp leaves the caption as it is: stamping is idempotent.
        modFunction::StampFormCaptions();
        QCOMPARE(form.windowTitle(), expected);
        // A widget never passed to MarkAsForm keeps its caption.
        QCOMPARE(other.windowTitle(), caption);
    }

    // ---- Numbers as typed --------------------------------------------------------------

    // Full-width digits from a Chinese input method are the digits they show, in every number
    // the program reads from what a clerk typed.
    void typedNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<QVariant>("decimal"); // invalid: no number
        QTest::addColumn<QVariant>("whole");
        const QVariant none;
        // Each row gives the typed text, its normalized form, and the decimal and whole-number
        // readings; an invalid QVariant means that reading must fail.
        QTest::newRow("ASCII digits") << "120"
                                      << "120" << QVariant(120.0) << QVariant(120LL);
        QTest::newRow("full-width digits") << "１２０"
                                           << "120" << QVariant(120.0) << QVariant(120LL);
        QTest::newRow("all ten") << "０１２３４５６７８９"
                                 << "0123456789" << QVariant(123456789.0) << QVariant(123456789LL);
        QTest::newRow("full-width point") << "８５．５"
                                          << "85.5" << QVariant(85.5) << none;
        // The ideographic full stop also becomes the decimal point.
        QTest::newRow("ideographic full stop as the point") << "８５。５"
                                                            << "85.5" << QVariant(85.5) << none;
        QTest::newRow("full-width signs") << "－３"
                                          << "-3" << QVariant(-3.0) << QVariant(-3LL);
        QTest::newRow("full-width plus") << "＋．２５"
                                         << "+.25" << QVariant(0.25) << none;
        QTest::newRow("mixed widths") << "1２.５"
                                      << "12.5" << QVariant(12.5) << none;
        // U+3000 becomes an ASCII blank, keeping the length; both readings accept blanks around
        // the digits.
        QTest::newRow("ideographic blanks around") << "\u3000４２\u3000"
                                                   << " 42 " << QVariant(42.0) << QVariant(42LL);
        QTest::newRow("Chinese numerals are no digits") << "一百二"
                                                        << "一百二" << none << none;
        QTest::newRow("full-width letter stays") << "１２ａ"
                                                 << "12ａ" << none << none;
        // The full-width comma becomes a comma, which neither reading accepts as a thousands
        // separator.
        QTest::newRow("full-width comma: a separator") << "１，２００"
                                                       << "1,200" << none << none;
        QTest::newRow("exponent") << "１ｅ５"
                                  << "1e5" << none << none;
        QTest::newRow("two points") << "1．2．3"
                                    << "1.2.3" << none << none;
        // Empty text is no number, for either reading.
        QTest::newRow("empty") << ""
                               << "" << none << none;
        // Nineteen significant digits are more than a number is kept to: neither reading takes it.
        QTest::newRow("beyond what a number keeps") << "９２２３３７２０３６８５４７７５８０８"
                                                    << "9223372036854775808" << none << none;
    }

    void typedNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, normalized);
        QFETCH(QVariant, decimal);
        QFETCH(QVariant, whole);
        QCOMPARE(Numbers::normalized(typed), normalized);
        // Normalizing maps each character to one character, so the result always has the typed
        // text's length.
        QCOMPARE(Numbers::normalized(typed).size(), typed.size());
        const Numbers::Read d = Numbers::read(typed, Numbers::Field::decimal({}, {}));
        QCOMPARE(d.ok(), decimal.isValid());
        if (d.ok())
            QCOMPARE(d.value->toDouble(), decimal.toDouble());
        const Numbers::Read w = Numbers::read(typed, Numbers::Field::integer({}));
        QCOMPARE(w.ok(), whole.isValid());
        // scaled(0) gives the value as a whole number; the reading already succeeded, so it is
        // dereferenced.
        if (w.ok())
            QCOMPARE(*w.value->scaled(0), whole.toLongLong());
        // isDigitOrPoint must hold exactly for characters whose normalized form is an ASCII digit
        // or a point: "。" counts, "－", "ａ" and "一" do not.
        for (const QChar c : typed) {
            const QChar n = Numbers::normalized(c);
            QCOMPARE(Numbers::isDigitOrPoint(c), (n.isDigit() && n.unicode() < 128) || n == QLatin1Char('.'));
        }
    }

    // ---- Messages -----------------------------------------------------------------------

    void showMessage_data()
    {
        // The codes and answers follow realMessageBox_data: 64 is information with OK, 36 a
        // question with Yes and No, 33 a question with OK and Cancel; answer 1 is OK, 2 Cancel, 6
        // Yes and 7 No.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("answer");
        QTest::newRow("information, OK") << 64 << 1;
        QTest::newRow("Yes") << 36 << 6;
        QTest::newRow("No") << 36 << 7;
        QTest::newRow("OK") << 33 << 1;
        QTest::newRow("Cancel") << 33 << 2;
    }

    void showMessage()
    {
        QFETCH(int, code);
        QFETCH(int, answer);
        // The fake box returns this answer, which ShowMessage must hand back unchanged.
        m_fakes.dialogs->answerMessage(answer);
        QCOMPARE(modFunction::ShowMessage(QStringLiteral("是否删除这条记录?"), code), answer);
        QCOMPARE(m_fakes.dialogs->shown.size(), 1);
        const FakeDialogs::Shown& s = m_fakes.dialogs->shown.first();
        QCOMPARE(s.kind, FakeDialogs::Shown::Message);
        QCOMPARE(s.prompt, QStringLiteral("是否删除这条记录?"));
        // The code reaches the dialog layer as given, not turned into buttons first.
        QCOMPARE(s.code, code);
        QCOMPARE(s.title, modFunction::AppTitle());
    }

    // The real message box: the buttons and icon of each code, and the code of the button pressed.
    void realMessageBox_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("press"); // a standard button, or 0 for the Esc key
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("expected");
        // The expected icon and buttons are kept as plain ints so rows can carry them; buttons
        // combine with |.
        const int info = QMessageBox::Information;
        const int question = QMessageBox::Question;
        const int ok = QMessageBox::Ok;
        const int cancel = QMessageBox::Cancel;
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        QTest::newRow("64 OK") << 64 << ok << info << ok << 1;
        // Escape on a box with only OK still counts as OK, 1.
        QTest::newRow("64 Esc") << 64 << 0 << info << ok << 1;
        QTest::newRow("36 Yes") << 36 << yes << question << (yes | no) << 6;
        QTest::newRow("36 No") << 36 << no << question << (yes | no) << 7;
        // Escape on a question counts as its negative button: No, 7, or Cancel, 2.
        QTest::newRow("36 Esc") << 36 << 0 << question << (yes | no) << 7;
        QTest::newRow("33 OK") << 33 << ok << question << (ok | cancel) << 1;
        QTest::newRow("33 Cancel") << 33 << cancel << question << (ok | cancel) << 2;
        QTest::newRow("33 Esc") << 33 << 0 << question << (ok | cancel) << 2;
    }

    void realMessageBox()
    {
        QFETCH(int, code);
        QFETCH(int, press);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, expected);
        // From here the real boxes are shown, so cleanup skips the fakes' unexpected list.
        Seams::installRealLayers();

        QString title;
        QString text;
        int seenIcon = -1;
        int seenButtons = -1;
        // ShowMessage blocks in the modal box's own loop, so this timer polls every 10 ms for the
        // active modal box, records how it looks, and presses the row's button or Escape.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped first so the box is handled once, even if pressing it takes more than one
            // tick.
            poll.stop();
            title = box->windowTitle();
            text = box->text();
            seenIcon = box->icon();
            seenButtons = int(box->standardButtons());
            if (press)
                box->button(QMessageBox::StandardButton(press))->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        poll.start(10);
        // If no box ever appears or a press fails, any modal widget is closed after five seconds
        // so the run cannot hang; tied to poll, so it is dropped when poll goes out of scope.
        QTimer::singleShot(5000, &poll, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });

        QCOMPARE(modFunction::ShowMessage(QStringLiteral("保存成功!"), code), expected);
        QCOMPARE(title, modFunction::AppTitle());
        QCOMPARE(text, QStringLiteral("保存成功!"));
        QCOMPARE(seenIcon, icon);
        QCOMPARE(seenButtons, buttons);
    }

    void realInputBox_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("OK") << true << QStringLiteral("/srv/物业/Data.mdb")
                            << QStringLiteral("/srv/物业/Data.mdb");
        // OK on an emptied box returns empty text, the same as Cancel, so the rows show a caller
        // cannot tell the two apart.
        QTest::newRow("OK on an emptied box") << true << QString() << QString();
        QTest::newRow("Cancel") << false << QStringLiteral("/srv/Data.mdb") << QString();
    }

    void realInputBox()
    {
        QFETCH(bool, accept);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Seams::installRealLayers();

        QString title;
        QString label;
        QString offered;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            title = box->windowTitle();
            label = box->labelText();
            offered = box->textValue();
            // The row's text replaces the offered default before the box is accepted or rejected.
            box->setTextValue(typed);
            accept ? box->accept() : box->reject();
        });
        poll.start(10);
        QTimer::singleShot(5000, &poll, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });

        // The dialog layer is called directly with no parent, apart from any database search.
        QCOMPARE(Seams::dialogs().input(
                     nullptr, kPrompt, modFunction::AppTitle(), modFunction::DefaultNetworkPath()),
            expected);
        QCOMPARE(title, modFunction::AppTitle());
        QCOMPARE(label, kPrompt);
        // The box must offer the network path as its default text.
        QCOMPARE(offered, modFunction::DefaultNetworkPath());
    }

    // ---- Required fields ----------------------------------------------------------------

    void checkRequiredFields_data()
    {
        // Each control is "kind|tag|text"; "box/" before the kind puts it in a frame that stands
        // where its first control stands.
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<int>("empty"); // the control that must be reported and focused, or -1
        QTest::addColumn<QList<int>>("order"); // the window's own order of checks; empty: control order

        // Only a tag exactly "1" makes a field required; a single blank counts as filled; the
        // combo box, date picker and spin box are never reported.
        QTest::newRow("all filled") << QStringList {"line|1|张三", "line|1|0001", "line||"} << -1
                                    << QList<int>();
        // Index 1 is empty but untagged, so index 2 is the first reported; only one box and one
        // focus change happen.
        QTest::newRow("first empty one in control order")
            << QStringList {"line|1|张三", "line||", "line|1|", "plain|1|", "line|1|"} << 2 << QList<int>();
        // The frame is made with its first field, after control 0, so its fields are checked
        // before control 3; index 2 is reported.
        QTest::newRow("a frame's fields stand in its place")
            << QStringList {"line|1|x", "box/line|1|y", "box/line|1|", "line|1|"} << 2 << QList<int>();
        QTest::newRow("a single blank passes") << QStringList {"line|1| ", "plain|1| "} << -1 << QList<int>();
        QTest::newRow("tagged combo box, date picker and spin box pass")
            << QStringList {"combo|1|", "date|1|", "spin|1|"} << -1 << QList<int>();
        QTest::newRow("untagged empty fields pass")
            << QStringList {"line||", "plain||", "own||"} << -1 << QList<int>();
        // " 1", "01", "2" and "1 " are all not "1", so none of these empty fields is required.
        QTest::newRow("tag must be exactly 1")
            << QStringList {"line| 1|", "line|01|", "line|2|", "line|1 |"} << -1 << QList<int>();
        QTest::newRow("multi-line text field") << QStringList {"combo|1|", "plain|1|"} << 1 << QList<int>();
        QTest::newRow("the program's own text field")
            << QStringList {"line|1|a", "own|1|", "line|1|"} << 1 << QList<int>();
        QTest::newRow("the program's own text field filled")
            << QStringList {"own|1|甲"} << -1 << QList<int>();
        // A window whose order of checks is not the order of its controls on screen.
        QTest::newRow("the window's own order")
            << QStringList {"line|1|", "line|1|x", "line|1|"} << 2 << QList<int> {1, 2, 0};
        // Only index 1 is checked; the empty index 0 is ignored because the order leaves it out.
        QTest::newRow("only the controls the order names")
            << QStringList {"line|1|", "line|1|x"} << -1 << QList<int> {1};
    }

    void checkRequiredFields()
    {
        QFETCH(QStringList, controls);
        QFETCH(int, empty);
        QFETCH(QList<int>, order);

        // Controls are indexed by their place in made, which is creation order and skips the group
        // box.
        QWidget form;
        QGroupBox* box = nullptr;
        QList<QWidget*> made;
        QWidget* expectedFocus = nullptr;
        for (const QString& entry : controls) {
            const QStringList part = entry.split(QLatin1Char('|'));
            QString kind = part[0];
            QWidget* parent = &form;
            if (kind.startsWith(QLatin1String("box/"))) {
                kind = kind.mid(4);
                // One group box holds every box/ entry, made at the first of them so it stands at
                // that point in creation order.
                if (!box)
                    box = new QGroupBox(&form);
                parent = box;
            }
            QWidget* control = nullptr;
            QWidget* focus = nullptr;
            if (kind == QLatin1String("line")) {
                control = new QLineEdit(part[2], parent);
            } else if (kind == QLatin1String("plain")) {
                control = new QPlainTextEdit(part[2], parent);
            } else if (kind == QLatin1String("combo")) {
                auto* combo = new QComboBox(parent);
                // Editable so an edit text can be set; even empty it must pass.
                combo->setEditable(true);
                combo->setEditText(part[2]);
                control = combo;
            } else if (kind == QLatin1String("date")) {
                control = new QDateEdit(parent);
            } else if (kind == QLatin1String("spin")) {
                control = new QSpinBox(parent);
            } else if (kind == QLatin1String("own")) {
                auto* own = new OwnTextField(parent);
                own->edit->setText(part[2]);
                control = own;
                // For the program's own field, focus must go to its inner edit, not to the field.
                focus = own->edit;
            }
            QVERIFY2(control, qPrintable(entry));
            // An untagged row passes an empty tag text.
            modFunction::SetTag(control, part[1]);
            made << control;
            // Records which widget must hold focus if this control is the one reported.
            if (made.size() - 1 == empty)
                expectedFocus = focus ? focus : control;
        }
        // Made last and placed below the rest, the decoy holds focus before the check; if focus
        // stays on it, nothing was focused.
        auto* decoy = new QLineEdit(&form);
        decoy->move(0, 200);
        form.show();
        // The window must be active before focus changes take effect.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        decoy->setFocus();
        QCOMPARE(QApplication::focusWidget(), decoy);

        if (order.isEmpty()) {
            QCOMPARE(modFunction::CheckRequiredFields(&form), empty < 0);
        } else {
            QList<QWidget*> ordered;
            // The row's indices become the window's own list of controls to check, in that order.
            for (int i : order)
                ordered << made[i];
            QCOMPARE(modFunction::CheckRequiredFields(&form, ordered), empty < 0);
        }
        if (empty < 0) {
            QVERIFY(m_fakes.dialogs->shown.isEmpty());
            QCOMPARE(QApplication::focusWidget(), decoy);
        } else {
            QCOMPARE(m_fakes.dialogs->shown.size(), 1);
            QCOMPARE(m_fakes.dialogs->shown[0].prompt, QStringLiteral("必填项,不允许为空!"));
            QCOMPARE(m_fakes.dialogs->shown[0].code, 64);
            QCOMPARE(m_fakes.dialogs->shown[0].title, modFunction::AppTitle());
            QCOMPARE(QApplication::focusWidget(), expectedFocus);
        }
    }

    // ---- Lookups and combo fillers ------------------------------------------------------

    void lookupValue_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("expected");

        const QString member = QStringLiteral("tblMember");
        const QString number = QStringLiteral("编号 = ?");
        // Rows show a missing row gives empty text, several rows give the first, numbers come back
        // as digits, and null and empty text both give empty text.
        QTest::newRow("no row") << member << QStringLiteral("名字") << number << QVariantList {"9999"}
                                << QString();
        QTest::newRow("several rows: the first")
            << member << QStringLiteral("编号") << QStringLiteral("名字 = ?") << QVariantList {"张三"}
            << QStringLiteral("0001");
        QTest::newRow("whole number as digits")
            << member << QStringLiteral("年龄") << number << QVariantList {"0001"} << QStringLiteral("52");
        QTest::newRow("null as empty text")
            << member << QStringLiteral("备注") << number << QVariantList {"0001"} << QString();
        QTest::newRow("empty text") << member << QStringLiteral("备注") << number << QVariantList {"0002"}
                                    << QString();
        QTest::newRow("decimal number")
            << QStringLiteral("tblSubject") << QStringLiteral("单价") << QStringLiteral("科目 = ?")
            << QVariantList {"水费"} << QStringLiteral("2.5");
        // A whole value in a decimal column reads "10", with no decimal point.
        QTest::newRow("whole decimal number")
            << QStringLiteral("tblSubject") << QStringLiteral("单价") << QStringLiteral("科目 = ?")
            << QVariantList {"卫生费"} << QStringLiteral("10");
        QTest::newRow("names in any letter case")
            << QStringLiteral("TBLCLASS") << QStringLiteral("NAME") << QStringLiteral("id = ?")
            << QVariantList {2} << QStringLiteral("按读数");
        // With no condition the first row in insertion order is taken: 按面积.
        QTest::newRow("no condition: the first row")
            << QStringLiteral("tblClass") << QStringLiteral("Name") << QString() << QVariantList()
            << QStringLiteral("按面积");
        QTest::newRow("two bound values")
            << member << QStringLiteral("编号") << QStringLiteral("名字 = ? AND 年龄 > ?")
            << QVariantList {"张三", 40} << QStringLiteral("0001");
        // The quotes, semicolon and -- of the value are bound as data, so the lookup finds row
        // 0003 and runs nothing else.
        QTest::newRow("quotes, semicolons and -- in a bound value")
            << member << QStringLiteral("编号") << QStringLiteral("名字 = ?") << QVariantList {hostileName()}
            << QStringLiteral("0003");
        // Condition-like text bound as a value matches no name, so the result is empty.
        QTest::newRow("a value that looks like a condition")
            << member << QStringLiteral("编号") << QStringLiteral("名字 = ?") << QVariantList {"x' OR '1'='1"}
            << QString();
    }

    void lookupValue()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, condition);
        QFETCH(QVariantList, params);
        QFETCH(QString, expected);
        TestDatabase db;
        fillLookupTables(db);
        // Makes this database the one modFunction's lookups use.
        db.useAsShared();

        QCOMPARE(modFunction::LookupValue(table, column, condition, params), expected);
        // After every row the table still has three rows and the row with the unusual name, so no
        // bound value changed data.
        QCOMPARE(db.count(QStringLiteral("tblMember")), 3);
        QCOMPARE(db.count(QStringLiteral("tblMember"), QStringLiteral("名字 = ?"), {hostileName()}), 1);
    }

    // Errors are the caller's to report; a failed lookup never looks like "no such row".
    void lookupValueErrorReachesTheCaller()
    {
        // An unknown column, an unknown column in the condition, and an unknown table must each
        // throw DbError, not return the empty text of a missing row.
        TestDatabase db;
        fillLookupTables(db);
        db.useAsShared();
        QVERIFY_THROWS_EXCEPTION(
            DbError, modFunction::LookupValue(QStringLiteral("tblMember"), QStringLiteral("NoSuchColumn")));
        QVERIFY_THROWS_EXCEPTION(DbError,
            modFunction::LookupValue(QStringLiteral("tblMember"), QStringLiteral("名字"),
                QStringLiteral("NoSuchColumn = ?"), {1}));
        QVERIFY_THROWS_EXCEPTION(
            DbError, modFunction::LookupValue(QStringLiteral("tblNothing"), QStringLiteral("Name")));
    }

    void comboFillers_data()
    {
        QTest::addColumn<int>("filler");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QStringList>("expected");
        // Expected lists are in insertion order, not sorted: "3号楼" comes before "1号楼", and "Fixed"
        // last.
        const QStringList classes {"按读数", "固定收费", "按面积", "Fixed"};
        const QStringList buildings {"3号楼", "1号楼", "10号楼"};
        const QStringList items {"水费", "物业费", "电费", "卫生费"};
        QTest::newRow("count types") << 0 << false << classes;
        QTest::newRow("count types, editable") << 0 << true << classes;
        QTest::newRow("buildings") << 1 << false << buildings;
        QTest::newRow("buildings, editable") << 1 << true << buildings;
        QTest::newRow("charge items") << 2 << false << items;
        QTest::newRow("charge items, editable") << 2 << true << items;
    }

    void comboFillers()
    {
        QFETCH(int, filler);
        QFETCH(bool, editable);
        QFETCH(QStringList, expected);
        TestDatabase db;
        for (const char* name : {"按读数", "固定收费", "按面积", "Fixed"})
            db.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES (?)"), {QString::fromUtf8(name)});
        for (const char* name : {"3号楼", "1号楼", "10号楼"})
            db.exec(QStringLiteral("INSERT INTO tblCategory (CategoryName) VALUES (?)"),
                {QString::fromUtf8(name)});
        for (const char* name : {"水费", "物业费", "电费", "卫生费"})
            db.exec(QStringLiteral("INSERT INTO tblSubject (科目, 单价, ClassID) VALUES (?, 1, 1)"),
                {QString::fromUtf8(name)});
        db.useAsShared();

        QComboBox combo;
        combo.setEditable(editable);
        // Stale items and a current selection, plus typed text when editable, all of which filling
        // must clear; "3号楼" also appears in the buildings table.
        combo.addItems({QStringLiteral("旧的"), QStringLiteral("3号楼")});
        combo.setCurrentIndex(1);
        if (editable)
            combo.setEditText(QStringLiteral("打了一半"));
        using Filler = void (*)(QComboBox*);
        // Indexed by the row's filler column: 0 count types, 1 buildings, 2 charge items.
        const Filler fill[]
            = {&modFunction::FillClassCombo, &modFunction::FillCategoryCombo, &modFunction::FillSubjectCombo};
        fill[filler](&combo);

        QStringList listed;
        for (int i = 0; i < combo.count(); ++i)
            listed << combo.itemText(i);
        QCOMPARE(listed, expected);
        // No item is selected after filling, and no typed text remains.
        QCOMPARE(combo.currentText(), QString());
        QCOMPARE(combo.currentIndex(), -1);
        // Filling twice lists every name once.
        fill[filler](&combo);
        // A second fill replaces the list instead of adding to it.
        QCOMPARE(combo.count(), expected.size());
    }

    // ---- Window placement ---------------------------------------------------------------

    void setFormTopmost_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("after");
        // Rows show -1 makes a window topmost, -2 makes it ordinary, and any other flag, 0
        // included, leaves it as it was, shown or not.
        QTest::newRow("0 leaves an ordinary window") << 0 << false << true << false;
        QTest::newRow("0 leaves a topmost window") << 0 << true << true << true;
        QTest::newRow("1 does nothing") << 1 << false << true << false;
        QTest::newRow("-3 does nothing") << -3 << true << true << true;
        QTest::newRow("-1 makes topmost") << -1 << false << true << true;
        QTest::newRow("-1 on a topmost window") << -1 << true << true << true;
        QTest::newRow("-2 makes ordinary") << -2 << true << true << false;
        QTest::newRow("0 before showing") << 0 << false << false << false;
        QTest::newRow("-1 before showing") << -1 << false << false << true;
        QTest::newRow("-2 before showing") << -2 << true << false << false;
    }

    void setFormTopmost()
    {
        QFETCH(int, flag);
        QFETCH(bool, before);
        QFETCH(bool, visible);
        QFETCH(bool, after);
        QWidget window;
        window.setWindowTitle(QStringLiteral("用户登陆"));
        window.setWindowFlag(Qt::WindowStaysOnTopHint, before);
        // A fixed geometry so the test can show the position and size survive the change.
        window.setGeometry(120, 90, 400, 300);
        if (visible) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // Taken after showing, since the window system may place a shown window slightly
        // differently.
        const QRect geometry = window.geometry();

        modFrmConfig::SetFormTopmost(&window, flag);
        QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), after);
        // Changing window flags on a shown Qt widget hides it, so this checks SetFormTopmost shows
        // it again and keeps a hidden one hidden.
        QCOMPARE(window.isVisible(), visible);
        QCOMPARE(window.geometry(), geometry);
        // A window changed before showing must appear later at the same place.
        if (!visible) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.geometry(), geometry);
        }
        QCOMPARE(window.windowTitle(), QStringLiteral("用户登陆"));
    }

    void fitChildForm_data()
    {
        // FitChildForm must accept either the child form itself or the MDI frame around it.
        QTest::addColumn<bool>("givenItsFrame");
        QTest::newRow("given the window") << false;
        QTest::newRow("given its frame") << true;
    }

    void fitChildForm()
    {
        QFETCH(bool, givenItsFrame);
        QMainWindow main;
        modFunction::MarkAsForm(&main);
        main.setWindowTitle(QStringLiteral("物业管理"));
        auto* area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(900, 640);
        // A second subwindow that must keep its own geometry while the other is fitted.
        auto* other = new QWidget;
        modFunction::MarkAsForm(other);
        other->setWindowTitle(QStringLiteral("房间信息"));
        QMdiSubWindow* otherSub = area->addSubWindow(other);
        auto* child = new QWidget;
        modFunction::MarkAsForm(child);
        child->setWindowTitle(QStringLiteral("楼房信息"));
        QMdiSubWindow* sub = area->addSubWindow(child);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        otherSub->show();
        sub->show();
        // Geometries are set after showing so the MDI area does not place the windows itself
        // afterwards.
        otherSub->setGeometry(5, 5, 150, 100);
        sub->setGeometry(30, 40, 200, 150);

        // The cast gives both arms of the choice the same type.
        modFrmConfig::FitChildForm(givenItsFrame ? static_cast<QWidget*>(sub) : child);
        // The fitted frame fills the area's viewport from its top-left corner.
        QCOMPARE(sub->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
        QCOMPARE(otherSub->geometry(), QRect(5, 5, 150, 100));
        const QString suffix = QStringLiteral("-- 翠湖苑小区物业管理系统 ");
        // Fitting also stamps the captions of every marked form: the child, the other form and the
        // main window; the frame shows its child's caption.
        QCOMPARE(child->windowTitle(), QStringLiteral("楼房信息") + suffix);
        QCOMPARE(sub->windowTitle(), QStringLiteral("楼房信息") + suffix);
        QCOMPARE(other->windowTitle(), QStringLiteral("房间信息") + suffix);
        QCOMPARE(main.windowTitle(), QStringLiteral("物业管理") + suffix);

        // A larger main window: fitting again fills it, and captions stay stamped once.
        main.resize(1100, 760);
        // Waits until the layout has passed the new size on to the viewport before fitting again.
        QTRY_VERIFY(area->viewport()->width() > 900);
        modFrmConfig::FitChildForm(child);
        QCOMPARE(sub->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
        QCOMPARE(child->windowTitle(), QStringLiteral("楼房信息") + suffix);
    }

    void twipsRoundTrip()
    {
        // The widget supplies the screen whose resolution the conversions use.
        QWidget w;
        // Every pixel count from 0 to 4000 must come back unchanged through twips, on both axes.
        for (int pixels = 0; pixels <= 4000; ++pixels) {
            QCOMPARE(Twips::toPixelsX(Twips::fromPixelsX(pixels, &w), &w), pixels);
            QCOMPARE(Twips::toPixelsY(Twips::fromPixelsY(pixels, &w), &w), pixels);
        }
        // An inch is an inch, whatever the screen.
        QCOMPARE(Twips::toPixelsX(1440, &w), qRound(w.screen()->logicalDotsPerInchX()));
    }

    void currentLevel_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("expected");
        // Rows show the level text is trimmed and read as an integer, with empty or non-numeric
        // text giving 0.
        QTest::newRow("1") << QStringLiteral("1") << 1;
        QTest::newRow("blanks") << QStringLiteral(" 3 ") << 3;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("not a number") << QStringLiteral("管理员") << 0;
    }

    void currentLevel()
    {
        QFETCH(QString, level);
        QFETCH(int, expected);
        // A shared static; it is cleared again after the check so later tests start without a
        // level.
        LoginState::CurrentUserLevel = level;
        QCOMPARE(LoginState::currentLevel(), expected);
        LoginState::CurrentUserLevel.clear();
    }

private:
    // Holds both quote marks, a semicolon before a second statement, and a -- comment marker.
    static QString hostileName() { return QStringLiteral("O'Brien\"; DELETE FROM tblMember; --"); }

    static void fillLookupTables(const TestDatabase& db)
    {
        const QString member
            = QStringLiteral("INSERT INTO tblMember (编号, 名字, 年龄, 备注) VALUES (?, ?, ?, ?)");
        // The typed null QVariant stores NULL in 备注 for 0001, while 0002 stores empty text, so the
        // two "as empty text" rows differ in storage.
        db.exec(member,
            {QStringLiteral("0001"), QStringLiteral("张三"), 52, QVariant(QMetaType::fromType<QString>())});
        db.exec(member, {QStringLiteral("0002"), QStringLiteral("张三"), 30, QStringLiteral("")});
        db.exec(member, {QStringLiteral("0003"), hostileName(), 40, QStringLiteral("--")});
        const QString subject
            = QStringLiteral("INSERT INTO tblSubject (科目, 单价, ClassID) VALUES (?, ?, 1)");
        // Prices 2.5 and 10.0 give the decimal and whole-decimal lookup rows their values.
        db.exec(subject, {QStringLiteral("物业费"), 1.2});
        db.exec(subject, {QStringLiteral("水费"), 2.5});
        db.exec(subject, {QStringLiteral("卫生费"), 10.0});
        // Inserted in this order; the "names in any letter case" row expects 按读数 to have id 2.
        db.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积'), ('按读数')"));
    }
};

ESTATE_TEST_MAIN(tst_common, tst_Common)
#include "tst_common.moc"
