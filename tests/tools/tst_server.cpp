// The program's database on a PostgreSQL server, against a throwaway cluster: the schema made in
// an empty database, an office's file copied to it with every ID, the fee query read back
// through a record set exactly as from the file, and the server's rows copied back into a new file
// that is the same file again.

#include <Connection.h>
#include <DbError.h>
#include <FileBytes.h>
#include <OfficeRoles.h>
#include <PasswordHash.h>
#include <PgCluster.h>
#include <PgConnection.h>
#include <Recordset.h>
#include <ServerDatabase.h>
#include <SqlConnection.h>
#include <SqliteConnection.h>
#include <SqliteCursor.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <ToolRun.h>
#include <WorkedExample.h>
#include <clsCurrentDb.h>

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counter shared by connectTo and contentsOf to keep connection names distinct. Both pre-increment
// it, so the first connectTo names its connection server-test-1 and a contentsOf right after names
// its own contents-2; no name is used twice in one run.
int g_connections = 0;

std::shared_ptr<PgConnection> connectTo(const QString& conninfo)
{
    auto c = std::make_shared<PgConnection>(QStringLiteral("server-test-%1").arg(++g_connections), conninfo);
    // Each call makes its new connection the current one, so the most recent connectTo is the
    // current connection; callers also keep the returned pointer and send statements through it
    // directly.
    Connection::makeCurrent(c);
    return c;
}

