#include "SmallEstate.h"

#include <Allocation.h>
#include <Arrears.h>
#include <Balances.h>
#include <ChargeLedger.h>
#include <DbError.h>
#include <Deposits.h>
#include <FakeSeams.h>
#include <FeeEntry.h>
#include <MoneyCheck.h>
#include <MonthClosing.h>
#include <Payments.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <Trail.h>
#include <Workstations.h>
#include <clsCurrentDb.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace balances {

const QDateTime kAt(QDate(2026, 5, 20), QTime(10, 0, 0));

clsCurrentDb& gateway()
{
    return clsCurrentDb::shared();
}

Payments::Result takePayment(qint64 member, qint64 cents, const QList<qint64>& ticked = {}, bool prepayOnly = false,
    const QDate& on = kAt.date())
{
    Payments::Request r;
    r.member = member;
    r.amount = cents;
    r.charges = ticked;
    r.prepayOnly = prepayOnly;
    QVector<ChargeDue> open = ChargeLedger::openOf(gateway(), member);
    for (const ChargeDue& c : open) {
        if (ticked.isEmpty() || ticked.contains(c.chargeId))
            r.owedSeen += c.owed();
    }
    r.paidOn = on;
    r.method = QStringLiteral("现金");
    r.collector = QStringLiteral("张红");
    r.now = kAt;
    return Payments::record(gateway(), r);
}

// A charge of an item recorded as fee entry records it; the charge's ID.
qint64 recordCharge(qint64 member, qint64 subject, double count, const QDate& day)
{
    FeeEntry::Charge c;
    c.memberId = member;
    c.subjectId = subject;
    c.count = count;
    c.date = day;
    c.collector = QStringLiteral("李强");
    if (FeeEntry::record(c, [] { return true; }) != FeeEntry::Outcome::Recorded)
        qFatal("charge not recorded");
    return gateway().firstValue(QStringLiteral("SELECT max(ID) FROM tblAccount")).toLongLong();
}

qint64 balanceNow(qint64 member)
{
    return Balances::of(gateway().connection(), member);
}

// What each charge of the resident still owes, "chargeId:cents", oldest first.
QStringList owedNow(qint64 member)
{
    QStringList out;
    for (const ChargeDue& c : ChargeLedger::ofMember(gateway(), member))
        out << QStringLiteral("%1:%2").arg(c.chargeId).arg(c.owed());
    return out;
}

// The household's moves: "kind amount", the voided ones marked.
QStringList movesNow(qint64 member)
{
    QStringList out;
    for (const Balances::Move& m : Balances::movesOf(gateway(), member))
        out << QStringLiteral("%1 %2%3").arg(m.kind).arg(m.amount).arg(m.voided ? QStringLiteral(" 作废") : QString());
    return out;
}

} // namespace balances

using namespace balances;

// Household balances: money beyond what is owed, paid ahead, credited by a charge below nothing or
// turned in from a deposit, settling what is owed oldest first, paid back under its own vouchers;
// months closed by the database itself; the trail of every change; and the check that the money
// record agrees with itself, on both engines.
class tst_Balances : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    std::unique_ptr<TestDatabase> m_db;

