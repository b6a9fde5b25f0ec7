/*
 * Drives the database tool's create, import and passwd commands as separate processes, with
 * passwords typed on standard input, then checks the outcome from outside. It reads rows through a
 * read-only connection of the test's own, lists tables with the sqlite3 shell, lists the folder's
 * entries, and opens the result through the program's shared gateway. The rows, scalar and column
 * helpers each register and remove a uniquely named connection on every call. Refusal tests record
 * the folder's entries, the file's bytes and its modification time beforehand, and require all
 * three to be unchanged afterwards.
 */
#include <PasswordHash.h>
#include <Schema.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <FileBytes.h>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest>
#include <ToolRun.h>
#include <cstring>
#include <limits>

// The database tool as an office administrator runs it: the real program, the password typed on
// standard input, the result looked at with the sqlite3 shell and through the program's gateway.
class tst_DbTool : public QObject
{
    Q_OBJECT

    static ToolRun runTool(const QStringList& args, const QByteArray& input = {})
    {
        // Every run goes to the built tool at DBTOOL_PATH. ToolRun supplies the two-minute limit
        // and the exit code -1 for a run that failed to start, crashed or timed out.
        return ToolRun::run(QStringLiteral(DBTOOL_PATH), args, input);
    }

    // Every row of a statement on the file, read through a connection of the test's own.
    static QList<QVariantList> rows(const QString& path, const QString& sql)
    {
        QList<QVariantList> out;
        const QString name = QStringLiteral("dbtool-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            // Read-only, so that checking a file can never change the bytes or the modification
            // time that later comparisons rely on.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open())
                qFatal("cannot open %s: %s", qPrintable(path), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            // A statement the test itself got wrong stops the whole test program, with the
            // engine's error and the SQL text, instead of failing one check.
            if (!q.exec(sql))
                qFatal("%s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i);
                out << row;
            }
        }
        // Removed only after the block has closed, when the database and query handles are gone.
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    static QVariant scalar(const QString& path, const QString& sql)
    {
        const QList<QVariantList> r = rows(path, sql);
        // No rows gives an invalid QVariant, which toInt turns into 0, so a count query on an
        // empty result reads as zero.
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }

    static QStringList column(const QString& path, const QString& sql)
    {
        QStringList out;
        for (const QVariantList& row : rows(path, sql))
            out << row.value(0).toString();
        return out;
    }

private slots:
    void createsSchemaAndFirstAdministrator()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("物业 数据.mdb"));
        const QString password = QStringLiteral("翠湖 s3cret!");
        // The tool asks for the password twice, so it is typed twice with a newline after each.
        // The space and the Chinese letters test that the typed bytes are read as UTF-8.
        const QByteArray typed = password.toUtf8() + '\n' + password.toUtf8() + '\n';

        const ToolRun run = runTool(
            {QStringLiteral("create"), path, QStringLiteral("--admin"), QStringLiteral("管理员")}, typed);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(path));
        // Only the database file is left in the folder, with no journal or temporary file beside
        // it.
        QCOMPARE(folderEntries(dir.path()), QStringList {QFileInfo(path).fileName()});