// Every cell of a record set as text, row by row, with the field names first.
QStringList cellsOf(const RecordsetPtr& rs)
{
    QStringList rows;
    QStringList names;
    for (int i = 0; i < rs->fieldCount(); ++i)
        names << rs->fieldName(i) + (rs->fieldIsDate(i) ? QStringLiteral("(date)") : QString());
    rows << names.join(QLatin1Char('|'));
    for (int r = 0; r < rs->RecordCount(); ++r) {
        QStringList cells;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const QVariant v = rs->valueAt(r, i);
            // A null cell is written as <null> because QVariant::toString gives an empty text for
            // a null, which would make a null and an empty text look alike.
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Runs the built tool at DBTOOL_PATH with the given arguments and returns its exit code and output
// for the caller to check.
ToolRun runServerTool(const QStringList& args)
{
    return ToolRun::run(QStringLiteral(DBTOOL_PATH), args);
}

// Everything a database file holds: its schema and version, and every row of every table
// (sqlite_sequence, which gives the next IDs, among them), each cell with the type the engine
// keeps it as and its exact value.
QStringList contentsOf(const QString& path)
{
    const QString connection = QStringLiteral("contents-%1").arg(++g_connections);
    QStringList contents;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // The file is opened read-only, so taking its contents never changes it. A missing or
        // unreadable file gives the single line "cannot open …", which then fails any comparison
        // instead of throwing.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return {QStringLiteral("cannot open ") + path};
        // The raw sqlite3 handle is passed to SqliteCursor so each cell is reported with the
        // storage type the engine keeps it as, which the text form below names.
        sqlite3* file = SqliteConnection::handleOf(db);
        SqliteCursor version(file, QStringLiteral("PRAGMA user_version"), {}, path);
        version.next();
        contents << QStringLiteral("version %1").arg(version.integer(0));
        QStringList tables;
        SqliteCursor schema(
            file, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"), {}, path);
        while (schema.next()) {
            contents << schema.text(0) + QLatin1Char(' ') + schema.text(1) + QStringLiteral(": ")
                    + schema.text(2);
            // Only tables have their rows read. Indexes, views and triggers appear only through
            // their schema text.
            if (schema.text(0) == QLatin1String("table"))
                tables << schema.text(1);
        }
        for (const QString& table : tables) {
            QStringList rows;
            // The name is quoted as an identifier, so a table is read by its exact name whatever
            // letters it holds.
            SqliteCursor r(file, QStringLiteral("SELECT * FROM \"%1\"").arg(table), {}, path);
            while (r.next()) {
                QStringList cells;
                for (int i = 0; i < r.columnCount(); ++i) {
                    switch (r.type(i)) {
                    case Cursor::Type::Null:
                        cells << QStringLiteral("null");
                        break;
                    case Cursor::Type::Integer:
                        cells << QStringLiteral("integer %1").arg(r.integer(i));
                        break;
                    case Cursor::Type::Real:
                        // Seventeen significant digits give back any double exactly. For example
                        // 0.1 + 0.2 shows as 0.30000000000000004, so a value that lost its last
                        // bit in a copy would show up as a different line.
                        cells << QStringLiteral("real ") + QString::number(r.real(i), 'g', 17);
                        break;
                    case Cursor::Type::Text:
                        // The text is decoded from the cell's raw bytes as UTF-8, so the
                        // comparison is of the bytes the file holds.
                        cells << QStringLiteral("text ") + QString::fromUtf8(r.bytes(i).toByteArray());
                        break;
                    case Cursor::Type::Blob:
                        cells << QStringLiteral("blob ")
                                + QString::fromLatin1(r.bytes(i).toByteArray().toHex());
                        break;
                    }
                }
                rows << table + QStringLiteral(": ") + cells.join(QStringLiteral(" | "));
            }
            // SELECT * has no fixed row order, so each table's rows are sorted before they are
            // added. Two files with the same rows stored in a different order still compare equal.
            rows.sort();
            contents << rows;
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return contents;
}

// The ID the file gives the row that the statement inserts.
qint64 insertedId(const QString& path, const QString& insert)
{
    // The insert and last_insert_rowid run on the same SqlConnection, so the ID returned is the
    // one this insert got. It depends on the file's own state, such as its sqlite_sequence row.
    const SqlConnection file(path);
    file.exec(insert);
    return file.exec(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

} // namespace

// Every slot starts with REQUIRE_PG_CLUSTER. Apart from the unreachable-server row, each works in
// a database of its own from createDatabase, so no case sees another case's rows.
class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void createRefusesAnUnfitDatabase_data();
    void createRefusesAnUnfitDatabase();
    void namesCompareAsOnAFile_data();
    void namesCompareAsOnAFile();
    void copyGivesTheSameFeeQuery();
    void copyBackGivesTheSameFile();
    void copyBackLeavesNothingWhenItFails_data();
    void copyBackLeavesNothingWhenItFails();
    void copyBackOnTheProgramsOwnConnection();
    void importsAnOldDatabaseToTheServer();
    void passwordSetOnTheServer();
    void officeRolesRights_data();
    void officeRolesRights();
    void passwordSetOnlyByTheUserManagementRole_data();
    void passwordSetOnlyByTheUserManagementRole();
    void writersOfUsersOneAtATime_data();
    void writersOfUsersOneAtATime();
};

// Each row gives a locale for the target database, whether it already holds a table, and the
// refusal text expected in the error; an empty refusal means creation is expected to succeed.
void TestServer::createRefusesAnUnfitDatabase_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("empty, C") << "C" << false << "";
    QTest::newRow("C.UTF-8 folds more letters") << "C.UTF-8" << false << "字符类型为 C.UTF-8";
    QTest::newRow("not empty") << "C" << true << "不是空的";
}

void TestServer::createRefusesAnUnfitDatabase()
{
    QFETCH(QString, locale);
    QFETCH(bool, filled);
    QFETCH(QString, refusal);
    REQUIRE_PG_CLUSTER(cluster);
    QString conninfo = cluster->createDatabase();
    if (locale != QLatin1String("C")) {
        // The non-C row gets its own database, other1 or other2, chosen by whether the data tag
        // starts with 'C'. Here the row tagged "C.UTF-8 …" gives other1.
        const QString name = QStringLiteral("other%1").arg(QTest::currentDataTag()[0] == 'C' ? 1 : 2);
        PgConnection admin(QStringLiteral("admin"),
            QStringLiteral("host=%1 user=postgres dbname=postgres").arg(cluster->socketFolder()));
        // template0 is used because PostgreSQL only lets a database take a locale different from
        // its template's when it is copied from template0.
        admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LOCALE '%2'")
                          .arg(name, locale),
            {});
        // From here the test works in the database just made with that locale; the one
        // createDatabase returned is left unused.
        conninfo = QStringLiteral("host=%1 user=postgres dbname=%2").arg(cluster->socketFolder(), name);
    }
    // A single user table is enough to make the database not empty for ServerDatabase::create.
    if (filled)
        connectTo(conninfo)->execute(QStringLiteral("CREATE TABLE notes (t text)"), {});

    QString error;
    const bool made
        = ServerDatabase::create(conninfo, QStringLiteral("管理员"), QStringLiteral("secret"), &error);
    // Success is expected exactly when no refusal is given; otherwise the error must contain the
    // row's refusal text.
    QCOMPARE(made, refusal.isEmpty());
    QVERIFY2(error.contains(refusal), qPrintable(error));
    const auto server = connectTo(conninfo);
    const std::unique_ptr<Cursor> users
        = server->openCursor(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'tbluser'"), {});
    QVERIFY(users->next());
    QCOMPARE(users->integer(0), made ? 1 : 0);
    if (made) {
        const RecordsetPtr rs
            = Recordset::open(server, QStringLiteral("SELECT UserName, UserLevel FROM tblUser"), {});
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->fieldName(0), QStringLiteral("UserName"));
        // The one user read back is the administrator name passed to create, so create itself
        // wrote that row.
        QCOMPARE(rs->value(0).toString(), QStringLiteral("管理员"));
        QVERIFY(rs->isWritable());
    }
}

void TestServer::namesCompareAsOnAFile_data()
{
    // Each row gives a stored category name, a WHERE tail and a value. The row names say what is
    // expected, but the test only requires the server's count to equal the file's.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("value");
    QTest::newRow("ASCII letters fold") << "Abc"
                                        << "= ?"
                                        << "aBC";
    QTest::newRow("other letters do not") << "Äbc"
                                          << "= ?"
                                          << "äbc";
    // With ESCAPE '\', the pattern %a\_1% takes _ literally. On the file, whose LIKE ignores ASCII
    // case, it matches "Room A_1" (count 1) but not "Room AB1" in the next row (count 0), and the
    // server must give the same counts.
    QTest::newRow("LIKE ignores ASCII case") << "Room A_1"
                                             << "LIKE ? ESCAPE '\\'"
                                             << "%a\\_1%";
    QTest::newRow("LIKE takes _ literally") << "Room AB1"
                                            << "LIKE ? ESCAPE '\\'"
                                            << "%a\\_1%";
    QTest::newRow("Chinese as it is") << "翠湖苑"
                                      << "LIKE ? ESCAPE '\\'"
                                      << "%湖%";
}

void TestServer::namesCompareAsOnAFile()
{
    QFETCH(QString, stored);
    QFETCH(QString, where);
    QFETCH(QString, value);
    REQUIRE_PG_CLUSTER(cluster);
    const QString conninfo = cluster->createDatabase();
    QString error;
    QVERIFY2(ServerDatabase::create(conninfo, QStringLiteral("admin"), QStringLiteral("pw"), &error),
        qPrintable(error));
    TestDatabase file;
    const auto server = connectTo(conninfo);
    const QString insert = QStringLiteral("INSERT INTO tblCategory (CategoryName) VALUES (?)");
    const QString select = QStringLiteral("SELECT count(*) FROM tblCategory WHERE CategoryName ") + where;
    // The same insert goes to both engines, and the same select with the same value is then run on
    // both.
    file.exec(insert, {stored});
    server->execute(insert, {stored});
    const std::unique_ptr<Cursor> found = server->openCursor(select, {value});
    QVERIFY(found->next());
    // The server's count must equal the file's count, whether that count is 0 or 1.
    QCOMPARE(found->integer(0), file.exec(select, {value}).toLongLong());
}

void TestServer::copyGivesTheSameFeeQuery()
{
    REQUIRE_PG_CLUSTER(cluster);
    TestDatabase file;
    seedWorkedExample(file);
    // Quantities whose plain decimal text is easily got wrong.
    const QString charge = QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, "
                                          "收款人) VALUES (2, 1, ?, '2007-05-01 08:00:00', '王')");
    // QVariant(0) holds an int, so alongside the reals this column also gets a whole-number
    // quantity.
    for (const QVariant& q : {QVariant(1.0 / 3), QVariant(0.00001234), QVariant(1e16), QVariant(1234567.5),
             QVariant(0.1 + 0.2), QVariant(-2.5), QVariant(0)})
        file.exec(charge, {q});
    // A deleted charge's ID is never given again.
    file.exec(charge, {7});
    // Taken right after the insert, max(ID) is that new charge's ID.
    const qint64 deleted = file.exec(QStringLiteral("SELECT max(ID) FROM tblAccount")).toLongLong();
    file.exec(QStringLiteral("DELETE FROM tblAccount WHERE ID = ?"), {deleted});
    // A setting value the test itself writes, so the tblSetting comparison below also covers text
    // the test put in.
    file.exec(QStringLiteral("UPDATE tblSetting SET Value = '湖畔' WHERE Name = '小区名称'"));

    const QString conninfo = cluster->createDatabase();
    QString error;
    // copyFromFile returns whether the copy went through and fills error when it does not.
    QVERIFY2(ServerDatabase::copyFromFile(file.path(), conninfo, &error), qPrintable(error));
    // A second copy into the now filled database is refused and changes nothing.
    QVERIFY(!ServerDatabase::copyFromFile(file.path(), conninfo, &error));
    QVERIFY2(error.contains(QStringLiteral("不是空的")), qPrintable(error));

    // After the copy, the file becomes the shared database, so clsCurrentDb::shared() below reads
    // from it while the server is read through its own connection.
    file.useAsShared();
    const auto server = connectTo(conninfo);
    // The two queries and the tables are read the same way on both sides. Tables with more than
    // one row that might come back in any order are sorted by ID.
    for (const QString& statement : {QStringLiteral("SELECT * FROM viewqry"),
             QStringLiteral("SELECT * FROM qry"), QStringLiteral("SELECT * FROM tblAccount ORDER BY ID"),
             QStringLiteral("SELECT * FROM tblSetting"),
             QStringLiteral("SELECT * FROM tblPayMethod ORDER BY ID")}) {
        const QStringList onFile = cellsOf(clsCurrentDb::shared().OpenRecordset(statement));
        const QStringList onServer = cellsOf(Recordset::open(server, statement, {}));
        // The header line takes part in the comparison, so field names and date marks must match
        // as well as the cells.
        QCOMPARE(onServer, onFile);
    }
    // The next charge takes the ID after the deleted one, as on the file.
    server->execute(
        QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount) VALUES (1, 1, 1)"), {});
    const std::unique_ptr<Cursor> next
        = server->openCursor(QStringLiteral("SELECT max(ID) FROM tblAccount"), {});
    QVERIFY(next->next());
    QCOMPARE(next->integer(0), deleted + 1);
}

void TestServer::copyBackGivesTheSameFile()
{
    REQUIRE_PG_CLUSTER(cluster);
    TestDatabase file;
    seedWorkedExample(file);
    // A level-1 user is added so tblUser also has a row to copy both ways.
    file.addUser(QStringLiteral("管理员"), QStringLiteral("secret"), 1);
    // Quantities that no shorter text gives back exactly.
    const QString charge = QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, "
                                          "收款人) VALUES (2, 1, ?, '2007-05-01 08:00:00', '王')");
    // 1.7976931348623157e308 is the largest finite double, so its exact digits must survive the
    // trip to the server and back.
    for (const QVariant& q : {QVariant(1.0 / 3), QVariant(0.00001234), QVariant(1e16), QVariant(0.1 + 0.2),
             QVariant(-2.5), QVariant(0), QVariant(1.7976931348623157e308)})
        file.exec(charge, {q});
    // Texts that COPY's text format must escape, the empty text apart from none, and whole
    // numbers that a double would round.
    const QString member = QStringLiteral(
        "INSERT INTO tblMember (编号, 名字, 年龄, 备注, 入住日期) VALUES ('0100', '住户丙', ?, ?, ?)");
    // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992. The copy must
    // carry it as a whole number, not through a double.
    file.exec(member,
        {QVariant(9007199254740993LL), QStringLiteral("tab\there"), QStringLiteral("2020-02-29 23:59:59")});
    file.exec(member, {-1, QStringLiteral("two\nlines\r\n"), QVariant()});
    file.exec(member, {QVariant(), QStringLiteral("back\\slash \\N \\. \\"), QVariant()});
    file.exec(member, {0, QStringLiteral(""), QVariant()});
    // A null QString variant binds as no value. This row's note is therefore absent, beside the
    // previous row's empty text, and the two must stay apart.
    file.exec(member, {0, QVariant(QMetaType(QMetaType::QString)), QVariant()});
    file.exec(member, {0, QStringLiteral("“引号” \"quotes\" 'apostrophe' ?"), QVariant()});
    // A payment, its line and the receipt counter are filled in, so those tables have rows to
    // carry too.
    file.exec(
        QStringLiteral("INSERT INTO tblPayment (ReceiptNo, MemberID, OwnerName, PaidOn, Amount, Method, "
                       "RecordedAt, Printed) VALUES ('2007-0001', 1, '住户甲', '2007-05-02 10:00:00', "
                       "12345, '现金', '2007-05-02 10:00:01', 1)"));
    file.exec(
        QStringLiteral("INSERT INTO tblPaymentLine (PaymentID, AccountID, ItemName, ChargeDate, Amount) "
                       "VALUES (1, 1, '物业费', '2007-03-05 09:00:00', 12345)"));
    file.exec(QStringLiteral("INSERT INTO tblReceiptCounter (Year, LastNo) VALUES (2007, 1)"));
    file.exec(QStringLiteral("UPDATE tblSetting SET Value = '湖畔' WHERE Name = '小区名称'"));
    // The IDs of deleted rows are never given again.
    file.exec(QStringLiteral("DELETE FROM tblAccount WHERE ID = (SELECT max(ID) FROM tblAccount)"));
    file.exec(QStringLiteral("DELETE FROM tblMember WHERE ID = (SELECT max(ID) FROM tblMember)"));
    file.exec(QStringLiteral("DELETE FROM tblPayMethod WHERE Name = '支付宝'"));

    const QString conninfo = cluster->createDatabase();
    // The file goes to the server through the tool's copy command, then comes back from the server
    // into a new file beside the original.
    const ToolRun there
        = runServerTool({QStringLiteral("copy"), file.path(), QStringLiteral("--server"), conninfo});
    QVERIFY2(there.exitCode == 0, qPrintable(there.err));
    const QString back = file.folder() + QStringLiteral("/副本.mdb");
    const ToolRun home = runServerTool({QStringLiteral("copy"), QStringLiteral("--server"), conninfo, back});
    QVERIFY2(home.exitCode == 0, qPrintable(home.err));

    const QStringList original = contentsOf(file.path());
    // More than 40 lines shows the original was actually read, so an unreadable original cannot
    // make the comparison trivially pass.
    QVERIFY(original.size() > 40);
    QCOMPARE(contentsOf(back), original);

    // The statements command is run on both files. Its output must name a seeded resident and be
    // byte-for-byte the same for the copy.
    const ToolRun statements = runServerTool({QStringLiteral("statements"), file.path()});
    const ToolRun statementsBack = runServerTool({QStringLiteral("statements"), back});
    QCOMPARE(statements.exitCode, 0);
    QVERIFY(statements.out.contains(QStringLiteral("住户甲")));
    QCOMPARE(statementsBack.outBytes, statements.outBytes);

    // The ? is replaced by 1 because insertedId takes no parameters. Each insert goes to both
    // files, and the IDs the two files give must match table by table.
    for (const QString& insert : {QString(charge).replace(QLatin1Char('?'), QLatin1Char('1')),
             QStringLiteral("INSERT INTO tblMember (名字) VALUES ('住户丁')"),
             QStringLiteral("INSERT INTO tblPayMethod (Name) VALUES ('刷卡')"),
             QStringLiteral("INSERT INTO tblUser (UserName, UserLevel) VALUES ('收费员', 2)")})
        QCOMPARE(insertedId(back, insert), insertedId(file.path(), insert));
}

