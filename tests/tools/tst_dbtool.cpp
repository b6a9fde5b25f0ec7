#include <PasswordHash.h>
#include <Schema.h>
#include <clsCurrentDb.h>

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

// The database tool as an office administrator runs it: the real program, the password typed on
// standard input, the result looked at with the sqlite3 shell and through the program's gateway.
class tst_DbTool : public QObject
{
    Q_OBJECT

    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    static Run runTool(const QStringList& args, const QByteArray& input)
    {
        QProcess p;
        p.start(QStringLiteral(DBTOOL_PATH), args);
        Run r;
        if (!p.waitForStarted()) {
            r.err = p.errorString();
            return r;
        }
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("the tool did not finish");
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Every row of a statement on the file, read through a connection of the test's own.
    static QList<QVariantList> rows(const QString& path, const QString& sql)
    {
        QList<QVariantList> out;
        const QString name = QStringLiteral("dbtool-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open())
                qFatal("cannot open %s: %s", qPrintable(path), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            if (!q.exec(sql))
                qFatal("%s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i);
                out << row;
            }
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    static QVariant scalar(const QString& path, const QString& sql)
    {
        const QList<QVariantList> r = rows(path, sql);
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
        const QByteArray typed = password.toUtf8() + '\n' + password.toUtf8() + '\n';

        const Run run = runTool(
            {QStringLiteral("create"), path, QStringLiteral("--admin"), QStringLiteral("管理员")}, typed);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(path));
        QCOMPARE(entries(dir.path()), QStringList {QFileInfo(path).fileName()});

        // What the sqlite3 shell shows: the seven tables and the two views, nothing else.
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        QVERIFY2(!shell.isEmpty(), "the sqlite3 shell is not installed (scripts/setup installs it)");
        QProcess sqlite;
        sqlite.start(shell, {path, QStringLiteral(".tables")});
        QVERIFY(sqlite.waitForFinished(30000));
        QCOMPARE(sqlite.exitCode(), 0);
        QStringList shown = QString::fromUtf8(sqlite.readAllStandardOutput())
                                .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        shown.sort();
        QStringList expected = Schema::tableNames() + Schema::viewNames();
        QCOMPARE(expected.size(), 9);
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
        const QRegularExpressionMatch work
            = QRegularExpression(QStringLiteral("m=(\\d+),t=(\\d+)")).match(stored);
        QVERIFY(work.hasMatch());
        QVERIFY2(work.captured(1).toInt() >= 65536 && work.captured(2).toInt() >= 2, qPrintable(stored));
        QVERIFY(!bytesOf(path).contains(password.toUtf8()));
        QVERIFY(!bytesOf(path).contains(QByteArray("s3cret")));

        for (const char* table :
            {"tblCategory", "tblSubCategory", "tblClass", "tblSubject", "tblMember", "tblAccount"})
            QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)).toInt(), 0);

        // The program opens what the tool made.
        clsCurrentDb::setLocator([path] { return path; });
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
        QTest::addColumn<QString>("existing");
        QTest::newRow("a database made before") << QStringLiteral("database");
        QTest::newRow("some other file") << QStringLiteral("file");
        QTest::newRow("a link to a file not there yet") << QStringLiteral("link");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void refusesToReplaceAFile()
    {
        QFETCH(QString, existing);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Data.mdb"));
        const QStringList args {
            QStringLiteral("create"), path, QStringLiteral("--admin"), QStringLiteral("admin")};
        if (existing == QLatin1String("database")) {
            const Run first = runTool(args + QStringList {QStringLiteral("--demo")}, "first\nfirst\n");
            QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        } else if (existing == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("收费记录,请勿删除\n");
        } else if (existing == QLatin1String("link")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere.mdb")), path));
        } else {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Data.mdb/inside"))));
        }
        const QStringList before = entries(dir.path());
        const QByteArray bytes = bytesOf(path);
        const QDateTime modified = QFileInfo(path).lastModified();

        const Run again = runTool(args, "second\nsecond\n");
        QVERIFY2(again.exitCode > 0, qPrintable(again.out));
        QVERIFY(!again.err.isEmpty());
        QCOMPARE(entries(dir.path()), before);
        QCOMPARE(bytesOf(path), bytes);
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
        QCOMPARE(int(first.exitCode() == 0) + int(second.exitCode() == 0), 1);
        const QString winner = first.exitCode() == 0 ? QStringLiteral("one") : QStringLiteral("two");
        const QList<QVariantList> users
            = rows(path, QStringLiteral("SELECT UserName, PassWord FROM tblUser"));
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0][0].toString(), winner);
        QVERIFY(PasswordHash::verify(users[0][1].toString(), winner));
        QCOMPARE(entries(dir.path()), QStringList {QStringLiteral("Data.mdb")});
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
    }

    void refusesBadInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, typed);
        QTemporaryDir dir;
        args.replaceInStrings(QStringLiteral("FILE"), dir.filePath(QStringLiteral("Data.mdb")));
        const Run run = runTool(args, typed);
        QVERIFY2(run.exitCode > 0, qPrintable(run.out + run.err));
        QVERIFY(!run.err.isEmpty());
        QCOMPARE(entries(dir.path()), QStringList());
    }

    void demoEstate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Data.mdb"));
        const Run run = runTool({QStringLiteral("create"), path, QStringLiteral("--admin"),
                                    QStringLiteral("admin"), QStringLiteral("--demo")},
            "demo\r\ndemo\r\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(PasswordHash::verify(
            scalar(path, QStringLiteral("SELECT PassWord FROM tblUser")).toString(), QStringLiteral("demo")));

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
        for (const char* sql : dangling)
            QVERIFY2(scalar(path, QString::fromUtf8(sql)).toInt() == 0, sql);

        // viewqry: a resident's rows together, within them an item's rows together, in date order.
        const QList<QVariantList> view = rows(
            path, QStringLiteral("SELECT 名字, 科目, 收费类型, 数量或面积, 收费日期, 单价 FROM viewqry"));
        QCOMPARE(view.size(), charges);
        QSet<QString> residentsDone;
        QSet<QString> itemsDone;
        QString resident;
        QString item;
        QString lastDate;
        double lastReading = -1;
        const QRegularExpression dateForm(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        int fixed = 0;
        for (const QVariantList& row : view) {
            const QString name = row[0].toString();
            const QString subject = row[1].toString();
            const QString kind = row[2].toString();
            const QString quantity = row[3].toString();
            const QString date = row[4].toString();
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
            QVERIFY2(date >= lastDate, qPrintable(where));
            lastDate = date;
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
        QCOMPARE(fixed,
            scalar(path, QStringLiteral("SELECT count(*) FROM tblAccount WHERE isCount = -1")).toInt());
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM qry")).toInt(), charges);
    }
};

QTEST_GUILESS_MAIN(tst_DbTool)
#include "tst_dbtool.moc"
