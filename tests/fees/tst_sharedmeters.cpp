/*
 * Tests SharedMeters on a seeded estate. Before each test, init installs fakes, makes a fresh
 * TestDatabase the shared one, sets the worker and seeds the data; cleanup reverses this. The
 * helpers route every call through the shared clsCurrentDb and save a lighting meter, then read it
 * back by name. They also turn decimals into the four-place integers that readings and shares
 * take. The tests compare previews with hand-worked splits, then check recording, undoing and the
 * closed-month refusal. They also cover the wording of the bill line, and two writer processes
 * racing for the same month.
 */
#include "SharedEstate.h"

#include <BillStatements.h>
#include <ChargeLedger.h>
#include <DbError.h>
#include <FakeSeams.h>
#include <FeeEntry.h>
#include <FeeFilter.h>
#include <MonthClosing.h>
#include <SharedCharges.h>
#include <SharedMeters.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <Workstations.h>
#include <clsCurrentDb.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace sharedmeters {

// Every call goes through this one gateway, which cleanup releases after each test.
clsCurrentDb& gateway()
{
    return clsCurrentDb::shared();
}

// The day of the second reading; the move-out rows are measured against it.
const QDate kReadOn = SHARED_ESTATE_READ_ON;

// The meter charges item 2, which is why the tests count tblAccount rows with SubjectID = 2. It
// returns the stored meter as found by name, so the caller gets the id that save assigned.
SharedMeters::Meter lights(SharedMeters::Basis basis, bool minusOwn, double price)
{
    SharedMeters::Meter m;
    m.name = QStringLiteral("公共照明");
    m.building = 1;
    m.buildingName = QStringLiteral("1号楼");
    m.readItem = 1;
    m.item = 2;
    m.price = price;
    m.unit = QStringLiteral("度");
    m.basis = basis;
    m.minusOwn = minusOwn;
    m.id = SharedMeters::save(gateway(), m);
    return *SharedMeters::find(gateway(), m.name);
}

// Four implied decimals, rounded rather than truncated: 2 gives 20000, 1000 gives 10000000, and
// 0.56 × 10000 rounds to 5600 despite floating error.
qint64 fixed(double value)
{
    return qRound64(value * 10000);
}

// "张三 21835": each household's share in fen.
QStringList sharesText(const SharedMeters::Preview& p)
{
    QStringList out;
    for (const SharedMeters::Share& s : p.shares)
        out << QStringLiteral("%1 %2").arg(s.name).arg(s.amount);
    return out;
}

} // namespace sharedmeters

using namespace sharedmeters;

// Shared meters split to the fen: a table of months worked out by hand, the split recorded as the
// households' charges (and on their statements) and undone as a whole, the closed month, and two
// workstations recording the same month, on both engines.
class tst_SharedMeters : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // Held by unique_ptr so that each test starts on a fresh database and cleanup can drop it.
    std::unique_ptr<TestDatabase> m_db;