// Each row gives what the server holds, whether the target file already exists, and the text the
// error line must contain.
void TestServer::copyBackLeavesNothingWhenItFails_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("the file exists") << "ours" << true << "文件已经存在,不会覆盖";
    QTest::newRow("no server there") << "unreachable" << false << "无法连接数据库服务器";
    QTest::newRow("not the program's database") << "empty" << false << "不是本程序的数据库";
    QTest::newRow("another schema version") << "version 99" << false << "第 99 版";
    QTest::newRow("a row the file refuses, late in the copy") << "refused row" << false << "没有留下文件";
}

void TestServer::copyBackLeavesNothingWhenItFails()
{
    QFETCH(QString, server);
    QFETCH(bool, fileThere);
    QFETCH(QString, refusal);
    REQUIRE_PG_CLUSTER(cluster);
    // The default conninfo points at a folder inside the socket folder that does not exist, so the
    // unreachable row cannot connect. Every other row replaces it with a fresh database.
    QString conninfo = QStringLiteral("host=%1/none user=postgres dbname=none").arg(cluster->socketFolder());
    if (server != QLatin1String("unreachable"))
        conninfo = cluster->createDatabase();
    // Only the rows that need the program's schema get it; the empty row is left with a bare
    // database.
    if (server != QLatin1String("unreachable") && server != QLatin1String("empty")) {
        QString error;
        QVERIFY2(ServerDatabase::create(conninfo, QStringLiteral("管理员"), QStringLiteral("pw"), &error),
            qPrintable(error));
        const auto db = connectTo(conninfo);
        if (server == QLatin1String("version 99"))
            db->execute(QStringLiteral("COMMENT ON TABLE tblUser IS 'estate-office schema 99'"), {});
        if (server == QLatin1String("refused row")) {
            // The charges are copied after every other table of the old layout.
            db->execute(
                QStringLiteral("ALTER TABLE tblAccount DROP CONSTRAINT tblaccount_newmeter_check"), {});
            db->execute(
                QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, NewMeter) VALUES (1, 1, 2)"),
                {});
        }
    }
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("备份.mdb"));
    if (fileThere)
        FileBytes::write(target, "an office's own file");
    // Listing the folder before and after shows that a failed copy leaves no new file of any kind,
    // journal files included.
    const QStringList before = folderEntries(folder.path());

    const ToolRun run = runServerTool({QStringLiteral("copy"), QStringLiteral("--server"), conninfo, target});
    // Every failure row must exit with 1 and print one error line that starts with the error
    // prefix and contains the row's text.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("错误: ")) && run.err.contains(refusal), qPrintable(run.err));
    QCOMPARE(folderEntries(folder.path()), before);
    // When the target already existed, its bytes must be untouched, not only its name still
    // present.
    if (fileThere)
        QCOMPARE(FileBytes::read(target), QByteArray("an office's own file"));
}

