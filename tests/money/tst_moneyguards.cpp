#include "SmallEstate.h"

#include <ChargeLedger.h>
#include <DbError.h>
#include <FakeSeams.h>
#include <Payments.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <QtTest>
#include <memory>

namespace moneyguards {

const QDateTime kTaken(QDate(2026, 5, 20), QTime(10, 0, 0));

// Takes the whole of what the resident owes; the receipt's number.
QString payAll(qint64 member)
{
    clsCurrentDb& db = clsCurrentDb::shared();
    Payments::Request r;
    r.member = member;
    for (const ChargeDue& c : ChargeLedger::openOf(db, member))
        r.amount += c.owed();
    r.owedSeen = r.amount;
    r.paidOn = kTaken.date();
    r.method = QStringLiteral("现金");
    r.now = kTaken;
    return Payments::record(db, r).receiptNo;
}

} // namespace moneyguards

using namespace moneyguards;

// What the database refuses by itself, whoever sends the statement: through the program's gateway
// and from outside it, as someone with the database and its shell would, on both engines.
class tst_MoneyGuards : public QObject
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
        seedSmallEstate(*m_db);
        QCOMPARE(payAll(1), QStringLiteral("2026-000001"));
        QCOMPARE(payAll(2), QStringLiteral("2026-000002"));
    }
    void cleanup()
    {
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    // The receipt counter never goes down nor below the highest number of its year: moved back, it
    // would give numbers that are taken and stop every payment on a duplicate.
    void receiptCounterOnlyGoesUp_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal"); // empty: allowed
        const QString down = QStringLiteral("收据号计数只能增加,不能小于当年已开出的最大收据号。");
        QTest::newRow("back to 0") << "UPDATE tblReceiptCounter SET LastNo = 0" << down;
        QTest::newRow("back by one") << "UPDATE tblReceiptCounter SET LastNo = 1" << down;
        QTest::newRow("to another year") << "UPDATE tblReceiptCounter SET Year = 2025" << down;
        QTest::newRow("removed") << "DELETE FROM tblReceiptCounter" << QStringLiteral("收据号计数不能删除。");
        QTest::newRow("forward") << "UPDATE tblReceiptCounter SET LastNo = 9" << QString();
        QTest::newRow("a new year") << "INSERT INTO tblReceiptCounter (Year, LastNo) VALUES (2027, 0)" << QString();
        QTest::newRow("a year below its receipts")
            << "INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount) VALUES ('2025-000007', 1, "
               "'2025-12-01 00:00:00', 100)"
               ";INSERT INTO tblReceiptCounter (Year, LastNo) VALUES (2025, 3)"
            << QStringLiteral("收据号计数不能小于当年已开出的最大收据号。");
    }
    void receiptCounterOnlyGoesUp()
    {
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        const QStringList statements = statement.split(u';');
        for (int i = 0; i + 1 < statements.size(); ++i)
            m_db->exec(statements[i]);
        // From outside the program.
        const QString outside = m_db->refusal(statements.last());
        QVERIFY2(refusal.isEmpty() ? outside.isEmpty() : outside.contains(refusal), qPrintable(outside));
        if (refusal.isEmpty())
            return;
        // Through the program's own gateway: one sentence for the clerk, nothing written.
        try {
            clsCurrentDb::shared().ExeSql(statements.last());
            QFAIL("the statement went through");
        } catch (const DbError& e) {
            QCOMPARE(int(e.kind()), int(DbError::Refused));
            QCOMPARE(e.userMessage(), refusal);
        }
        QCOMPARE(m_db->exec(QStringLiteral("SELECT LastNo FROM tblReceiptCounter WHERE Year = 2026")).toInt(), 2);
        // The next payment still gets the next number.
        QCOMPARE(payAll(3), QStringLiteral("2026-000003"));
    }
};

ESTATE_TEST_MAIN(tst_moneyguards, tst_MoneyGuards)
#include "tst_moneyguards.moc"
