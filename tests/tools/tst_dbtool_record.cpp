/*
 * Tests run the tool's balances, arrears, history and check commands against one TestDatabase.
 * initTestCase() seeds it once, records two payments and a deposit through the shared connection,
 * then releases that connection. The test functions share this state and run in the order
 * declared. check() comes last because it drops the file's rules and edits a payment row, which
 * would change what the earlier tests read.
 */
#include "SmallEstate.h"

#include <Allocation.h>
#include <ChargeLedger.h>
#include <Deposits.h>
#include <FakeSeams.h>
#include <Payments.h>
#include <SqlConnection.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <ToolRun.h>
#include <clsCurrentDb.h>

#include <QtTest>
#include <memory>

// "estate-office-db balances", "history" and "check" as an office and its auditor run them: the
// households' balances and deposits, the trail of a receipt or a household, and the check of the
// money record, which fails naming what disagrees.
class tst_DbToolRecord : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    static ToolRun runTool(const QStringList& args) { return ToolRun::run(QStringLiteral(DBTOOL_PATH), args); }

    // Splits stdout on CRLF and drops empty pieces, so the trailing line break adds no empty line.
    static QStringList linesOf(const ToolRun& run) { return run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }

    // Records a cash payment taken by 张红 on 2026-04-02 at 10:00. The amount is in hundredths, so
    // 50000 is 500.00. owedSeen is what the member's open charges add up to at that moment.
    void pay(qint64 member, qint64 amount, bool prepayOnly = false)
    {
        clsCurrentDb& db = clsCurrentDb::shared();
        Payments::Request r;
        r.member = member;
        r.amount = amount;
        r.prepayOnly = prepayOnly;
        r.owedSeen = Allocation::owed(ChargeLedger::openOf(db, member));
        r.paidOn = QDate(2026, 4, 2);
        r.method = QStringLiteral("现金");
        r.collector = QStringLiteral("张红");
        r.now = QDateTime(r.paidOn, QTime(10, 0, 0));
        QCOMPARE(int(Payments::record(db, r).outcome), int(Payments::Outcome::Recorded));
    }