void TestServer::copyBackOnTheProgramsOwnConnection()
{
    REQUIRE_PG_CLUSTER(cluster);
    const QString conninfo = cluster->createDatabase();
    QString error;
    QVERIFY2(ServerDatabase::create(conninfo, QStringLiteral("管理员"), QStringLiteral("pw"), &error),
        qPrintable(error));
    const auto server = connectTo(conninfo);
    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("系统数据备份.mdb"));

    // Inside a transaction the copy would be of that transaction, not of one moment: refused.
    server->execute(QStringLiteral("BEGIN"), {});
    QVERIFY(!ServerDatabase::copyToFile(*server, backup, &error));
    QVERIFY2(error.contains(QStringLiteral("未完成的事务")), qPrintable(error));
    // The refused copy must create nothing in the folder.
    QVERIFY(folderEntries(folder.path()).isEmpty());
    // Rolling back ends the transaction, so the next copy on the same connection is allowed.
    server->execute(QStringLiteral("ROLLBACK"), {});

    error.clear();
    QVERIFY2(ServerDatabase::copyToFile(*server, backup, &error), qPrintable(error));
    // The backup is read through its own SqlConnection, and its single user is the administrator
    // given to create.
    QCOMPARE(SqlConnection(backup).value(QStringLiteral("SELECT UserName FROM tblUser")).toString(),
        QStringLiteral("管理员"));
    // The connection goes on as before, in no transaction.
    QVERIFY(!server->inServerTransaction());
    // execute returns the number of rows affected; 1 shows the connection can still write after
    // the copy.
    QCOMPARE(server->execute(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积')"), {}), 1);
}

// An old installation's database imported straight to a server holds what an import to a file
// holds (the passwords apart, hashed each time with a salt of their own); a second import into
// the same database changes nothing there.
void TestServer::importsAnOldDatabaseToTheServer()
{
    REQUIRE_PG_CLUSTER(cluster);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Data.mdb"));
    // The same old database is imported once to a file and once to the server, and the server's
    // copy is then brought back into a file, so both end up compared as files.
    const ToolRun toFile = runServerTool({QStringLiteral("import"), QStringLiteral(LEGACY_FIXTURE), file});
    QVERIFY2(toFile.exitCode == 0, qPrintable(toFile.err));

    const QString conninfo = cluster->createDatabase();
    const ToolRun toServer = runServerTool(
        {QStringLiteral("import"), QStringLiteral(LEGACY_FIXTURE), QStringLiteral("--server"), conninfo});
    QVERIFY2(toServer.exitCode == 0, qPrintable(toServer.err));
    QVERIFY2(toServer.out.contains(QStringLiteral("导入到服务器上的数据库")), qPrintable(toServer.out));
    const QString back = dir.filePath(QStringLiteral("back.mdb"));
    const ToolRun home = runServerTool({QStringLiteral("copy"), QStringLiteral("--server"), conninfo, back});
    QVERIFY2(home.exitCode == 0, qPrintable(home.err));

    // The pattern covers an argon2 hash up to the next space or '|'. Both lists have their hashes
    // replaced by the same word, since each import salts every password afresh.
    static const QRegularExpression hash(QStringLiteral("\\$argon2[^ |]*"));
    QStringList fromFile = contentsOf(file);
    QStringList fromServer = contentsOf(back);
    fromFile.replaceInStrings(hash, QStringLiteral("hash"));
    fromServer.replaceInStrings(hash, QStringLiteral("hash"));
    // More than 40 lines shows the imported file was actually read, so the comparison means
    // something.
    QVERIFY(fromFile.size() > 40);
    QCOMPARE(fromServer, fromFile);

    // The second import targets the database that the first one filled and must be refused as not
    // empty.
    const ToolRun again = runServerTool(
        {QStringLiteral("import"), QStringLiteral(LEGACY_FIXTURE), QStringLiteral("--server"), conninfo});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("不是空的")), qPrintable(again.err));
}