private slots:
    void init()
    {
        // Fakes come first, then the database made shared, then the worker whose name the trail
        // checks look for, and finally the seed data.
        m_fakes = Fakes::install();
        m_db = std::make_unique<TestDatabase>();
        m_db->useAsShared();
        clsCurrentDb::setWorker(QStringLiteral("张红"), QStringLiteral("前台一号"));
        seedSharedEstate(*m_db);
    }
    void cleanup()
    {
        // The worker is cleared and the gateway released before the database is destroyed.
        clsCurrentDb::setWorker({}, {});
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    void splitsByHand_data()
    {
        QTest::addColumn<QString>("basis");
        QTest::addColumn<bool>("minusOwn");
        QTest::addColumn<double>("reading"); // March's; February's is 1000
        QTest::addColumn<double>("price");
        // Empty means the third household never moved out; otherwise its move-out time.
        QTest::addColumn<QString>("wangMovedOut");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QStringList>("shares");
        // The start the preview's problem text must have; empty means the split must succeed.
        QTest::addColumn<QString>("problem");

        // 1240 度 × 0.56 = 694.40. Areas 73.5 + 100 + 60.25 = 233.75: 21834.6, 29706.95, 17898.4
        // fen; the two fen left go to the largest remainders, .95 then .6.
        QTest::newRow("by area") << "area" << false << 2240.0 << 0.56 << QString() << qint64(69440)
                                 << QStringList {"张三 21835", "李四 29707", "王五 17898"} << QString();
        // 23146.67 each: the two fen left go to the first two of equal remainders.
        QTest::newRow("equally") << "equal" << false << 2240.0 << 0.56 << QString() << qint64(69440)
                                 << QStringList {"张三 23147", "李四 23147", "王五 23146"} << QString();
        // 2 + 3 + 5 shares of 694.40.
        QTest::newRow("fixed shares") << "shares" << false << 2240.0 << 0.56 << QString() << qint64(69440)
                                      << QStringList {"张三 13888", "李四 20832", "王五 34720"} << QString();
        // 1240 − (100 + 40) = 1100 度 × 0.56 = 616.00: 20533.33 each.
        QTest::newRow("master minus sub-meters")
            << "equal" << true << 2240.0 << 0.56 << QString() << qint64(61600)
            << QStringList {"张三 20534", "李四 20533", "王五 20533"} << QString();
        // 王五 left on the 10th, before the reading on the 25th: two households share it.
        QTest::newRow("moved out mid-month")
            << "equal" << false << 2240.0 << 0.56 << "2026-03-10 00:00:00" << qint64(69440)
            << QStringList {"张三 34720", "李四 34720"} << QString();
        // Moved out on the reading's day: still living there that day.
        QTest::newRow("moved out on the day")
            << "equal" << false << 2240.0 << 0.56 << "2026-03-25 00:00:00" << qint64(69440)
            << QStringList {"张三 23147", "李四 23147", "王五 23146"} << QString();
        // 100 度 × 0.01 = 1.00 by area: 31.44, 42.78, 25.78 — floors make 98, the two fen left go
        // to .78 (李四) and .775 (王五), and the shares still make 1.00.
        QTest::newRow("not evenly") << "area" << false << 1100.0 << 0.01 << QString() << qint64(100)
                                    << QStringList {"张三 31", "李四 43", "王五 26"} << QString();
        // The master measured 100, the households' own meters 140: nothing is split.
        QTest::newRow("negative remainder")
            << "equal" << true << 1100.0 << 0.56 << QString() << qint64(0) << QStringList {}
            << QStringLiteral(
                   "公共照明 1号楼 2026年3月: 分户表用量合计 140 度 超过总表用量 100 度,剩余为负,不能分摊。");
    }
    void splitsByHand()
    {
        QFETCH(QString, basis);
        QFETCH(bool, minusOwn);
        QFETCH(double, reading);
        QFETCH(double, price);
        QFETCH(QString, wangMovedOut);
        QFETCH(qint64, total);
        QFETCH(QStringList, shares);
        QFETCH(QString, problem);
        // Only member 3 gets a move-out date.
        if (!wangMovedOut.isEmpty())
            m_db->exec(QStringLiteral("UPDATE tblMember SET 迁出日期 = ? WHERE ID = 3"), {wangMovedOut});
        const SharedMeters::Meter meter = lights(SharedCharges::basisOf(basis), minusOwn, price);
        // Member 4 also gets a share of 7, yet no expected list has a fourth household; the "fixed
        // shares" row divides by 2 + 3 + 5 = 10 only.
        SharedMeters::setShares(
            gateway(), meter.id, {{1, fixed(2)}, {2, fixed(3)}, {3, fixed(5)}, {4, fixed(7)}});
        // The February reading of 1000 is the base: March's 2240 gives 2240 − 1000 = 1240 度 used.
        SharedMeters::recordReading(gateway(), meter.id, QDate(2026, 2, 25), fixed(1000), false);
        SharedMeters::recordReading(gateway(), meter.id, kReadOn, fixed(reading), false);

        const SharedMeters::Preview p = SharedMeters::preview(gateway(), meter, QDate(2026, 3, 1));
        // Any text starts with the empty string, so for rows that must succeed, p.ok() is what
        // decides; for the failing row, only the prefix is checked.
        QVERIFY2(p.problem.startsWith(problem), qPrintable(p.problem));
        QCOMPARE(p.ok(), problem.isEmpty());
        // A failed preview carries no shares worth checking.
        if (!p.ok())
            return;
        QCOMPARE(p.readOn, kReadOn);
        QCOMPARE(p.total, total);
        QCOMPARE(sharesText(p), shares);
        qint64 sum = 0;
        for (const SharedMeters::Share& s : p.shares)
            sum += s.amount;
        // The shares must add up to the total exactly: by area, 21835 + 29707 + 17898 = 69440.
        QCOMPARE(sum, total);
    }

    void recordedChargesAreTheSharesAndUndoneWhole()
    {
        const SharedMeters::Meter meter = lights(SharedMeters::Basis::Equal, false, 0.56);
        SharedMeters::recordReading(gateway(), meter.id, QDate(2026, 2, 25), fixed(1000), false);
        SharedMeters::recordReading(gateway(), meter.id, kReadOn, fixed(2240), false);
        // The trail count before recording, for the growth checked below.
        const int trail = m_db->count(QStringLiteral("tblTrail"));

        // A different name is passed here, yet the trail check below expects the worker set in
        // init.
        const SharedMeters::Recorded r
            = SharedMeters::record(gateway(), meter, kReadOn, QStringLiteral("李强"));
        QCOMPARE(int(r.outcome), int(SharedMeters::Outcome::Recorded));
        // One charge a household of the shared item, dated on the reading, billed at its share.
        QStringList billed;
        // Member 4 is scanned too and gets no shared charge.
        for (qint64 member : {1, 2, 3, 4}) {
            for (const ChargeDue& c : ChargeLedger::ofMember(gateway(), member)) {
                if (c.item == QStringLiteral("公摊电费"))
                    billed << QStringLiteral("%1 %2 %3")
                                  .arg(member)
                                  .arg(c.day.toString(Qt::ISODate))
                                  .arg(*c.amount);
            }
        }
        // The equal split of 69440 fen: 23147, 23147 and 23146, all dated on the reading.
        QCOMPARE(billed, (QStringList {"1 2026-03-25 23147", "2 2026-03-25 23147", "3 2026-03-25 23146"}));
        // The statement says where the share came from.
        const QString statement = BuildBillStatements(gateway(), FilterCondition());
        // One household's line: 23147 fen shown as 231.47 元.
        QVERIFY2(statement.contains(QStringLiteral("2026年 3月      公摊电费: 公共照明 1号楼 1,240 度 × 0.56 "
                                                   "元,按户平均 1/3 分摊,231.47 元\r\n")),
            qPrintable(statement));
        // The trail has the split and its charges, as the program's user made them.
        QCOMPARE(
            m_db->count(QStringLiteral("tblTrail"),
                QStringLiteral("TableName = 'tblSharedSplit' AND Action = 'insert' AND UserName = '张红'")),
            1);
        QVERIFY(m_db->count(QStringLiteral("tblTrail")) >= trail + 7);

        // Once only.
        QCOMPARE(int(SharedMeters::record(gateway(), meter, kReadOn, {}).outcome),
            int(SharedMeters::Outcome::AlreadySplit));
        // A second record of the same month reports AlreadySplit and adds no charge: still three.
        QCOMPARE(m_db->count(QStringLiteral("tblAccount"), QStringLiteral("SubjectID = 2")), 3);
        // A share is taken back with its split, never alone, by fee entry's removal or overwrite.
        const qint64 share
            = m_db->exec(QStringLiteral("SELECT min(AccountID) FROM tblSharedCharge")).toLongLong();
        QVERIFY_THROWS_EXCEPTION(DbError, FeeEntry::remove(share));
        FeeEntry::Charge again;
        again.memberId = 1;
        again.subjectId = 2;
        again.date = kReadOn;
        // Recording a charge of the same member, item and day through fee entry is refused too,
        // even with the callback returning true.
        QVERIFY_THROWS_EXCEPTION(DbError, FeeEntry::record(again, [] { return true; }));
        QCOMPARE(m_db->count(QStringLiteral("tblAccount"), QStringLiteral("SubjectID = 2")), 3);
        // The reading of a month split stays until the split is undone.
        QVERIFY_THROWS_EXCEPTION(
            DbError, SharedMeters::recordReading(gateway(), meter.id, kReadOn, fixed(2300), false));

        // Undo removes the charges, their links and the split together.
        QVERIFY(SharedMeters::undo(gateway(), meter, kReadOn));
        QCOMPARE(m_db->count(QStringLiteral("tblAccount"), QStringLiteral("SubjectID = 2")), 0);
        QCOMPARE(m_db->count(QStringLiteral("tblSharedCharge")), 0);
        QCOMPARE(m_db->count(QStringLiteral("tblSharedSplit")), 0);
        QCOMPARE(m_db->count(QStringLiteral("tblTrail"),
                     QStringLiteral("TableName = 'tblSharedSplit' AND Action = 'delete'")),
            1);
        // A second undo finds nothing and returns false.
        QVERIFY(!SharedMeters::undo(gateway(), meter, kReadOn));
        QVERIFY(!BuildBillStatements(gateway(), FilterCondition()).contains(QStringLiteral("公摊")));
    }

    void closedMonthKeepsItsSplit()
    {
        const SharedMeters::Meter meter = lights(SharedMeters::Basis::Area, false, 0.56);
        SharedMeters::recordReading(gateway(), meter.id, QDate(2026, 2, 25), fixed(1000), false);
        SharedMeters::recordReading(gateway(), meter.id, kReadOn, fixed(2240), false);
        QCOMPARE(int(SharedMeters::record(gateway(), meter, kReadOn, {}).outcome),
            int(SharedMeters::Outcome::Recorded));
        // Closes March as of April 2 at 09:00; the split recorded above lies inside that month.
        QCOMPARE(
            int(MonthClosing::close(gateway(), QDate(2026, 3, 1), QDateTime(QDate(2026, 4, 2), QTime(9, 0)))),
            int(MonthClosing::Outcome::Done));
        // Undo must throw here; a normal return reaches QFAIL.
        try {
            SharedMeters::undo(gateway(), meter, kReadOn);
            QFAIL("undone in a closed month");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Refused);
            QVERIFY2(e.userMessage().contains(QStringLiteral("2026年3月")), qPrintable(e.userMessage()));
        }
        // All three links survive the refused undo.
        QCOMPARE(m_db->count(QStringLiteral("tblSharedCharge")), 3);
        // Nor from outside the program.
        QVERIFY(!m_db->refusal(QStringLiteral("DELETE FROM tblSharedSplit")).isEmpty());
        // The split row survives the direct delete as well.
        QCOMPARE(m_db->count(QStringLiteral("tblSharedSplit")), 1);
    }

    void describedAsTheBillSaysIt_data()
    {
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("share");
        QTest::addColumn<QString>("shareTotal");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        // Used 1240 shows as "1,240"; the area total 4410 shows as "4,410.0"; 1157 fen shows as
        // "11.57 元".
        QTest::newRow("area")
            << "area"
            << "1240"
            << "73.5"
            << "4410" << qint64(1157)
            << "公摊电费: 公共照明 1号楼 1,240 度 × 0.56 元,按面积 73.5/4,410.0 分摊,11.57 元";
        // Counts group by thousands ("1,234,567.5", "1,200"), but the money amount 123456 fen
        // shows as "1234.56" without grouping.
        QTest::newRow("equal")
            << "equal"
            << "1234567.5"
            << "1"
            << "1200" << qint64(123456)
            << "公摊电费: 公共照明 1号楼 1,234,567.5 度 × 0.56 元,按户平均 1/1,200 分摊,1234.56 元";
        QTest::newRow("shares") << "shares"
                                << "96"
                                << "2"
                                << "25" << qint64(215)
                                << "公摊电费: 公共照明 1号楼 96 度 × 0.56 元,按份额 2/25 分摊,2.15 元";
    }
    void describedAsTheBillSaysIt()
    {
        QFETCH(QString, basis);
        QFETCH(QString, used);
        QFETCH(QString, share);
        QFETCH(QString, shareTotal);
        QFETCH(qint64, amount);
        QFETCH(QString, text);
        SharedCharges::Description d;
        d.item = QStringLiteral("公摊电费");
        d.meter = QStringLiteral("公共照明");
        d.place = QStringLiteral("1号楼");
        d.used = used;
        d.unit = QStringLiteral("度");
        d.price = QStringLiteral("0.56");
        d.basis = SharedCharges::basisOf(basis);
        d.share = share;
        d.shareTotal = shareTotal;
        d.amount = amount;
        QCOMPARE(SharedCharges::text(d), text);
    }

    void twoWorkstationsRecordTheMonthOnce()
    {
        const SharedMeters::Meter meter = lights(SharedMeters::Basis::Area, false, 0.56);
        SharedMeters::recordReading(gateway(), meter.id, QDate(2026, 2, 25), fixed(1000), false);
        SharedMeters::recordReading(gateway(), meter.id, kReadOn, fixed(2240), false);
        // This process releases its gateway before the two writer processes run against the same
        // file.
        clsCurrentDb::releaseShared();
        QTemporaryDir temp;
        // The path is passed both as the last argument of each run and to runTogether.
        const QString go = QDir(temp.path()).filePath(QStringLiteral("go"));
        const QStringList args {m_db->path(), QStringLiteral("公共照明"), QStringLiteral("2026-03-25"), go};
        const QList<WorkstationRun> runs = runTogether(QStringLiteral(SPLIT_WRITER_PATH), {args, args}, go);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].exitCode, 0);
        QCOMPARE(runs[1].exitCode, 0);
        // Which process wins is not fixed, so the outputs are sorted before comparing: one
        // "recorded", one "already".
        QStringList outcomes {runs[0].out, runs[1].out};
        outcomes.sort();
        QCOMPARE(outcomes, (QStringList {"already", "recorded"}));
        // The loser added nothing: one split and its three charges.
        QCOMPARE(m_db->count(QStringLiteral("tblSharedSplit")), 1);
        QCOMPARE(m_db->count(QStringLiteral("tblAccount"), QStringLiteral("SubjectID = 2")), 3);
        // And the key itself refuses a second record of the month, whatever sends it.
        QVERIFY(
            !m_db->refusal(QStringLiteral("INSERT INTO tblSharedSplit (MeterID, Month, ReadOn, Total) SELECT "
                                          "MeterID, Month, ReadOn, 0 FROM tblSharedSplit"))
                 .isEmpty());
    }
};

ESTATE_TEST_MAIN(tst_sharedmeters, tst_SharedMeters)
#include "tst_sharedmeters.moc"
