/*
 * Installs the build into a temporary prefix with cmake --install and checks what lands there. It
 * checks the exact file list, that the programs are executable, that each icon size is drawn with
 * transparent corners, and the folder permissions. It also checks the menu entry, the web
 * service's systemd unit and the help of the database tool. initTestCase also picks how a folder
 * is made unwritable; the settings test needs that for its locked rows and skips them without it.
 * That test copies settings_probe into the installed bin or a copy's folder and runs it with its
 * configuration folder redirected into the temporary directory. It then compares the paths the
 * probe prints with where the settings file was placed.
 */
#include <TestPrograms.h>

#include <QtTest>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Each size serves both as the WxW folder name and as the expected width and height of that icon
// in pixels.
const QStringList kIconSizes = {QStringLiteral("16"), QStringLiteral("22"), QStringLiteral("24"),
    QStringLiteral("32"), QStringLiteral("48"), QStringLiteral("64"), QStringLiteral("128"),
    QStringLiteral("256"), QStringLiteral("512")};

// exitCode stays -1 when the program did not start or did not exit normally.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// An empty environment leaves the child with the test's own. A program not started within 10
// seconds leaves exitCode at -1 with the error in err. Each program gets up to two minutes to
// finish.
Run run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(10000)) {
        r.err = p.errorString();
        return r;
    }
    p.waitForFinished(120000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QStringList filesUnder(const QString& root)
{
    QStringList files;
    // Hidden and system files count too, so nothing installed escapes the comparison; paths are
    // relative to root and sorted to match a sorted expected list.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

QStringList entries(const QString& folder)
{
    // Hidden entries are listed but . and .. are not, so any file the program leaves in its folder
    // changes the list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created first; the result is true only when the file opened and
    // every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable file reads as empty, which then fails the comparisons that follow.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// rwxr-xr-x, 0755: the owner may write, and everyone may read and enter.
const QFile::Permissions kOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
// r-xr-xr-x, 0555: kOpen without the owner's write bit, enough to keep an ordinary owner from
// writing into a folder.
const QFile::Permissions kShut = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
    | QFile::ReadOther | QFile::ExeOther;

} // namespace

// The build installed into a temporary prefix, as `cmake --install` and the Debian package do.
class tst_Install : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Absolute path of the installation prefix inside the temporary directory.
    QString m_prefix;
    // How a folder is made unwritable for the program under test: "chmod" for an ordinary user,
    // "nobody" (run as that user) or "read-only mount" for the superuser, who writes past the
    // permission bits.
    QString m_lock;

    QString prefixed(const QString& relative) const { return m_prefix + QLatin1Char('/') + relative; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Other users (nobody, below) must reach the files in here.
        QVERIFY(QFile::setPermissions(m_dir.path(), kOpen));
        m_prefix = m_dir.filePath(QStringLiteral("prefix"));
        const Run install = run(QStringLiteral(CMAKE_PATH),
            {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"), m_prefix});
        // cmake's own output is shown when the installation fails.
        QVERIFY2(install.exitCode == 0, qPrintable(install.out + install.err));

        // An ordinary user is bound by permission bits, so chmod is enough. For the superuser,
        // running true as uid and gid 65534 through setpriv is tried first, then a read-only bind
        // mount in a new mount namespace. m_lock stays empty when neither works.
        if (::geteuid() != 0) {
            m_lock = QStringLiteral("chmod");
        } else if (run(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), QStringLiteral("true")})
                       .exitCode
            == 0) {
            m_lock = QStringLiteral("nobody");
        } else if (run(QStringLiteral("unshare"),
                       {QStringLiteral("-m"), QStringLiteral("mount"), QStringLiteral("--bind"),
                           QStringLiteral("-o"), QStringLiteral("ro"), m_dir.path(), m_dir.path()})
                       .exitCode
            == 0) {
            m_lock = QStringLiteral("read-only mount");
        }
        qInfo("an unwritable folder is made by: %s", qPrintable(m_lock.isEmpty() ? "nothing" : m_lock));
    }

    void installHoldsTheProgramsMenuEntryIconsAndDocuments()
    {
        QStringList expected {QStringLiteral("bin/estate-office"), QStringLiteral("bin/estate-office-db"),
            QStringLiteral("bin/estate-office-web"),
            QStringLiteral("lib/systemd/system/estate-office-web.service"),
            QStringLiteral("share/applications/estate-office.desktop"),
            QStringLiteral("share/doc/estate-office/changelog.gz"),
            QStringLiteral("share/doc/estate-office/copyright"),
            QStringLiteral("share/man/man1/estate-office.1.gz"),
            QStringLiteral("share/man/man1/estate-office-db.1.gz"),
            QStringLiteral("share/man/man1/estate-office-web.1.gz")};
        for (const QString& size : kIconSizes)
            expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/estate-office.png").arg(size);
        expected.sort();
        QStringList installed = filesUnder(m_prefix);
        // The probe is left out because the settings test copies it into bin, so the list holds
        // whether or not that test ran first.
        installed.removeAll(QStringLiteral("bin/settings_probe")); // copied in by the tests below
        QCOMPARE(installed, expected);

        for (const QString& program : {QStringLiteral("bin/estate-office"),
                 QStringLiteral("bin/estate-office-db"), QStringLiteral("bin/estate-office-web")})
            QVERIFY2(QFileInfo(prefixed(program)).isExecutable(), qPrintable(program));
        for (const QString& size : kIconSizes) {
            const QImage icon(
                prefixed(QStringLiteral("share/icons/hicolor/%1x%1/apps/estate-office.png").arg(size)));
            // Each icon must be square at the size its folder names, 48 pixels for 48x48; a fully
            // transparent corner and a fully opaque centre show that something was drawn.
            QCOMPARE(icon.size(), QSize(size.toInt(), size.toInt()));
            QVERIFY(icon.hasAlphaChannel());
            // Drawn, not blank: the corners are clear and the middle is not.
            QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)), 255);
        }
        // Folders everyone can read, whatever the umask of whoever installed.
        QDirIterator folders(m_prefix, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (folders.hasNext()) {
            const QString folder = folders.next();
            // testFlags needs every bit of kOpen, so each folder is at least 0755; extra bits are
            // allowed.
            QVERIFY2(QFileInfo(folder).permissions().testFlags(kOpen), qPrintable(folder));
        }
    }

    void menuEntryIsValid()
    {
        const QString entry = prefixed(QStringLiteral("share/applications/estate-office.desktop"));
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing: scripts/setup installs it");
        const Run check = run(validator, {entry});
        // Warnings count too: the validator must exit 0 and print nothing.
        QVERIFY2(check.exitCode == 0 && check.out.trimmed().isEmpty(), qPrintable(check.out + check.err));

        const QStringList lines = QString::fromUtf8(readFile(entry)).split(QLatin1Char('\n'));
        // QStringList::contains matches whole lines, so each key and value must appear exactly as
        // written.
        for (const QString& line :
            {QStringLiteral("Name=翠湖苑小区物业管理系统"), QStringLiteral("Exec=estate-office"),
                QStringLiteral("Icon=estate-office"), QStringLiteral("Categories=Office;"),
                QStringLiteral("Type=Application"), QStringLiteral("Terminal=false")})
            QVERIFY2(lines.contains(line), qPrintable(line));
        // A generic name in English and in Chinese.
        bool english = false;
        bool chinese = false;
        for (const QString& line : lines) {
            // mid(12) skips the 12 characters of GenericName=, so the word must be in the value;
            // the zh_CN check searches the whole line.
            english |= line.startsWith(QLatin1String("GenericName="))
                && line.mid(12).contains(QLatin1String("Estate"));
            chinese |= line.startsWith(QLatin1String("GenericName[zh_CN]="))
                && line.contains(QStringLiteral("物业"));
        }
        QVERIFY(english && chinese);
    }

    // The residents' web service comes as a systemd unit that nothing enables: it starts the
    // installed program read-only, behind the proxy, as a user of its own that may write nowhere.
    void webServiceUnitIsInstalledNotEnabled()
    {
        const QString unit = prefixed(QStringLiteral("lib/systemd/system/estate-office-web.service"));
        const QStringList lines = QString::fromUtf8(readFile(unit)).split(QLatin1Char('\n'));
        for (const QString& line : {QStringLiteral("[Service]"), QStringLiteral("DynamicUser=yes"),
                 QStringLiteral("ProtectSystem=strict"), QStringLiteral("NoNewPrivileges=yes"),
                 QStringLiteral("WantedBy=multi-user.target")})
            QVERIFY2(lines.contains(line), qPrintable(line));
        const auto exec = std::find_if(lines.cbegin(), lines.cend(),
            [](const QString& l) { return l.startsWith(QLatin1String("ExecStart=")); });
        QVERIFY(exec != lines.cend());
        // The unit names /usr/bin whatever prefix it was installed under, and the trailing space
        // requires arguments after the program.
        QVERIFY2(
            exec->startsWith(QStringLiteral("ExecStart=/usr/bin/estate-office-web ")), qPrintable(*exec));
        // Not enabled: no link into any target's wants, nothing run at installation.
        QVERIFY(filesUnder(m_prefix).filter(QStringLiteral(".wants/")).isEmpty());
        // The installed web service says how it is used.
        const Run help = run(prefixed(QStringLiteral("bin/estate-office-web")), {QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(
            help.out.contains(QStringLiteral("用法: estate-office-web")), qPrintable(help.out + help.err));
    }

    void databaseToolExplainsItself_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("usages"); // the commands whose usage is shown, "--help" too
        // The full usage shows a line for every command and for --help itself; the same names are
        // checked one by one below.
        const QStringList every {QStringLiteral("create"), QStringLiteral("import"),
            QStringLiteral("statements"), QStringLiteral("arrears"), QStringLiteral("receipts"),
            QStringLiteral("readings"), QStringLiteral("passwd"), QStringLiteral("access-code"),
            QStringLiteral("--help")};
        QTest::newRow("--help") << QStringList {QStringLiteral("--help")} << 0 << every;
        QTest::newRow("-h") << QStringList {QStringLiteral("-h")} << 0 << every;
        QTest::newRow("help of a command") << QStringList {QStringLiteral("create"), QStringLiteral("--help")}
                                           << 0 << QStringList {QStringLiteral("create")};
        // Exit code 2 marks a wrong use: the full usage follows when no known command was given,
        // only that command's usage when it was.
        QTest::newRow("no command") << QStringList() << 2 << every;
        QTest::newRow("unknown command") << QStringList {QStringLiteral("frobnicate")} << 2 << every;
        QTest::newRow("create without a file")
            << QStringList {QStringLiteral("create")} << 2 << QStringList {QStringLiteral("create")};
        QTest::newRow("import with one file") << QStringList {QStringLiteral("import"),
            QStringLiteral("old.mdb")} << 2 << QStringList {QStringLiteral("import")};
    }

    void databaseToolExplainsItself()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QStringList, usages);
        const Run r = run(prefixed(QStringLiteral("bin/estate-office-db")), args);
        QCOMPARE(r.exitCode, exitCode);
        // Asked for, the usage goes to standard output; after a wrong use, to standard error, under
        // the line that names the fault.
        const QString usage = exitCode == 0 ? r.out : r.err;
        // The other stream must stay empty, so usage never goes to both.
        QCOMPARE((exitCode == 0 ? r.err : r.out), QString());
        if (exitCode != 0)
            QVERIFY2(usage.startsWith(QStringLiteral("错误: ")), qPrintable(usage));
        for (const QString& command :
            {QStringLiteral("create"), QStringLiteral("import"), QStringLiteral("statements"),
                QStringLiteral("arrears"), QStringLiteral("receipts"), QStringLiteral("readings"),
                QStringLiteral("passwd"), QStringLiteral("access-code"), QStringLiteral("--help")}) {
            // A usage line must appear exactly for the commands in usages: the help of create
            // shows create's line and no other, not even the one for --help.
            QVERIFY2(usage.contains(QStringLiteral("用法: estate-office-db ") + command)
                    == usages.contains(command),
                qPrintable(command + QLatin1Char('\n') + usage));
        }
    }

    // The installed program never writes into its installation, whoever runs it; a copy in a folder
    // of its own keeps its settings beside it while it may write there. Either way the database is
    // found through the settings file that is used.
    void settingsLiveWhereTheKindOfInstallationSays_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("locked"); // the program's folder unwritable for whoever runs it
        QTest::addColumn<bool>("inConfig");
        // inConfig is where the settings file is expected: under the configuration folder for an
        // installed program and for a copy that cannot write beside itself, and beside the program
        // only for a writable copy.
        QTest::newRow("installed, run by whoever installed it") << true << false << true;
        QTest::newRow("installed, read-only for the user") << true << true << true;
        QTest::newRow("copy in a folder of its own") << false << false << false;
        QTest::newRow("copy in a read-only folder") << false << true << true;
    }

    void settingsLiveWhereTheKindOfInstallationSays()
    {
        QFETCH(bool, installed);
        QFETCH(bool, locked);
        QFETCH(bool, inConfig);
        if (locked && m_lock.isEmpty())
            QSKIP("no way to make a folder unwritable for the superuser here (setpriv, unshare)");

        // The data tag, with spaces turned into underscores, names a working folder for each row.
        const QString tag
            = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString work = m_dir.filePath(tag);
        // Installed rows share prefix/bin, so the probe copied there by the first such row is
        // reused by the next.
        const QString folder = installed ? prefixed(QStringLiteral("bin")) : work + QStringLiteral("/copy");
        const QString config = work + QStringLiteral("/config");
        const QString database = work + QStringLiteral("/db/物业.mdb");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(config));
        // work, the database folder and the settings folder are opened to others so the probe can
        // reach them when it runs as user 65534.
        QVERIFY(QFile::setPermissions(work, kOpen));
        // The user who runs the program owns their configuration folder.
        QVERIFY(QFile::setPermissions(config, kOpen | QFile::WriteGroup | QFile::WriteOther));
        QVERIFY(writeFile(database, "SQLite format 3"));
        QVERIFY(QFile::setPermissions(QFileInfo(database).absolutePath(), kOpen));
        const QString probe = folder + QStringLiteral("/settings_probe");
        if (!QFileInfo::exists(probe))
            QVERIFY(QFile::copy(QStringLiteral(PROBE_PATH), probe));
        // The settings file is placed where the row expects it and names the database, so a probe
        // reading another file would not print this database path.
        const QString settings = inConfig ? config + QStringLiteral("/estate-office/UserDefault.ini")
                                          : folder + QStringLiteral("/UserDefault.ini");
        QVERIFY(writeFile(settings, "[UserDefault]\nDataBaseFilePath=" + database.toUtf8() + "\n"));
        // Writable by others, like its folder, so the probe can add UserName even as user 65534.
        QVERIFY(QFile::setPermissions(settings, kOpen | QFile::WriteOther));
        QVERIFY(QFile::setPermissions(QFileInfo(settings).absolutePath(), kOpen | QFile::WriteOther));
        // Taken before the run to show that the probe adds nothing to the program's folder.
        const QStringList before = entries(folder);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and XDG_CONFIG_HOME both point at config, keeping the probe's lookups inside this
        // row's folder.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("HOME"), config);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A UTF-8 locale makes qPrintable in the probe write the Chinese database path as UTF-8,
        // which run reads back with fromUtf8.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QString program = probe;
        QStringList args;
        if (locked && m_lock == QLatin1String("chmod")) {
            QVERIFY(QFile::setPermissions(folder, kShut));
        } else if (locked && m_lock == QLatin1String("nobody")) {
            // setpriv runs the probe as uid and gid 65534 with no extra groups, a user with no
            // write bit on the folder.
            program = QStringLiteral("setpriv");
            args = QStringList {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                QStringLiteral("--clear-groups"), probe};
        } else if (locked) {
            // In a new mount namespace the shell bind-mounts the folder, $1, read-only onto itself
            // and execs the probe, $2. The extra sh fills $0, and exec makes the probe's exit code
            // the one run sees.
            program = QStringLiteral("unshare");
            args = QStringList {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount --bind -o ro \"$1\" \"$1\" && exec \"$2\""), QStringLiteral("sh"),
                folder, probe};
        }
        const Run r = run(program, args, env);
        // Write access comes back before any check can return early, so later rows and the
        // temporary directory's removal can still write there.
        QFile::setPermissions(folder, kOpen);

        // The probe exits 3 wherever it would have to ask for the database, so 0 means it was
        // found without a dialog.
        QVERIFY2(r.exitCode == 0, qPrintable(QString::number(r.exitCode) + QLatin1Char(' ') + r.err));
        // The probe prints the settings file, the database, and the settings file again after
        // writing UserName; the final newline leaves an empty last part.
        QCOMPARE(r.out.split(QLatin1Char('\n')), QStringList({settings, database, settings, QString()}));
        // The login write must land in the same settings file, after the key already there.
        QCOMPARE(QString::fromUtf8(readFile(settings)),
            QStringLiteral("[UserDefault]\nDataBaseFilePath=%1\nUserName=probe\n").arg(database));
        // Checked with write access already restored, so this shows only what the probe itself
        // left in the folder.
        QCOMPARE(entries(folder), before);
        // A copy that keeps its settings beside it must not also make a settings folder under
        // config.
        QVERIFY(inConfig || !QFileInfo::exists(config + QStringLiteral("/estate-office")));
    }
};

ESTATE_TEST_MAIN(tst_install, tst_Install)
#include "tst_install.moc"