// The only super administrator's lost password set from a terminal on a server database too;
// stored in hash form, the other users untouched, an unknown name refused.
void TestServer::passwordSetOnTheServer()
{
    REQUIRE_PG_CLUSTER(cluster);
    const QString conninfo = cluster->createDatabase();
    QString error;
    QVERIFY2(ServerDatabase::create(conninfo, QStringLiteral("管理员"), QStringLiteral("old-pass"), &error),
        qPrintable(error));
    // Each call opens a new connection, which also becomes the current one, and reads the stored
    // PassWord value for the given name.
    const auto stored = [&conninfo](const char* name) {
        return connectTo(conninfo)
            ->value(
                QStringLiteral("SELECT PassWord FROM tblUser WHERE UserName = ?"), {QString::fromUtf8(name)})
            .toString();
    };
    // The new password is given twice on standard input, as an entry and a confirmation.
    const ToolRun set = ToolRun::run(QStringLiteral(DBTOOL_PATH),
        {QStringLiteral("passwd"), QStringLiteral("--server"), conninfo, QStringLiteral("管理员")},
        QByteArrayLiteral("new-pass\nnew-pass\n"));
    QVERIFY2(set.exitCode == 0, qPrintable(set.err));
    // The stored value must verify against the new password and no longer against the old one.
    QVERIFY(PasswordHash::verify(stored("管理员"), QStringLiteral("new-pass")));
    QVERIFY(!PasswordHash::verify(stored("管理员"), QStringLiteral("old-pass")));

    const ToolRun unknown = ToolRun::run(QStringLiteral(DBTOOL_PATH),
        {QStringLiteral("passwd"), QStringLiteral("--server"), conninfo, QStringLiteral("nobody")},
        QByteArrayLiteral("new-pass\nnew-pass\n"));
    // An unknown user name ends with exit code 1 and an error that names that user.
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY2(unknown.err.contains(QStringLiteral("没有用户名为“nobody”的用户")), qPrintable(unknown.err));
}

