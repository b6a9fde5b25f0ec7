// The program's database on a PostgreSQL server, against a throwaway cluster: the schema made in
// an empty database, an office's file copied to it with every ID, and the fee query read back
// through a record set exactly as from the file.

#include <Connection.h>
#include <DbError.h>
#include <PgCluster.h>
#include <PgConnection.h>
#include <Recordset.h>
#include <ServerDatabase.h>
#include <TestDatabase.h>
#include <WorkedExample.h>
#include <clsCurrentDb.h>

#include <QTest>

namespace {

int g_connections = 0;

std::shared_ptr<PgConnection> connectTo(const QString& conninfo)
{
    auto c = std::make_shared<PgConnection>(QStringLiteral("server-test-%1").arg(++g_connections), conninfo);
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
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void createRefusesAnUnfitDatabase_data();
    void createRefusesAnUnfitDatabase();
    void namesCompareAsOnAFile_data();
    void namesCompareAsOnAFile();
    void copyGivesTheSameFeeQuery();
};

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
        const QString name = QStringLiteral("other%1").arg(QTest::currentDataTag()[0] == 'C' ? 1 : 2);
        PgConnection admin(QStringLiteral("admin"),
            QStringLiteral("host=%1 user=postgres dbname=postgres").arg(cluster->socketFolder()));
        admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LOCALE '%2'")
                          .arg(name, locale),
            {});
        conninfo = QStringLiteral("host=%1 user=postgres dbname=%2").arg(cluster->socketFolder(), name);
    }
    if (filled)
        connectTo(conninfo)->execute(QStringLiteral("CREATE TABLE notes (t text)"), {});

    QString error;
    const bool made
        = ServerDatabase::create(conninfo, QStringLiteral("管理员"), QStringLiteral("secret"), &error);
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
        QCOMPARE(rs->value(0).toString(), QStringLiteral("管理员"));
        QVERIFY(rs->isWritable());
    }
}

void TestServer::namesCompareAsOnAFile_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("value");
    QTest::newRow("ASCII letters fold") << "Abc"
                                        << "= ?"
                                        << "aBC";
    QTest::newRow("other letters do not") << "Äbc"
                                          << "= ?"
                                          << "äbc";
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
    file.exec(insert, {stored});
    server->execute(insert, {stored});
    const std::unique_ptr<Cursor> found = server->openCursor(select, {value});
    QVERIFY(found->next());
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
    for (const QVariant& q : {QVariant(1.0 / 3), QVariant(0.00001234), QVariant(1e16), QVariant(1234567.5),
             QVariant(0.1 + 0.2), QVariant(-2.5), QVariant(0)})
        file.exec(charge, {q});
    // A deleted charge's ID is never given again.
    file.exec(charge, {7});
    const qint64 deleted = file.exec(QStringLiteral("SELECT max(ID) FROM tblAccount")).toLongLong();
    file.exec(QStringLiteral("DELETE FROM tblAccount WHERE ID = ?"), {deleted});
    file.exec(QStringLiteral("UPDATE tblSetting SET Value = '湖畔' WHERE Name = '小区名称'"));

    const QString conninfo = cluster->createDatabase();
    QString error;
    QVERIFY2(ServerDatabase::copyFromFile(file.path(), conninfo, &error), qPrintable(error));
    // A second copy into the now filled database is refused and changes nothing.
    QVERIFY(!ServerDatabase::copyFromFile(file.path(), conninfo, &error));
    QVERIFY2(error.contains(QStringLiteral("不是空的")), qPrintable(error));

    file.useAsShared();
    const auto server = connectTo(conninfo);
    for (const QString& statement : {QStringLiteral("SELECT * FROM viewqry"),
             QStringLiteral("SELECT * FROM qry"), QStringLiteral("SELECT * FROM tblAccount ORDER BY ID"),
             QStringLiteral("SELECT * FROM tblSetting"),
             QStringLiteral("SELECT * FROM tblPayMethod ORDER BY ID")}) {
        const QStringList onFile = cellsOf(clsCurrentDb::shared().OpenRecordset(statement));
        const QStringList onServer = cellsOf(Recordset::open(server, statement, {}));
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

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
