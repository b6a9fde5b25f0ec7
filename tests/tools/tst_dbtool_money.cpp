/*
 * Runs the database tool as its own process against a seeded small-estate file and checks its
 * output byte for byte for arrears, late fees, receipts, access codes and wrong use. initTestCase
 * points clsCurrentDb's locator at the test file, records three payments through Payments, voids
 * the third and releases the shared connection before any test runs the tool. Each test pairs a
 * _data table with a method that runs the tool and compares standard output with the expected
 * lines, encoded as UTF-8, each ended by CR LF. The access-code test opens the shared connection
 * again and releases it when it finishes.
 */
#include "SmallEstate.h"

#include <AccessCode.h>
#include <Allocation.h>
#include <ChargeLedger.h>
#include <FakeSeams.h>
#include <Payments.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <ToolRun.h>
#include <clsCurrentDb.h>

#include <QtTest>
#include <memory>

// "estate-office-db arrears" and "receipts" as office automation runs them: the real program,
// its output compared line for line, bytes included (UTF-8, CR LF).
class tst_DbToolMoney : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    static ToolRun runTool(const QStringList& args)
    {
        return ToolRun::run(QStringLiteral(DBTOOL_PATH), args);
    }

    // Records one payment as the office would. The amount is in hundredths (30000 is printed as
    // 300.00 in receipts). owedSeen is what the member's open charges add up to at this moment.
    // The test fails unless the outcome is Recorded.
    void pay(qint64 member, qint64 amount, const QDate& day, const QString& method)
    {
        clsCurrentDb& db = clsCurrentDb::shared();
        Payments::Request r;
        r.member = member;
        r.amount = amount;
        r.owedSeen = Allocation::owed(ChargeLedger::openOf(db, member));
        r.paidOn = day;
        r.method = method;
        r.collector = QStringLiteral("张红");
        r.now = QDateTime(day, QTime(10, 0, 0));
        QCOMPARE(int(Payments::record(db, r).outcome), int(Payments::Outcome::Recorded));
    }