void TestServer::officeRolesRights_data()
{
    QTest::addColumn<QString>("role");
    // Rows marked true run the statement inside a Connection::Transaction that commits only if the
    // statement went through.
    QTest::addColumn<bool>("inWritingStep"); // inside the program's own writing transaction
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("allowed");

    const QString newSuper = QStringLiteral(
        "INSERT INTO tblUser (UserID, UserName, PassWord, UserLevel) VALUES (1, '新管理员', 'x', 1)");
    const QString everyoneSuper = QStringLiteral("UPDATE tblUser SET UserLevel = 1");
    const QString hashReplaced = QStringLiteral("UPDATE tblUser SET PassWord = 'x' WHERE UserLevel = 1");
    const QString building = QStringLiteral("INSERT INTO tblCategory (CategoryName) VALUES ('1号楼')");
    // Clerk rows expect every change to tblUser to be refused, even inside a writing step, while
    // reading users and writing ordinary tables go through.
    QTest::newRow("clerk makes everyone a super administrator") << "clerk" << false << everyoneSuper << false;
    QTest::newRow("clerk adds a super administrator") << "clerk" << false << newSuper << false;
    QTest::newRow("clerk replaces a password hash") << "clerk" << false << hashReplaced << false;
    QTest::newRow("clerk deletes the users") << "clerk" << false << "DELETE FROM tblUser" << false;
    QTest::newRow("clerk in a writing step") << "clerk" << true << everyoneSuper << false;
    QTest::newRow("clerk reads the users, as the login does")
        << "clerk" << false << "SELECT count(*) FROM tblUser" << true;
    QTest::newRow("clerk adds a building") << "clerk" << true << building << true;
    QTest::newRow("clerk records a charge")
        << "clerk" << true << "INSERT INTO tblAccount (MemberID, SubjectID, isCount) VALUES (1, 1, 5)"
        << true;
    // User-manager rows expect changes to tblUser to go through, and reading or writing other
    // tables to be refused.
    QTest::newRow("user manager adds a user") << "users" << true << newSuper << true;
    QTest::newRow("user manager changes a level") << "users" << true << everyoneSuper << true;
    QTest::newRow("user manager sets a password") << "users" << false << hashReplaced << true;
    QTest::newRow("user manager deletes a user") << "users" << true << "DELETE FROM tblUser" << true;
    QTest::newRow("user manager adds a building") << "users" << false << building << false;
    QTest::newRow("user manager reads the charges")
        << "users" << false << "SELECT count(*) FROM tblAccount" << false;
    QTest::newRow("user manager changes a setting")
        << "users" << false << "UPDATE tblSetting SET Value = 'x'" << false;
}

