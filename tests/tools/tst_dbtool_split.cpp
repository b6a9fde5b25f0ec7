/*
 * Seeds a shared estate database, adds a shared meter for building 1 with two readings, then runs
 * the split command of the built tool on that database. Each test checks the tab-separated
 * preview, the rows the tool writes and the messages of its refusals. init installs fakes and
 * seeds through clsCurrentDb, then releases the shared connection before any test runs the tool.
 * Each test function gets a fresh database.
 */
#include "SharedEstate.h"

#include <FakeSeams.h>
#include <SharedMeters.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <ToolRun.h>
#include <clsCurrentDb.h>

#include <QtTest>
#include <memory>

// "estate-office-db split" as an office runs it at the month's end: the preview as tab-separated
// lines, recorded once without --dry-run, and a month that cannot be split refused with its reason.
class tst_DbToolSplit : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    std::unique_ptr<TestDatabase> m_db;

    static ToolRun runTool(const QStringList& args)
    {
        return ToolRun::run(QStringLiteral(DBTOOL_PATH), args);
    }

private slots:
    void init()
    {
        m_fakes = Fakes::install();
        m_db = std::make_unique<TestDatabase>();
        m_db->useAsShared();
        seedSharedEstate(*m_db);
        clsCurrentDb& db = clsCurrentDb::shared();
        // The meter's price is 0.56 per unit, split by area among the building's rooms.
        SharedMeters::Meter m;
        m.name = QStringLiteral("公共照明");
        m.building = 1;
        m.readItem = 1;
        m.item = 2;
        m.price = 0.56;
        m.unit = QStringLiteral("度");
        m.basis = SharedMeters::Basis::Area;
        m.id = SharedMeters::save(db, m);
        // The two readings differ by 12400000, which the preview shows as a usage of 1240; 1240 ×
        // 0.56 gives the 694.40 total.
        SharedMeters::recordReading(db, m.id, QDate(2026, 2, 25), 10000000, false);
        SharedMeters::recordReading(db, m.id, SHARED_ESTATE_READ_ON, 22400000, false);
        // The shared connection is released before the tool is run on the same file.
        clsCurrentDb::releaseShared();
    }
    void cleanup()
    {
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    void previewThenRecordOnce()
    {
        const QStringList args {QStringLiteral("split"), m_db->path(), QStringLiteral("--meter"),
            QStringLiteral("公共照明"), QStringLiteral("--date"), QStringLiteral("2026-03-31")};
        // Each room's share is the total times its area over 233.75, the sum of the three areas.
        // For example, 694.40 × 73.5 / 233.75 rounds to 218.35, and the three shares add back to
        // exactly 694.40.
        const QStringList lines {
            "公摊表\t公共照明\t1号楼\t2026-03\t用量\t1240\t度\t单价\t0.56\t合计\t694.40\t按面积\t233.75",
            "1号楼\t101\t0001\t张三\t73.5\t218.35",
            "1号楼\t102\t0002\t李四\t100\t297.07",
            "1号楼\t201\t0003\t王五\t60.25\t178.98",
        };
        const ToolRun dry = runTool(args + QStringList {QStringLiteral("--dry-run")});
        QCOMPARE(dry.exitCode, 0);
        QCOMPARE(dry.out,
            lines.join(QStringLiteral("\r\n"))
                + QStringLiteral("\r\n试运行,没有写入任何数据。正式运行将记入 3 户,合计 694.40 元。\r\n"));
        // The dry run wrote no split.
        QCOMPARE(m_db->count(QStringLiteral("tblSharedSplit")), 0);

        const ToolRun run = runTool(args);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out,
            lines.join(QStringLiteral("\r\n"))
                + QStringLiteral("\r\n已在一次事务中记入 3 户,合计 694.40 元。\r\n"));
        // Amounts are held in fen, so 69440 is the 694.40 printed.
        QCOMPARE(m_db->exec(QStringLiteral("SELECT sum(Amount) FROM tblSharedCharge")).toLongLong(),
            qint64(69440));

        // A second real run for the same meter and month is refused with status 1 and leaves the
        // three charges as they were.
        const ToolRun again = runTool(args);
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(
            again.err.contains(QStringLiteral("公共照明 1号楼 2026年3月已经分摊过")), qPrintable(again.err));
        QCOMPARE(m_db->count(QStringLiteral("tblSharedCharge")), 3);
    }

    void refusedWithItsReason_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("error");
        QTest::newRow("no such meter") << QStringList {"--meter", "电梯", "--date", "2026-03-25"}
                                       << QStringLiteral("找不到公摊表“电梯”");
        // April has no reading of this meter, so there is nothing to split.
        QTest::newRow("month not read") << QStringList {"--meter", "公共照明", "--date", "2026-04-25"}
                                        << QStringLiteral("公共照明 1号楼 2026年4月没有读数");
    }
    void refusedWithItsReason()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, error);
        const ToolRun run = runTool(QStringList {QStringLiteral("split"), m_db->path()} + options);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        // Neither refusal prints to standard output or writes a split.
        QCOMPARE(m_db->count(QStringLiteral("tblSharedSplit")), 0);
    }
};

ESTATE_TEST_MAIN(tst_dbtool_split, tst_DbToolSplit)
#include "tst_dbtool_split.moc"