private slots:
    void init()
    {
        m_fakes = Fakes::install();
        m_db = std::make_unique<TestDatabase>();
        m_db->useAsShared();
        clsCurrentDb::setWorker(QStringLiteral("张红"), QStringLiteral("前台一号"));
        seedSmallEstate(*m_db);
    }
    void cleanup()
    {
        clsCurrentDb::setWorker({}, {});
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    // ¥1000 against three ¥300 months: 300/300/300 and 100 to the balance; the month recorded after
    // is settled from it, and what is left of that month is owed.
    void paymentBeyondWhatIsOwed()
    {
        m_db->exec(QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (4, '车位费', 300, 2)"));
        const qint64 jan = recordCharge(2, 4, -1, QDate(2026, 1, 10));
        const qint64 feb = recordCharge(2, 4, -1, QDate(2026, 2, 10));
        const qint64 mar = recordCharge(2, 4, -1, QDate(2026, 3, 10));
        const Payments::Result paid = takePayment(2, 100000, {jan, feb, mar});
        QCOMPARE(int(paid.outcome), int(Payments::Outcome::Recorded));
        const std::optional<Payments::Receipt> receipt = Payments::receipt(gateway(), paid.payment);
        QStringList lines;
        for (const Payments::Line& l : receipt->lines)
            lines << QString::number(l.amount);
        QCOMPARE(lines, (QStringList {"30000", "30000", "30000"}));
        QCOMPARE(receipt->prepaid, qint64(10000));
        QCOMPARE(balanceNow(2), qint64(10000));

        // 李四's cleaning of February and March (10.00 each) were owed before: the balance settles
        // the oldest first when the next charge is recorded.
        const qint64 apr = recordCharge(2, 4, -1, QDate(2026, 4, 10));
        QCOMPARE(balanceNow(2), qint64(0));
        QCOMPARE(movesNow(2), (QStringList {"prepay 10000", "settle -1000", "settle -1000", "settle -8000"}));
        const QStringList owed = owedNow(2);
        QVERIFY2(owed.contains(QStringLiteral("%1:22000").arg(apr)), qPrintable(owed.join(u' ')));
        QVERIFY(MoneyCheck::run(gateway()).passed());

        // A prepayment only pays nothing now and waits in the balance.
        QCOMPARE(int(takePayment(2, 5000, {}, true).outcome), int(Payments::Outcome::Recorded));
        QCOMPARE(balanceNow(2), qint64(5000));
        QVERIFY(owedNow(2).contains(QStringLiteral("%1:22000").arg(apr)));
        QVERIFY(MoneyCheck::run(gateway()).passed());
    }

    // A reading below the one before, not marked as a new meter's, is a credit: it goes to the
    // balance, which settles what is owed, oldest first. Marked as a meter change afterwards, the
    // credit goes and what it settled is owed again; the arrears always equal the statements.
    void chargeBelowNothing()
    {
        // 张三's water: 100, 110, 125 (Jan to Mar); April read as 105, below March.
        const qint64 apr = recordCharge(1, 1, 105, QDate(2026, 4, 5));
        QCOMPARE(ChargeLedger::ofMember(gateway(), 1).last().amount.value_or(0), qint64(-5000));
        QCOMPARE(balanceNow(1), qint64(0));
        QCOMPARE(movesNow(1), (QStringList {"credit 5000", "settle -5000"}));
        // The oldest charge, January's water (250.00), took the 50.00.
        QCOMPARE(owedNow(1).first(), QStringLiteral("1:20000"));
        const Arrears::Household h = Arrears::ofHousehold(gateway(), 1, kAt.date());
        qint64 amounts = 0;
        for (const ChargeDue& c : ChargeLedger::ofMember(gateway(), 1))
            amounts += c.amount.value_or(0);
        QCOMPARE(h.due(), amounts);
        QVERIFY(MoneyCheck::run(gateway()).passed());

        // It was a new meter after all: billed as a first reading, and January owes its all again.
        QVERIFY(FeeEntry::markNewMeter(apr, true));
        QCOMPARE(ChargeLedger::ofMember(gateway(), 1).last().amount.value_or(0), qint64(26250));
        QCOMPARE(balanceNow(1), qint64(0));
        QCOMPARE(movesNow(1), (QStringList {"credit 5000 作废", "settle -5000 作废"}));
        QCOMPARE(owedNow(1).first(), QStringLiteral("1:25000"));
        QVERIFY(MoneyCheck::run(gateway()).passed());
    }

    // A balance is paid back under a voucher of its own series, never beyond itself, always with a
    // reason; a voided payment takes its part back, undoing the latest settlements if it must.
    void refundsAndVoids()
    {
        QCOMPARE(int(takePayment(4, 3000).outcome), int(Payments::Outcome::Recorded)); // 赵六 owes 10.00
        QCOMPARE(balanceNow(4), qint64(2000));
        const auto refused = Balances::refund(gateway(), 4, 2500, QStringLiteral("现金"), QStringLiteral("搬走"), kAt.date(), kAt);
        QCOMPARE(int(refused.outcome), int(Balances::Refund::MoreThanBalance));
        QCOMPARE(int(Balances::refund(gateway(), 4, 500, QStringLiteral("现金"), QString(), kAt.date(), kAt).outcome),
            int(Balances::Refund::NoReason));
        const auto refunded = Balances::refund(gateway(), 4, 500, QStringLiteral("现金"), QStringLiteral("多交"), kAt.date(), kAt);
        QCOMPARE(refunded.voucher, QStringLiteral("TK2026-000001"));
        QCOMPARE(balanceNow(4), qint64(1500));
        QCOMPARE(Balances::refund(gateway(), 4, 100, QStringLiteral("现金"), QStringLiteral("再退"), kAt.date(), kAt).voucher,
            QStringLiteral("TK2026-000002"));

        // 王五 prepays 30.00, a charge is settled from it; voiding the prepayment undoes that.
        const qint64 payment = takePayment(3, 3000, {}, true).payment;
        recordCharge(3, 2, -1, QDate(2026, 4, 7));
        QCOMPARE(balanceNow(3), qint64(1000));
        QCOMPARE(Payments::voidPayment(gateway(), payment, QStringLiteral("收错了"), QStringLiteral("admin"), kAt),
            Payments::Voiding::Voided);
        QCOMPARE(balanceNow(3), qint64(0));
        QCOMPARE(owedNow(3), (QStringList {"10:1000", QStringLiteral("%1:1000").arg(m_db->exec(QStringLiteral("SELECT max(ID) FROM tblAccount")).toLongLong())}));
        QVERIFY(MoneyCheck::run(gateway()).passed());

        // Money already paid back cannot be taken back by a void: refused, nothing changes.
        const qint64 second = takePayment(3, 3000, {}, true).payment;
        Balances::refund(gateway(), 3, 1000, QStringLiteral("现金"), QStringLiteral("退一部分"), kAt.date(), kAt);
        try {
            Payments::voidPayment(gateway(), second, QStringLiteral("收错了"), QStringLiteral("admin"), kAt);
            QFAIL("voided");
        } catch (const DbError& e) {
            QCOMPARE(int(e.kind()), int(DbError::Refused));
        }
        QVERIFY(!Payments::receipt(gateway(), second)->voided);
        QVERIFY(MoneyCheck::run(gateway()).passed());
    }

    // A deposit is received and closed under numbers of its own series; what is not paid back
    // turns into the balance and settles what is owed.
    void depositAndItsRefund()
    {
        const Deposits::Received received = Deposits::receive(gateway(), 1, QStringLiteral("装修押金"), 200000,
            QStringLiteral("现金"), QStringLiteral("张红"), QString(), kAt.date(), kAt);
        QCOMPARE(received.number, QStringLiteral("YJ2026-000001"));
        QCOMPARE(balanceNow(1), qint64(0)); // a deposit is no balance
        QCOMPARE(int(Deposits::close(gateway(), received.id, 150000, 40000, QStringLiteral("退房"), kAt.date(), kAt).outcome),
            int(Deposits::Outcome::AmountsDiffer));
        const Deposits::Closed closed
            = Deposits::close(gateway(), received.id, 150000, 50000, QStringLiteral("验收合格,扣损坏 500 元转物业费"), kAt.date(), kAt);
        QCOMPARE(int(closed.outcome), int(Deposits::Outcome::Done));
        QCOMPARE(closed.refundNo, QStringLiteral("YT2026-000001"));
        // 500.00 into the balance settles all 445.10 张三 owes; 54.90 stays.
        QCOMPARE(balanceNow(1), qint64(5490));
        QCOMPARE(Arrears::ofHousehold(gateway(), 1, kAt.date()).owed, qint64(0));
        QCOMPARE(int(Deposits::close(gateway(), received.id, 0, 200000, QStringLiteral("再转"), kAt.date(), kAt).outcome),
            int(Deposits::Outcome::AlreadyClosed));
        QVERIFY(MoneyCheck::run(gateway()).passed());
    }

    // A closed month refuses every change dated in it, through the program in its own words and
    // from outside it by the database itself; reopened with a reason, it takes them again.
    void closedMonth_data()
    {
        QTest::addColumn<QString>("statement"); // run from outside the program
        QTest::newRow("a charge added") << "INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate) VALUES (2, 2, "
                                           "-1, '2026-03-20 00:00:00')";
        QTest::newRow("a charge changed") << "UPDATE tblAccount SET isCount = 130 WHERE ID = 6";
        QTest::newRow("a meter marked") << "UPDATE tblAccount SET NewMeter = 1 WHERE ID = 6";
        QTest::newRow("a charge removed") << "DELETE FROM tblAccount WHERE ID = 6";
        QTest::newRow("a payment dated in it")
            << "INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount) VALUES ('2026-000099', 2, '2026-03-31 "
               "00:00:00', 100)";
        QTest::newRow("a settlement dated in it")
            << "INSERT INTO tblBalanceMove (MemberID, Kind, Amount, MovedOn) VALUES (2, 'prepay', 100, '2026-03-02 "
               "00:00:00')";
    }
    void closedMonth()
    {
        QFETCH(QString, statement);
        QCOMPARE(int(MonthClosing::close(gateway(), QDate(2026, 5, 1), kAt)), int(MonthClosing::Outcome::NotEnded));
        QCOMPARE(int(MonthClosing::close(gateway(), QDate(2026, 3, 1), kAt)), int(MonthClosing::Outcome::Done));
        QCOMPARE(int(MonthClosing::close(gateway(), QDate(2026, 3, 1), kAt)), int(MonthClosing::Outcome::AlreadyClosed));
        const int charges = m_db->count(QStringLiteral("tblAccount"));

        // Outside the program: the database refuses.
        QVERIFY(m_db->refusal(statement).contains(QStringLiteral("已月结")));
        QCOMPARE(m_db->count(QStringLiteral("tblAccount")), charges);

        // Through the program: in the office's words, naming the month.
        const QString march = QStringLiteral("2026年3月已月结,不能再修改。");
        const auto refusedWith = [&](const std::function<void()>& step) {
            try {
                step();
            } catch (const DbError& e) {
                return e.userMessage();
            }
            return QString();
        };
        QCOMPARE(refusedWith([] { recordCharge(2, 2, -1, QDate(2026, 3, 20)); }), march);
        QCOMPARE(refusedWith([] { recordCharge(1, 1, 130, QDate(2026, 3, 5)); }), march);
        QCOMPARE(refusedWith([] { FeeEntry::markNewMeter(6, true); }), march);
        QCOMPARE(refusedWith([] { takePayment(2, 100, {}, false, QDate(2026, 3, 31)); }), march);
        // A payment of a March charge in May is May's: allowed.
        QCOMPARE(int(takePayment(2, 1000).outcome), int(Payments::Outcome::Recorded));
        QCOMPARE(m_db->count(QStringLiteral("tblAccount")), charges);

        QCOMPARE(int(MonthClosing::reopen(gateway(), QDate(2026, 3, 1), QString(), kAt)), int(MonthClosing::Outcome::NoReason));
        QCOMPARE(int(MonthClosing::reopen(gateway(), QDate(2026, 3, 1), QStringLiteral("补录漏抄的读数"), kAt)),
            int(MonthClosing::Outcome::Done));
        QVERIFY(m_db->refusal(statement).isEmpty());
        QCOMPARE(MonthClosing::closedMonths(gateway()), QStringList());
        const QVector<MonthClosing::Entry> history = MonthClosing::history(gateway());
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.first().reason, QStringLiteral("补录漏抄的读数"));
    }

    // Payments, their lines and the trail are written once; a payment is voided once, its void
    // columns only. Whoever sends the statement.
    void writtenOnce_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("a payment's amount") << "UPDATE tblPayment SET Amount = 1";
        QTest::newRow("a payment removed") << "DELETE FROM tblPayment";
        QTest::newRow("a payment's line") << "UPDATE tblPaymentLine SET Amount = 1";
        QTest::newRow("a line removed") << "DELETE FROM tblPaymentLine";
        QTest::newRow("a void undone") << "UPDATE tblPayment SET VoidedAt = NULL";
        QTest::newRow("a void's reason changed") << "UPDATE tblPayment SET VoidReason = '别的原因'";
        QTest::newRow("the trail changed") << "UPDATE tblTrail SET UserName = '别人'";
        QTest::newRow("the trail removed") << "DELETE FROM tblTrail";
        QTest::newRow("a balance move removed") << "DELETE FROM tblBalanceMove";
        QTest::newRow("a closing undone") << "DELETE FROM tblMonthClose";
    }
    void writtenOnce()
    {
        QFETCH(QString, statement);
        const qint64 payment = takePayment(1, 50000).payment;
        Payments::voidPayment(gateway(), payment, QStringLiteral("收错了"), QStringLiteral("admin"), kAt);
        MonthClosing::close(gateway(), QDate(2026, 2, 1), kAt);
        const QString refusal = m_db->refusal(statement);
        QVERIFY2(!refusal.isEmpty(), qPrintable(statement));
        try {
            gateway().ExeSql(statement);
            QFAIL("went through the program");
        } catch (const DbError& e) {
            QCOMPARE(int(e.kind()), int(DbError::Refused));
        }
    }

    // A charge paid by a receipt that stands keeps what it was paid as, whoever sends the
    // statement: changed or removed only once its receipt is voided. Its collector's name is no
    // part of what it comes to.
    void paidChargeKeptAsPaid_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("refused");
        QTest::newRow("removed") << "DELETE FROM tblAccount WHERE ID = %1" << true;
        QTest::newRow("its count") << "UPDATE tblAccount SET isCount = isCount + 1 WHERE ID = %1" << true;
        QTest::newRow("its price") << "UPDATE tblAccount SET 单价 = 9 WHERE ID = %1" << true;
        QTest::newRow("its household") << "UPDATE tblAccount SET MemberID = 2 WHERE ID = %1" << true;
        QTest::newRow("its month") << "UPDATE tblAccount SET isDate = '2026-01-05 00:00:00' WHERE ID = %1" << true;
        QTest::newRow("a new meter") << "UPDATE tblAccount SET NewMeter = 1 WHERE ID = %1" << true;
        QTest::newRow("its collector") << "UPDATE tblAccount SET 收款人 = '王五' WHERE ID = %1" << false;
    }
    void paidChargeKeptAsPaid()
    {
        QFETCH(QString, statement);
        QFETCH(bool, refused);
        const Payments::Result paid = takePayment(1, 50000);
        const qint64 charge = gateway()
                                  .firstValue(QStringLiteral("SELECT min(AccountID) FROM tblPaymentLine WHERE PaymentID = ?"),
                                      {paid.payment})
                                  .toLongLong();
        const QString sql = statement.arg(charge);
        const QString paidText = QStringLiteral("这笔收费已由收据收款,不能修改或删除,请先作废该收据。");
        QCOMPARE(m_db->refusal(sql).contains(paidText), refused);
        if (!refused)
            return;
        try {
            gateway().ExeSql(sql);
            QFAIL("went through the program");
        } catch (const DbError& e) {
            QCOMPARE(int(e.kind()), int(DbError::Refused));
            QCOMPARE(e.userMessage(), paidText);
        }
        Payments::voidPayment(gateway(), paid.payment, QStringLiteral("收错了"), QStringLiteral("admin"), kAt);
        QVERIFY2(m_db->refusal(sql).isEmpty(), qPrintable(m_db->refusal(sql)));
    }

    // The trail: who, where, and the values before and after, for a void and a price change; a
    // statement from outside the program is recorded as such.
    void trailOfAVoidAndAPrice()
    {
        const Payments::Result paid = takePayment(2, 2000);
        Payments::voidPayment(gateway(), paid.payment, QStringLiteral("收错了"), QStringLiteral("张红"), kAt);
        Trail::Filter byReceipt;
        byReceipt.receipt = paid.receiptNo;
        QStringList seen;
        for (const Trail::Entry& e : Trail::find(gateway(), byReceipt)) {
            seen << QStringLiteral("%1 %2 %3 %4").arg(e.tableText(), e.actionText(), e.user, e.workstation);
            QVERIFY(!e.outside);
        }
        QCOMPARE(seen, (QStringList {"收款 新增 张红 前台一号", "收款明细 新增 张红 前台一号", "收款明细 新增 张红 前台一号",
                           "收款 修改 张红 前台一号"}));
        const QVector<Trail::Entry> all = Trail::find(gateway(), byReceipt);
        QVERIFY2(all.last().changes().contains(QStringLiteral("VoidReason: (空) → 收错了")), qPrintable(all.last().changes()));
        // Money reads in yuan, as everywhere else, not in the fen it is kept in.
        QVERIFY2(all.first().changes().contains(QStringLiteral("Amount=20.00")), qPrintable(all.first().changes()));

        gateway().ExeSql(QStringLiteral("UPDATE tblSubject SET 单价 = 3 WHERE ID = 1"));
        m_db->exec(QStringLiteral("UPDATE tblSubject SET 单价 = 3.5 WHERE ID = 1"));
        Trail::Filter prices;
        prices.table = QStringLiteral("tblSubject");
        QVector<Trail::Entry> changed;
        for (const Trail::Entry& e : Trail::find(gateway(), prices)) {
            if (e.action == QLatin1String("update"))
                changed << e;
        }
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed[0].changes(), QStringLiteral("单价: 2.5 → 3"));
        QCOMPARE(changed[0].user, QStringLiteral("张红"));
        QVERIFY(!changed[0].outside);
        QCOMPARE(changed[1].changes(), QStringLiteral("单价: 3 → 3.5"));
        QVERIFY(changed[1].outside);
        // A user's password is recorded as changed, never its hash.
        m_db->exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, PassWord, UserLevel) VALUES (1, 'wang', 'x1', 1)"));
        m_db->exec(QStringLiteral("UPDATE tblUser SET PassWord = 'x2' WHERE UserName = 'wang'"));
        Trail::Filter users;
        users.table = QStringLiteral("tblUser");
        const QVector<Trail::Entry> userChanges = Trail::find(gateway(), users);
        QCOMPARE(userChanges.last().changes(), QStringLiteral("PassWord: 已修改"));
        for (const Trail::Entry& e : userChanges) {
            QVERIFY(!e.oldValues.contains(QStringLiteral("x1")) && !e.newValues.contains(QStringLiteral("x2")));
        }
    }

    // The check names what disagrees: a receipt number missing, a payment whose parts do not add
    // up (made by hand, the rules of the file taken away first).
    void checkNamesWhatDisagrees()
    {
        takePayment(1, 10000);
        takePayment(2, 1000);
        takePayment(3, 1000);
        QVERIFY(MoneyCheck::run(gateway()).passed());
        if (!m_db->server().isEmpty())
            QSKIP("the rules of a server are its owner's to take away");
        m_db->dropRules();
        m_db->exec(QStringLiteral("DELETE FROM tblPaymentLine WHERE PaymentID = (SELECT ID FROM tblPayment WHERE ReceiptNo = "
                                  "'2026-000002')"));
        m_db->exec(QStringLiteral("DELETE FROM tblPayment WHERE ReceiptNo = '2026-000002'"));
        m_db->exec(QStringLiteral("UPDATE tblPayment SET Amount = 1001 WHERE ReceiptNo = '2026-000003'"));
        const MoneyCheck::Report report = MoneyCheck::run(gateway());
        QVERIFY(report.failures.contains(QStringLiteral("缺少收据号 2026-000002")));
        QVERIFY(report.failures.contains(QStringLiteral("收据 2026-000003:金额 10.01 元,明细与预存合计 10.00 元")));
        QVERIFY(!report.passed());
    }

    // Two workstations at once: one taking prepayments, one recording the household's charges,
    // each settled from the balance. The balance is never below nothing nor spent twice.
    void prepaymentsAndChargesAtOnce()
    {
        clsCurrentDb::releaseShared();
        QTemporaryDir temp;
        const QString go = QDir(temp.path()).filePath(QStringLiteral("go"));
        const QList<WorkstationRun> runs = runTogether(QStringLiteral(BALANCE_WRITER_PATH),
            {{m_db->path(), QStringLiteral("prepay"), QStringLiteral("2"), QStringLiteral("30"), go},
                {m_db->path(), QStringLiteral("charges"), QStringLiteral("2"), QStringLiteral("30"), go}},
            go);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].exitCode, 0);
        QCOMPARE(runs[1].exitCode, 0);
        QCOMPARE(runs[0].out, QStringLiteral("30"));
        QCOMPARE(runs[1].out, QStringLiteral("30"));
        // 30 × 7.00 in, 32 cleaning charges of 10.00: what was settled and what is left in the
        // balance make 210.00 exactly, whichever came first.
        const qint64 settled
            = m_db->exec(QStringLiteral("SELECT coalesce(-sum(Amount), 0) FROM tblBalanceMove WHERE Kind = 'settle' AND "
                                        "VoidedAt IS NULL"))
                  .toLongLong();
        QVERIFY(balanceNow(2) >= 0);
        QCOMPARE(settled + balanceNow(2), qint64(21000));
        QCOMPARE(Arrears::ofHousehold(gateway(), 2, kAt.date()).owed, qint64(32000) - settled);
        const MoneyCheck::Report report = MoneyCheck::run(gateway());
        QVERIFY2(report.passed(), qPrintable(report.failures.join(u'\n')));
    }
};

ESTATE_TEST_MAIN(tst_balances, tst_Balances)
#include "tst_balances.moc"