private slots:
    // 张三 pays 500.00 against the 445.10 he owes, 李四 prepays 5.00 of the 20.00 he owes, 赵六 leaves
    // a deposit of 1000.00.
    void initTestCase()
    {
        Fakes::install();
        m_db = std::make_unique<TestDatabase>();
        seedSmallEstate(*m_db);
        const QString path = m_db->path();
        // Points the shared connection at this test's file, so pay() and Deposits write where the
        // tool later reads.
        clsCurrentDb::setLocator([path] { return path; });
        // The worker set here is what history() later finds in each line's second and third cells.
        // It is cleared once seeding is done.
        clsCurrentDb::setWorker(QStringLiteral("张红"), QStringLiteral("前台"));
        // 张三 pays 500.00 against 445.10 owed, which leaves the 54.90 balance shown by balances.
        pay(1, 50000);
        pay(2, 500, true);
        // 1000.00 received as a deposit for member 4, 赵六, who has no room, so his balances line
        // starts with two empty cells.
        Deposits::receive(clsCurrentDb::shared(), 4, QStringLiteral("装修押金"), 100000, QStringLiteral("现金"),
            QStringLiteral("张红"), QString(), QDate(2026, 4, 2), QDateTime(QDate(2026, 4, 2), QTime(10, 0)));
        clsCurrentDb::setWorker({}, {});
        clsCurrentDb::releaseShared();
    }
    void cleanupTestCase()
    {
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    void balancesAndArrears()
    {
        const ToolRun balances = runTool({QStringLiteral("balances"), m_db->path()});
        QCOMPARE(balances.exitCode, 0);
        // The total is 54.90 + 5.00 = 59.90 in balances and 1000.00 in deposits.
        QCOMPARE(linesOf(balances),
            (QStringList {"\t\t0004\t赵六\t0.00\t1000.00", "1号楼\t101\t0001\t张三\t54.90\t0.00",
                "1号楼\t102\t0002\t李四\t5.00\t0.00", "合计\t59.90\t1000.00"}));
        // What is owed once the balance is counted: 张三 nothing, 李四 15.00.
        const ToolRun arrears = runTool({QStringLiteral("arrears"), m_db->path()});
        QCOMPARE(arrears.exitCode, 0);
        // 李四 owes 20.00 − 5.00 prepaid = 15.00, and the total is 10.00 + 15.00 + 10.00 = 35.00.
        QCOMPARE(linesOf(arrears),
            (QStringList {"\t\t0004\t赵六\t10.00\t2026-01\t0.00", "1号楼\t102\t0002\t李四\t15.00\t2026-02\t0.00",
                "2号楼\t101\t0003\t王五\t10.00\t2026-03\t0.00", "合计\t35.00\t0.00"}));
    }

    void history_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("kinds"); // the kind and action of each line, in order
        // 张三's receipt leaves one payment row, seven detail rows and one prepayment row, the
        // prepayment coming from the 54.90 he paid beyond what he owed.
        QTest::newRow("a receipt") << QStringList {"--receipt", "2026-000001"} << 0
                                   << QStringList {"收款 新增", "收款明细 新增", "收款明细 新增", "收款明细 新增",
                                          "收款明细 新增", "收款明细 新增", "收款明细 新增", "收款明细 新增", "预存款 新增"};
        QTest::newRow("a deposit") << QStringList {"--receipt", "YJ2026-000001"} << 0 << QStringList {"押金 新增"};
        // An unknown household and a reversed date range are usage errors, exit 2.
        QTest::newRow("no such household") << QStringList {"--household", "9999"} << 2 << QStringList();
        QTest::newRow("dates the wrong way round")
            << QStringList {"--from", "2026-05-01", "--to", "2026-04-01"} << 2 << QStringList();
    }
    void history()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QStringList, kinds);
        const ToolRun run = runTool(QStringList {QStringLiteral("history"), m_db->path()} + args);
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode != 0) {
            QVERIFY2(run.err.startsWith(QStringLiteral("错误: ")), qPrintable(run.err));
            return;
        }
        QStringList seen;
        for (const QString& line : linesOf(run)) {
            const QStringList cells = line.split(u'\t');
            // Every trail line was recorded while the worker set in initTestCase() was active.
            QCOMPARE(cells.value(1), QStringLiteral("张红"));
            QCOMPARE(cells.value(2), QStringLiteral("前台"));
            seen << cells.value(3) + u' ' + cells.value(4);
        }
        QCOMPARE(seen, kinds);
    }

    // The check passes on the record as the program keeps it, and names what disagrees once the
    // file's rules are gone and a row is changed by hand.
    void check()
    {
        const ToolRun passed = runTool({QStringLiteral("check"), m_db->path()});
        QCOMPARE(passed.exitCode, 0);
        QCOMPARE(linesOf(passed).last(), QStringLiteral("账目核对无误。"));
        // Dropping the rules is only done on a local file; a server's rules are left alone.
        if (!m_db->server().isEmpty())
            QSKIP("the rules of a server are its owner's to take away");
        m_db->dropRules();
        // 40000 is 400.00, while the receipt's detail and prepayment rows still add up to 500.00.
        m_db->exec(QStringLiteral("UPDATE tblPayment SET Amount = 40000 WHERE ReceiptNo = '2026-000001'"));
        const ToolRun failed = runTool({QStringLiteral("check"), m_db->path()});
        QCOMPARE(failed.exitCode, 1);
        const QStringList lines = linesOf(failed);
        QVERIFY(lines.contains(QStringLiteral("不符: 收据 2026-000001:金额 400.00 元,明细与预存合计 500.00 元")));
        // Charges of 445.10 less the 400.00 now paid give 45.10, while nothing owed less the 54.90
        // prepaid gives −54.90. The household disagrees as well as the receipt, which makes the 2
        // differences.
        QVERIFY(lines.contains(QStringLiteral("不符: 1号楼 101 0001 张三:收费合计减去实收 45.10 元,不等于欠费减去预存余额 -54.90 元")));
        QCOMPARE(lines.last(), QStringLiteral("账目核对发现 2 处不符。"));
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_dbtool_record, tst_DbToolRecord)
#include "tst_dbtool_record.moc"
