/*
 * Checks that a water charge already paid keeps its amount when earlier readings change. Each row
 * records readings for member 1, pays one month in full and then applies one change. Where the
 * change would move the paid amount, it must throw DbError::InUse with the expected message and
 * leave amounts, charges and new-meter marks as they were. Only after the payment is voided may
 * the same change go through. Amounts are read back through ChargeLedger, and charges are found by
 * month in tblAccount, starting each time from the database that init builds.
 */
#include "SmallEstate.h"

#include <ChargeLedger.h>
#include <DbError.h>
#include <FakeSeams.h>
#include <FeeEntry.h>
#include <Payments.h>
#include <ReadingItem.h>
#include <ReadingSheet.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <QtTest>
#include <memory>

namespace paidcharges {

// Serves as the payment day, the payment's clock and the voiding time, so paying and voiding fall
// on one instant.
const QDateTime kPaidOn(QDate(2026, 12, 10), QTime(10, 0, 0));

QDate monthDay(int month)
{
    // The 15th keeps each reading well inside the month window that chargeOf searches.
    return QDate(2026, month, 15);
}

qint64 chargeOf(int month)
{
    // Takes member 1's subject-1 charge dated from the first of the month up to the first of the
    // next, months zero-padded: month 9 searches from 2026-09-01 00:00:00 up to but not including
    // 2026-10-01 00:00:00.
    return clsCurrentDb::shared()
        .firstValue(QStringLiteral("SELECT ID FROM tblAccount WHERE MemberID = 1 AND SubjectID = 1 AND isDate >= ? "
                                   "AND isDate < ?"),
            {QStringLiteral("2026-%1-01 00:00:00").arg(month, 2, 10, QLatin1Char('0')),
                QStringLiteral("2026-%1-01 00:00:00").arg(month + 1, 2, 10, QLatin1Char('0'))})
        .toLongLong();
}

// The amount of 张三's water charge of the month, in cents.
qint64 amountOf(int month)
{
    for (const ChargeDue& c : ChargeLedger::ofMember(clsCurrentDb::shared(), 1)) {
        if (c.item == QStringLiteral("水费") && c.day.month() == month)
            return c.amount.value_or(-1);
    }
    // -1 comes back both when the month has no water charge and when its amount is unset.
    return -1;
}

FeeEntry::Charge water(int month, double reading, bool newMeter = false)
{
    // Member 1 and subject 1 are the member and the water subject that init inserts; count carries
    // the meter reading itself, as the isCount check in the sheet test shows.
    FeeEntry::Charge c;
    c.memberId = 1;
    c.subjectId = 1;
    c.count = reading;
    c.date = monthDay(month);
    c.collector = QStringLiteral("李强");
    c.newMeter = newMeter;
    return c;
}

void record(int month, double reading, bool newMeter = false)
{
    // The callback answers true to whatever FeeEntry asks, so a reading for a month already
    // recorded is written over it; the overwrite rows rely on this.
    const FeeEntry::Outcome outcome = FeeEntry::record(water(month, reading, newMeter), [] { return true; });
    QCOMPARE(int(outcome), int(FeeEntry::Outcome::Recorded));
}

qint64 pay(int month)
{
    clsCurrentDb& db = clsCurrentDb::shared();
    const qint64 charge = chargeOf(month);
    // Pays exactly what the ledger still shows as owed on that charge and reports the same figure
    // as seen; if the charge is not among the open ones, owed stays 0.
    qint64 owed = 0;
    for (const ChargeDue& c : ChargeLedger::openOf(db, 1)) {
        if (c.chargeId == charge)
            owed = c.owed();
    }
    Payments::Request r;
    r.member = 1;
    r.amount = owed;
    r.charges = {charge};
    r.owedSeen = owed;
    r.paidOn = kPaidOn.date();
    r.method = QStringLiteral("现金");
    r.collector = QStringLiteral("张红");
    r.now = kPaidOn;
    const Payments::Result result = Payments::record(db, r);
    // qFatal is used because the QTest macros return nothing on failure and this helper has to
    // return the payment id.
    if (result.outcome != Payments::Outcome::Recorded)
        qFatal("payment not recorded");
    return result.payment;
}

} // namespace paidcharges

using namespace paidcharges;