// The rights the README's server section gives the office's two roles, asked of the server by
// plain statements as anyone with psql and the role's login would send them.
void TestServer::officeRolesRights()
{
    QFETCH(QString, role);
    QFETCH(bool, inWritingStep);
    QFETCH(QString, statement);
    QFETCH(bool, allowed);
    REQUIRE_PG_CLUSTER(cluster);
    const QString conninfo = cluster->createDatabase();
    QString error;
    QVERIFY2(ServerDatabase::create(conninfo, QStringLiteral("管理员"), QStringLiteral("pw"), &error),
        qPrintable(error));
    // A level-3 user is added, so the UPDATE and DELETE statements have a row besides the
    // administrator to act on.
    connectTo(conninfo)->execute(QStringLiteral("INSERT INTO tblUser (UserID, UserName, PassWord, UserLevel) "
                                                "VALUES (3, '张三', 'y', 3)"),
        {});
    {
        const OfficeRoles roles(conninfo);
        const bool users = role == QLatin1String("users");
        // Only the user-management role is given a password; the clerk connects with an empty one.
        PgConnection as(QStringLiteral("office-role"),
            roles.conninfoAs(users ? roles.userManager() : roles.clerk()),
            users ? OfficeRoles::userManagerPassword() : QString());
        std::optional<DbError> refused;
        try {
            std::optional<Connection::Transaction> step;
            if (inWritingStep)
                step.emplace(as);
            as.value(statement, {});
            if (step)
                step->commit();
        } catch (const DbError& e) {
            refused = e;
        }
        // Exactly one of "refused" and "allowed" must hold, and when the statement is refused its
        // details are printed.
        QVERIFY2(refused.has_value() != allowed, refused ? qPrintable(refused->details()) : "went through");
        if (refused)
            QCOMPARE(refused->kind(), DbError::ReadOnly);
    }
    // After a refused row, the server must still hold one super administrator and no password of
    // 'x'. A refused DELETE that had gone through would leave the count of level-1 users at 0.
    if (!allowed) {
        const auto server = connectTo(conninfo);
        QCOMPARE(
            server->value(QStringLiteral("SELECT count(*) FROM tblUser WHERE UserLevel = 1"), {}).toInt(), 1);
        QCOMPARE(
            server->value(QStringLiteral("SELECT count(*) FROM tblUser WHERE PassWord = 'x'"), {}).toInt(),
            0);
    }
}

