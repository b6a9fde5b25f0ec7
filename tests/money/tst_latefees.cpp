/*
 * Tests how late fees accrue on a single charge, how waivers and payments change them, and how
 * each item's amount and fee are rounded, all against hand-worked figures to the cent. Free
 * helpers in the latefees namespace turn short text specs into fee rules, one charge row and a
 * sequence of payment, void, settle and waiver events, all written through the shared database
 * handle. The test class builds a fresh seeded database per test function, installs it as the
 * shared handle, and drops it again in cleanup, so the helpers work only between init and cleanup.
 * Each worked case then reads the fee back two ways, through LateFees::of and the estate walk, and
 * runs MoneyCheck. A second test closes April and checks that neither program calls nor raw SQL
 * can alter April's late fee afterwards.
 */
#include "SmallEstate.h"

#include <Arrears.h>
#include <Balances.h>
#include <ChargeLedger.h>
#include <DbError.h>
#include <FakeSeams.h>
#include <FeeRules.h>
#include <LateFees.h>
#include <MoneyCheck.h>
#include <MonthClosing.h>
#include <Numbers.h>
#include <Payments.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <QtTest>
#include <memory>

namespace latefees {

// Every helper goes through this shared handle, which init points at the per-test database via
// useAsShared and cleanup releases.
clsCurrentDb& feeDb()
{
    return clsCurrentDb::shared();
}

// The household of the worked cases: one charge of 卫生费 (a fixed charge: its price is its amount),
// nothing else, so that each case is its own.
constexpr qint64 kMember = 5;

qint64 feeCents(const QString& yuan)
{
    // Parses a yuan string such as "400.00" as a money field and returns its cents, 40000 here; a
    // value with no cents reading gives 0 through value_or.
    return Numbers::read(yuan, Numbers::Field::money(QStringLiteral("金额"))).value->cents().value_or(0);
}

QDate feeDay(const QString& text)
{
    return QDate::fromString(text, Qt::ISODate);
}

QDateTime feeAt(const QDate& d)
{
    // Ten o'clock on the day, an hour after the 09:00 stamp feeCharge gives each charge, so events
    // dated the same day as the charge carry a later time.
    return QDateTime(d, QTime(10, 0, 0));
}

// "from=2026-07-01 days=15 dueday=10 grace=5 rate=500 cap=1000 unit=10 mode=up", rules apart by "|".
void feeRulesOf(const QString& spec)
{
    // Empty specs and empty segments are skipped, so the "no rule" rows add no rule at all. Each
    // rule starts on subject 2 from 1 January 2026 until a word overrides it.
    for (const QString& one : spec.split(u'|', Qt::SkipEmptyParts)) {
        FeeRules::Rule rule;
        rule.subject = 2;
        rule.from = QDate(2026, 1, 1);
        // Each word is key=value; section(u'=', 1) keeps everything after the first '=' as the
        // value.
        for (const QString& word : one.split(u' ', Qt::SkipEmptyParts)) {
            const QString key = word.section(u'=', 0, 0);
            const QString value = word.section(u'=', 1);
            // For mode, only "up" and "down" are named; any other value, such as the rows' "half",
            // becomes HalfUp.
            if (key == QLatin1String("from"))
                rule.from = feeDay(value);
            else if (key == QLatin1String("days"))
                rule.dueDays = value.toInt();
            else if (key == QLatin1String("dueday"))
                rule.dueDay = value.toInt();
            else if (key == QLatin1String("grace"))
                rule.graceDays = value.toInt();
            else if (key == QLatin1String("rate"))
                rule.dailyRate = value.toLongLong();
            else if (key == QLatin1String("cap"))
                rule.capShare = value.toLongLong();
            else if (key == QLatin1String("unit"))
                rule.roundUnit = value.toInt();
            else if (key == QLatin1String("mode"))
                rule.roundMode = value == QLatin1String("up") ? FeeRules::Mode::Up
                    : value == QLatin1String("down")          ? FeeRules::Mode::Down
                                                              : FeeRules::Mode::HalfUp;
            else
                QTest::qFail(
                    qPrintable(QStringLiteral("unknown word of a rule: ") + word), __FILE__, __LINE__);
        }
        // The rule is added as of ten o'clock on its own start day, and the test fails unless the
        // add reports Done.
        QCOMPARE(int(FeeRules::add(feeDb(), rule, feeAt(rule.from))), int(FeeRules::Outcome::Done));
    }
}

qint64 feeCharge(const QString& price, const QDate& on)
{
    // Inserts one charge row for member 5 on subject 2, dated at 09:00, with the price bound as a
    // double, and takes its new ID from RETURNING.
    return feeDb()
        .firstValue(QStringLiteral(
                        "INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 收款人, 单价) VALUES "
                        "(?, 2, -1, ?, '李强', ?) RETURNING ID"),
            {kMember, on.toString(QStringLiteral("yyyy-MM-dd 09:00:00")), price.toDouble()})
        .toLongLong();
}

Payments::Result feePay(qint64 charge, qint64 amount, const QDate& on, bool prepayOnly = false)
{
    // The request carries the member's open late-fee total as of the pay day in owedSeen, read
    // just before recording, so it matches what the engine works out at that moment.
    Payments::Request r;
    r.member = kMember;
    r.amount = amount;
    // A prepay-only request names no charge, which is how the settle event puts money on the
    // member's balance rather than on the charge.
    if (!prepayOnly)
        r.charges = {charge};
    r.owedSeen = LateFees::openOf(feeDb(), kMember, on).total();
    r.prepayOnly = prepayOnly;
    r.paidOn = on;
    r.method = QStringLiteral("现金");
    r.now = feeAt(on);
    return Payments::record(feeDb(), r);
}

// "pay 2026-04-01 400.00; void 2026-04-11; settle 2026-04-01 600.00; waive 2026-04-11 500.00;
// waivefee 2026-04-20 7.50", in order.
void feeEvents(qint64 charge, const QString& events)
{
    // Remembers the most recent recorded payment so a later "void" event has a target; events run
    // strictly in the order written.
    qint64 lastPayment = 0;
    for (const QString& event : events.split(u';', Qt::SkipEmptyParts)) {
        const QStringList w = event.split(u' ', Qt::SkipEmptyParts);
        // The second word of every event is its ISO date.
        const QDate on = feeDay(w.value(1));
        if (w[0] == QLatin1String("pay")) {
            const Payments::Result paid = feePay(charge, feeCents(w[2]), on);
            QCOMPARE(int(paid.outcome), int(Payments::Outcome::Recorded));
            lastPayment = paid.payment;
        } else if (w[0] == QLatin1String("void")) {
            // Voids the last payment recorded by an earlier "pay" event, as of ten o'clock on the
            // void's day.
            QCOMPARE(int(Payments::voidPayment(
                         feeDb(), lastPayment, QStringLiteral("收错了"), QStringLiteral("admin"), feeAt(on))),
                int(Payments::Voiding::Voided));
        } else if (w[0] == QLatin1String("settle")) {
            // Records the amount as a prepayment, then reconciles the member's balance against
            // open charges as of the same day inside a transaction, which commits only after
            // reconcile returns.
            QCOMPARE(int(feePay(charge, feeCents(w[2]), on, true).outcome), int(Payments::Outcome::Recorded));
            clsCurrentDb::Transaction t(feeDb());
            Balances::reconcile(feeDb(), kMember, on, true);
            t.commit();
        } else {
            // Any event word other than pay, void or settle is a waiver; only "waive" targets the
            // charge itself, and every other word waives part of the late fee.
            const LateFees::Kind kind
                = w[0] == QLatin1String("waive") ? LateFees::Kind::Charge : LateFees::Kind::LateFee;
            QCOMPARE(int(LateFees::waive(
                         feeDb(), charge, kind, feeCents(w[2]), QStringLiteral("空置房"), on, feeAt(on))),
                int(LateFees::Waiving::Done));
        }
    }
}

} // namespace latefees