private slots:
    // The small estate after 张三 paid 300.00 on 2 April, 李四 5.00 on 3 April (by WeChat) and
    // 王五 10.00 on 30 April, voided.
    void initTestCase()
    {
        Fakes::install();
        m_db = std::make_unique<TestDatabase>(QStringLiteral("物业 数据.mdb"));
        seedSmallEstate(*m_db);
        // A building whose rooms are not let yet: nobody there owes anything.
        m_db->exec(QStringLiteral("INSERT INTO tblCategory (ID, CategoryName) VALUES (3, '3号楼')"));
        const QString path = m_db->path();
        // clsCurrentDb::shared() opens whatever path the locator returns, so here it opens the
        // seeded test file.
        clsCurrentDb::setLocator([path] { return path; });
        pay(1, 30000, QDate(2026, 4, 2), QStringLiteral("现金"));
        pay(2, 500, QDate(2026, 4, 3), QStringLiteral("微信"));
        pay(3, 1000, QDate(2026, 4, 30), QStringLiteral("现金"));
        // Voids payment 3, 王五's 10.00. Its receipt is still listed with 已作废, but it counts in no
        // total, and 王五 still owes 10.00 in arrears.
        Payments::voidPayment(clsCurrentDb::shared(), 3, QStringLiteral("收错了"), QStringLiteral("admin"),
            QDateTime(QDate(2026, 5, 1), QTime(9, 0, 0)));
        // Done only after all the writes above, so later tests start with no shared connection
        // open.
        clsCurrentDb::releaseShared();
    }
    void cleanupTestCase()
    {
        // Clears the locator before the database file goes away.
        clsCurrentDb::setLocator({});
        m_db.reset();
    }

    void arrears_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("said"); // on standard error
        // Balances after the payments: 张三 445.10 − 300.00 = 145.10 and 李四 20.00 − 5.00 = 15.00.
        // Total: 10.00 + 145.10 + 15.00 + 10.00 = 180.10. 赵六 has no building or room, so those two
        // fields are empty.
        QTest::newRow("every household")
            << QStringList()
            << QStringList({"\t\t0004\t赵六\t10.00\t2026-01\t0.00", "1号楼\t101\t0001\t张三\t145.10\t2026-01\t0.00",
                   "1号楼\t102\t0002\t李四\t15.00\t2026-02\t0.00", "2号楼\t101\t0003\t王五\t10.00\t2026-03\t0.00",
                   "合计\t180.10\t0.00"})
            << QString();
        QTest::newRow("one building")
            << QStringList {"--building", "2号楼"}
            << QStringList({"2号楼\t101\t0003\t王五\t10.00\t2026-03\t0.00", "合计\t10.00\t0.00"}) << QString();
        // Months owed are the months with something owed, as the window counts them: 赵六's one
        // month is the oldest of all, and still one month.
        QTest::newRow("owing for more than a month")
            << QStringList {"--months", "1"}
            << QStringList({"1号楼\t101\t0001\t张三\t145.10\t2026-01\t0.00",
                   "1号楼\t102\t0002\t李四\t15.00\t2026-02\t0.00", "合计\t160.10\t0.00"})
            << QString();
        // Even with nobody listed, the total line is still printed, and standard error carries one
        // sentence ended by a newline.
        QTest::newRow("a building without debtors") << QStringList {"--building",
            "3号楼"} << QStringList {"合计\t0.00\t0.00"} << QStringLiteral("没有符合条件的欠费住户。\n");
    }
    void arrears()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, lines);
        QFETCH(QString, said);
        const ToolRun run = runTool(QStringList {QStringLiteral("arrears"), m_db->path()} + options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.err, said);
        // Exact bytes: the lines joined by CR LF with a final CR LF, in UTF-8.
        QCOMPARE(run.outBytes, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }

    // With a rule for 卫生费 (due on the charge's day, no grace, 千分之三 a day: 0.03 a day on each
    // 10.00), on the small estate before anything was paid: the late fee to the day of --on.
    void arrearsWithLateFees_data()
    {
        QTest::addColumn<QString>("on");
        QTest::addColumn<QStringList>("lines");
        // 赵六 9 Jan–31 Mar 82 days; 张三 85 + 54 + 26 days; 李四 53 + 25 days; 王五 24 days.
        QTest::newRow("to 31 March")
            << "2026-03-31"
            << QStringList({"\t\t0004\t赵六\t10.00\t2026-01\t2.46", "1号楼\t101\t0001\t张三\t445.10\t2026-01\t4.95",
                   "1号楼\t102\t0002\t李四\t20.00\t2026-02\t2.34", "2号楼\t101\t0003\t王五\t10.00\t2026-03\t0.72",
                   "合计\t485.10\t10.47"});
        // 王五's charge of 7 March counts from the 8th.
        QTest::newRow("to 7 March")
            << "2026-03-07"
            << QStringList({"\t\t0004\t赵六\t10.00\t2026-01\t1.74", "1号楼\t101\t0001\t张三\t445.10\t2026-01\t2.79",
                   "1号楼\t102\t0002\t李四\t20.00\t2026-02\t0.90", "2号楼\t101\t0003\t王五\t10.00\t2026-03\t0.00",
                   "合计\t485.10\t5.43"});
    }
    // The fee is 0.03 a day for each 10.00 charge. 赵六: 82 days × 0.03 = 2.46. 张三: (85 + 54 + 26) ×
    // 0.03 = 4.95. 李四: 78 × 0.03 = 2.34. 王五: 24 × 0.03 = 0.72. Together they make 10.47. The
    // amounts owed are the ones from before any payment, e.g. 张三 445.10.
    void arrearsWithLateFees()
    {
        QFETCH(QString, on);
        QFETCH(QStringList, lines);
        // A database of its own, so the fee rule and the unpaid balances never reach m_db, which
        // the other tests share.
        TestDatabase db(QStringLiteral("滞纳金.mdb"));
        seedSmallEstate(db);
        db.exec(QStringLiteral("INSERT INTO tblFeeRule (SubjectID, EffectiveFrom, DailyRate) VALUES (2, '2026-01-01 "
                               "00:00:00', 3000)"));
        const ToolRun run = runTool({QStringLiteral("arrears"), db.path(), QStringLiteral("--on"), on});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.outBytes, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        // --on accepts only yyyy-MM-dd; a date written another way is a wrong use and exits with
        // 2.
        const ToolRun wrong = runTool({QStringLiteral("arrears"), db.path(), QStringLiteral("--on"), QStringLiteral("31.3.2026")});
        QCOMPARE(wrong.exitCode, 2);
    }

    void receipts_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("lines");
        const QString zhang
            = QStringLiteral("2026-000001\t2026-04-02\t1号楼\t101\t0001\t张三\t300.00\t现金\t张红\t");
        const QString li
            = QStringLiteral("2026-000002\t2026-04-03\t1号楼\t102\t0002\t李四\t5.00\t微信\t张红\t");
        const QString wang
            = QStringLiteral("2026-000003\t2026-04-30\t2号楼\t101\t0003\t王五\t10.00\t现金\t张红\t已作废");
        // The total of 305.00 is 300.00 + 5.00; the voided 10.00 is listed but not added.
        QTest::newRow("April") << "2026-04-01"
                               << "2026-04-30" << QStringList {zhang, li, wang, "合计\t305.00"};
        // Both --from and --to are inclusive: a range of one day finds 李四's receipt.
        QTest::newRow("both days included") << "2026-04-03"
                                            << "2026-04-03" << QStringList {li, "合计\t5.00"};
        // With no receipts, the output is just the total line.
        QTest::newRow("none") << "2026-05-01"
                              << "2026-05-31" << QStringList {"合计\t0.00"};
    }
    void receipts()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, lines);
        const ToolRun run = runTool({QStringLiteral("receipts"), m_db->path(), QStringLiteral("--from"), from,
            QStringLiteral("--to"), to});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.outBytes, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }

    // A household's new code for the residents' web page, printed once: it is the one that signs in
    // from now on, kept only as its hash, with who made it.
    void accessCode_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<qint64>("member"); // whose code it is; 0: none is made
        QTest::newRow("a household") << QStringList {"--building", "1号楼", "--room", "101"} << 0
                                     << qint64(1);
        QTest::newRow("its owner number given")
            << QStringList {"--building", "2号楼", "--room", "101", "--owner", "0003"} << 0 << qint64(3);
        QTest::newRow("another owner number")
            << QStringList {"--building", "2号楼", "--room", "101", "--owner", "0001"} << 1 << qint64(0);
        QTest::newRow("a room nobody lives in")
            << QStringList {"--building", "1号楼", "--room", "999"} << 1 << qint64(0);
        QTest::newRow("without the room") << QStringList {"--building", "1号楼"} << 2 << qint64(0);
    }
    void accessCode()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(qint64, member);
        // Counted beforehand so the test can check that a failed run adds no row.
        const int before = m_db->count(QStringLiteral("tblAccessCode"));
        const ToolRun run = runTool(QStringList {QStringLiteral("access-code"), m_db->path()} + options);
        QCOMPARE(run.exitCode, exitCode);
        if (member == 0) {
            QCOMPARE(run.outBytes, QByteArray());
            QCOMPARE(m_db->count(QStringLiteral("tblAccessCode")), before);
            return;
        }
        // Splitting on CR LF gives three parts: the notice, the code, and an empty string after
        // the final CR LF.
        const QStringList lines = run.out.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].contains(QStringLiteral("只显示这一次")), qPrintable(lines[0]));
        const QString code = lines[1];
        // The code is three groups of four characters from AccessCode::alphabet(), joined by
        // hyphens.
        QVERIFY2(QRegularExpression(QStringLiteral("^[%1]{4}-[%1]{4}-[%1]{4}$").arg(AccessCode::alphabet()))
                     .match(code)
                     .hasMatch(),
            qPrintable(code));
        // The stored hash must not contain the printed code as plain text.
        QVERIFY(!m_db->exec(QStringLiteral("SELECT CodeHash FROM tblAccessCode WHERE MemberID = ?"), {member})
                     .toString()
                     .contains(code));
        QVERIFY(m_db->exec(QStringLiteral("SELECT RenewedBy FROM tblAccessCode WHERE MemberID = ?"), {member})
                    .toString()
                    .startsWith(QStringLiteral("estate-office-db")));
        clsCurrentDb& db = clsCurrentDb::shared();
        // options.value(1) and options.value(3) are the building and room values in every row that
        // reaches this point.
        const QVector<AccessCode::Holder> holders
            = AccessCode::holders(db, options.value(1), options.value(3));
        QCOMPARE(AccessCode::match(holders, code), std::optional<qint64>(member));
        // The code before is worth nothing now.
        const ToolRun again = runTool(QStringList {QStringLiteral("access-code"), m_db->path()} + options);
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(AccessCode::match(AccessCode::holders(db, options.value(1), options.value(3)), code),
            std::optional<qint64>());
        // Releases the connection opened by shared() above, so the next row starts without it.
        clsCurrentDb::releaseShared();
    }

    void wrongUse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("arrears without a file") << QStringList {"arrears"} << 2;
        QTest::newRow("months not a number") << QStringList {"arrears", "x.mdb", "--months", "three"} << 2;
        QTest::newRow("receipts without --to")
            << QStringList {"receipts", "x.mdb", "--from", "2026-04-01"} << 2;
        QTest::newRow("a date in another form")
            << QStringList {"receipts", "x.mdb", "--from", "2026/04/01", "--to", "2026-04-30"} << 2;
        // The file not being there is a failure of the work, not a wrong use, so the exit status
        // is 1.
        QTest::newRow("missing file") << QStringList {"arrears", "/nonexistent/Data.mdb"} << 1;
    }
    void wrongUse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        const ToolRun run = runTool(args);
        QCOMPARE(run.exitCode, exitCode);
        // Neither a wrong use nor a failure writes anything to standard output.
        QCOMPARE(run.outBytes, QByteArray());
        QVERIFY(!run.err.isEmpty());
        // A failure of the work is one sentence; a wrong use shows what is right.
        if (exitCode == 1)
            QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    }
};

ESTATE_TEST_MAIN(tst_dbtool_money, tst_DbToolMoney)
#include "tst_dbtool_money.moc"
