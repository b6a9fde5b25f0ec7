/*
 * Exercises the money code against a database seeded by each slot: capital-numeral amounts,
 * reading typed amounts, charge amounts against the bill statements, sharing a payment across a
 * resident's open charges, yearly receipt numbers (including two processes numbering at once),
 * voiding, delete refusals, arrears and the month overview. init installs the fakes and makes a
 * fresh TestDatabase the shared clsCurrentDb. cleanup releases that shared connection before
 * destroying the database, so no slot sees another's payments or receipt counters. The helper
 * request builds a payment at a fixed moment, and owedOf reads back what each charge still owes.
 */
#include "SmallEstate.h"

#include <Allocation.h>
#include <Balances.h>
#include <Arrears.h>
#include <BillStatements.h>
#include <ChargeLedger.h>
#include <DbError.h>
#include <DeleteRules.h>
#include <FakeSeams.h>
#include <FeeEntry.h>
#include <FeeFilter.h>
#include <Numbers.h>
#include <MonthOverview.h>
#include <Payments.h>
#include <ReceiptNumber.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <WorkedExample.h>
#include <Workstations.h>
#include <clsCurrentDb.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Every request is stamped with this moment, so its year is why every receipt number expected
// below starts with 2026.
const QDateTime kNow(QDate(2026, 5, 20), QTime(10, 0, 0));

// owedSeen is what the clerk would have seen: the sum owed over the resident's open charges at
// call time, either all of them or only the ticked ids. A request built before another payment
// carries a stale total, which is how paymentRefusedWhenTheChargesChanged gets its Changed
// outcome.
Payments::Request request(qint64 member, qint64 amount, const QList<qint64>& charges = {})
{
    clsCurrentDb& db = clsCurrentDb::shared();
    QVector<ChargeDue> open = ChargeLedger::openOf(db, member);
    qint64 owed = 0;
    for (const ChargeDue& c : open) {
        // An empty charges list means no charge was ticked, so every open charge counts toward
        // owedSeen.
        if (charges.isEmpty() || charges.contains(c.chargeId))
            owed += c.owed();
    }
    Payments::Request r;
    r.member = member;
    r.amount = amount;
    r.charges = charges;
    r.owedSeen = owed;
    r.paidOn = kNow.date();
    r.method = QStringLiteral("现金");
    r.collector = QStringLiteral("张红");
    r.now = kNow;
    return r;
}

// What each charge of the resident still owes, "chargeId:cents", oldest first.
QStringList owedOf(qint64 member)
{
    // ofMember, unlike openOf, keeps charges that are fully paid, so a settled charge shows as
    // "id:0" and the expected lists can show what went to zero.
    QStringList out;
    for (const ChargeDue& c : ChargeLedger::ofMember(clsCurrentDb::shared(), member))
        out << QStringLiteral("%1:%2").arg(c.chargeId).arg(c.owed());
    return out;
}

} // namespace

// The money side without windows: the capital-numeral amount, the charges' amounts against the bill
// statements, sharing a payment out, receipt numbers, voiding, the arrears and the month's
// overview, on small estates of known charges.
class tst_Ledger : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // Replaced in init and reset in cleanup, after the shared connection to it is released.
    std::unique_ptr<TestDatabase> m_db;