        // What the sqlite3 shell shows: the program's tables and the two views, and the table a
        // workstation names its user in for the trail, nothing else.
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        QVERIFY2(!shell.isEmpty(), "the sqlite3 shell is not installed (scripts/setup installs it)");
        QProcess sqlite;
        // The shell runs .tables as its command and prints the names padded into columns, so the
        // output is split on any run of whitespace and then sorted.
        sqlite.start(shell, {path, QStringLiteral(".tables")});
        QVERIFY(sqlite.waitForFinished(30000));
        QCOMPARE(sqlite.exitCode(), 0);
        QStringList shown = QString::fromUtf8(sqlite.readAllStandardOutput())
                                .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        shown.sort();
        QStringList expected = Schema::tableNames() + Schema::addedTableNames() + Schema::viewNames()
            + QStringList {QStringLiteral("tblSession")};
        // The total is pinned here, so a table or view added to or dropped from the schema lists
        // fails this test until the number is brought up to date.
        QCOMPARE(expected.size(), 31);
        expected.sort();
        QCOMPARE(shown, expected);
        QCOMPARE(
            column(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY name")),
            QStringList({QStringLiteral("qry"), QStringLiteral("viewqry")}));

        // One super administrator, the password only in hash form, made with the full work factors.
        const QList<QVariantList> users
            = rows(path, QStringLiteral("SELECT UserID, UserName, PassWord, UserLevel FROM tblUser"));
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0][1].toString(), QStringLiteral("管理员"));
        QCOMPARE(users[0][3].toInt(), 1);
        QCOMPARE(users[0][0].toInt(), 1);
        const QString stored = users[0][2].toString();
        QVERIFY2(stored.startsWith(QLatin1String("$argon2id$")), qPrintable(stored));
        QVERIFY(PasswordHash::isHashForm(stored));
        QVERIFY(PasswordHash::verify(stored, password));
        QVERIFY(!PasswordHash::verify(stored, password + QLatin1Char('x')));
        // Reads the memory and time parameters out of the hash text. For example, "m=65536,t=2"
        // yields 65536 and 2, which are exactly the lowest values accepted.
        const QRegularExpressionMatch work
            = QRegularExpression(QStringLiteral("m=(\\d+),t=(\\d+)")).match(stored);
        QVERIFY(work.hasMatch());
        QVERIFY2(work.captured(1).toInt() >= 65536 && work.captured(2).toInt() >= 2, qPrintable(stored));
        // Neither the whole password nor its ASCII part may appear anywhere in the file's bytes.
        QVERIFY(!FileBytes::read(path).contains(password.toUtf8()));
        QVERIFY(!FileBytes::read(path).contains(QByteArray("s3cret")));

        // Without --demo, every data table starts empty.
        for (const char* table :
            {"tblCategory", "tblSubCategory", "tblClass", "tblSubject", "tblMember", "tblAccount"})
            QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)).toInt(), 0);

        // The program opens what the tool made.
        clsCurrentDb::setLocator([path] { return path; });
        // The locator makes the shared gateway open exactly this path. The gateway is released and
        // the locator cleared afterwards, so later tests do not inherit either one.
        QCOMPARE(clsCurrentDb::shared().State(), int(clsCurrentDb::adStateOpen));
        QCOMPARE(clsCurrentDb::shared()
                     .firstValue(QStringLiteral("SELECT UserLevel FROM tblUser WHERE UserName = ?"),
                         {QStringLiteral("管理员")})
                     .toInt(),
            1);
        clsCurrentDb::releaseShared();
        clsCurrentDb::setLocator({});
    }

    void refusesToReplaceAFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("existing");
        // Two commands times four kinds of existing path gives eight rows.
        for (const char* command : {"create", "import"}) {
            const QString c = QString::fromLatin1(command);
            QTest::addRow("%s over a database made before", command) << c << QStringLiteral("database");
            QTest::addRow("%s over some other file", command) << c << QStringLiteral("file");
            QTest::addRow("%s over a link to a file not there yet", command) << c << QStringLiteral("link");
            QTest::addRow("%s over a folder", command) << c << QStringLiteral("folder");
        }
    }

    void refusesToReplaceAFile()
    {
        QFETCH(QString, command);
        QFETCH(QString, existing);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Data.mdb"));
        const QString old = dir.filePath(QStringLiteral("old.mdb"));
        // The fixture is copied in even for the create rows, so every row has the same folder
        // contents before the run.
        QVERIFY(QFile::copy(QStringLiteral(LEGACY_FIXTURE), old));
        const QStringList create {
            QStringLiteral("create"), path, QStringLiteral("--admin"), QStringLiteral("admin")};
        const QStringList args
            = command == QLatin1String("create") ? create : QStringList {QStringLiteral("import"), old, path};
        if (existing == QLatin1String("database")) {
            // A whole database with demo data, whose administrator's password is "first". The last
            // check below shows this user survived.
            const ToolRun first = runTool(create + QStringList {QStringLiteral("--demo")}, "first\nfirst\n");
            QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        } else if (existing == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("收费记录,请勿删除\n");
        } else if (existing == QLatin1String("link")) {
            // A link whose target does not exist. The tool must not create the target by writing
            // through the link.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere.mdb")), path));
        } else {
            // A folder at the database's path, with a folder inside it, so the path cannot be
            // treated as an empty folder to replace.
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Data.mdb/inside"))));
        }
        const QStringList before = folderEntries(dir.path());
        const QByteArray bytes = FileBytes::read(path);
        const QDateTime modified = QFileInfo(path).lastModified();

        const ToolRun again = runTool(args, "second\nsecond\n");
        // Greater than zero rules out both success and the -1 of a crash or timeout.
        QVERIFY2(again.exitCode > 0, qPrintable(again.out));
        QVERIFY(!again.err.isEmpty());
        QCOMPARE(folderEntries(dir.path()), before);
        QCOMPARE(FileBytes::read(path), bytes);
        // An unchanged modification time shows the file was not even rewritten with the same
        // bytes.
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        if (existing == QLatin1String("link"))
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere.mdb"))));
        if (existing == QLatin1String("database"))
            QVERIFY(
                PasswordHash::verify(scalar(path, QStringLiteral("SELECT PassWord FROM tblUser")).toString(),
                    QStringLiteral("first")));
    }

    // Two administrators creating the same file at the same moment: one file, made whole by one.
    void twoCreatesAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Data.mdb"));
        // Both processes are started before either gets its password, so both reach the file at
        // about the same time.
        QProcess first;
        QProcess second;
        first.start(QStringLiteral(DBTOOL_PATH),
            {QStringLiteral("create"), path, QStringLiteral("--admin"), QStringLiteral("one")});
        second.start(QStringLiteral(DBTOOL_PATH),
            {QStringLiteral("create"), path, QStringLiteral("--admin"), QStringLiteral("two")});
        QVERIFY(first.waitForStarted() && second.waitForStarted());
        first.write("one\none\n");
        second.write("two\ntwo\n");
        first.closeWriteChannel();
        second.closeWriteChannel();
        QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // Exactly one of the two creates succeeds.
        QCOMPARE(int(first.exitCode() == 0) + int(second.exitCode() == 0), 1);
        const QString winner = first.exitCode() == 0 ? QStringLiteral("one") : QStringLiteral("two");
        const QList<QVariantList> users
            = rows(path, QStringLiteral("SELECT UserName, PassWord FROM tblUser"));
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0][0].toString(), winner);
        // The surviving user's password equals that user's own name, so the user row and its hash
        // both came from the same run.
        QVERIFY(PasswordHash::verify(users[0][1].toString(), winner));
        // The losing run left nothing behind, not even a temporary file.
        QCOMPARE(folderEntries(dir.path()), QStringList {QStringLiteral("Data.mdb")});
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QStringList>("args"); // FILE stands for the new file's path
        QTest::addColumn<QByteArray>("typed");
        const QStringList usual {"create", "FILE", "--admin", "admin"};
        QTest::newRow("passwords differ") << usual << QByteArray("secret\nsecreT\n");
        QTest::newRow("empty passwords") << usual << QByteArray("\n\n");
        QTest::newRow("one password only") << usual << QByteArray("secret\n");
        QTest::newRow("no password at all") << usual << QByteArray();
        QTest::newRow("blank administrator name")
            << QStringList {"create", "FILE", "--admin", "  "} << QByteArray("a\na\n");
        QTest::newRow("no administrator") << QStringList {"create", "FILE"} << QByteArray("a\na\n");
        QTest::newRow("administrator without name")
            << QStringList {"create", "FILE", "--admin"} << QByteArray("a\na\n");
        QTest::newRow("unknown option")
            << QStringList {"create", "FILE", "--admin", "admin", "--force"} << QByteArray("a\na\n");
        QTest::newRow("unknown command")
            << QStringList {"make", "FILE", "--admin", "admin"} << QByteArray("a\na\n");
        QTest::newRow("folder missing")
            << QStringList {"create", "FILE/sub/Data.mdb", "--admin", "admin"} << QByteArray("a\na\n");
        QTest::newRow("import without a new file") << QStringList {"import", "OLD"} << QByteArray();
        QTest::newRow("import with three files")
            << QStringList {"import", "OLD", "FILE", "FILE.2"} << QByteArray();
        QTest::newRow("import with unknown option")
            << QStringList {"import", "OLD", "FILE", "--force"} << QByteArray();
        QTest::newRow("import into a missing folder")
            << QStringList {"import", "OLD", "FILE/sub/Data.mdb"} << QByteArray();
    }

    void refusesBadInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, typed);
        QTemporaryDir dir;
        // The placeholders are replaced as substrings. "FILE.2" thus becomes the database path
        // plus ".2", and "FILE/sub/Data.mdb" becomes a path under a sub folder that does not
        // exist.
        args.replaceInStrings(QStringLiteral("FILE"), dir.filePath(QStringLiteral("Data.mdb")));
        args.replaceInStrings(QStringLiteral("OLD"), QStringLiteral(LEGACY_FIXTURE));
        const ToolRun run = runTool(args, typed);
        QVERIFY2(run.exitCode > 0, qPrintable(run.out + run.err));
        QVERIFY(!run.err.isEmpty());
        // Every refusal leaves the temporary folder empty.
        QCOMPARE(folderEntries(dir.path()), QStringList());
    }

    // An office that lost its only super administrator's password sets a new one from the terminal.
    void passwd_data()
    {
        QTest::addColumn<QStringList>("args"); // FILE stands for the database's path
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said"); // a part of what it prints
        const QByteArray twice = QStringLiteral("新 Pass-7\n新 Pass-7\n").toUtf8();
        QTest::newRow("the super administrator") << QStringList {"passwd", "FILE", "管理员"} << twice << 0
                                                 << QStringLiteral("已修改用户 管理员 的密码");
        // The user is stored as 'clerk' but named here as CLERK, so the row is found only if the
        // lookup ignores letter case.
        QTest::newRow("another user, in other letter case") << QStringList {
            "passwd", "FILE", "CLERK"} << twice << 0 << QStringLiteral("已修改用户 CLERK 的密码");
        QTest::newRow("passwords differ")
            << QStringList {"passwd", "FILE", "管理员"} << QByteArray("secret\nsecreT\n") << 1
            << QStringLiteral("两次输入的密码不一致");
        QTest::newRow("empty password") << QStringList {"passwd", "FILE", "管理员"} << QByteArray("\n\n") << 1
                                        << QStringLiteral("密码不能为空");
        QTest::newRow("one line only") << QStringList {"passwd", "FILE", "管理员"} << QByteArray("secret\n")
                                       << 1 << QStringLiteral("需要输入两次密码");
        QTest::newRow("unknown user") << QStringList {"passwd", "FILE", "nobody"} << twice << 1
                                      << QStringLiteral("没有用户名为“nobody”的用户");
        // FILE.missing becomes the database path plus ".missing". An empty said text matches any
        // output, so only the exit code and the unchanged rows are checked.
        QTest::newRow("missing file")
            << QStringList {"passwd", "FILE.missing", "管理员"} << twice << 1 << QString();
        QTest::newRow("not a database")
            << QStringList {"passwd", "TEXT", "管理员"} << twice << 1 << QString();
        // A wrong command line exits with 2 and a usage message; the other refusals exit with 1.
        QTest::newRow("no user named")
            << QStringList {"passwd", "FILE"} << twice << 2 << QStringLiteral("用法");
        QTest::newRow("an option") << QStringList {"passwd", "FILE", "--admin"} << twice << 2
                                   << QStringLiteral("用法");
    }

    void passwd()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, typed);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Data.mdb"));
        const QByteArray oldTwice = QByteArrayLiteral("old-pass\nold-pass\n");
        QCOMPARE(
            runTool({QStringLiteral("create"), path, QStringLiteral("--admin"), QStringLiteral("管理员")},
                oldTwice)
                .exitCode,
            0);
        {
            // A second user, clerk, with ID 3 and level 3 and the same old password. The unnamed
            // user's password must survive the change.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("passwd"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.prepare(QStringLiteral(
                "INSERT INTO tblUser (UserID, UserName, PassWord, UserLevel) VALUES (3, 'clerk', ?, 3)")));
            q.addBindValue(PasswordHash::hash(QStringLiteral("old-pass")));
            QVERIFY(q.exec());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("passwd"));
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        {
            QFile f(text);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database\n");
        }
        // The stored hashes, in UserKey order, taken before the run so a refusal can be shown to
        // have changed nothing.
        const QStringList before
            = column(path, QStringLiteral("SELECT PassWord FROM tblUser ORDER BY UserKey"));
        args.replaceInStrings(QStringLiteral("TEXT"), text);
        args.replaceInStrings(QStringLiteral("FILE"), path);

        const ToolRun run = runTool(args, typed);

        QCOMPARE(run.exitCode, exitCode);
        // The expected text is looked for in standard output on success and in standard error on
        // failure.
        QVERIFY2((exitCode == 0 ? run.out : run.err).contains(said), qPrintable(run.out + run.err));
        if (exitCode != 0) {
            // One message, and nothing changed.
            QVERIFY(!run.err.isEmpty());
            if (exitCode == 1)
                QCOMPARE(run.err.trimmed().count(QLatin1Char('\n')), 0);
            QCOMPARE(column(path, QStringLiteral("SELECT PassWord FROM tblUser ORDER BY UserKey")), before);
            // A missing database file is not created by passwd.
            QVERIFY(!QFileInfo::exists(path + QStringLiteral(".missing")));
            return;
        }
        // The named user logs in with the new password only, stored in hash form; the other keeps theirs.
        const QString user = args[2];
        const QList<QVariantList> users
            = rows(path, QStringLiteral("SELECT UserName, PassWord FROM tblUser ORDER BY UserKey"));
        QCOMPARE(users.size(), 2);
        for (const QVariantList& row : users) {
            const QString stored = row[1].toString();
            QVERIFY(PasswordHash::isHashForm(stored));
            QVERIFY(!stored.contains(QStringLiteral("Pass-7")));
            // Compared without regard to case, so the CLERK row counts as the named one.
            const bool named = row[0].toString().compare(user, Qt::CaseInsensitive) == 0;
            QCOMPARE(PasswordHash::verify(stored, QStringLiteral("新 Pass-7")), named);
            QCOMPARE(PasswordHash::verify(stored, QStringLiteral("old-pass")), !named);
        }
    }

    // An office moves from its old installation: the old Jet file in, a new database out.
    void importsAnOldDatabase()
    {
        QTemporaryDir dir;
        const QString old = dir.filePath(QStringLiteral("旧 数据.mdb"));
        const QString path = dir.filePath(QStringLiteral("新 数据.mdb"));
        QVERIFY(QFile::copy(QStringLiteral(LEGACY_FIXTURE), old));
        // The old file is made read-only, so any attempt to write to it fails.
        QVERIFY(QFile::setPermissions(old, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QDateTime oldModified = QFileInfo(old).lastModified();
        // An earlier import of this folder was killed half-way: its hidden files go now.
        const QString stopped
            = dir.filePath(QStringLiteral(".新 数据.mdb.0123456789abcdef0123456789abcdef.tmp"));
        for (const QString& leftover : {stopped, stopped + QStringLiteral("-journal")}) {
            QFile file(leftover);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("half a database");
            file.flush();
            QVERIFY(file.setFileTime(
                QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
            file.close();
        }

        const ToolRun run = runTool({QStringLiteral("import"), old, path}, {});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.err, QString()); // nothing from the reading library
        QVERIFY(run.out.contains(path));
        // The fixture's counts: 3 users, 10 residents and 40 charges, all written, and 3
        // clear-text passwords turned into hashes.
        for (const char* line :
            {"tblUser: 读取 3 行,写入 3 行,跳过 0 行", "tblMember: 读取 10 行,写入 10 行,跳过 0 行",
                "tblAccount: 读取 40 行,写入 40 行,跳过 0 行", "转换为散列形式的明文密码: 3 个"})
            QVERIFY2(run.out.contains(QString::fromUtf8(line)), qPrintable(run.out));
        QVERIFY(!run.out.contains(QStringLiteral("跳过的行")));

        // The old file is only read.
        QCOMPARE(FileBytes::read(old), FileBytes::read(QStringLiteral(LEGACY_FIXTURE)));
        QCOMPARE(QFileInfo(old).lastModified(), oldModified);
        QStringList expected {QFileInfo(old).fileName(), QFileInfo(path).fileName()};
        expected.sort();
        // Only the old and the new file remain, so the leftovers were removed and no temporary
        // file was left.
        QCOMPARE(folderEntries(dir.path()), expected);

        // The new file is a database of ours that the program opens, passwords hashed at full
        // strength and kept nowhere in the clear.
        clsCurrentDb::setLocator([path] { return path; });
        QCOMPARE(clsCurrentDb::shared().State(), int(clsCurrentDb::adStateOpen));
        // The view shows all 40 imported charges when read through the program's own gateway.
        QCOMPARE(
            clsCurrentDb::shared().firstValue(QStringLiteral("SELECT count(*) FROM viewqry")).toInt(), 40);
        clsCurrentDb::releaseShared();
        clsCurrentDb::setLocator({});
        const QByteArray bytes = FileBytes::read(path);
        const QStringList users
            = column(path, QStringLiteral("SELECT PassWord FROM tblUser ORDER BY UserID"));
        const QStringList passwords {
            QStringLiteral("Hy#2007adm"), QStringLiteral("clerk888"), QStringLiteral("kan123")};
        QCOMPARE(users.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // The hash parameters are pinned exactly: argon2id version 19, 65536 memory and 2
            // passes, as the full-strength setting.
            QVERIFY2(users[i].startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,")), qPrintable(users[i]));
            QVERIFY(PasswordHash::verify(users[i], passwords[i]));
            QVERIFY(!bytes.contains(passwords[i].toUtf8()));
        }
        // An exact comparison, so the price must arrive with no rounding along the way.
        QCOMPARE(scalar(path, QStringLiteral("SELECT 单价 FROM tblSubject WHERE ID = 3")).toDouble(), 0.56);
    }

    void refusesBadOldFiles_data()
    {
        QTest::addColumn<QString>("old"); // what lies at the old file's path
        QTest::addColumn<QString>("says");
        QTest::newRow("a text file") << "text"
                                     << "不是旧版程序的数据库";
        QTest::newRow("cut in half") << "half"
                                     << "已损坏";
        QTest::newRow("cut inside a page") << "cut"
                                           << "不完整";
        QTest::newRow("cut before the data pages") << "nodata"
                                                   << "不完整";
        QTest::newRow("missing") << "missing"
                                 << "找不到";
        QTest::newRow("a folder") << "folder"
                                  << "文件夹";
        QTest::newRow("already a new database") << "sqlite"
                                                << "不需要导入";
    }

    void refusesBadOldFiles()
    {
        QFETCH(QString, old);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString oldPath = dir.filePath(QStringLiteral("Data.mdb"));
        const QByteArray fixture = FileBytes::read(QStringLiteral(LEGACY_FIXTURE));
        // The fixture must be longer than 200000 bytes, so the "cut" row really truncates it.
        QVERIFY(fixture.size() > 200000);
        if (old == QLatin1String("text")) {
            FileBytes::write(oldPath, "收费记录\r\n张建国,物业费,98.5\r\n");
        } else if (old == QLatin1String("half")) {
            FileBytes::write(oldPath, fixture.left(fixture.size() / 2));
        } else if (old == QLatin1String("cut")) {
            FileBytes::write(oldPath, fixture.left(200000));
        } else if (old == QLatin1String("nodata")) {
            // Forty-nine pages of 4096 bytes, that is 200704 bytes.
            FileBytes::write(oldPath, fixture.left(49 * 4096)); // the tables' rows lie on pages 51 to 63
        } else if (old == QLatin1String("folder")) {
            // The "missing" row takes none of these branches, so nothing lies at the old path.
            QVERIFY(QDir().mkpath(oldPath));
        } else if (old == QLatin1String("sqlite")) {
            const ToolRun made
                = runTool({QStringLiteral("create"), oldPath, QStringLiteral("--admin"), QStringLiteral("a")},
                    "pass\npass\n");
            QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        }
        const QStringList before = folderEntries(dir.path());
        const QByteArray oldBytes = FileBytes::read(oldPath);

        const ToolRun run
            = runTool({QStringLiteral("import"), oldPath, dir.filePath(QStringLiteral("new.mdb"))}, {});
        QCOMPARE(run.exitCode, 1);
        // A refusal prints nothing on standard output.
        QCOMPARE(run.out, QString());
        // One sentence in the program's language, nothing from the reading library.
        const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Exactly one line, beginning with the program's own "错误: " prefix.
        QVERIFY2(lines.size() == 1 && lines[0].startsWith(QStringLiteral("错误: ")), qPrintable(run.err));
        QVERIFY2(lines[0].contains(says), qPrintable(run.err));
        // No new.mdb, and no temporary file, was left in the folder.
        QCOMPARE(folderEntries(dir.path()), before);
        QCOMPARE(FileBytes::read(oldPath), oldBytes);
    }

    // Rows the new database cannot hold: a date far beyond the year 9999 (charge 18) and a count
    // that is no number (charge 41), written into a copy of the old file.
    void badRows_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("stops at the first") << false;
        QTest::newRow("skipped and listed") << true;
    }

    void badRows()
    {
        QFETCH(bool, skip);
        QTemporaryDir dir;
        QByteArray bytes = FileBytes::read(QStringLiteral(LEGACY_FIXTURE));
        // The charge records are found by their bytes: three little-endian 32-bit integers
        // followed by doubles. Each pattern must occur exactly once, so each replacement touches
        // only its own row.
        const QByteArray charge18 = FileBytes::le32(18) + FileBytes::le32(5) + FileBytes::le32(4)
            + FileBytes::leDouble(-1) + FileBytes::leDouble(39123.0);
        const QByteArray charge41
            = FileBytes::le32(41) + FileBytes::le32(1) + FileBytes::le32(3) + FileBytes::leDouble(1430.0);
        QCOMPARE(bytes.count(charge18), 1);
        QCOMPARE(bytes.count(charge41), 1);
        // Keeps the first 20 bytes, the three 4-byte integers and the 8-byte -1, and puts 1e7
        // where 39123.0 stood. The length is unchanged, so every later byte keeps its offset.
        bytes.replace(charge18, charge18.left(20) + FileBytes::leDouble(1e7));
        // Keeps the 12 bytes of the three integers and puts a quiet NaN where 1430.0 stood.
        bytes.replace(
            charge41, charge41.left(12) + FileBytes::leDouble(std::numeric_limits<double>::quiet_NaN()));
        const QString old = dir.filePath(QStringLiteral("old.mdb"));
        const QString path = dir.filePath(QStringLiteral("new.mdb"));
        FileBytes::write(old, bytes);

        QStringList args {QStringLiteral("import"), old, path};
        if (skip)
            args << QStringLiteral("--skip-bad-rows");
        const ToolRun run = runTool(args, {});
        if (!skip) {
            QCOMPARE(run.exitCode, 1);
            const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QVERIFY2(lines.size() == 1, qPrintable(run.err));
            // Without the option, the import stops at row 18, the first bad row in ID order. The
            // message names its table, ID and column, and points to the option.
            for (const char* part : {"tblAccount", "ID 18", "isDate", "--skip-bad-rows"})
                QVERIFY2(lines[0].contains(QString::fromUtf8(part)), qPrintable(run.err));
            // A stopped import leaves no new file behind.
            QCOMPARE(folderEntries(dir.path()), QStringList {QStringLiteral("old.mdb")});
            return;
        }
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Both bad rows are skipped and listed, 38 of 40 rows are written, and each listed row
        // names its table, ID and column.
        for (const char* line : {"tblAccount: 读取 40 行,写入 38 行,跳过 2 行", "跳过的行(共 2 行)",
                 "表 tblAccount ID 18 列 isDate", "表 tblAccount ID 41 列 isCount"})
            QVERIFY2(run.out.contains(QString::fromUtf8(line)), qPrintable(run.out));
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM tblAccount")).toInt(), 38);
        QCOMPARE(
            scalar(path, QStringLiteral("SELECT count(*) FROM tblAccount WHERE ID IN (18, 41)")).toInt(), 0);
        // A skipped row's ID is not handed out again.
        QCOMPARE(
            scalar(path, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'tblAccount'")).toInt(),
            41);
    }

    void demoEstate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Data.mdb"));
        // Lines end in CR LF here, and the stored hash must still verify "demo", so the carriage
        // return is not part of the password.
        const ToolRun run = runTool({QStringLiteral("create"), path, QStringLiteral("--admin"),
                                        QStringLiteral("admin"), QStringLiteral("--demo")},
            "demo\r\ndemo\r\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(PasswordHash::verify(
            scalar(path, QStringLiteral("SELECT PassWord FROM tblUser")).toString(), QStringLiteral("demo")));

        // The class names are compared in ID order.
        QCOMPARE(column(path, QStringLiteral("SELECT Name FROM tblClass ORDER BY ID")),
            QStringList({QStringLiteral("按面积"), QStringLiteral("按读数"), QStringLiteral("固定收费")}));
        const QStringList items = column(path, QStringLiteral("SELECT 科目 FROM tblSubject"));
        for (const char* item : {"物业费", "水费", "电费", "卫生费"})
            QVERIFY2(items.contains(QString::fromUtf8(item)), item);
        QVERIFY(scalar(path, QStringLiteral("SELECT count(*) FROM tblCategory")).toInt() >= 2);
        QVERIFY(scalar(path, QStringLiteral("SELECT count(*) FROM tblSubCategory")).toInt() >= 2);
        QVERIFY(scalar(path, QStringLiteral("SELECT count(*) FROM tblMember")).toInt() >= 2);
        const int charges = scalar(path, QStringLiteral("SELECT count(*) FROM tblAccount")).toInt();
        QVERIFY(charges > 0);
        // substr(isDate, 1, 7) is the year and month, for example "2007-03", so the demo must span
        // at least two months.
        QVERIFY(scalar(path, QStringLiteral("SELECT count(DISTINCT substr(isDate, 1, 7)) FROM tblAccount"))
                    .toInt()
            >= 2);

        // The demo keeps the rules the program keeps: every reference leads somewhere, and a
        // resident is charged for an item at most once a calendar month.
        const char* const dangling[] = {
            "SELECT count(*) FROM tblSubCategory WHERE CategoryID NOT IN (SELECT ID FROM tblCategory)",
            "SELECT count(*) FROM tblMember WHERE SubCategoryID NOT IN (SELECT ID FROM tblSubCategory)",
            "SELECT count(*) FROM tblSubject WHERE ClassID NOT IN (SELECT ID FROM tblClass)",
            "SELECT count(*) FROM tblAccount WHERE MemberID NOT IN (SELECT ID FROM tblMember)",
            "SELECT count(*) FROM tblAccount WHERE SubjectID NOT IN (SELECT ID FROM tblSubject)",
            "SELECT count(*) FROM (SELECT MemberID, SubjectID, substr(isDate, 1, 7) FROM tblAccount "
            "GROUP BY 1, 2, 3 HAVING count(*) > 1)",
            "SELECT count(*) FROM (SELECT 编号 FROM tblMember GROUP BY 编号 HAVING count(*) > 1)",
        };
        // Each query counts rule breakers, so each must return 0. The message names the failing
        // query.
        for (const char* sql : dangling)
            QVERIFY2(scalar(path, QString::fromUtf8(sql)).toInt() == 0, sql);

        // viewqry: a resident's rows together, within them an item's rows together, in date order.
        const QList<QVariantList> view = rows(
            path, QStringLiteral("SELECT 名字, 科目, 收费类型, 数量或面积, 收费日期, 单价 FROM viewqry"));
        QCOMPARE(view.size(), charges);
        // The view is walked with this state. A resident met again after another resident, or an
        // item met again within one resident's rows, means the rows were not kept together. The
        // date and the reading are reset for each new item.
        QSet<QString> residentsDone;
        QSet<QString> itemsDone;
        QString resident;
        QString item;
        QString lastDate;
        double lastReading = -1;
        // Full date and time with fixed-width fields.
        const QRegularExpression dateForm(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        int fixed = 0;
        for (const QVariantList& row : view) {
            const QString name = row[0].toString();
            const QString subject = row[1].toString();
            const QString kind = row[2].toString();
            const QString quantity = row[3].toString();
            const QString date = row[4].toString();
            // Names the row in every failure message.
            const QString where = name + QLatin1Char(' ') + subject + QLatin1Char(' ') + date;
            QVERIFY2(dateForm.match(date).hasMatch(), qPrintable(where));
            QVERIFY2(row[5].toDouble() > 0, qPrintable(where));
            if (name != resident) {
                QVERIFY2(!residentsDone.contains(name), qPrintable(where));
                residentsDone.insert(name);
                resident = name;
                itemsDone.clear();
                item.clear();
            }
            if (subject != item) {
                QVERIFY2(!itemsDone.contains(subject), qPrintable(where));
                itemsDone.insert(subject);
                item = subject;
                lastDate.clear();
                lastReading = -1;
            }
            // The dates are compared as text, which matches date order only because the form
            // checked above has fixed-width fields.
            QVERIFY2(date >= lastDate, qPrintable(where));
            lastDate = date;
            // A fixed charge shows 固定值 in place of a number.
            if (kind == QStringLiteral("固定收费")) {
                QCOMPARE(quantity, QStringLiteral("固定值"));
                ++fixed;
            } else {
                bool number = false;
                const double value = quantity.toDouble(&number);
                QVERIFY2(number && value >= 0, qPrintable(where + QLatin1Char(' ') + quantity));
                // Meter readings only go up, so the bill of each month is a consumption.
                if (kind == QStringLiteral("按读数")) {
                    QVERIFY2(value >= lastReading, qPrintable(where));
                    lastReading = value;
                }
            }
        }
        QVERIFY(fixed > 0);
        // Every fixed charge in the view matches a table row with isCount = -1, and the two counts
        // are equal.
        QCOMPARE(fixed,
            scalar(path, QStringLiteral("SELECT count(*) FROM tblAccount WHERE isCount = -1")).toInt());
        // The other view holds one row per charge as well.
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM qry")).toInt(), charges);
    }
};

// Registers the class as the guiless test program tst_dbtool, run under a QCoreApplication.
ESTATE_TEST_GUILESS_MAIN(tst_dbtool, tst_DbTool)
#include "tst_dbtool.moc"
