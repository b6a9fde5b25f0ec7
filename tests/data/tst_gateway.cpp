/*
 * Tests the program's database gateway, clsCurrentDb, against a real database built by
 * TestDatabase. That database is a file, or a server database when TestEngine::onServer() holds.
 * Each test points the process-wide gateway at its database with setLocator. The gateway opens
 * lazily on the first call to shared(), and every failure surfaces as a DbError whose kind() and
 * userMessage() the tests check. State the gateway keeps between tests (the shared instance, busy
 * timeout, read-only flag and lock-wait watcher) is reset by cleanup after each test. Upgrade
 * tests rebuild an older layout by dropping tables, views and rules and lowering the stored
 * version, then let the opening run Schema's steps; other workstations are played by child
 * processes, a forked child or threads, each with its own connection.
 */
#include <DbError.h>
#include <LockWait.h>
#include <PasswordHash.h>
#include <PgCluster.h>
#include <Schema.h>
#include <SqlConnection.h>
#include <SqlText.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <limits>
#include <thread>

// The gateway's life and its failures: files that are not databases, a file another workstation
// holds locked, several workstations writing at once.
class tst_Gateway : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls cleanup after each test function, so every test starts with no shared gateway
    // and with the defaults restored. Without it, a short timeout, a read-only flag or a give-up
    // watcher from one test would carry into the next.
    void cleanup()
    {
        // Dropping the shared instance makes the next shared() call ask the locator again, which
        // each test sets to its own database.
        clsCurrentDb::releaseShared();
        // 15000 ms is the value restored here; several tests shorten it to between 200 and 5000 ms
        // so that a held lock fails quickly.
        clsCurrentDb::setBusyTimeout(15000);
        clsCurrentDb::setReadOnly(false);
        // An empty watcher. The watchers installed by tests capture locals by reference, so one
        // left in place would refer to a finished test's stack.
        LockWait::setWatcher({});
    }

    // A file cut short by a few bytes (a copy broken off, a disk error) is found damaged when the
    // program opens it: nothing is ever written to it, and the message names the backups beside it.
    void damagedFileIsNeverWritten()
    {
        SKIP_ON_SERVER("about the bytes of a database file");
        TestDatabase file(QStringLiteral("estate.db"));
        // Twenty thousand rows make the file span many pages, so cutting 100 bytes off its end
        // damages its last page while the header still reads as a database.
        file.exec(QStringLiteral(
            "INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate) WITH RECURSIVE n(i) AS (SELECT 1 "
            "UNION ALL SELECT i + 1 FROM n WHERE i < 20000) SELECT i % 50, i % 7, i, '2007-03-05 00:00:00' "
            "FROM n"));
        // The backup lies beside the file under a name ending in 数据库备份.mdb; the message must name
        // it so the user knows what to restore from.
        const QString backup = file.path() + QStringLiteral("20261216180000数据库备份.mdb");
        QVERIFY(QFile::copy(file.path(), backup));
        QFile cut(file.path());
        // A database file is a whole number of pages, so removing 100 bytes leaves a size that
        // cannot be one.
        QVERIFY(cut.resize(cut.size() - 100));

        clsCurrentDb::setLocator([&] { return file.path(); });
        // The size is taken after the cut, so the comparison at the end shows that neither
        // statement grew or rewrote the file.
        const qint64 before = QFileInfo(file.path()).size();
        // One insert and one delete, so both kinds of write are checked, and each must fail on its
        // own rather than only the first after opening.
        for (const QString& sql : {QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积')"),
                 QStringLiteral("DELETE FROM tblAccount WHERE MemberID = 3")}) {
            try {
                clsCurrentDb::shared().ExeSql(sql);
                QFAIL("a damaged file was written");
            } catch (const DbError& e) {
                // Damaged, not NotADatabase: the header is intact and only the content is cut
                // short.
                QCOMPARE(e.kind(), DbError::Damaged);
                QVERIFY2(e.userMessage().contains(QStringLiteral("已经损坏")), qPrintable(e.userMessage()));
                QVERIFY2(e.userMessage().contains(QFileInfo(backup).fileName()), qPrintable(e.userMessage()));
            }
        }
        // A write would have appended pages or left a rollback journal; both are ruled out.
        QCOMPARE(QFileInfo(file.path()).size(), before);
        // SQLite keeps its rollback journal next to the file under this suffix, so its absence
        // shows that no write transaction began.
        QVERIFY(!QFileInfo::exists(file.path() + QStringLiteral("-journal")));
    }

    // A file another workstation holds: the program waits once, shown, however many tries its
    // opening and its first statement make; and a user who gives up writes nothing.
    void lockWaitedOnceAndGivenUpOnRequest()
    {
        SKIP_ON_SERVER("about the file's lock wait and its box; a server's wait ends at its lock timeout");
        TestDatabase file(QStringLiteral("estate.db"));
        clsCurrentDb::setLocator([&] { return file.path(); });
        // 1200 ms is long enough for the watcher to be called with waiting times, and short enough
        // that the first phase ends with Locked once the wait runs out rather than by the user
        // giving up.
        clsCurrentDb::setBusyTimeout(1200);
        int waits = 0;
        int watched = 0;
        bool giveUp = false;
        // The watcher decides whether a wait goes on: true keeps waiting, false gives up, which
        // the second phase shows turns into Cancelled. Calls with a negative waited are counted in
        // waits, calls carrying a time in watched, and waits for other reasons are let through
        // untouched.
        LockWait::setWatcher([&](LockWait::Reason reason, qint64 waited) {
            if (reason != LockWait::Reason::OtherWorkstation)
                return true;
            if (waited < 0)
                ++waits;
            else
                ++watched;
            return !giveUp;
        });
        // BEGIN EXCLUSIVE on TestDatabase's own connection plays the other workstation; it shuts
        // out readers as well as writers.
        file.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        try {
            // The gateway is not open yet, so both its opening and its first statement meet the
            // lock, yet waits must still come to 1.
            clsCurrentDb::shared().firstValue(QStringLiteral("SELECT count(*) FROM tblUser"));
            QFAIL("a locked file was read");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Locked);
        }
        // One shown wait across both tries, not one per retry.
        QCOMPARE(waits, 1);
        QVERIFY(watched > 0);
        // Released before the second phase, whose first write must open the gateway.
        file.exec(QStringLiteral("ROLLBACK"));

        // Open now; another workstation writes; the clerk presses 取消 at the first sight of the wait.
        clsCurrentDb::shared().ExeSql(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积')"));
        // BEGIN IMMEDIATE takes the write lock but still lets readers in, so only the next write
        // has to wait.
        file.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // From here on the watcher returns false at its first call, as a clerk pressing 取消 would.
        giveUp = true;
        try {
            clsCurrentDb::shared().ExeSql(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按读数')"));
            QFAIL("a write went through a locked file");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Cancelled);
            // Built with 保存 as the action, the message says the save failed because the user
            // stopped waiting and nothing was saved.
            QCOMPARE(e.userMessage(QStringLiteral("保存")),
                QStringLiteral("保存失败:您放弃了等待,这次操作没有保存任何内容。"));
        }
        file.exec(QStringLiteral("ROLLBACK"));
        // The cancelled wait added one more call with a negative waited, bringing the count to 2.
        QCOMPARE(waits, 2);
        // Only the row written before the lock; the cancelled insert left nothing.
        QCOMPARE(file.count(QStringLiteral("tblClass")), 1);
    }

    // A workstation stopped in the middle of a write leaves its journal; a connection that only
    // reads (the statements, a backup) cannot undo it and used to blame the file for not being
    // writable. It is undone first, and the file reads as it was before that write.
    // A writing step meets another workstation's: on a file and on a server alike the wait is
    // shown after a moment, 取消 ends it with nothing written, and once the other is done the same
    // step goes through.
    void writingStepWaitsShownAndGivenUpOnRequest()
    {
        TestDatabase file(QStringLiteral("estate.db"));
        clsCurrentDb::setLocator([&] { return file.path(); });
        // A 5000 ms busy timeout. The check after the try requires the step to end within 4000 ms,
        // which only the watcher's refusal can bring about.
        clsCurrentDb::setBusyTimeout(5000);
        clsCurrentDb& db = clsCurrentDb::shared();
        db.ExeSql(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积')"));
        int watched = 0;
        int ended = 0;
        // Refuses at every call: calls with a negative waited count as ended, the rest as watched.
        LockWait::setWatcher([&](LockWait::Reason reason, qint64 waited) {
            if (reason != LockWait::Reason::OtherWorkstation)
                return true;
            // The conditional picks which counter to increment.
            ++(waited < 0 ? ended : watched);
            return false;
        });
        // Another connection holds the write lock, so beginning a writing step must wait.
        file.exec(QStringLiteral("BEGIN IMMEDIATE"));
        QElapsedTimer clock;
        clock.start();
        try {
            // Constructing the Transaction is what waits and throws: the step takes its lock when
            // it begins, before any statement runs.
            clsCurrentDb::Transaction step(db);
            QFAIL("a writing step went on while another workstation's held the lock");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Cancelled);
        }
        // Shows that the refusal ended the wait early instead of the 5000 ms timeout.
        QVERIFY(clock.elapsed() < 4000);
        QVERIFY(watched > 0);
        // Exactly one ending call for the one wait.
        QCOMPARE(ended, 1);
        file.exec(QStringLiteral("ROLLBACK"));
        // Cleared so that the step below waits in the usual way if it must.
        LockWait::setWatcher({});

        {
            // The same gateway and the same kind of step, now unopposed: it commits, and its row
            // joins the first.
            clsCurrentDb::Transaction step(db);
            db.ExeSql(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按读数')"));
            step.commit();
        }
        // 2 is the row inserted before the lock plus this one; the cancelled step wrote nothing.
        QCOMPARE(file.count(QStringLiteral("tblClass")), 2);
    }

    void interruptedWriteIsUndoneBeforeReading()
    {
        SKIP_ON_SERVER("a file's journal left by a writer that stopped");
        TestDatabase file(QStringLiteral("estate.db"));
        file.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积')"));
        // A forked child plays the workstation that stops mid-write. It uses the sqlite3 C API
        // directly, so no part of the gateway runs in it.
        const pid_t child = fork();
        if (child == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(file.path()).constData(), &db);
            // cache_size = 1 keeps one page in memory, so the 5000-row insert has to spill pages
            // into the file and save their originals in the journal before any COMMIT.
            sqlite3_exec(db,
                "PRAGMA cache_size = 1; BEGIN; INSERT INTO tblClass (Name) WITH RECURSIVE n(i) AS (SELECT 1 "
                "UNION ALL SELECT i + 1 FROM n WHERE i < 5000) SELECT 'half ' || i FROM n",
                nullptr, nullptr, nullptr);
            // _exit also skips destructors and atexit handlers, so nothing the child inherited
            // from the Qt test process is torn down in it.
            _exit(0); // no COMMIT, no close: the write stops here
        }
        int status = 0;
        // The parent waits until the child is gone before looking at the journal.
        waitpid(child, &status, 0);
        // Precondition: a non-empty journal shows the write was left half done.
        QVERIFY(QFileInfo(file.path() + QStringLiteral("-journal")).size() > 0);

        // Read-only is set before the locator, so the gateway's first opening is a reading one.
        clsCurrentDb::setReadOnly(true);
        clsCurrentDb::setLocator([&] { return file.path(); });
        // Only the row committed before the child ran; none of the child's 'half' rows reach the
        // reader.
        QCOMPARE(clsCurrentDb::shared()
                     .firstValue(QStringLiteral("SELECT group_concat(Name) FROM tblClass"))
                     .toString(),
            QStringLiteral("按面积"));
    }

    // The shared gateway is built by the first shared() call, which asks the locator for the
    // place; after releaseShared the next call builds it again and asks again.
    void sharedInstanceOpensOnFirstUseAndAgainAfterRelease()
    {
        TestDatabase file(QStringLiteral("estate.db"));
        // Counts calls to the locator, one per opening.
        int located = 0;
        clsCurrentDb::setLocator([&] {
            ++located;
            return file.path();
        });
        // No instance exists before this test's first shared() call, because cleanup released it.
        QVERIFY(!clsCurrentDb::hasShared());
        clsCurrentDb::shared().ExeSql(
            QStringLiteral("INSERT INTO tblClass (Name) VALUES (?)"), {QStringLiteral("按面积")});
        // The locator was asked once for the opening, not once per statement.
        QCOMPARE(located, 1);
        QCOMPARE(clsCurrentDb::shared().State(), int(clsCurrentDb::adStateOpen));
        // After the release hasShared is false; the next shared() builds a new instance, which
        // reads what the first one committed.
        clsCurrentDb::releaseShared();
        QVERIFY(!clsCurrentDb::hasShared());
        QCOMPARE(clsCurrentDb::shared().firstValue(QStringLiteral("SELECT Name FROM tblClass")).toString(),
            QStringLiteral("按面积"));
        // The second opening called the locator a second time.
        QCOMPARE(located, 2);

        // Closed and opened again in place, as a backup does.
        clsCurrentDb::shared().Class_Terminate();
        // Class_Terminate closed this same instance; while it is closed a statement throws DbError
        // instead of reopening it.
        QVERIFY_THROWS_EXCEPTION(
            DbError, clsCurrentDb::shared().ExeSql(QStringLiteral("DELETE FROM tblClass")));
        // Class_Initialize reopens the instance in place, with no fresh call to releaseShared or
        // the locator needed by the caller.
        clsCurrentDb::shared().Class_Initialize();
        // ExeSql returns the number of rows changed: the one row inserted above.
        QCOMPARE(clsCurrentDb::shared().ExeSql(QStringLiteral("DELETE FROM tblClass")), 1);
    }

    // Each row gives what lies at the path (its bytes and the create code) and the DbError kind
    // and words expected.
    void fileThatCannotBeOpened_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("create"); // 0 nothing, 1 a file, 2 a folder
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        // With create 0 the path is left empty.
        QTest::newRow("missing") << QByteArray() << 0 << int(DbError::Missing) << "找不到数据库文件";
        QTest::newRow("folder") << QByteArray() << 2 << int(DbError::Folder) << "是一个文件夹";
        // SQLite takes an empty file as a new, empty database; the gateway must refuse it rather
        // than fill it with tables.
        QTest::newRow("empty file") << QByteArray() << 1 << int(DbError::NotADatabase)
                                    << "不是本系统的数据库";
        QTest::newRow("text file") << QByteArray("楼号,房间\n1,101\n") << 1 << int(DbError::NotADatabase)
                                   << "不是本系统的数据库";
        // The row's bytes must be reported as OldFormat, a kind of its own, rather than as a file
        // that is no database.
        QTest::newRow("old Jet file") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24)
                                      << 1 << int(DbError::OldFormat) << "旧版程序的格式";
        // The 16-byte SQLite header followed by 4000 filler bytes: the start looks right, but
        // nothing after it is a database.
        QTest::newRow("damaged database") << QByteArray("SQLite format 3\x00", 16) + QByteArray(4000, '\x5a')
                                          << 1 << int(DbError::NotADatabase) << "不是本系统的数据库";
    }
    void fileThatCannotBeOpened()
    {
        SKIP_ON_SERVER("about what lies at a file's place");
        QFETCH(QByteArray, content);
        QFETCH(int, create);
        QFETCH(int, kind);
        QFETCH(QString, says);
        // A fresh temporary folder, so the only thing at the path is what this row puts there.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Data.mdb"));
        if (create == 1) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        } else if (create == 2) {
            QVERIFY(QDir().mkdir(path));
        }
        // Captured by value, so the locator keeps its own copy of the path.
        clsCurrentDb::setLocator([path] { return path; });
        // Opening says nothing; the first statement fails with the reason, naming the file.
        clsCurrentDb& db = clsCurrentDb::shared();
        // shared() hands back an instance even when the opening failed; it is left closed and says
        // nothing until used.
        QCOMPARE(db.State(), int(clsCurrentDb::adStateClosed));
        try {
            // The first statement throws with the row's kind, its words and the full path.
            db.OpenRecordset(QStringLiteral("SELECT * FROM tblUser"));
            QFAIL("a statement ran on a file that is not a database");
        } catch (const DbError& e) {
            QCOMPARE(int(e.kind()), kind);
            QVERIFY2(e.userMessage().contains(says), qPrintable(e.userMessage()));
            QVERIFY2(e.userMessage().contains(path), qPrintable(e.userMessage()));
        }
        // Nothing was created or changed in the file's place.
        QCOMPARE(QFileInfo::exists(path), create != 0);
        // A missing path stays missing and a folder stays a folder; a file's bytes come back
        // exactly as written, so the opening put no header into an empty or foreign file.
        if (create == 1) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
    }

    // Each cause in the program's own words; the engine's words and temporary names never reach
    // the sentence a user reads.
    void messagesNameTheCauseInChinese_data()
    {
        // Each row pairs an error kind with words its message must contain, and gives the place
        // the error names.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("where");
        // A local table of kinds and expected phrases; each phrase also serves as its row's name.
        const struct
        {
            DbError::Kind kind;
            const char* says;
        } rows[] = {
            {DbError::Missing, "找不到数据库文件 /srv/物业/Data.mdb"},
            {DbError::Folder, "/srv/物业/Data.mdb 是一个文件夹"},
            {DbError::NoPermission, "没有读取数据库文件 /srv/物业/Data.mdb 的权限"},
            {DbError::NotADatabase, "文件 /srv/物业/Data.mdb 不是本系统的数据库"},
            {DbError::NewerVersion, "由较新版本的程序创建"},
            {DbError::Locked, "数据库文件 /srv/物业/Data.mdb 正被其他工作站占用"},
            {DbError::ReadOnlyFile, "数据库文件 /srv/物业/Data.mdb 是只读的"},
            {DbError::ReadOnlyFolder, "文件夹 /srv/物业 不允许写入"},
            {DbError::DiskFull, "磁盘空间已满"},
            {DbError::Rejected, "输入的数据不符合要求"},
            {DbError::RowGone, "已被其他用户删除"},
            {DbError::NoCurrentRecord, "没有选中任何记录"},
        };
        // One file path for all the rows above, so each message must carry that path, or its
        // folder in the ReadOnlyFolder case.
        const QString file = QStringLiteral("/srv/物业/Data.mdb");
        for (const auto& row : rows)
            QTest::newRow(row.says) << int(row.kind) << QString::fromUtf8(row.says) << file;
        // On a server: the server and the database where a file would be named.
        const QString server = QStringLiteral("postgresql://db.office/estate");
        QTest::newRow("server locked")
            << int(DbError::Locked) << "服务器 db.office 上的数据库 estate 正被其他工作站占用" << server;
        QTest::newRow("server lost") << int(DbError::ConnectionLost)
                                     << "与服务器 db.office 上的数据库 estate 的连接中断了" << server;
        QTest::newRow("server rights")
            << int(DbError::ReadOnly) << "您在服务器 db.office 上的数据库 estate 中没有这项操作的权限"
            << server;
        QTest::newRow("server unreachable")
            << int(DbError::NotOpen) << "无法连接服务器 db.office 上的数据库 estate。" << server;
        // An address with no host: the message calls the server 本机 and names the database after
        // the last slash.
        QTest::newRow("server on this machine")
            << int(DbError::Locked) << "服务器 本机 上的数据库 estate 正被"
            << QStringLiteral("postgresql:///tmp/pg/estate");
    }
    // Builds each error directly, with no database, and checks the sentence a user would read.
    void messagesNameTheCauseInChinese()
    {
        QFETCH(int, kind);
        QFETCH(QString, says);
        QFETCH(QString, where);
        // The engine's own English text and the statement are passed in as a failure would carry
        // them; neither may appear in the user's sentence.
        const DbError e(DbError::Kind(kind), QStringLiteral("attempt to write a readonly database"),
            QStringLiteral("UPDATE tblUser SET PassWord = ?"), where);
        // The action 保存 becomes the opening words 保存失败:.
        const QString message = e.userMessage(QStringLiteral("保存"));
        QVERIFY2(message.startsWith(QStringLiteral("保存失败:")), qPrintable(message));
        QVERIFY2(message.contains(says), qPrintable(message));
        // The path, folder, host and database names are stripped, as they are the only parts
        // allowed to carry Latin letters.
        QString withoutPath = message;
        withoutPath.remove(QStringLiteral("/srv/物业/Data.mdb")).remove(QStringLiteral("/srv/物业"));
        withoutPath.remove(QStringLiteral("db.office")).remove(QStringLiteral("estate"));
        // Any letter left at or below U+2E80, a range that takes in every Latin letter, means
        // engine words or SQL leaked into the message.
        for (const QChar c : withoutPath)
            QVERIFY2(!c.isLetter() || c.unicode() > 0x2e80, qPrintable(message));
        // The engine text is still kept in details() for whoever looks into the failure.
        QVERIFY(e.details().contains(QStringLiteral("readonly")));
    }

    // Another workstation holds the file when the program first opens it: the opening waits like
    // any statement, says who holds the file, and the program gets its connection as soon as the
    // file is free, without a restart.
    void lockAtFirstOpeningPassesWhenReleased()
    {
        SKIP_ON_SERVER("a file locked whole by another workstation; a server locks tables");
        TestDatabase file(QStringLiteral("estate.db"));
        file.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积')"));
        clsCurrentDb::setLocator([&] { return file.path(); });
        // A 200 ms busy timeout, so the blocked opening gives up quickly.
        clsCurrentDb::setBusyTimeout(200);
        // An exclusive lock and an uncommitted row: readers are shut out, and the row must never
        // be seen.
        file.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        file.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('未提交')"));
        // The locator is set but nothing is open yet; shared() hands back a closed instance.
        QCOMPARE(clsCurrentDb::shared().State(), int(clsCurrentDb::adStateClosed));
        try {
            clsCurrentDb::shared().OpenRecordset(QStringLiteral("SELECT * FROM tblClass"));
            QFAIL("a locked file was read");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Locked);
            // The message names the held file by its full path.
            QVERIFY(e.userMessage().contains(file.path()));
        }
        // Once the lock is released, the same shared instance opens on its next use, with no
        // release or restart.
        file.exec(QStringLiteral("ROLLBACK"));
        RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(QStringLiteral("SELECT * FROM tblClass"));
        // One row: the uncommitted '未提交' was rolled back and never seen.
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(clsCurrentDb::shared().State(), int(clsCurrentDb::adStateOpen));
    }

    // A file another program made with SQLite is not taken as this program's database.
    void foreignSqliteFileIsRefused()
    {
        SKIP_ON_SERVER("about a file of another program");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("other.db"));
        {
            // A valid SQLite file with a table of its own, written through Qt's QSQLITE driver: a
            // database, just not this program's.
            QSqlDatabase other
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QSqlQuery(other).exec(QStringLiteral("CREATE TABLE songs (title TEXT)"));
            // The inner scope ends the QSqlDatabase handle before removeDatabase, which Qt
            // requires to drop a connection without a warning.
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        clsCurrentDb::setLocator([path] { return path; });
        try {
            clsCurrentDb::shared().OpenRecordset(QStringLiteral("SELECT * FROM songs"));
            QFAIL("another program's database was used");
        } catch (const DbError& e) {
            // Refused as NotADatabase, the same kind as a file that holds no database at all.
            QCOMPARE(e.kind(), DbError::NotADatabase);
        }
    }

    void misspeltColumnIsAnError()
    {
        TestDatabase file(QStringLiteral("estate.db"));
        file.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积')"));
        clsCurrentDb::setLocator([&] { return file.path(); });
        // Left to itself the engine would read a quoted unknown name as text and show it as data.
        QVERIFY_THROWS_EXCEPTION(
            DbError, clsCurrentDb::shared().OpenRecordset(QStringLiteral("SELECT \"Nmae\" FROM tblClass")));
        // In the UPDATE, "x" names no column either, and the gateway must throw rather than store
        // the letter x.
        QVERIFY_THROWS_EXCEPTION(
            DbError, clsCurrentDb::shared().ExeSql(QStringLiteral("UPDATE tblClass SET Name = \"x\"")));
        // The row is as inserted, so the refused UPDATE changed nothing.
        QCOMPARE(file.exec(QStringLiteral("SELECT Name FROM tblClass")).toString(), QStringLiteral("按面积"));
    }

    // A database marked with a layout one past what this program knows.
    void newerFileIsRefused()
    {
        TestDatabase file(QStringLiteral("estate.db"));
        // The layout version is kept in the comment on tblUser on a server and in user_version in
        // a file; both are set to kVersion + 1.
        if (TestEngine::onServer())
            file.exec(QStringLiteral("COMMENT ON TABLE tblUser IS 'estate-office schema %1'")
                          .arg(Schema::kVersion + 1));
        else
            file.exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::kVersion + 1));
        clsCurrentDb::setLocator([&] { return file.path(); });
        // A database from a newer program stays closed rather than being opened or upgraded.
        QCOMPARE(clsCurrentDb::shared().State(), int(clsCurrentDb::adStateClosed));
        // openError keeps the reason for the refused opening without any statement being run.
        QVERIFY(clsCurrentDb::shared().openError().contains(QStringLiteral("较新版本")));
    }

    // A write blocked by another workstation's lock fails with Locked and an exact sentence, and
    // the same gateway works again once the lock is gone.
    void lockedFileFailsCleanlyAndChangesNothing()
    {
        TestDatabase file(QStringLiteral("estate.db"));
        clsCurrentDb::setLocator([&] { return file.path(); });
        // A short busy timeout, so the blocked write fails after about 200 ms.
        clsCurrentDb::setBusyTimeout(200);
        // The gateway opens and commits one row before the other workstation takes the lock.
        clsCurrentDb::shared().ExeSql(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积')"));

        // Another workstation holds the file's write lock.
        file.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        // An uncommitted row the gateway must never see.
        file.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('未提交')"));
        try {
            clsCurrentDb::shared().ExeSql(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按读数')"));
            QFAIL("a write went through a locked file");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Locked);
            // The place named differs by engine: on a server it is 本机 with the database name taken
            // after dbname= in the connection string, and on a file it is the file's path.
            const QString where = TestEngine::onServer()
                ? QStringLiteral("服务器 本机 上的数据库 %1")
                      .arg(file.server().section(QStringLiteral("dbname="), 1))
                : QStringLiteral("数据库文件 %1").arg(file.path());
            // The whole sentence is checked: the action, the place, that another workstation holds
            // it, and a request to try again later.
            QCOMPARE(e.userMessage(QStringLiteral("保存")),
                QStringLiteral("保存失败:%1 正被其他工作站占用,请稍后再试。").arg(where));
        }
        // While the lock is held, reads through the gateway fail too.
        QVERIFY_THROWS_EXCEPTION(
            DbError, clsCurrentDb::shared().OpenRecordset(QStringLiteral("SELECT * FROM tblClass")));
        // Released, with no reset of the gateway afterwards.
        file.exec(QStringLiteral("ROLLBACK"));

        // Once released, the same gateway works, and only the committed row is there.
        RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(QStringLiteral("SELECT * FROM tblClass"));
        // One row: the gateway's committed 按面积, not the other connection's rolled-back row nor its
        // own refused one.
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("按面积"));
    }

    // A number search finds the typed text anywhere, every character of it taken as typed.
    void likeSearchTakesTypedTextLiterally_data()
    {
        // typed is what the user enters; found lists the numbers that must come back, in ID order.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // 12 is found inside 112, 120 and 3125, but not in 13 or 1%2.
        QTest::newRow("digits anywhere") << "12" << QStringList {"12", "112", "120", "3125"};
        // A typed % must match only a real percent sign, not any run of text.
        QTest::newRow("percent sign") << "%" << QStringList {"1%2"};
        // A typed _ matches only a_b; axb would also match if _ stood for any single character.
        QTest::newRow("underscore") << "_" << QStringList {"a_b"};
        // A typed backslash matches only c\d; since backslash is the escape character, the typed
        // one must itself be escaped.
        QTest::newRow("backslash") << "\\" << QStringList {"c\\d"};
        // Letter case is ignored, yet the underscore still stands only for itself.
        QTest::newRow("letter case ignored") << "A_B" << QStringList {"a_b"};
    }
    void likeSearchTakesTypedTextLiterally()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        TestDatabase file(QStringLiteral("estate.db"));
        // The nine numbers are inserted in this order, so ID order is this order.
        for (const char* number : {"12", "112", "120", "3125", "1%2", "a_b", "axb", "c\\d", "13"})
            file.exec(QStringLiteral("INSERT INTO tblMember (编号) VALUES (?)"), {QString::fromUtf8(number)});
        clsCurrentDb::setLocator([&] { return file.path(); });
        // The C++ literal '\\' gives the SQL ESCAPE '\'. SqlText::likeContains must turn the typed
        // text into a pattern that matches it anywhere and escapes its special characters, as the
        // rows above require.
        RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(
            QStringLiteral("Select * From tblMember Where 编号 Like ? ESCAPE '\\' Order By ID"),
            {SqlText::likeContains(typed)});
        QStringList numbers;
        // Walks the record set to its end, collecting each 编号 in ID order.
        for (; !rs->isEOF(); rs->MoveNext())
            numbers << rs->value(QStringLiteral("编号")).toString();
        QCOMPARE(numbers, found);
    }

    // A writing step is all or nothing: left without commit() it undoes every statement it ran.
    void transactionRollsBackUnlessCommitted()
    {
        TestDatabase file(QStringLiteral("estate.db"));
        clsCurrentDb::setLocator([&] { return file.path(); });
        clsCurrentDb& db = clsCurrentDb::shared();
        try {
            // Leaving this scope by an exception, before commit(), must roll back what the step
            // wrote.
            clsCurrentDb::Transaction tx(db);
            db.ExeSql(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积')"));
            // 'abc' as a price is refused and throws Rejected before commit() is reached.
            db.ExeSql(QStringLiteral("INSERT INTO tblSubject (科目, 单价) VALUES ('水费', 'abc')"));
            tx.commit();
            QFAIL("a refused value was stored");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Rejected);
        }
        // Zero: the first insert succeeded, yet it was rolled back with the step.
        QCOMPARE(file.count(QStringLiteral("tblClass")), 0);
        {
            // The same step, committed this time; its row stays.
            clsCurrentDb::Transaction tx(db);
            db.ExeSql(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积')"));
            tx.commit();
        }
        QCOMPARE(file.count(QStringLiteral("tblClass")), 1);
    }

    // Two writer processes share one database, relying on the gateway's busy wait to take turns.
    void twoWorkstationsWriteAtOnce()
    {
        // A database of its own, written by two programs at once.
        TestDatabase file(QStringLiteral("shared.db"));
        // 300 statements each, every one its own transaction, so the two writers contend for the
        // lock many times.
        const int perWriter = 300;
        QProcess a;
        QProcess b;
        // A writer's error, its DbError message on stderr, shows in the test's output.
        a.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        b.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // WRITER_PATH is the built concurrent_writer program; its arguments are the path, the
        // count and the member number.
        a.start(QStringLiteral(WRITER_PATH), {file.path(), QString::number(perWriter), QStringLiteral("1")});
        b.start(QStringLiteral(WRITER_PATH), {file.path(), QString::number(perWriter), QStringLiteral("2")});
        // Up to two minutes each. A writer whose write fails exits with 1, which the exit-code
        // checks catch.
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        // Each writer's rows are counted by its member number: none lost and none doubled.
        QCOMPARE(file.count(QStringLiteral("tblAccount"), QStringLiteral("MemberID = 1")), perWriter);
        QCOMPARE(file.count(QStringLiteral("tblAccount"), QStringLiteral("MemberID = 2")), perWriter);
        // On a file, SQLite's own check that the file's structure survived the concurrent writes.
        if (!TestEngine::onServer())
            QCOMPARE(file.exec(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // A reporting tool opens the file for reading only: it reads as usual, every write is
    // refused, and the file is left exactly as it was.
    void readOnlyOpening()
    {
        SKIP_ON_SERVER("about the bytes of a file opened only to read");
        TestDatabase file(QStringLiteral("estate.db"));
        file.exec(QStringLiteral("INSERT INTO tblMember (编号, 名字, 入住日期) VALUES ('0001', '住户甲', "
                                 "'2007-03-05 09:00:00')"));
        // The file's bytes before the reading gateway opens it; they must be the same afterwards.
        QFile before(file.path());
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        clsCurrentDb::setLocator([&] { return file.path(); });
        // Set before the first shared() call, so the gateway opens for reading only.
        clsCurrentDb::setReadOnly(true);
        RecordsetPtr rs
            = clsCurrentDb::shared().OpenRecordset(QStringLiteral("SELECT 名字, 入住日期 FROM tblMember"));
        QCOMPARE(rs->value(0).toString(), QStringLiteral("住户甲"));
        // The stored text of a date, beside the date it stands for.
        QCOMPARE(rs->storedValueAt(0, 1), QVariant(QStringLiteral("2007-03-05 09:00:00")));
        // storedValueAt gives the text kept in the file, valueAt the QDateTime read from it.
        QCOMPARE(rs->valueAt(0, 1).toDateTime(), QDateTime(QDate(2007, 3, 5), QTime(9, 0)));
        try {
            // Every write through this gateway throws ReadOnly and never reaches the file.
            clsCurrentDb::shared().ExeSql(QStringLiteral("DELETE FROM tblMember"));
            QFAIL("a read-only gateway wrote");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::ReadOnly);
        }
        // The connection is closed before the bytes are read again, and read-only is switched off
        // before count() runs.
        clsCurrentDb::releaseShared();
        clsCurrentDb::setReadOnly(false);
        QCOMPARE(file.count(QStringLiteral("tblMember")), 1);
        QFile after(file.path());
        QVERIFY(after.open(QIODevice::ReadOnly));
        // Not a byte changed, not even in the header.
        QCOMPARE(after.readAll(), bytes);
    }

    // Amounts are finite numbers: "1e400" would be kept as infinity, a NaN as an empty value.
    void amountsMustBeFiniteNumbers_data()
    {
        // statement is an insert with one placeholder for the amount, and value is what gets bound
        // to it.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariant>("value");
        const QString count
            = QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount) VALUES (1, 1, ?)");
        const QString price = QStringLiteral("INSERT INTO tblSubject (科目, 单价) VALUES ('水费', ?)");
        // Text that converts to a number too large for a double, which would become infinity.
        QTest::newRow("count typed as 1e400") << count << QVariant(QStringLiteral("1e400"));
        QTest::newRow("count infinite") << count << QVariant(std::numeric_limits<double>::infinity());
        // SQLite stores a bound NaN as NULL, which would leave the amount empty instead of
        // refusing it.
        QTest::newRow("count not a number") << count << QVariant(std::numeric_limits<double>::quiet_NaN());
        // Text that is no number at all.
        QTest::newRow("count as text") << count << QVariant(QStringLiteral("abc"));
        // The price column, with the negative overflow.
        QTest::newRow("price typed as -1e400") << price << QVariant(QStringLiteral("-1e400"));
        QTest::newRow("price not a number") << price << QVariant(std::numeric_limits<double>::quiet_NaN());
    }
    void amountsMustBeFiniteNumbers()
    {
        QFETCH(QString, statement);
        QFETCH(QVariant, value);
        TestDatabase file(QStringLiteral("estate.db"));
        clsCurrentDb::setLocator([&] { return file.path(); });
        try {
            // The value is bound as it stands; the gateway or the database's rules must refuse
            // every row.
            clsCurrentDb::shared().ExeSql(statement, {value});
            QFAIL("an amount that is no finite number was stored");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Rejected);
        }
        // Neither table received a row in any case.
        QCOMPARE(file.count(QStringLiteral("tblAccount")) + file.count(QStringLiteral("tblSubject")), 0);
    }

    // Quantities in the views are plain decimals, as a bill writes them: no exponent, no binary noise.
    void quantitiesInPlainDecimal_data()
    {
        // count is the quantity stored in isCount; shown is the text both views must give for it.
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << QVariant(120) << "120";
        // A whole number kept as a real loses its decimal point.
        QTest::newRow("whole as real") << QVariant(120.0) << "120";
        QTest::newRow("decimal") << QVariant(85.5) << "85.5";
        // As a double 0.1 + 0.2 is 0.30000000000000004, yet the views show 0.3.
        QTest::newRow("binary noise") << QVariant(0.1 + 0.2) << "0.3";
        QTest::newRow("small") << QVariant(0.00001) << "0.00001";
        // Small values are written out in full, with no exponent such as 1.2e-06.
        QTest::newRow("smaller") << QVariant(0.0000012) << "0.0000012";
        // 1e15 is written with all fifteen zeros.
        QTest::newRow("large") << QVariant(1e15) << "1000000000000000";
        QTest::newRow("negative small") << QVariant(-0.00005) << "-0.00005";
        QTest::newRow("zero") << QVariant(0) << "0";
        // -1 marks a charge with no quantity, and the views show 固定值 in its place.
        QTest::newRow("no count") << QVariant(-1) << "固定值";
    }
    void quantitiesInPlainDecimal()
    {
        QFETCH(QVariant, count);
        QFETCH(QString, shown);
        TestDatabase file(QStringLiteral("estate.db"));
        // One item and one resident, so the views' joins find the charge.
        file.exec(QStringLiteral("INSERT INTO tblSubject (科目, 单价) VALUES ('水费', 2.5)"));
        file.exec(QStringLiteral("INSERT INTO tblMember (名字) VALUES ('住户甲')"));
        // The charge under test, with the row's count as its quantity.
        file.exec(
            QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate) VALUES (1, 1, ?, "
                           "'2007-03-05 09:00:00')"),
            {count});
        // Both views must format alike: 数量或面积 in viewqry and 数量 in qry.
        QCOMPARE(file.exec(QStringLiteral("SELECT 数量或面积 FROM viewqry")).toString(), shown);
        QCOMPARE(file.exec(QStringLiteral("SELECT 数量 FROM qry")).toString(), shown);
    }

    // A file made by the first build is brought up to date when it is opened: users get their key,
    // amounts their check, the views plain decimals; every row and every next number stays.
    void firstLayoutIsUpgraded()
    {
        SKIP_ON_SERVER("old file layouts; a server database is made in the current one");
        TestDatabase file(QStringLiteral("estate.db"));
        // The first layout of the three tables that changed.
        file.exec(QStringLiteral("DROP VIEW qry"));
        // The current views and rules depend on the tables being replaced, so they are dropped
        // first.
        file.exec(QStringLiteral("DROP VIEW viewqry"));
        file.dropRules();
        // The old tblUser has no key column and holds UserIDs 1 and 3.
        file.exec(QStringLiteral("DROP TABLE tblUser"));
        file.exec(QStringLiteral(
            "CREATE TABLE tblUser (UserID INTEGER, UserName TEXT COLLATE NOCASE, PassWord TEXT, "
            "UserLevel INTEGER)"));
        file.exec(QStringLiteral("DROP TABLE tblAccount"));
        // The old tblAccount has no price column and no check on amounts.
        file.exec(QStringLiteral(
            "CREATE TABLE tblAccount (ID INTEGER PRIMARY KEY AUTOINCREMENT, MemberID INTEGER, "
            "SubjectID INTEGER, isCount REAL, isDate DATETIME, \"收款人\" TEXT COLLATE NOCASE)"));
        // A minimal viewqry in the first layout's place, which the upgrade must replace.
        file.exec(QStringLiteral("CREATE VIEW viewqry AS SELECT isCount AS \"数量或面积\" FROM tblAccount"));
        file.exec(QStringLiteral("INSERT INTO tblUser VALUES (1, 'admin', 'pw', 1), (3, 'viewer', 'pw', 3)"));
        file.exec(QStringLiteral("INSERT INTO tblSubject (科目, 单价) VALUES ('水费', 2.5)"));
        file.exec(QStringLiteral("INSERT INTO tblMember (名字) VALUES ('住户甲')"));
        // Rows 5 and 9 are written, then 9 is deleted and 7 written, so the highest number ever
        // given is 9 while the highest present is 7. The 1e400 goes into a REAL column as
        // infinity, an amount the new check forbids.
        file.exec(
            QStringLiteral("INSERT INTO tblAccount (ID, MemberID, SubjectID, isCount, isDate) VALUES "
                           "(5, 1, 1, 120, '2007-03-05 09:00:00'), (9, 1, 1, 1e400, '2007-04-05 09:00:00')"));
        file.exec(QStringLiteral("DELETE FROM tblAccount WHERE ID = 9"));
        file.exec(QStringLiteral("INSERT INTO tblAccount (ID, MemberID, SubjectID, isCount, isDate) VALUES "
                                 "(7, 1, 1, 1e400, '2007-04-05 09:00:00')"));
        // Version 1 makes the opening run every step from the first layout.
        file.exec(QStringLiteral("PRAGMA user_version = 1"));

        clsCurrentDb::setLocator([&] { return file.path(); });
        clsCurrentDb& db = clsCurrentDb::shared();
        // The opening ran the upgrade and the gateway is open.
        QCOMPARE(db.State(), int(clsCurrentDb::adStateOpen));
        QCOMPARE(file.exec(QStringLiteral("PRAGMA user_version")).toInt(), Schema::kVersion);
        QCOMPARE(file.count(QStringLiteral("tblUser")), 2);
        // The keys are 1 and 2 for UserIDs 1 and 3: users are numbered afresh rather than keyed by
        // their old UserID.
        QCOMPARE(
            file.exec(QStringLiteral("SELECT group_concat(UserName || UserKey) FROM tblUser")).toString(),
            QStringLiteral("admin1,viewer2"));
        // Both charges survive with their numbers.
        QCOMPARE(file.exec(QStringLiteral("SELECT group_concat(ID) FROM tblAccount")).toString(),
            QStringLiteral("5,7"));
        // The infinite amount became empty, so the row could pass the new check.
        QVERIFY(file.exec(QStringLiteral("SELECT isCount FROM tblAccount WHERE ID = 7")).isNull());
        // Each charge recorded before prices were kept takes its item's price of today.
        QCOMPARE(file.exec(QStringLiteral("SELECT group_concat(单价) FROM tblAccount")).toString(),
            QStringLiteral("2.5,2.5"));
        // The rebuilt view gives 120 in plain decimal.
        QCOMPARE(
            file.exec(QStringLiteral("SELECT 数量或面积 FROM viewqry")).toString(), QStringLiteral("120"));
        // The next charge is numbered after the highest number ever given, 9.
        db.ExeSql(QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount) VALUES (1, 1, 1)"));
        // AUTOINCREMENT kept 9 as the last number given, so the new charge is 10, not 8.
        QCOMPARE(file.exec(QStringLiteral("SELECT max(ID) FROM tblAccount")).toInt(), 10);
        // The new amount check refuses text that overflows to infinity.
        QVERIFY_THROWS_EXCEPTION(
            DbError, db.ExeSql(QStringLiteral("UPDATE tblAccount SET isCount = '1e400' WHERE ID = 5")));
        if (!TestEngine::onServer())
            QCOMPARE(file.exec(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // A file of the fifth layout gets the table of the households' codes for the residents' web
    // page, empty, and keeps everything else; gateways of their own, each under its own name, read
    // the same file beside the shared one.
    void accessCodesComeWithTheSeventhLayout()
    {
        SKIP_ON_SERVER("old file layouts; a server database is made in the current one");
        TestDatabase file(QStringLiteral("estate.db"));
        // Dropping tblAccessCode and setting version 5 makes the file look like one from before
        // that table.
        file.exec(QStringLiteral("DROP TABLE tblAccessCode"));
        file.exec(QStringLiteral("INSERT INTO tblMember (名字) VALUES ('住户甲')"));
        file.exec(QStringLiteral("PRAGMA user_version = 5"));
        clsCurrentDb::setLocator([&] { return file.path(); });
        clsCurrentDb& db = clsCurrentDb::shared();
        // On failure, the opening's reason is shown.
        QVERIFY2(db.State() == int(clsCurrentDb::adStateOpen), qPrintable(db.openError()));
        QCOMPARE(file.exec(QStringLiteral("PRAGMA user_version")).toInt(), Schema::kVersion);
        QCOMPARE(file.count(QStringLiteral("tblAccessCode")), 0);
        // A code with RenewedBy is accepted for resident 1, who exists.
        db.ExeSql(
            QStringLiteral("INSERT INTO tblAccessCode (MemberID, CodeHash, RenewedAt, RenewedBy) VALUES (1, "
                           "'x', '2026-05-20 10:00:00', 'admin')"));
        // Without RenewedBy the same kind of insert is refused.
        QVERIFY_THROWS_EXCEPTION(DbError,
            db.ExeSql(
                QStringLiteral("INSERT INTO tblAccessCode (MemberID, CodeHash, RenewedAt) VALUES (1, 'y', "
                               "'2026-05-20 10:00:00')")));
        // The sum of the counts read by the two threads.
        std::atomic<int> read {0};
        std::vector<std::thread> readers;
        for (int i = 0; i < 2; ++i) {
            // Each thread builds its own gateway under a distinct connection name, since a Qt
            // connection belongs to the thread that made it; both read the file while the shared
            // gateway stays open.
            readers.emplace_back([&read, i] {
                clsCurrentDb own(QStringLiteral("own-reader-%1").arg(i));
                read += own.firstValue(QStringLiteral("SELECT count(*) FROM tblAccessCode")).toInt();
            });
        }
        for (std::thread& t : readers)
            t.join();
        // Each thread saw the one row: 1 + 1 = 2.
        QCOMPARE(read.load(), 2);
        QCOMPARE(db.firstValue(QStringLiteral("SELECT RenewedBy FROM tblAccessCode")).toString(),
            QStringLiteral("admin"));
        clsCurrentDb::releaseShared();
    }

    // A server database of the sixth layout, as offices had it before the money record: opened by
    // its owner, it is brought step by step to the current layout, every table and rule of each
    // step made in an order the server accepts, and the rules hold afterwards.
    void serverOfTheSixthLayoutIsBroughtUpToDate()
    {
        // The database is made before the check, so the skip happens on a file only after it
        // exists.
        TestDatabase server(QStringLiteral("estate.db"));
        if (!TestEngine::onServer())
            QSKIP("on a file the layouts are tried one by one above");
        // The tables added by later layouts; the eight named below must be among them.
        const QStringList added = Schema::addedTableNames();
        for (const QString& table : {QStringLiteral("tblBalanceMove"), QStringLiteral("tblDeposit"),
                 QStringLiteral("tblVoucherCounter"), QStringLiteral("tblReceiptPrint"), QStringLiteral("tblMonthClose"),
                 QStringLiteral("tblDayClose"), QStringLiteral("tblTrail"), QStringLiteral("tblAccessCode")})
            QVERIFY(added.contains(table));
        // Each added table is dropped except the five named, which a sixth-layout database is
        // taken to have; CASCADE removes whatever depends on the dropped tables.
        for (const QString& table : added) {
            if (!QStringList({"tblPayment", "tblPaymentLine", "tblReceiptCounter", "tblPayMethod", "tblSetting"})
                     .contains(table))
                server.exec(QStringLiteral("DROP TABLE %1 CASCADE").arg(table));
        }
        // Every trigger as a name:table pair, all joined by spaces into one string by the server.
        const QStringList triggers = server
                                         .exec(QStringLiteral("SELECT string_agg(DISTINCT trigger_name || ':' || "
                                                              "event_object_table, ' ') FROM information_schema.triggers"))
                                         .toString()
                                         .split(u' ', Qt::SkipEmptyParts);
        // Each pair is split at the colon to drop the trigger from its table, so no rule remains.
        for (const QString& trigger : triggers)
            server.exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(trigger.section(u':', 0, 0), trigger.section(u':', 1)));
        // The version comment is set to 6, so the opening runs every later step.
        server.exec(QStringLiteral("COMMENT ON TABLE tblUser IS 'estate-office schema 6'"));
        server.exec(QStringLiteral("INSERT INTO tblMember (名字) VALUES ('住户甲')"));

        clsCurrentDb::setLocator([&] { return server.path(); });
        clsCurrentDb& db = clsCurrentDb::shared();
        // Opened by its owner, the database was upgraded and the gateway is open.
        QVERIFY2(db.State() == int(clsCurrentDb::adStateOpen), qPrintable(db.openError()));
        // The comment now carries the current version.
        QCOMPARE(server.exec(QStringLiteral("SELECT obj_description('tbluser'::regclass)")).toString(),
            QStringLiteral("estate-office schema %1").arg(Schema::kVersion));
        // "1 = 0" counts nothing, but the query fails unless the table exists, so this shows every
        // added table was made again.
        for (const QString& table : added)
            QCOMPARE(server.count(table, QStringLiteral("1 = 0")), 0);
        // The rules of each step: the trail written and kept, money written once.
        db.ExeSql(QStringLiteral("INSERT INTO tblAccessCode (MemberID, CodeHash, RenewedAt, RenewedBy) VALUES (1, "
                                 "'x', '2026-05-20 10:00:00', 'admin')"));
        // The access-code insert above wrote to the trail through a rule from a later step.
        QVERIFY(server.count(QStringLiteral("tblTrail")) > 0);
        // refusal returns the server's reason, so a non-empty result means deleting from the trail
        // was refused.
        QVERIFY(!server.refusal(QStringLiteral("DELETE FROM tblTrail")).isEmpty());
        server.exec(QStringLiteral("INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount) VALUES "
                                   "('2026-000001', 1, '2026-05-20 00:00:00', 1000)"));
        // A payment, once written, cannot be deleted.
        QVERIFY(!server.refusal(QStringLiteral("DELETE FROM tblPayment")).isEmpty());
        clsCurrentDb::releaseShared();
    }

    // A file of the third layout gets the tables of payments and receipts, with the ways to pay and
    // the estate's name, and its charges keep every row; the bill query names each charge for the
    // payments, a column no record set shows.
    void paymentsComeWithTheFourthLayout()
    {
        SKIP_ON_SERVER("old file layouts; a server database is made in the current one");
        TestDatabase file(QStringLiteral("estate.db"));
        // The fourth layout had none of the rules the database keeps now, nor the tables they use.
        file.dropRules();
        // Each table added by later layouts is dropped, so the opening must create them all.
        for (const QString& table : Schema::addedTableNames())
            file.exec(QStringLiteral("DROP TABLE ") + table);
        // viewqry is dropped so that the upgrade builds the one carrying ChargeKey.
        file.exec(QStringLiteral("DROP VIEW viewqry"));
        file.exec(QStringLiteral("INSERT INTO tblSubject (科目, 单价) VALUES ('卫生费', 10)"));
        file.exec(QStringLiteral("INSERT INTO tblMember (名字) VALUES ('住户甲')"));
        // Charge 7, with -1 as its quantity and a price of 10.
        file.exec(
            QStringLiteral("INSERT INTO tblAccount (ID, MemberID, SubjectID, isCount, isDate, 单价) VALUES "
                           "(7, 1, 1, -1, '2026-03-05 09:00:00', 10)"));
        // Version 3, so the steps from the third layout on run.
        file.exec(QStringLiteral("PRAGMA user_version = 3"));

        clsCurrentDb::setLocator([&] { return file.path(); });
        clsCurrentDb& db = clsCurrentDb::shared();
        QCOMPARE(db.State(), int(clsCurrentDb::adStateOpen));
        QCOMPARE(file.exec(QStringLiteral("PRAGMA user_version")).toInt(), Schema::kVersion);
        // Four ways to pay, seeded in this order.
        QCOMPARE(file.exec(QStringLiteral("SELECT group_concat(Name, '/') FROM tblPayMethod")).toString(),
            QStringLiteral("现金/银行转账/微信/支付宝"));
        // The estate's name is seeded as a setting under 小区名称.
        QCOMPARE(file.exec(QStringLiteral("SELECT Value FROM tblSetting WHERE Name = '小区名称'")).toString(),
            QStringLiteral("翠湖苑小区"));
        // The view carries each charge's ID as ChargeKey.
        QCOMPARE(file.exec(QStringLiteral("SELECT ChargeKey FROM viewqry")).toInt(), 7);
        RecordsetPtr rs = db.OpenRecordset(QStringLiteral("SELECT * FROM viewqry"));
        // Hidden from the record set's fields: fieldIndex gives -1.
        QCOMPARE(rs->fieldIndex(QStringLiteral("ChargeKey")), -1);
        // Still reachable by its internal column, which is how the payments find the charge.
        QCOMPARE(rs->internalValueAt(0, rs->internalColumn(QStringLiteral("ChargeKey"))).toInt(), 7);
        // A receipt number is given once.
        file.exec(QStringLiteral("INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount) VALUES "
                                 "('2026-000001', 1, '2026-05-20 00:00:00', 1000)"));
        // The same receipt number a second time is refused.
        QVERIFY_THROWS_EXCEPTION(DbError,
            db.ExeSql(QStringLiteral("INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount) VALUES "
                                     "('2026-000001', 1, '2026-05-21 00:00:00', 500)")));
        clsCurrentDb::releaseShared();
    }

    // A file of the second layout: its charges get the price in force when it is upgraded, and a
    // price changed afterwards leaves them as they are.
    void chargesGetTheirPriceWhenUpgraded()
    {
        SKIP_ON_SERVER("old file layouts; a server database is made in the current one");
        TestDatabase file(QStringLiteral("estate.db"));
        file.exec(QStringLiteral("DROP VIEW viewqry"));
        file.dropRules();
        // Without 单价 the charges carry no price, as in the second layout.
        file.exec(QStringLiteral("ALTER TABLE tblAccount DROP COLUMN 单价"));
        file.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按读数')"));
        // Two items, priced 2.5 and 0.56, in the same class.
        file.exec(QStringLiteral(
            "INSERT INTO tblSubject (科目, 单价, ClassID) VALUES ('水费', 2.5, 1), ('电费', 0.56, 1)"));
        file.exec(QStringLiteral("INSERT INTO tblMember (名字) VALUES ('住户甲')"));
        file.exec(QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate) VALUES "
                                 "(1, 1, 120, '2007-03-05 09:00:00'), (1, 2, 1000, '2007-03-05 09:00:00')"));
        // Version 2, so the price step runs.
        file.exec(QStringLiteral("PRAGMA user_version = 2"));

        clsCurrentDb::setLocator([&] { return file.path(); });
        QCOMPARE(clsCurrentDb::shared().State(), int(clsCurrentDb::adStateOpen));
        QCOMPARE(file.exec(QStringLiteral("PRAGMA user_version")).toInt(), Schema::kVersion);
        // Each charge got its item's price: 2.5 for water, 0.56 for electricity.
        QCOMPARE(file.exec(QStringLiteral("SELECT group_concat(单价, '/') FROM tblAccount")).toString(),
            QStringLiteral("2.5/0.56"));
        // Item 1's price is raised to 3 after the upgrade.
        file.exec(QStringLiteral("UPDATE tblSubject SET 单价 = 3 WHERE ID = 1"));
        // The old charge keeps 2.5; printf('%g') keeps trailing zeros out of the comparison.
        QCOMPARE(
            file.exec(QStringLiteral("SELECT group_concat(printf('%g', 单价), '/') FROM viewqry")).toString(),
            QStringLiteral("2.5/0.56"));
        // A charge written without a price, by hand or by another program, takes its item's.
        file.exec(QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate) VALUES "
                                 "(1, 1, 130, '2007-04-05 09:00:00')"));
        // The new charge took 3, its item's price now, and the old water charge still shows 2.5.
        QCOMPARE(
            file.exec(QStringLiteral("SELECT group_concat(printf('%g', 单价), '/') FROM viewqry")).toString(),
            QStringLiteral("2.5/3/0.56"));
        if (!TestEngine::onServer())
            QCOMPARE(file.exec(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // Two workstations starting a new version of the program at once: both wait for the file,
    // one brings it up to date, and the other, reading the version again under the lock, does
    // not run the same steps a second time (which would fail and keep it from opening the file).
    void twoWorkstationsUpgradingAtOnce()
    {
        SKIP_ON_SERVER("old file layouts; a server database is made in the current one");
        TestDatabase file(QStringLiteral("estate.db"));
        file.exec(QStringLiteral("DROP VIEW viewqry"));
        file.dropRules();
        file.exec(QStringLiteral("ALTER TABLE tblAccount DROP COLUMN 单价"));
        // NewMeter is dropped too, since the second layout had it no more than 单价.
        file.exec(QStringLiteral("ALTER TABLE tblAccount DROP COLUMN NewMeter"));
        file.exec(QStringLiteral("PRAGMA user_version = 2"));
        // The file's own change counter (bytes 24 to 27 of its header) counts the transactions
        // that wrote to it.
        const auto writes = [&] {
            // The file is opened afresh on each call, so every call reads the header as it is on
            // disk at that moment.
            QFile f(file.path());
            f.open(QIODevice::ReadOnly);
            // The first 28 bytes of the file; bytes 24 to 27 are read as one big-endian number, so
            // bytes 00 00 01 02 give 258.
            const QByteArray head = f.read(28);
            return (quint32(quint8(head[24])) << 24) | (quint32(quint8(head[25])) << 16)
                | (quint32(quint8(head[26])) << 8) | quint32(quint8(head[27]));
        };
        // The counter before either workstation starts.
        const quint32 before = writes();
        // A third connection takes the write lock, so neither workstation can begin upgrading yet.
        SqlConnection holder(file.path());
        holder.exec(QStringLiteral("BEGIN IMMEDIATE"));
        std::atomic<int> opened {0};
        std::atomic<int> started {0};
        // One workstation: its own named Qt connection that waits up to 20 s for the lock, then
        // runs the version check and upgrade.
        const auto workstation = [&](const QString& name) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(file.path());
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
                db.open();
                // Counted once the connection is open, so the main thread knows both have reached
                // the version check.
                ++started;
                Schema::Problem problem;
                // Both must succeed; on failure the problem's text is logged under the
                // workstation's name.
                if (Schema::checkAndUpgrade(db, &problem))
                    ++opened;
                else
                    qWarning("%s: %s", qPrintable(name), qPrintable(problem.text));
                db.close();
            }
            // removeDatabase runs after the inner scope, so no QSqlDatabase handle is still alive.
            QSqlDatabase::removeDatabase(name);
        };
        std::thread first(workstation, QStringLiteral("first"));
        std::thread second(workstation, QStringLiteral("second"));
        // Spins until both threads have opened their connections.
        while (started < 2)
            QThread::msleep(10);
        // Both have read the old version and wait for the lock.
        QThread::msleep(300);
        // Releasing the lock lets one workstation upgrade while the other waits for it.
        holder.exec(QStringLiteral("ROLLBACK"));
        first.join();
        second.join();
        // Both workstations opened the file.
        QCOMPARE(opened.load(), 2);
        // The file is at the current version, and the change counter then proves the steps ran
        // once. From layout 2 that is one transaction per step, so with a kVersion of 8 the
        // counter would rise by 6, and a repeat would raise it further.
        QCOMPARE(file.exec(QStringLiteral("PRAGMA user_version")).toInt(), Schema::kVersion);
        // One transaction per step, by one of the two.
        QCOMPARE(writes() - before, quint32(Schema::kVersion - 2));
    }

    // A file of the third layout: its charges are no new meter's first readings, the views give
    // the mark, and a new meter's reading can be recorded.
    void chargesGetTheNewMeterMarkWhenUpgraded()
    {
        SKIP_ON_SERVER("old file layouts; a server database is made in the current one");
        TestDatabase file(QStringLiteral("estate.db"));
        file.dropRules();
        file.exec(QStringLiteral("DROP VIEW viewqry"));
        // Dropping NewMeter and setting version 3 give the third layout.
        file.exec(QStringLiteral("ALTER TABLE tblAccount DROP COLUMN NewMeter"));
        file.exec(QStringLiteral("INSERT INTO tblSubject (科目, 单价) VALUES ('水费', 2.5)"));
        file.exec(QStringLiteral("INSERT INTO tblMember (名字) VALUES ('住户甲')"));
        // One old charge, with its price.
        file.exec(QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 单价) VALUES "
                                 "(1, 1, 120, '2007-03-05 09:00:00', 2.5)"));
        file.exec(QStringLiteral("PRAGMA user_version = 3"));

        clsCurrentDb::setLocator([&] { return file.path(); });
        clsCurrentDb& db = clsCurrentDb::shared();
        QCOMPARE(db.State(), int(clsCurrentDb::adStateOpen));
        QCOMPARE(file.exec(QStringLiteral("PRAGMA user_version")).toInt(), Schema::kVersion);
        // The old charge reads 0: it is not a new meter's first reading.
        QCOMPARE(file.exec(QStringLiteral("SELECT NewMeter FROM viewqry")).toInt(), 0);
        // A new meter's reading, recorded with NewMeter 1.
        db.ExeSql(
            QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, NewMeter) VALUES "
                           "(1, 1, 5, '2007-04-05 09:00:00', 1)"));
        // The old charge and the new one, 0 then 1.
        QCOMPARE(file.exec(QStringLiteral("SELECT group_concat(NewMeter) FROM viewqry")).toString(),
            QStringLiteral("0,1"));
        // NewMeter takes only 0 and 1, never 2 and never NULL.
        QVERIFY_THROWS_EXCEPTION(DbError, db.ExeSql(QStringLiteral("UPDATE tblAccount SET NewMeter = 2")));
        QVERIFY_THROWS_EXCEPTION(DbError, db.ExeSql(QStringLiteral("UPDATE tblAccount SET NewMeter = NULL")));
        if (!TestEngine::onServer())
            QCOMPARE(file.exec(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // The two views used for bills, read through the gateway.
    void viewsDeliverWhatBillsNeed()
    {
        TestDatabase file(QStringLiteral("estate.db"));
        // Three classes with one item each, IDs 1 to 3.
        file.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积'), ('按读数'), ('固定收费')"));
        file.exec(QStringLiteral("INSERT INTO tblSubject (科目, 单价, ClassID) VALUES ('物业费', 1.2, 1), "
                                 "('水费', 2.5, 2), ('卫生费', 10, 3)"));
        file.exec(QStringLiteral("INSERT INTO tblCategory (CategoryName) VALUES ('1号楼')"));
        file.exec(
            QStringLiteral("INSERT INTO tblSubCategory (CategoryID, SubCategoryName) VALUES (1, '101')"));
        // 住户乙 has no building or room, so the view must keep a resident without a SubCategory.
        file.exec(QStringLiteral("INSERT INTO tblMember (编号, 名字, SubCategoryID) VALUES ('0001', "
                                 "'住户甲', 1), ('0002', '住户乙', NULL)"));
        // Entered out of order on purpose.
        const QString sql = QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, "
                                           "收款人) VALUES (?, ?, ?, ?, '李强')");
        // The order of insertion differs from the expected order, so the comparison tests the
        // view's own sorting; the quantity -1 marks the fixed charge.
        file.exec(sql, {2, 2, 40, QStringLiteral("2007-03-07 09:00:00")});
        file.exec(sql, {1, 2, 135, QStringLiteral("2007-04-06 09:00:00")});
        file.exec(sql, {1, 3, -1, QStringLiteral("2007-03-05 09:00:00")});
        file.exec(sql, {1, 2, 120, QStringLiteral("2007-03-05 09:00:00")});
        file.exec(sql, {1, 1, 85.5, QStringLiteral("2007-03-05 09:00:00")});

        clsCurrentDb::setLocator([&] { return file.path(); });
        // A lower-case select, which the gateway must accept like any other.
        RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(QStringLiteral("select * From viewqry"));
        QStringList rows;
        // Each row is reduced to name|item|class|quantity|month-day|price.
        for (; !rs->isEOF(); rs->MoveNext()) {
            rows << QStringList(
                {rs->value(QStringLiteral("名字")).toString(), rs->value(QStringLiteral("科目")).toString(),
                    rs->value(QStringLiteral("收费类型")).toString(),
                    rs->value(QStringLiteral("数量或面积")).toString(),
                    rs->value(QStringLiteral("收费日期")).toDateTime().toString(QStringLiteral("MM-dd")),
                    rs->value(QStringLiteral("单价")).toString()})
                        .join(QLatin1Char('|'));
        }
        // Sorted by resident, with 住户甲's two water charges in date order; 85.5 stays 85.5, and -1
        // shows as 固定值.
        QCOMPARE(rows,
            QStringList({
                QStringLiteral("住户甲|物业费|按面积|85.5|03-05|1.2"),
                QStringLiteral("住户甲|水费|按读数|120|03-05|2.5"),
                QStringLiteral("住户甲|水费|按读数|135|04-06|2.5"),
                QStringLiteral("住户甲|卫生费|固定收费|固定值|03-05|10"),
                QStringLiteral("住户乙|水费|按读数|40|03-07|2.5"),
            }));

        // The bound 科目 parameter picks out the three water charges.
        RecordsetPtr charges = clsCurrentDb::shared().OpenRecordset(
            QStringLiteral("SELECT * FROM qry WHERE 科目 = ?"), {QStringLiteral("水费")});
        QCOMPARE(charges->RecordCount(), 3);
        // The first record belongs to 住户甲, with the building and room taken from tblCategory and
        // tblSubCategory.
        QCOMPARE(charges->value(QStringLiteral("编号")).toString(), QStringLiteral("0001"));
        QCOMPARE(charges->value(QStringLiteral("楼号")).toString(), QStringLiteral("1号楼"));
        QCOMPARE(charges->value(QStringLiteral("房间号")).toString(), QStringLiteral("101"));
        QCOMPARE(charges->value(QStringLiteral("收款人")).toString(), QStringLiteral("李强"));
    }

    void passwordHashForm()
    {
        // Cheaper parameters keep the test fast, while the stored form checked below stays the
        // same.
        PasswordHash::useFastParametersForTests();
        const QString stored = PasswordHash::hash(QStringLiteral("Hy#2007adm"));
        // An argon2id string in the usual $-separated form, version 19.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$v=19$")));
        QVERIFY(PasswordHash::isHashForm(stored));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("Hy#2007adm")));
        // Letter case matters: one changed letter fails.
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("hy#2007adm")));
        QVERIFY(stored != PasswordHash::hash(QStringLiteral("Hy#2007adm"))); // a salt of its own
        // An empty password hashes and verifies like any other.
        QVERIFY(PasswordHash::verify(PasswordHash::hash(QString()), QString()));
        QVERIFY(PasswordHash::verify(PasswordHash::hash(QStringLiteral("密码")), QStringLiteral("密码")));
        // Plain text is not in hash form.
        QVERIFY(!PasswordHash::isHashForm(QStringLiteral("clerk888")));
        // A password stored as plain text never verifies, not even against itself.
        QVERIFY(!PasswordHash::verify(QStringLiteral("clerk888"), QStringLiteral("clerk888")));
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_gateway, tst_Gateway)
#include "tst_gateway.moc"