void TestServer::passwordSetOnlyByTheUserManagementRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("set");
    QTest::newRow("the clerks' role") << "clerk" << false;
    QTest::newRow("the user-management role") << "users" << true;
}

// The clerks' role is refused before the new password is asked for, and nothing changes; the
// user-management role sets it.
void TestServer::passwordSetOnlyByTheUserManagementRole()
{
    QFETCH(QString, role);
    QFETCH(bool, set);
    REQUIRE_PG_CLUSTER(cluster);
    const QString conninfo = cluster->createDatabase();
    QString error;
    QVERIFY2(ServerDatabase::create(conninfo, QStringLiteral("管理员"), QStringLiteral("old-pass"), &error),
        qPrintable(error));
    const QString before
        = connectTo(conninfo)->value(QStringLiteral("SELECT PassWord FROM tblUser"), {}).toString();
    ToolRun run;
    {
        const OfficeRoles roles(conninfo);
        // The user-management role's conninfo gets its password appended; the clerk's is passed as
        // it is.
        const QString as = role == QLatin1String("users") ? roles.conninfoAs(roles.userManager())
                + QStringLiteral(" password=") + OfficeRoles::userManagerPassword()
                                                          : roles.conninfoAs(roles.clerk());
        // Standard input holds the new password twice, just as for a role that is allowed to set
        // it.
        run = ToolRun::run(QStringLiteral(DBTOOL_PATH),
            {QStringLiteral("passwd"), QStringLiteral("--server"), as, QStringLiteral("管理员")},
            QByteArrayLiteral("new-pass\nnew-pass\n"));
    }
    const QString after
        = connectTo(conninfo)->value(QStringLiteral("SELECT PassWord FROM tblUser"), {}).toString();
    // When the role may set the password, the stored value must verify against the new one, and
    // the rest of the test is skipped.
    if (set) {
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(PasswordHash::verify(after, QStringLiteral("new-pass")));
        return;
    }
    QCOMPARE(run.exitCode, 1);
    // The clerk's run must end with exactly this one error line and leave the stored hash as it
    // was.
    QCOMPARE(run.err.trimmed(), QStringLiteral("错误: 这个数据库角色不能修改用户……请用管理用户的角色连接"));
    QCOMPARE(after, before);
}

void TestServer::writersOfUsersOneAtATime_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("waits");
    QTest::newRow("the owner's step, which may write users") << "owner" << true;
    QTest::newRow("a clerk's step, which may not") << "clerk" << false;
}

// A writing step of the user-management role holds off every other step that may write users,
// whichever role it connected as, so that a check of the users and the change it allows stay one;
// a clerk's step, which cannot write users, goes on meanwhile.
void TestServer::writersOfUsersOneAtATime()
{
    QFETCH(QString, other);
    QFETCH(bool, waits);
    REQUIRE_PG_CLUSTER(cluster);
    const QString conninfo = cluster->createDatabase();
    QString error;
    QVERIFY2(ServerDatabase::create(conninfo, QStringLiteral("管理员"), QStringLiteral("pw"), &error),
        qPrintable(error));
    const OfficeRoles roles(conninfo);
    {
        PgConnection manager(QStringLiteral("user-manager"), roles.conninfoAs(roles.userManager()),
            OfficeRoles::userManagerPassword());
        // The owner row connects with the database's own conninfo; the clerk row connects as the
        // clerks' role.
        PgConnection second(QStringLiteral("second-workstation"),
            other == QLatin1String("owner") ? conninfo : roles.conninfoAs(roles.clerk()));
        // The short lock timeout makes a step that has to wait fail soon with an error, so the
        // test does not block.
        second.setLockTimeout(300);
        // The manager's step is opened first and stays open while the second connection tries to
        // start and commit its own step.
        std::optional<Connection::Transaction> managing(std::in_place, manager);
        std::optional<DbError> held;
        try {
            Connection::Transaction step(second);
            step.commit();
        } catch (const DbError& e) {
            held = e;
        }
        // Only the owner's step must be held off, and it must fail as Locked, not with some other
        // error.
        QCOMPARE(held.has_value(), waits);
        if (held)
            QCOMPARE(held->kind(), DbError::Locked);
        // Ending the manager's step releases the hold, so a new step on the second connection must
        // then go through in both rows.
        managing.reset();
        Connection::Transaction after(second);
        after.commit();
    }
}

ESTATE_TEST_GUILESS_MAIN(tst_server, TestServer)
#include "tst_server.moc"