// A charge that money was taken for keeps its amount: no correction of an earlier reading, no
// month inserted before it, no removal and no meter mark may move it, until its receipt is voided.
class tst_PaidCharges : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // Created fresh in each init and installed as the shared connection, so each test sees only
    // the rows init inserts.
    std::unique_ptr<TestDatabase> m_db;

private slots:
    void init()
    {
        m_fakes = Fakes::install();
        m_db = std::make_unique<TestDatabase>();
        m_db->useAsShared();
        m_db->exec(QStringLiteral("INSERT INTO tblClass (ID, Name) VALUES (1, '按读数')"));
        // Water costs 2.5 per unit, so readings 167 then 184 give 17 × 2.5 = 42.5, held as 4250
        // cents.
        m_db->exec(QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '水费', 2.5, 1)"));
        m_db->exec(QStringLiteral("INSERT INTO tblCategory (ID, CategoryName) VALUES (1, '1号楼')"));
        m_db->exec(QStringLiteral("INSERT INTO tblSubCategory (ID, CategoryID, SubCategoryName) VALUES (1, 1, '101')"));
        m_db->exec(QStringLiteral("INSERT INTO tblMember (ID, 编号, 名字, SubCategoryID) VALUES (1, '0001', '张三', 1)"));
    }
    void cleanup()
    {
        // The shared connection is released before the TestDatabase it was set to is destroyed.
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    void changeBeforePaidCharge_data()
    {
        QTest::addColumn<QString>("readings"); // month:reading, in the order recorded
        QTest::addColumn<int>("paid"); // the month paid
        QTest::addColumn<QString>("change"); // overwrite|insert|delete|mark month [reading]
        QTest::addColumn<QString>("refusal"); // empty: allowed while paid
        QTest::addColumn<qint64>("paidAfter"); // the paid month's amount once the change is made

        // November is paid at (184 - 167) × 2.5 = 4250 cents; October at 180 would make it 4 × 2.5
        // = 1000, and at 200 it becomes -16 × 2.5 = -4000.
        QTest::newRow("overwrite the month before")
            << "10:167 11:184" << 11 << "overwrite 10 180"
            << "11月水费已由收据 2026-000001 收款,修改10月读数会改变它的金额,请先作废该收据。" << qint64(1000);
        QTest::newRow("overwrite it above the paid reading")
            << "10:167 11:184" << 11 << "overwrite 10 200"
            << "11月水费已由收据 2026-000001 收款,修改10月读数会改变它的金额,请先作废该收据。" << qint64(-4000);
        // November was paid as (184 - 150) × 2.5 = 8500; an October reading of 170 would make it
        // 14 × 2.5 = 3500.
        QTest::newRow("insert a missing earlier month")
            << "9:150 11:184" << 11 << "insert 10 170"
            << "11月水费已由收据 2026-000001 收款,补录10月读数会改变它的金额,请先作废该收据。" << qint64(3500);
        // Without October, November counts from September again: (184 - 150) × 2.5 = 8500 instead
        // of 4250.
        QTest::newRow("delete the month before")
            << "9:150 10:167 11:184" << 11 << "delete 10"
            << "11月水费已由收据 2026-000001 收款,删除10月的收费会改变它的金额,请先作废该收据。" << qint64(8500);
        // As a new meter, November counts from zero: 184 × 2.5 = 460, that is 46000 cents.
        QTest::newRow("mark the paid month as a new meter")
            << "10:167 11:184" << 11 << "mark 11"
            << "11月水费已由收据 2026-000001 收款,把11月读数标为换表会改变它的金额,请先作废该收据。"
            << qint64(46000);
        // Changes that leave the paid amount as it was are no business of the guard.
        QTest::newRow("overwrite with the same reading") << "10:167 11:184" << 11 << "overwrite 10 167" << ""
                                                         << qint64(4250);
        // Marking October touches October's own charge; November still starts from October's 167.
        QTest::newRow("mark the month before as a new meter") << "10:167 11:184" << 11 << "mark 10" << ""
                                                              << qint64(4250);
        // September between August and October changes October's charge only.
        QTest::newRow("insert two months before") << "8:140 10:167 11:184" << 11 << "insert 9 150" << ""
                                                  << qint64(4250);
        // December's charge starts from November's reading, not the reverse.
        QTest::newRow("overwrite a month after") << "10:167 11:184 12:190" << 11 << "overwrite 12 200" << ""
                                                 << qint64(4250);
    }
    void changeBeforePaidCharge()
    {
        QFETCH(QString, readings);
        QFETCH(int, paid);
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        QFETCH(qint64, paidAfter);

        // Each word is month:reading, recorded in the order given, so an earlier month can be
        // missing and inserted later.
        for (const QString& r : readings.split(QLatin1Char(' ')))
            record(r.section(QLatin1Char(':'), 0, 0).toInt(), r.section(QLatin1Char(':'), 1, 1).toDouble());
        const qint64 payment = pay(paid);
        const qint64 paidBefore = amountOf(paid);
        const QStringList words = change.split(QLatin1Char(' '));
        const int month = words[1].toInt();
        // Overwrite and insert both go through record; delete and mark look the charge up by month
        // and must report success once allowed.
        const auto apply = [&] {
            if (words[0] == QLatin1String("overwrite") || words[0] == QLatin1String("insert"))
                record(month, words[2].toDouble());
            else if (words[0] == QLatin1String("delete"))
                QVERIFY(FeeEntry::remove(chargeOf(month)));
            else
                QVERIFY(FeeEntry::markNewMeter(chargeOf(month), true));
        };
        // Counted before any attempt, so a refused delete or insert would show as a different row
        // count.
        const int charges = m_db->count(QStringLiteral("tblAccount"));

        // For refused rows the change must throw first; the payment is then voided, and the same
        // change must go through below, so only the receipt stood in its way.
        if (!refusal.isEmpty()) {
            try {
                apply();
                QFAIL("the change was made");
            } catch (const DbError& e) {
                QCOMPARE(int(e.kind()), int(DbError::InUse));
                QCOMPARE(e.userMessage(), refusal);
            }
            // Nothing moved: the paid charge, the charges, the marks.
            QCOMPARE(amountOf(paid), paidBefore);
            QCOMPARE(m_db->count(QStringLiteral("tblAccount")), charges);
            // No row marks a charge before the attempt, so any NewMeter row here would come from a
            // refused mark.
            QCOMPARE(m_db->count(QStringLiteral("tblAccount"), QStringLiteral("NewMeter = 1")), 0);
            QCOMPARE(Payments::voidPayment(clsCurrentDb::shared(), payment, QStringLiteral("读数有误"),
                         QStringLiteral("admin"), kPaidOn),
                Payments::Voiding::Voided);
        }
        // Reached by every row: allowed rows apply once with the payment standing, refused rows
        // apply again after voiding.
        apply();
        QCOMPARE(amountOf(paid), paidAfter);
    }

    // A sheet brought in with its months to overwrite goes through the same guard: the whole sheet
    // is refused and nothing is written.
    void sheetOverwritingTheMonthBeforeIsRefused()
    {
        record(10, 167);
        record(11, 184);
        // November is paid at (184 - 167) × 2.5 = 4250 cents before the October sheet is built.
        pay(11);
        const std::optional<ReadingItem> item = ReadingItem::find(QStringLiteral("水费"));
        QVERIFY(item);
        ReadingRow row;
        row.line = 2;
        row.building = QStringLiteral("1号楼");
        row.room = QStringLiteral("101");
        ReadingSheet sheet = ReadingSheet::forPlaces(*item, monthDay(10), {row});
        sheet.setEntry(0, QStringLiteral("180"));
        ReadingSheet::SaveOptions options;
        options.collector = QStringLiteral("李强");
        // With allOrNothing one refused row stops the whole sheet; answering Replace means the
        // refusal comes from the payment guard, not from declining to overwrite.
        options.allOrNothing = true;
        options.question = [](int) { return FeeEntry::Answer::Replace; };
        try {
            sheet.save(options);
            QFAIL("the sheet was saved");
        } catch (const DbError& e) {
            QCOMPARE(e.userMessage(),
                QStringLiteral("11月水费已由收据 2026-000001 收款,修改10月读数会改变它的金额,请先作废该收据。"));
        }
        // Both the paid amount and October's stored reading of 167 must be unchanged, so nothing
        // was written.
        QCOMPARE(amountOf(11), qint64(4250));
        QCOMPARE(m_db->exec(QStringLiteral("SELECT isCount FROM tblAccount WHERE ID = ?"), {chargeOf(10)}).toDouble(),
            167.0);
    }
};

ESTATE_TEST_MAIN(tst_paidcharges, tst_PaidCharges)
#include "tst_paidcharges.moc"