using namespace latefees;

// Late fees, waivers and the rounding of each item, worked out to the 分 by hand, on both engines.
class tst_LateFees : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // Owned per test function: created in init, destroyed in cleanup, so no rows carry from one
    // data row to the next.
    std::unique_ptr<TestDatabase> m_db;

private slots:
    void init()
    {
        // Fakes are installed again for every test function, replacing the previous set.
        m_fakes = Fakes::install();
        m_db = std::make_unique<TestDatabase>();
        m_db->useAsShared();
        // The seeded estate plus member 5 gives a household whose only charge is the one each case
        // adds, which is why the ledger is expected to hold exactly one item.
        seedSmallEstate(*m_db);
        m_db->exec(QStringLiteral(
            "INSERT INTO tblMember (ID, 编号, 名字, SubCategoryID) VALUES (5, '0005', '孙七', 2)"));
    }
    void cleanup()
    {
        // The shared handle is released before the database it refers to is destroyed.
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    // Unless a case says otherwise: a charge of 1000.00 on 1 March 2026, due 15 days after (16
    // March), 5 days of grace, so that the first day counted is 22 March; 万分之五 a day is 0.50 a
    // day on the whole charge.
    void workedCases_data()
    {
        // Columns are all strings: amounts in yuan with two decimals, dates in ISO form, rules and
        // events in the helpers' text forms.
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("charged");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("due"); // the charge as its rule rounds it
        QTest::addColumn<QString>("accrued"); // its late fee to the day
        QTest::addColumn<QString>("owed"); // of the late fee, after what was paid and waived

        // The common rule: due 15 days after the charge, 5 days of grace, rate 500, which these
        // rows work out as 0.50 a day on 1000.00.
        const QString r = QStringLiteral("days=15 grace=5 rate=500");
        // The common charge date, 1 March 2026.
        const QString d = QStringLiteral("2026-03-01");
        // No rule, no late fee: the item's rules are off until set.
        QTest::newRow("no rule") << ""
                                 << "1000.00" << d << ""
                                 << "2026-12-31"
                                 << "1000.00"
                                 << "0.00"
                                 << "0.00";
        // 16 March is the due date itself, so nothing has accrued.
        QTest::newRow("on the due date") << r << "1000.00" << d << ""
                                         << "2026-03-16"
                                         << "1000.00"
                                         << "0.00"
                                         << "0.00";
        // 21 March is the fifth day of grace after 16 March, so still nothing.
        QTest::newRow("last day of grace") << r << "1000.00" << d << ""
                                           << "2026-03-21"
                                           << "1000.00"
                                           << "0.00"
                                           << "0.00";
        // 22 March is the first counted day: one day at 0.50.
        QTest::newRow("first day after grace") << r << "1000.00" << d << ""
                                               << "2026-03-22"
                                               << "1000.00"
                                               << "0.50"
                                               << "0.50";
        // 22–31 March 10 days, 1–20 April 20 days: 30 × 0.50.
        QTest::newRow("thirty days") << r << "1000.00" << d << ""
                                     << "2026-04-20"
                                     << "1000.00"
                                     << "15.00"
                                     << "15.00";
        // 10 days × 0.50, then 20 days × 0.30 on the 600.00 left.
        QTest::newRow("part payment in the middle") << r << "1000.00" << d << "pay 2026-04-01 400.00"
                                                    << "2026-04-20"
                                                    << "1000.00"
                                                    << "11.00"
                                                    << "11.00";
        // Paid in full on 1 April without the fee: the 5.00 of March stays owed, and grows no more.
        QTest::newRow("paid late without the fee") << r << "1000.00" << d << "pay 2026-04-01 1000.00"
                                                   << "2026-04-20"
                                                   << "1000.00"
                                                   << "5.00"
                                                   << "5.00";
        // The 1005.00 covers the 1000.00 charge and the 5.00 accrued over 22–31 March, so the fee
        // accrued stays 5.00 but nothing of it is owed.
        QTest::newRow("paid late with the fee") << r << "1000.00" << d << "pay 2026-04-01 1005.00"
                                                << "2026-04-20"
                                                << "1000.00"
                                                << "5.00"
                                                << "0.00";
        // 10 days × 0.50, 20 days × 0.20 on the 400.00 the balance left.
        QTest::newRow("settled from the balance") << r << "1000.00" << d << "settle 2026-04-01 600.00"
                                                  << "2026-04-20"
                                                  << "1000.00"
                                                  << "9.00"
                                                  << "9.00";
        // The void raises it again from its day: 10 × 0.50 + 10 × 0.30 + 10 × 0.50.
        QTest::newRow("a part payment voided")
            << r << "1000.00" << d << "pay 2026-04-01 400.00; void 2026-04-11"
            << "2026-04-20"
            << "1000.00"
            << "13.00"
            << "13.00";
        // 285 days × 0.50 = 142.50, above the cap of 10% of the charge.
        QTest::newRow("cap reached") << r + " cap=1000"
                                     << "1000.00" << d << ""
                                     << "2026-12-31"
                                     << "1000.00"
                                     << "100.00"
                                     << "100.00";
        // 30 days at 0.50 give 15.00, well under the 100.00 cap, so the cap changes nothing.
        QTest::newRow("cap not reached") << r + " cap=1000"
                                         << "1000.00" << d << ""
                                         << "2026-04-20"
                                         << "1000.00"
                                         << "15.00"
                                         << "15.00";
        // 20 days × 0.50, then 10 days × 0.25 on the half not waived.
        QTest::newRow("half the charge waived") << r << "1000.00" << d << "waive 2026-04-11 500.00"
                                                << "2026-04-20"
                                                << "1000.00"
                                                << "12.50"
                                                << "12.50";
        // The full 15.00 accrues; waiving 7.50 of it on the last day leaves 7.50 owed.
        QTest::newRow("half the late fee waived") << r << "1000.00" << d << "waivefee 2026-04-20 7.50"
                                                  << "2026-04-20"
                                                  << "1000.00"
                                                  << "15.00"
                                                  << "7.50";
        // Due on 10 April, no grace: 11–20 April.
        QTest::newRow("due on day 10 of the next month") << "dueday=10 rate=500"
                                                         << "1000.00" << d << ""
                                                         << "2026-04-20"
                                                         << "1000.00"
                                                         << "5.00"
                                                         << "5.00";
        // Day 31 of February is its last: 1–10 March.
        QTest::newRow("due day beyond a short month") << "dueday=31 rate=500"
                                                      << "1000.00"
                                                      << "2026-01-15"
                                                      << ""
                                                      << "2026-03-10"
                                                      << "1000.00"
                                                      << "5.00"
                                                      << "5.00";
        // Rounding of the amount owed: each unit and mode.
        QTest::newRow("分, no rounding") << ""
                                         << "1234.56" << d << "" << d << "1234.56"
                                         << "0.00"
                                         << "0.00";
        // To the 角 half-up, 1234.55 has a remainder of 5 分, so it goes up to 1234.60.
        QTest::newRow("角 四舍五入 up") << "unit=10 mode=half"
                                        << "1234.55" << d << "" << d << "1234.60"
                                        << "0.00"
                                        << "0.00";
        // A remainder of 4 分 is below half, so 1234.54 goes down to 1234.50.
        QTest::newRow("角 四舍五入 down") << "unit=10 mode=half"
                                          << "1234.54" << d << "" << d << "1234.50"
                                          << "0.00"
                                          << "0.00";
        // Rounding up lifts any remainder, even 1 分: 1234.51 becomes 1234.60.
        QTest::newRow("角 进位") << "unit=10 mode=up"
                                 << "1234.51" << d << "" << d << "1234.60"
                                 << "0.00"
                                 << "0.00";
        // Rounding down drops any remainder, even 9 分: 1234.59 becomes 1234.50.
        QTest::newRow("角 舍去") << "unit=10 mode=down"
                                 << "1234.59" << d << "" << d << "1234.50"
                                 << "0.00"
                                 << "0.00";
        // To the 元 half-up, a remainder of exactly 50 分 goes up: 1234.50 becomes 1235.00.
        QTest::newRow("元 四舍五入 half") << "unit=100 mode=half"
                                          << "1234.50" << d << "" << d << "1235.00"
                                          << "0.00"
                                          << "0.00";
        // 49 分 is below half, so 1234.49 becomes 1234.00.
        QTest::newRow("元 四舍五入 below half") << "unit=100 mode=half"
                                                << "1234.49" << d << "" << d << "1234.00"
                                                << "0.00"
                                                << "0.00";
        // 1 分 over the 元 is enough to go up: 1234.01 becomes 1235.00.
        QTest::newRow("元 进位") << "unit=100 mode=up"
                                 << "1234.01" << d << "" << d << "1235.00"
                                 << "0.00"
                                 << "0.00";
        // 99 分 are dropped: 1234.99 becomes 1234.00.
        QTest::newRow("元 舍去") << "unit=100 mode=down"
                                 << "1234.99" << d << "" << d << "1234.00"
                                 << "0.00"
                                 << "0.00";
        // The late fee rounded too: 3 days × 0.333 = 0.999.
        QTest::newRow("late fee 分 四舍五入") << "days=15 grace=5 rate=333"
                                              << "1000.00" << d << ""
                                              << "2026-03-24"
                                              << "1000.00"
                                              << "1.00"
                                              << "1.00";
        // The same 0.999 of 22–24 March rounded down to the 分 gives 0.99.
        QTest::newRow("late fee 分 舍去") << "days=15 grace=5 rate=333 mode=down"
                                          << "1000.00" << d << ""
                                          << "2026-03-24"
                                          << "1000.00"
                                          << "0.99"
                                          << "0.99";
        // Rounded down to the 角, 0.999 gives 0.90.
        QTest::newRow("late fee 角 舍去") << "days=15 grace=5 rate=333 unit=10 mode=down"
                                          << "1000.00" << d << ""
                                          << "2026-03-24"
                                          << "1000.00"
                                          << "0.90"
                                          << "0.90";
        // The late fee runs on the rounded amount: 999.95 is 1000 to the 元.
        QTest::newRow("late fee on the rounded amount") << r + " unit=100"
                                                        << "999.95" << d << ""
                                                        << "2026-04-20"
                                                        << "1000.00"
                                                        << "15.00"
                                                        << "15.00";
        // A rule changed on 1 July: charges dated before keep the old one, those from then on take
        // the new (千分之一: 1.00 a day).
        const QString changed = r + QStringLiteral(" | from=2026-07-01 days=15 grace=5 rate=1000");
        // A charge dated 1 March falls under the first rule, so the thirty-day figure of 15.00 is
        // unchanged by the July rule.
        QTest::newRow("changed mid-year, charge before") << changed << "1000.00" << d << ""
                                                         << "2026-04-20"
                                                         << "1000.00"
                                                         << "15.00"
                                                         << "15.00";
        // Dated 30 June: the old rule; due 15 July, counted 21–31 July, 11 × 0.50.
        QTest::newRow("changed mid-year, charge the day before") << changed << "1000.00"
                                                                 << "2026-06-30"
                                                                 << ""
                                                                 << "2026-07-31"
                                                                 << "1000.00"
                                                                 << "5.50"
                                                                 << "5.50";
        // Dated 1 July: the new rule; due 16 July, counted 22–31 July, 10 × 1.00.
        QTest::newRow("changed mid-year, charge on the day") << changed << "1000.00"
                                                             << "2026-07-01"
                                                             << ""
                                                             << "2026-07-31"
                                                             << "1000.00"
                                                             << "10.00"
                                                             << "10.00";
    }
    // One data row: add its rules, add the single charge, replay its events, then read the due
    // amount and the fee as of the row's date.
    void workedCases()
    {
        QFETCH(QString, rules);
        QFETCH(QString, price);
        QFETCH(QString, charged);
        QFETCH(QString, events);
        QFETCH(QString, on);
        QFETCH(QString, due);
        QFETCH(QString, accrued);
        QFETCH(QString, owed);
        feeRulesOf(rules);
        const qint64 charge = feeCharge(price, feeDay(charged));
        feeEvents(charge, events);

        const QVector<ChargeDue> charges = ChargeLedger::ofMember(feeDb(), kMember);
        // Exactly one charge is expected, because the member has no other charge in the seeded
        // estate.
        QCOMPARE(charges.size(), 1);
        QCOMPARE(Numbers::money(charges.first().due()), due);
        // A charge absent from the hash, as when no rule applies, yields a default-constructed Fee
        // through QHash::value.
        const QHash<qint64, LateFees::Fee> fees = LateFees::of(feeDb(), kMember, charges, feeDay(on));
        const LateFees::Fee fee = fees.value(charge);
        QCOMPARE(Numbers::money(fee.accrued), accrued);
        QCOMPARE(Numbers::money(fee.owed()), owed);
        // The estate's walk (the arrears and the check) works it out the same.
        const std::optional<LateFees::Fee> walked
            = LateFees::Estate(feeDb(), feeDay(on)).feeOf(charges.first());
        // No fee from the walk counts as 0.00 owed, which is what the no-rule rows expect.
        QCOMPARE(Numbers::money(walked ? walked->owed() : 0), owed);
        // And the money record still agrees with itself: rounding, late fees paid and waivers in.
        const MoneyCheck::Report check = MoneyCheck::run(feeDb());
        // The failure text lists every broken check, one per line.
        QVERIFY2(check.passed(), qPrintable(check.failures.join(u'\n')));
    }

    // Closing a month freezes its late fees: nothing dated in it or before it that the late fee
    // rests on can change, through the program or by a statement from outside it.
    void closingFreezesLateFees_data()
    {
        // An empty step means the row has no program path to try and tests only the raw statement.
        QTest::addColumn<QString>("step"); // through the program
        QTest::addColumn<QString>("statement"); // from outside it
        // Each statement names AccountID 12 or April-dated rows directly, bypassing the program,
        // so it must be refused by the database itself.
        QTest::newRow("a payment") << "pay"
                                   << "INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount) VALUES "
                                      "('2026-000099', 5, '2026-04-20 00:00:00', 100)";
        QTest::newRow("a waiver of the charge")
            << "waive"
            << "INSERT INTO tblWaiver (MemberID, AccountID, Kind, Amount, WaivedOn, Reason) VALUES (5, 12, "
               "'charge', 100, '2026-04-20 00:00:00', '空置')";
        QTest::newRow("a waiver of the late fee")
            << "waivefee"
            << "INSERT INTO tblWaiver (MemberID, AccountID, Kind, Amount, WaivedOn, Reason) VALUES (5, 12, "
               "'latefee', 100, '2026-04-20 00:00:00', '空置')";
        // A rule starting 1 February would reach back over the charge's counted days, all of which
        // lie in closed months.
        QTest::newRow("a rule before the closing") << "rule"
                                                   << "INSERT INTO tblFeeRule (SubjectID, EffectiveFrom, "
                                                      "DailyRate) VALUES (2, '2026-02-01 00:00:00', "
                                                      "3000)";
        QTest::newRow("the rule changed") << ""
                                          << "UPDATE tblFeeRule SET DailyRate = 3000";
        QTest::newRow("the rule removed") << ""
                                          << "DELETE FROM tblFeeRule";
        // Pays part of the late fee from the earliest payment, which sits in April.
        QTest::newRow("a late fee paid in it") << ""
                                               << "INSERT INTO tblLateFeeLine (PaymentID, AccountID, Amount) "
                                                  "VALUES ((SELECT min(ID) FROM tblPayment), "
                                                  "12, 100)";
    }
    // Builds April's fee to 14.00, closes April, then tries one change through the program and one
    // through raw SQL, and requires April's fee to stay 14.00.
    void closingFreezesLateFees()
    {
        QFETCH(QString, step);
        QFETCH(QString, statement);
        feeRulesOf(QStringLiteral("days=15 grace=5 rate=500"));
        const qint64 charge = feeCharge(QStringLiteral("1000.00"), QDate(2026, 3, 1));
        // The raw statements hard-code AccountID 12, so the new charge must land on that ID in the
        // seeded estate for them to aim at it.
        QCOMPARE(charge, qint64(12));
        // 400.00 paid on 1 April leaves 600.00 on which April's fee runs at 0.30 a day.
        feeEvents(charge, QStringLiteral("pay 2026-04-01 400.00"));
        const QDate april(2026, 4, 30);
        // Reads the ledger afresh on each call, so any change that got through would show in the
        // figure.
        const auto feeTo = [&](const QDate& on) {
            return LateFees::of(feeDb(), kMember, ChargeLedger::ofMember(feeDb(), kMember), on)
                .value(charge)
                .accrued;
        };
        // 10 × 0.50 + 30 × 0.30.
        QCOMPARE(Numbers::money(feeTo(april)), QStringLiteral("14.00"));
        // Closed a moment after April's payment by the trail's clock: the check sets each change
        // against the closing's time, to the second.
        const QDateTime closedAt = QDateTime::currentDateTime().addSecs(1);
        // Closes April, named by its first day, at the time just taken.
        QCOMPARE(
            int(MonthClosing::close(feeDb(), QDate(2026, 4, 1), closedAt)), int(MonthClosing::Outcome::Done));

        // A date inside the closed month, used by every program step.
        const QDate inApril(2026, 4, 20);
        // Returns whatever the program says: the outcome's message for a returned refusal, or the
        // user message of a DbError thrown from below.
        const auto refusal = [&]() -> QString {
            try {
                if (step == QLatin1String("pay"))
                    return Payments::message(feePay(charge, 100, inApril).outcome);
                if (step == QLatin1String("waive") || step == QLatin1String("waivefee"))
                    return LateFees::message(LateFees::waive(feeDb(), charge,
                        step == QLatin1String("waive") ? LateFees::Kind::Charge : LateFees::Kind::LateFee,
                        100, QStringLiteral("空置"), inApril, closedAt));
                // Reached only for the "rule" step: a rule from 1 February at rate 3000, the
                // program twin of that row's INSERT.
                FeeRules::Rule rule;
                rule.subject = 2;
                rule.from = QDate(2026, 2, 1);
                rule.dailyRate = 3000;
                // Added as of closedAt, the closing's own moment.
                return FeeRules::message(FeeRules::add(feeDb(), rule, closedAt));
            } catch (const DbError& e) {
                return e.userMessage();
            }
        };
        if (!step.isEmpty()) {
            const QString said = refusal();
            // The refusal must mention 月结, whichever path produced it.
            QVERIFY2(said.contains(QStringLiteral("月结")), qPrintable(said));
        }
        // The test database's refusal returns the error the statement met, and empty when it ran.
        const QString outside = m_db->refusal(statement);
        QVERIFY2(!outside.isEmpty(), qPrintable(statement));
        QCOMPARE(Numbers::money(feeTo(april)), QStringLiteral("14.00"));

        // What May brings changes May alone: the payment of 1 May lowers the base from 1 May.
        QCOMPARE(int(feePay(charge, 60000, QDate(2026, 5, 1)).outcome), int(Payments::Outcome::Recorded));
        // 60000 cents is 600.00, the whole balance left, paid on 1 May; it lowers the base only
        // from May on, so April's 14.00 must stand.
        QCOMPARE(Numbers::money(feeTo(april)), QStringLiteral("14.00"));
        // The money record must still balance after the refused attempts and the May payment.
        const MoneyCheck::Report check = MoneyCheck::run(feeDb());
        QVERIFY2(check.passed(), qPrintable(check.failures.join(u'\n')));
    }
};

ESTATE_TEST_MAIN(tst_latefees, tst_LateFees)
#include "tst_latefees.moc"