private slots:
    // Runs before every slot, so each slot seeds its own estate and its receipt numbers start
    // again at 000001.
    void init()
    {
        m_fakes = Fakes::install();
        m_db = std::make_unique<TestDatabase>();
        m_db->useAsShared();
    }
    void cleanup()
    {
        // The shared connection is released first, while the TestDatabase it uses still exists.
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    // Rows cover zeros inside a number (1010, 10005.5, 100010000), an empty 角 place (10.05), whole
    // amounts ending in 整, amounts below one yuan with no 元, zero, and a negative amount.
    void capitalNumerals_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("capital");
        QTest::newRow("0.5") << qint64(50) << "伍角整";
        QTest::newRow("10") << qint64(1000) << "壹拾元整";
        QTest::newRow("10.05") << qint64(1005) << "壹拾元零伍分";
        QTest::newRow("100.1") << qint64(10010) << "壹佰元零壹角整";
        QTest::newRow("1000000") << qint64(100000000) << "壹佰万元整";
        QTest::newRow("12345.67") << qint64(1234567) << "壹万贰仟叁佰肆拾伍元陆角柒分";
        QTest::newRow("0") << qint64(0) << "零元整";
        QTest::newRow("0.05") << qint64(5) << "伍分";
        QTest::newRow("1680.32") << qint64(168032) << "壹仟陆佰捌拾元零叁角贰分";
        QTest::newRow("1010") << qint64(101000) << "壹仟零壹拾元整";
        QTest::newRow("100100.01") << qint64(10010001) << "壹拾万零壹佰元零壹分";
        QTest::newRow("10005.5") << qint64(1000550) << "壹万零伍元伍角整";
        QTest::newRow("100010000") << qint64(10001000000) << "壹亿零壹万元整";
        QTest::newRow("200000000.2") << qint64(20000000020) << "贰亿元零贰角整";
        QTest::newRow("-37.5") << qint64(-3750) << "负叁拾柒元伍角整";
    }
    void capitalNumerals()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, capital);
        QCOMPARE(Numbers::capital(cents), capital);
    }

    // A cents value of -1 marks input Numbers::read must refuse. The rows cover blanks around the
    // text, a yuan sign, full-width digits and point, a leading point, a third decimal, a minus
    // sign, non-digit text and empty input.
    void typedAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("cents"); // -1: refused
        QTest::newRow("whole") << "120" << qint64(12000);
        QTest::newRow("one decimal") << " 85.5 " << qint64(8550);
        QTest::newRow("yuan sign") << "¥0.05" << qint64(5);
        QTest::newRow("full-width") << "１２３．４５" << qint64(12345);
        QTest::newRow("a point at either end") << ".5" << qint64(50);
        QTest::newRow("third decimal") << "1.005" << qint64(-1);
        QTest::newRow("negative") << "-3" << qint64(-1);
        QTest::newRow("text") << "十元" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void typedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        // cents() yields an optional, so a refused read and a read without cents both become
        // nullopt, which value_or(-1) turns into the -1 rows.
        const auto parse = [](const QString& text) {
            const Numbers::Read r = Numbers::read(text, Numbers::Field::money(QStringLiteral("收款金额")));
            return r.ok() ? r.value->cents() : std::nullopt;
        };
        const std::optional<qint64> parsed = parse(typed);
        QCOMPARE(parsed.value_or(-1), cents);
        // Round trip: the parsed cents formatted by Numbers::money must read back to the same
        // value. For example, " 85.5 " reads as 8550, is written as "85.50", and reads as 8550
        // again.
        if (parsed)
            QCOMPARE(parse(Numbers::money(*parsed)), parsed);
    }

    // Each charge's amount is the one its statement writes, readings chained as the statement
    // chains them: the worked example of the statements, amount for amount.
    void amountsAreTheStatements()
    {
        seedWorkedExample(*m_db);
        clsCurrentDb& db = clsCurrentDb::shared();
        const QString statement = BuildBillStatements(db, FilterCondition::none());
        QStringList written;
        // Captures the number at the end of each charge line, after 费用为: and an optional later 为:
        // , up to a \r. The statement's lines end in \r\n, and splitting on \n leaves that \r on
        // each line.
        static const QRegularExpression amount(QStringLiteral("费用为:(?:.*为: )?(-?[0-9.]+)\\r$"));
        for (const QString& line : statement.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = amount.match(line);
            if (m.hasMatch())
                written << m.captured(1);
        }
        // The statement drops trailing zeros (102.6), while Numbers::money always writes two
        // decimals. Both lists follow the same charge order, so they pair up one to one.
        QCOMPARE(written, QStringList({"102.6", "10", "300", "37.5", "100"}));
        QStringList walked;
        // walk visits the charges in the order the statement writes them. c.amount is
        // dereferenced, so each charge of the worked example must have an amount.
        ChargeLedger::walk(db, ChargeLedger::Scope::all(),
            [&walked](const ChargeDue& c) { walked << Numbers::money(*c.amount); });
        QCOMPARE(walked, QStringList({"102.60", "10.00", "300.00", "37.50", "100.00"}));
        // One resident's charges alone give the same amounts: the chain starts with the resident.
        QStringList second;
        // Resident 2's charge alone gives the 100.00 that ends the full statement, so computing
        // one resident's charges does not lean on the other residents' readings.
        for (const ChargeDue& c : ChargeLedger::ofMember(db, 2))
            second << Numbers::money(c.due());
        QCOMPARE(second, QStringList {"100.00"});
    }

    // Before paying, resident 1's seven charges owe 25000, 1000, 10260, 2500, 1000, 3750 and 1000
    // cents, as the ticked row shows, 44510 in all. In the partial row, 30000 clears 25000 and
    // 1000, and the remaining 4000 leaves 10260 - 4000 = 6260 on charge 3.
    void sharedOutOldestFirst_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QList<qint64>>("ticked");
        QTest::addColumn<QStringList>("owedAfter"); // chargeId:cents, oldest first; empty: refused
        QTest::addColumn<qint64>("balance"); // what went to the household's balance
        // With 44511, one cent is left after every charge is cleared, and it goes to the balance.
        // With 1001 ticked only on charge 2, which owes 1000, one cent goes to the balance while
        // the other charges stay untouched.
        QTest::newRow("partial: the third charge keeps the rest")
            << qint64(30000) << QList<qint64>()
            << QStringList {"1:0", "2:0", "3:6260", "4:2500", "5:1000", "6:3750", "7:1000"} << qint64(0);
        QTest::newRow("everything") << qint64(44510) << QList<qint64>()
                                    << QStringList {"1:0", "2:0", "3:0", "4:0", "5:0", "6:0", "7:0"} << qint64(0);
        QTest::newRow("ticked charges only, oldest of them first")
            << qint64(1500) << QList<qint64> {7, 5}
            << QStringList {"1:25000", "2:1000", "3:10260", "4:2500", "5:0", "6:3750", "7:500"} << qint64(0);
        // What is paid beyond what is owed goes to the household's balance, on the same receipt.
        QTest::newRow("more than owed") << qint64(44511) << QList<qint64>()
                                        << QStringList {"1:0", "2:0", "3:0", "4:0", "5:0", "6:0", "7:0"} << qint64(1);
        QTest::newRow("more than the ticked owe")
            << qint64(1001) << QList<qint64> {2}
            << QStringList {"1:25000", "2:0", "3:10260", "4:2500", "5:1000", "6:3750", "7:1000"} << qint64(1);
        QTest::newRow("nothing") << qint64(0) << QList<qint64>() << QStringList() << qint64(0);
    }
    // A refused row must change nothing: the owed list stays the same, no payment row is written,
    // and no receipt counter row exists, so a refused payment never uses up a number.
    void sharedOutOldestFirst()
    {
        QFETCH(qint64, amount);
        QFETCH(QList<qint64>, ticked);
        QFETCH(QStringList, owedAfter);
        seedSmallEstate(*m_db);
        const QStringList before = owedOf(1);
        const Payments::Result result = Payments::record(clsCurrentDb::shared(), request(1, amount, ticked));
        // Only the "nothing" row has an empty owedAfter, meaning a zero payment is refused.
        if (owedAfter.isEmpty()) {
            QVERIFY(result.outcome != Payments::Outcome::Recorded);
            QCOMPARE(owedOf(1), before);
            QCOMPARE(m_db->count(QStringLiteral("tblPayment")), 0);
            QCOMPARE(m_db->count(QStringLiteral("tblReceiptCounter")), 0);
            return;
        }
        QCOMPARE(int(result.outcome), int(Payments::Outcome::Recorded));
        // Each slot has a fresh database and kNow lies in 2026, so the first recorded payment
        // always gets number one of that year.
        QCOMPARE(result.receiptNo, QStringLiteral("2026-000001"));
        QFETCH(qint64, balance);
        QCOMPARE(owedOf(1), owedAfter);
        // The payment lines cover only what went to charges. The payment row keeps the full
        // amount, and the surplus shows up as the household balance and as the receipt's prepaid.
        QCOMPARE(m_db->exec(QStringLiteral("SELECT sum(Amount) FROM tblPaymentLine")).toLongLong(), amount - balance);
        QCOMPARE(m_db->exec(QStringLiteral("SELECT Amount FROM tblPayment")).toLongLong(), amount);
        QCOMPARE(Balances::of(clsCurrentDb::shared().connection(), 1), balance);
        QCOMPARE(Payments::receipt(clsCurrentDb::shared(), result.payment)->prepaid, balance);
    }

    // Another workstation took money for the household after the clerk looked: nothing is taken.
    void paymentRefusedWhenTheChargesChanged()
    {
        seedSmallEstate(*m_db);
        clsCurrentDb& db = clsCurrentDb::shared();
        // seen is built before the 5.00 payment is recorded, so its owedSeen no longer matches.
        // Recording it returns Changed, writes no payment and takes no number, so the counter
        // stays at 1.
        const Payments::Request seen = request(2, 2000);
        QCOMPARE(int(Payments::record(db, request(2, 500)).outcome), int(Payments::Outcome::Recorded));
        QCOMPARE(int(Payments::record(db, seen).outcome), int(Payments::Outcome::Changed));
        QCOMPARE(m_db->count(QStringLiteral("tblPayment")), 1);
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT LastNo FROM tblReceiptCounter WHERE Year = 2026")).toInt(), 1);
    }

    void receiptNumbersPerYear()
    {
        clsCurrentDb& db = clsCurrentDb::shared();
        // take commits its transaction only when keep is true. Without a commit the counter's
        // increment does not last, as the next call shows by getting 000003 again.
        const auto take = [&db](int year, bool keep) {
            clsCurrentDb::Transaction t(db);
            const QString number = ReceiptNumber::take(db, year);
            if (keep)
                t.commit();
            return number;
        };
        QCOMPARE(take(2026, true), QStringLiteral("2026-000001"));
        QCOMPARE(take(2026, true), QStringLiteral("2026-000002"));
        // A payment that fails gives its number back: the next one is not skipped.
        QCOMPARE(take(2026, false), QStringLiteral("2026-000003"));
        QCOMPARE(take(2026, true), QStringLiteral("2026-000003"));
        // Counters are kept per year: 2027 starts at 000001, and 2026 then carries on from 000003
        // to 000004.
        QCOMPARE(take(2027, true), QStringLiteral("2027-000001"));
        QCOMPARE(take(2026, true), QStringLiteral("2026-000004"));
        // Only inside a payment's transaction.
        QVERIFY_THROWS_EXCEPTION(DbError, ReceiptNumber::take(db, 2026));
        // The receipt number's constraint stands behind the counter.
        m_db->exec(QStringLiteral("INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount) VALUES "
                                  "('2026-000009', 1, '2026-05-20 00:00:00', 1)"));
        // The second insert reuses ReceiptNo 2026-000009, which the first insert wrote directly,
        // so the table refuses the duplicate and ExeSql throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError,
            db.ExeSql(QStringLiteral("INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount) VALUES "
                                     "('2026-000009', 2, '2026-05-20 00:00:00', 1)")));
    }

    // Two workstations take payments at the same moment: every receipt number of the year once,
    // none missing.
    void twoWorkstationsNumberWithoutGaps()
    {
        seedSmallEstate(*m_db);
        // Only the two writer processes use the database during the run; m_db is still used
        // afterwards to count what they wrote.
        clsCurrentDb::releaseShared();
        QTemporaryDir temp;
        // The same go path is passed to both runs' arguments and to runTogether itself.
        const QString go = QDir(temp.path()).filePath(QStringLiteral("go"));
        // Each run records 40 payments, under "1" or "2" as its second argument.
        const int each = 40;
        const QList<WorkstationRun> runs = runTogether(QStringLiteral(PAYMENT_WRITER_PATH),
            {{m_db->path(), QStringLiteral("1"), QString::number(each), go},
                {m_db->path(), QStringLiteral("2"), QString::number(each), go}},
            go);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].exitCode, 0);
        QCOMPARE(runs[1].exitCode, 0);
        // Each run's out holds its receipt numbers separated by spaces.
        const QStringList numbersA = runs[0].out.split(u' ', Qt::SkipEmptyParts);
        const QStringList numbersB = runs[1].out.split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(numbersA.size(), each);
        QCOMPARE(numbersB.size(), each);
        QStringList all = numbersA + numbersB;
        // ReceiptNumber::text pads the counter to a fixed width, so sorting as strings is numeric
        // order. The sorted union must equal 2026-000001 to 2026-000080 exactly, so any duplicate
        // or gap fails the comparison.
        all.sort();
        QStringList expected;
        for (int n = 1; n <= 2 * each; ++n)
            expected << ReceiptNumber::text(2026, n);
        QCOMPARE(all, expected);
        QCOMPARE(m_db->count(QStringLiteral("tblPayment")), 2 * each);
        // After 2 × 40 payments the counter for 2026 stands at 80.
        QCOMPARE(m_db->exec(QStringLiteral("SELECT LastNo FROM tblReceiptCounter WHERE Year = 2026")).toInt(),
            2 * each);
        // Each workstation's numbers rise in the order it took them.
        QStringList sortedA = numbersA;
        sortedA.sort();
        QCOMPARE(numbersA, sortedA);
    }

    // A voided payment stays listed, marked, and what it paid is owed again; it is voided once.
    void voidingReopensWhatWasPaid()
    {
        seedSmallEstate(*m_db);
        clsCurrentDb& db = clsCurrentDb::shared();
        const QStringList before = owedOf(1);
        // The first payment, 30000, clears charges 1 and 2 and puts 4000 toward charge 3. The
        // second payment, 1000, also goes to charge 3, leaving 5260 owed there.
        const Payments::Result paid = Payments::record(db, request(1, 30000));
        const Payments::Result second = Payments::record(db, request(1, 1000));
        QCOMPARE(second.receiptNo, QStringLiteral("2026-000002"));
        QVERIFY(owedOf(1) != before);
        const QDateTime later(QDate(2026, 5, 21), QTime(8, 30, 0));
        // Voiding the first payment returns its 25000, 1000 and 4000 to charges 1, 2 and 3. Charge
        // 3 then owes 10260 - 1000 = 9260.
        QCOMPARE(int(Payments::voidPayment(
                     db, paid.payment, QStringLiteral("金额输错"), QStringLiteral("admin"), later)),
            int(Payments::Voiding::Voided));
        // The second payment still stands: the 10.00 it paid toward the third charge stays paid.
        QCOMPARE(
            owedOf(1), QStringList({"1:25000", "2:1000", "3:9260", "4:2500", "5:1000", "6:3750", "7:1000"}));
        // A second void of the same payment is reported as AlreadyVoided, and the reason, user and
        // time of the first void stay as checked below.
        QCOMPARE(int(Payments::voidPayment(
                     db, paid.payment, QStringLiteral("again"), QStringLiteral("admin"), later)),
            int(Payments::Voiding::AlreadyVoided));
        // Both receipts are still listed, the voided one first.
        const QVector<Payments::Receipt> listed = Payments::ofMember(db, 1);
        QCOMPARE(listed.size(), 2);
        QVERIFY(listed[0].voided);
        QCOMPARE(listed[0].voidReason, QStringLiteral("金额输错"));
        QCOMPARE(listed[0].voidedBy, QStringLiteral("admin"));
        QCOMPARE(listed[0].voidedAt, later);
        QVERIFY(!listed[1].voided);
        const std::optional<Payments::Receipt> receipt = Payments::receipt(db, paid.payment);
        QVERIFY(receipt);
        // The voided receipt keeps its three lines. The third is the 4000 that went to charge 3,
        // whose item is 物业费.
        QCOMPARE(receipt->lines.size(), 3);
        QCOMPARE(receipt->lines[2].item, QStringLiteral("物业费"));
        QCOMPARE(receipt->lines[2].amount, qint64(4000));
        // Voided receipts count in the list of a period but not in its sum.
        QCOMPARE(Payments::between(db, QDate(2026, 5, 1), QDate(2026, 5, 31)).size(), 2);
    }

    // A charge that money was taken for is neither deleted nor replaced by a new entry of its month.
    void paidChargesStay()
    {
        seedSmallEstate(*m_db);
        clsCurrentDb& db = clsCurrentDb::shared();
        // Resident 2's 5.00 lands on charge 8. Charge 8 is then refused for deletion, with text
        // mentioning 收款, while unpaid charge 9 has no refusal. Deleting resident 2 is refused with
        // text mentioning 收据.
        Payments::record(db, request(2, 500));
        QVERIFY(DeleteRules::refusal(db.connection(), QStringLiteral("tblAccount"), {8})
                    .contains(QStringLiteral("收款")));
        QVERIFY(DeleteRules::refusal(db.connection(), QStringLiteral("tblAccount"), {9}).isEmpty());
        QVERIFY(DeleteRules::refusal(db.connection(), QStringLiteral("tblMember"), {2})
                    .contains(QStringLiteral("收据")));
        // A new entry for the same resident, subject and month, written with 8 in the second
        // argument, throws DbError of kind InUse, and row 8 is still there afterwards.
        FeeEntry::Charge again;
        again.memberId = 2;
        again.subjectId = 2;
        again.date = QDate(2026, 2, 20);
        again.collector = QStringLiteral("李强");
        try {
            FeeEntry::write(again, {8});
            QFAIL("a paid charge was replaced");
        } catch (const DbError& e) {
            QCOMPARE(int(e.kind()), int(DbError::InUse));
        }
        QCOMPARE(m_db->count(QStringLiteral("tblAccount"), QStringLiteral("ID = 8")), 1);
    }

    // An empty building or item means no filter. olderThan keeps only households whose months owed
    // exceed it, and -1 keeps all. 赵六 has no building or room and sorts first. Each total is the
    // sum of the shown households, for example 145.10 + 15.00 + 10.00 + 10.00 = 180.10.
    void arrears_data()
    {
        QTest::addColumn<QString>("building");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("olderThan");
        QTest::addColumn<QStringList>("households"); // building|room|number|name|owed|oldest|months owed
        QTest::addColumn<QString>("total");
        const QString zhang = QStringLiteral("1号楼|101|0001|张三|145.10|2026-01|3");
        const QString li = QStringLiteral("1号楼|102|0002|李四|15.00|2026-02|2");
        const QString wang = QStringLiteral("2号楼|101|0003|王五|10.00|2026-03|1");
        const QString zhao = QStringLiteral("||0004|赵六|10.00|2026-01|1");
        QTest::newRow("everyone") << ""
                                  << "" << -1 << QStringList {zhao, zhang, li, wang} << "180.10";
        QTest::newRow("one building") << "1号楼"
                                      << "" << -1 << QStringList {zhang, li} << "160.10";
        // 赵六's one month owed is the oldest of all, yet it is one month.
        QTest::newRow("owing for more than 1 month") << ""
                                                     << "" << 1 << QStringList {zhang, li} << "160.10";
        QTest::newRow("owing for more than 2 months") << ""
                                                      << "" << 2 << QStringList {zhang} << "145.10";
        QTest::newRow("owing for more than 3 months") << ""
                                                      << "" << 3 << QStringList {} << "0.00";
        // Filtering on 水费 leaves only 张三's water charges: 62.50 over two months, the oldest in
        // 2026-02.
        QTest::newRow("one item") << ""
                                  << "水费" << -1
                                  << QStringList {QStringLiteral("1号楼|101|0001|张三|62.50|2026-02|2")}
                                  << "62.50";
    }
    // The small estate after 张三 paid 300.00 and 李四 5.00.
    void arrears()
    {
        QFETCH(QString, building);
        QFETCH(QString, item);
        QFETCH(int, olderThan);
        QFETCH(QStringList, households);
        QFETCH(QString, total);
        seedSmallEstate(*m_db);
        clsCurrentDb& db = clsCurrentDb::shared();
        // After these payments 张三 owes 6260 + 2500 + 1000 + 3750 + 1000 = 14510 cents, the 145.10
        // in the data rows. His oldest open charge is in 2026-01, across three months.
        Payments::record(db, request(1, 30000));
        Payments::record(db, request(2, 500));
        const std::optional<Arrears::List> list
            = Arrears::compute(db, Arrears::Filter {building, item, olderThan}, SMALL_ESTATE_TODAY);
        QVERIFY(list);
        QStringList shown;
        // Each household is joined into the same |-separated form the data rows use.
        for (const Arrears::Household& h : list->households) {
            shown << QStringList {h.building, h.room, h.number, h.name, Numbers::money(h.owed),
                ChargeLedger::monthKey(h.oldest()), QString::number(h.monthsOwed())}
                         .join(u'|');
        }
        QCOMPARE(shown, households);
        QCOMPARE(Numbers::money(list->total), total);
    }

    // A payment dated in a later month than today, or more than a month before it, is asked about;
    // the question writes the date in full.
    void paymentDateQuestion_data()
    {
        // Dates are measured against SMALL_ESTATE_TODAY, taken from the "today" row as 2026-05-20.
        // Any date in a later month is asked about, even the 1st. A month back to the day is not
        // asked about, but one day earlier is.
        QTest::addColumn<QDate>("paidOn");
        QTest::addColumn<bool>("asked");
        QTest::newRow("today") << QDate(2026, 5, 20) << false;
        QTest::newRow("earlier this month") << QDate(2026, 5, 1) << false;
        QTest::newRow("later this month") << QDate(2026, 5, 31) << false;
        QTest::newRow("a month back to the day") << QDate(2026, 4, 20) << false;
        QTest::newRow("a day more than a month back") << QDate(2026, 4, 19) << true;
        QTest::newRow("next month") << QDate(2026, 6, 1) << true;
        QTest::newRow("last year's last day") << QDate(2025, 12, 31) << true;
        QTest::newRow("next year, an earlier month") << QDate(2027, 1, 5) << true;
    }
    void paymentDateQuestion()
    {
        QFETCH(QDate, paidOn);
        QFETCH(bool, asked);
        QCOMPARE(Payments::dateNeedsConfirmation(paidOn, SMALL_ESTATE_TODAY), asked);
        // This check does not depend on the row: the question always writes year, month and day in
        // full.
        QCOMPARE(Payments::dateQuestion(QDate(2025, 12, 31)),
            QStringLiteral("收款日期是2025年12月31日,不是今天。确定吗?"));
    }

    // The months owed are the months with something owed, counted whatever lies between them and
    // however old the oldest is.
    void monthsOwed_data()
    {
        QTest::addColumn<QStringList>("owed"); // the days of the charges owed
        QTest::addColumn<int>("months");
        QTest::newRow("nothing") << QStringList {} << 0;
        QTest::newRow("only this month") << QStringList {"2026-05-01"} << 1;
        QTest::newRow("one month long ago") << QStringList {"2025-09-01"} << 1;
        QTest::newRow("three items of one month")
            << QStringList {"2026-02-01", "2026-02-01", "2026-02-28"} << 1;
        QTest::newRow("two months with a gap") << QStringList {"2025-11-01", "2026-04-01"} << 2;
        QTest::newRow("seven months listed") << QStringList {"2025-10-01", "2025-11-01", "2025-12-01",
            "2026-01-01", "2026-02-01", "2026-03-01", "2026-04-01"}
                                             << 7;
        QTest::newRow("across a year's end") << QStringList {"2025-12-31", "2026-01-01"} << 2;
    }
    void monthsOwed()
    {
        QFETCH(QStringList, owed);
        QFETCH(int, months);
        Arrears::Household h;
        qint64 id = 0;
        // Each day becomes one 卫生费 charge of 1000 cents, with ids counting up from 1.
        for (const QString& day : owed)
            h.charges << Arrears::Owed {
                ++id, QStringLiteral("卫生费"), QDate::fromString(day, Qt::ISODate), 1000};
        QCOMPARE(h.monthsOwed(), months);
        // The rows list their days in order, so the oldest is the first day listed. An empty
        // household gives a null QDate.
        QCOMPARE(h.oldest(), owed.isEmpty() ? QDate() : QDate::fromString(owed.first(), Qt::ISODate));
    }

    void monthOverview()
    {
        seedSmallEstate(*m_db);
        clsCurrentDb& db = clsCurrentDb::shared();
        Payments::record(db, request(1, 30000));
        // Resident 3's 10.00 is recorded and then voided, so it is counted in no row's collected
        // amount.
        const Payments::Result voided = Payments::record(db, request(3, 1000));
        Payments::voidPayment(db, voided.payment, QStringLiteral("收错了"), QStringLiteral("admin"), kNow);
        const std::optional<MonthOverview::Overview> overview
            = MonthOverview::compute(db, QDate(2025, 12, 1), QDate(2026, 3, 31));
        QVERIFY(overview);
        QStringList rows;
        for (const MonthOverview::Row& r : overview->rows) {
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(r.month.toString(QStringLiteral("yyyy-MM")), r.item,
                            Numbers::money(r.charged), Numbers::money(r.collected),
                            Numbers::money(r.outstanding()));
        }
        // Rows come only for months with charges, so 2025-12 has none, and rows within a month are
        // ordered by item. In 2026-01, 张三's 300.00 covers 250.00 of 水费, 10.00 of 卫生费 and 40.00 of
        // 物业费.
        QCOMPARE(rows,
            QStringList({"2026-01 卫生费 20.00 10.00 10.00", "2026-01 水费 250.00 250.00 0.00",
                "2026-01 物业费 102.60 40.00 62.60", "2026-02 卫生费 20.00 0.00 20.00",
                "2026-02 水费 25.00 0.00 25.00", "2026-03 卫生费 30.00 0.00 30.00",
                "2026-03 水费 37.50 0.00 37.50"}));
        // months still has an entry for each of the four months, including the empty 2025-12.
        QCOMPARE(overview->months.size(), 4);
        QCOMPARE(overview->months[0].charged, qint64(0));
        // 2026-01 was charged 20.00 + 250.00 + 102.60 = 372.60 and collected 300.00. Its rate is
        // 30000 / 37260 = 0.80515…, which rounds to 0.8052.
        QCOMPARE(overview->months[1].charged, qint64(37260));
        QCOMPARE(overview->months[1].collected, qint64(30000));
        QCOMPARE(QString::number(overview->months[1].rate(), 'f', 4), QStringLiteral("0.8052"));
    }
};

ESTATE_TEST_MAIN(tst_ledger, tst_Ledger)
#include "tst_ledger.moc"
