/*
 * Renders receipts, bill notices and arrears reminders to PDF files in a temporary directory, then
 * checks each one by the text read back from its pages and by the fonts listed for the file. Every
 * slot starts from a freshly seeded small estate made the shared database. paid records a payment
 * through Payments::record and returns its receipt; receipts are printed from that directly, and
 * the same payments change what the bills show. write turns a PageDocument into a file and aborts
 * the run on failure. initTestCase stops the class when PdfReading reports its tools missing.
 */
#include "PdfReading.h"
#include "SmallEstate.h"

#include <Arrears.h>
#include <BillNotices.h>
#include <FakeSeams.h>
#include <NoticeDocuments.h>
#include <PageDocument.h>
#include <Payments.h>
#include <ReceiptDocument.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// The text of a page with its runs of blanks made one, as a reader of the page sees it.
QString pageText(const QString& pdf, int page)
{
    // simplified trims the text and collapses each run of whitespace to one space, so the expected
    // strings use single spaces whatever the layout put there.
    return PdfReading::text(pdf, page).simplified();
}

} // namespace

// Receipts, bills and reminders as PDF files: read back with poppler's tools, page by page, and
// the Chinese font embedded so that every machine shows and prints the same characters.
class tst_MoneyPages : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    std::unique_ptr<TestDatabase> m_db;
    // One directory for the whole test object; file names repeat across rows and slots.
    QTemporaryDir m_out;

    QString write(const PageDocument& document, const QString& name)
    {
        const QString path = QDir(m_out.path()).filePath(name);
        QString error;
        // A failed write ends the whole run with the writer's error text, not just one slot.
        if (!PageOutput::writePdf(document, path, &error))
            qFatal("%s", qPrintable(error));
        return path;
    }

    Payments::Receipt paid(qint64 member, qint64 amount)
    {
        clsCurrentDb& db = clsCurrentDb::shared();
        Payments::Request r;
        r.member = member;
        r.amount = amount;
        // owedSeen is summed over every open charge so the request matches the ledger and is
        // recorded. Any other outcome ends the run, and the receipt of the recorded payment is
        // dereferenced without a check.
        r.owedSeen = 0;
        for (const ChargeDue& c : ChargeLedger::openOf(db, member))
            r.owedSeen += c.owed();
        r.paidOn = QDate(2026, 5, 20);
        r.method = QStringLiteral("微信");
        r.collector = QStringLiteral("张红");
        r.note = QStringLiteral("一至三月");
        r.now = QDateTime(QDate(2026, 5, 20), QTime(10, 0, 0));
        const Payments::Result result = Payments::record(db, r);
        if (result.outcome != Payments::Outcome::Recorded)
            qFatal("payment not recorded");
        return *Payments::receipt(db, result.payment);
    }

private slots:
    void initTestCase()
    {
        // A failure here skips every slot, with a hint on how to install the tools.
        QVERIFY2(PdfReading::available(), "poppler-utils is not installed (scripts/setup)");
    }

    void init()
    {
        m_fakes = Fakes::install();
        m_db = std::make_unique<TestDatabase>();
        seedSmallEstate(*m_db);
        m_db->useAsShared();
    }
    void cleanup()
    {
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    void receipt_data()
    {
        QTest::addColumn<bool>("reprint");
        QTest::addColumn<bool>("voided");
        QTest::newRow("first print") << false << false;
        QTest::newRow("printed again") << true << false;
        QTest::newRow("voided") << true << true;
    }
    void receipt()
    {
        QFETCH(bool, reprint);
        QFETCH(bool, voided);
        // Integer division gives 12345 cents, i.e. 123.45. That covers only part of resident 1's
        // oldest charge, 水费 250.00, hence the line "部分缴纳 123.45 / 250.00".
        Payments::Receipt r = paid(1, 1234567 / 100);
        if (voided) {
            Payments::voidPayment(clsCurrentDb::shared(), r.id, QStringLiteral("收错住户"),
                QStringLiteral("admin"), QDateTime(QDate(2026, 5, 21), QTime(9, 0, 0)));
            // The receipt is read again after voiding so r carries the void marks the document
            // prints.
            r = *Payments::receipt(clsCurrentDb::shared(), r.id);
        }
        const QString pdf
            = write(ReceiptDocument(r, QStringLiteral("翠湖苑小区"), reprint), QStringLiteral("receipt.pdf"));
        QCOMPARE(PdfReading::pages(pdf), 1);
        const QString text = pageText(pdf, 1);
        for (const QString& expected : {QStringLiteral("翠湖苑小区 收款收据"),
                 QStringLiteral("收据号:2026-000001"), QStringLiteral("收款日期:2026年5月20日"),
                 QStringLiteral("1号楼 101 室"), QStringLiteral("业主:张三"),
                 QStringLiteral("水费 2026年1月 部分缴纳 123.45 / 250.00"), QStringLiteral("合计 123.45"),
                 QStringLiteral("人民币 壹佰贰拾叁元肆角伍分"), QStringLiteral("付款方式:微信"),
                 QStringLiteral("收款人:张红"), QStringLiteral("备注:一至三月")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
        // 补打 appears only on reprints, and 作废 only on a voided receipt.
        QCOMPARE(text.contains(QStringLiteral("补打")), reprint);
        QCOMPARE(text.contains(QStringLiteral("作废")), voided);
        const QStringList fonts = PdfReading::fonts(pdf);
        QVERIFY(!fonts.isEmpty());
        // Every listed font line must end in " yes", not only the Chinese font's. The failure
        // message lists all the fonts.
        for (const QString& font : fonts)
            QVERIFY2(font.endsWith(QLatin1String(" yes")), qPrintable(fonts.join(u'|')));
        QVERIFY2(fonts.join(u'|').contains(QStringLiteral("WenQuanYi"), Qt::CaseInsensitive),
            qPrintable(fonts.join(u'|')));
    }

    // One part on half a sheet, or three on a sheet as the office keeps them: each part a whole
    // receipt, marked, with the lines where 经办人 and 交款人 sign.
    void receiptParts_data()
    {
        QTest::addColumn<int>("parts");
        QTest::newRow("one part") << 1;
        QTest::newRow("three parts") << 3;
    }
    void receiptParts()
    {
        QFETCH(int, parts);
        // 44510 is everything resident 1 owes, so all seven charges are paid whole and the capital
        // amount reads 445.10.
        const Payments::Receipt r = paid(1, 44510);
        QCOMPARE(r.lines.size(), 7);
        const QString pdf = write(
            ReceiptDocument(r, QStringLiteral("翠湖苑小区"), false, parts), QStringLiteral("parts.pdf"));
        QCOMPARE(PdfReading::pages(pdf), 1);
        const QString text = pageText(pdf, 1);
        QCOMPARE(text.count(QStringLiteral("收款收据")), parts);
        QCOMPARE(text.count(QStringLiteral("人民币 肆佰肆拾伍元壹角整")), parts);
        QCOMPARE(text.count(QStringLiteral("经办人:")), parts);
        QCOMPARE(text.count(QStringLiteral("交款人:")), parts);
        // The part names appear only on the three-part sheet.
        for (const QString& part : ReceiptDocument::partNames())
            QCOMPARE(text.contains(part), parts == 3);
        // Every charge paid whole: no line says part.
        QVERIFY(!text.contains(QStringLiteral("部分缴纳")));
    }

    // A payment for more lines than a receipt page holds goes on to a second page; the total
    // stands once, on the last.
    void longReceipt()
    {
        // Twelve more charges for resident 3, one a month from January 2024. With the charge
        // already seeded, that makes 13 receipt lines, more than one page holds.
        for (int m = 0; m < 12; ++m) {
            m_db->exec(
                QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 单价) VALUES "
                               "(3, 2, -1, ?, 10)"),
                {QDate(2024, 1, 10).addMonths(m).toString(QStringLiteral("yyyy-MM-dd 09:00:00"))});
        }
        const Payments::Receipt r = paid(3, 13000);
        QCOMPARE(r.lines.size(), 13);
        const QString pdf
            = write(ReceiptDocument(r, QStringLiteral("翠湖苑小区"), false), QStringLiteral("long.pdf"));
        QCOMPARE(PdfReading::pages(pdf), 2);
        QVERIFY(pageText(pdf, 1).contains(QStringLiteral("(续下页)")));
        QVERIFY(!pageText(pdf, 1).contains(QStringLiteral("合计")));
        QVERIFY(pageText(pdf, 2).contains(QStringLiteral("合计 130.00")));
        // Blanks are stripped before matching the page counter, so spacing in its layout does not
        // matter.
        QVERIFY(pageText(pdf, 2).remove(u' ').contains(QStringLiteral("第2页/共2页")));
    }

    // The March bills of 1号楼: a page per household, readings chained, the arrears of earlier
    // months carried over.
    void bills()
    {
        // 260.00 settles resident 1's two charges of 2026-01 that come first, leaving 10260 + 2500
        // + 1000 = 13760 from before March, the 137.60 carried over. March adds 37.50 + 10.00 =
        // 47.50, for 185.10 in all.
        paid(1, 26000);
        // One notice per household of 1号楼 for March 2026, two here.
        const std::optional<QVector<BillNotices::Notice>> notices
            = BillNotices::build(clsCurrentDb::shared(), QDate(2026, 3, 1), QStringLiteral("1号楼"));
        QVERIFY(notices);
        QCOMPARE(notices->size(), 2);
        const QString pdf = write(BillDocument(*notices, QStringLiteral("翠湖苑小区"), SMALL_ESTATE_TODAY),
            QStringLiteral("bills.pdf"));
        QCOMPARE(PdfReading::pages(pdf), 2);
        const QString zhang = pageText(pdf, 1);
        for (const QString& expected : {QStringLiteral("翠湖苑小区 缴费通知单"), QStringLiteral("2026年3月"),
                 QStringLiteral("业主:张三"), QStringLiteral("水费 110 125 15 2.5 37.50"),
                 QStringLiteral("卫生费 — 10 10.00"), QStringLiteral("本月费用合计: ¥47.50"),
                 QStringLiteral("往期欠费: ¥137.60"), QStringLiteral("应缴合计: ¥185.10"),
                 QStringLiteral("壹佰捌拾伍元壹角整")})
            QVERIFY2(zhang.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + zhang));
        const QString li = pageText(pdf, 2);
        // 李四 carries 10.00 from earlier months and is asked for 20.00 in all.
        QVERIFY2(li.contains(QStringLiteral("业主:李四")) && li.contains(QStringLiteral("往期欠费: ¥10.00"))
                && li.contains(QStringLiteral("应缴合计: ¥20.00")),
            qPrintable(li));
        for (const QString& font : PdfReading::fonts(pdf))
            QVERIFY2(font.endsWith(QLatin1String(" yes")), qPrintable(font));
    }

    // A household's balance stands on its bill and meets what it owes: the bill asks for the rest,
    // or for nothing, saying what is left of the balance.
    void billWithBalance_data()
    {
        // A prepay-only payment goes wholly to resident 2's balance against the 20.00 owed. With
        // 5.00, the bill asks for 20.00 - 5.00 = 15.00. With 50.00, it asks for nothing and leaves
        // 50.00 - 20.00 = 30.00 of balance.
        QTest::addColumn<qint64>("prepaid");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("asksForSomething");
        QTest::newRow("part of what is owed")
            << qint64(500)
            << QStringList {"往期欠费: ¥10.00", "预存余额: -¥5.00", "应缴合计: ¥15.00", "人民币 壹拾伍元整",
                   "请于收到本通知后及时到物业管理处缴纳"}
            << true;
        QTest::newRow("more than is owed")
            << qint64(5000)
            << QStringList {"预存余额: -¥50.00", "应缴合计: ¥0.00", "本月无应缴费用", "抵扣后预存余额:¥30.00"}
            << false;
    }
    void billWithBalance()
    {
        QFETCH(qint64, prepaid);
        QFETCH(QStringList, expected);
        QFETCH(bool, asksForSomething);
        Payments::Request r;
        r.member = 2;
        r.amount = prepaid;
        // 2000 is what resident 2 owes in the seeded estate, given directly instead of summed from
        // the ledger.
        r.owedSeen = 2000;
        r.prepayOnly = true;
        r.paidOn = SMALL_ESTATE_TODAY;
        r.method = QStringLiteral("现金");
        r.now = QDateTime(SMALL_ESTATE_TODAY, QTime(10, 0));
        QCOMPARE(int(Payments::record(clsCurrentDb::shared(), r).outcome), int(Payments::Outcome::Recorded));
        const std::optional<QVector<BillNotices::Notice>> notices
            = BillNotices::build(clsCurrentDb::shared(), QDate(2026, 3, 1), QStringLiteral("1号楼"), 2);
        QVERIFY(notices && notices->size() == 1);
        QCOMPARE(notices->first().balance, prepaid);
        // withSomethingDue keeps only notices still asking for money after the balance is used, so
        // the second row keeps none.
        QCOMPARE(BillNotices::withSomethingDue(*notices).size(), asksForSomething ? 1 : 0);
        const QString pdf = write(BillDocument(*notices, QStringLiteral("翠湖苑小区"), SMALL_ESTATE_TODAY),
            QStringLiteral("balance.pdf"));
        const QString li = pageText(pdf, 1);
        for (const QString& line : expected)
            QVERIFY2(li.contains(line), qPrintable(line + QStringLiteral(" not in: ") + li));
    }

    // Reminders for a whole building in one document, one page each.
    void reminders()
    {
        // An empty item and -1 keep every household of 1号楼 that owes anything, however few months.
        const std::optional<Arrears::List> list = Arrears::compute(
            clsCurrentDb::shared(), Arrears::Filter {QStringLiteral("1号楼"), {}, -1}, SMALL_ESTATE_TODAY);
        QVERIFY(list);
        const QString pdf
            = write(ReminderDocument(list->households, QStringLiteral("翠湖苑小区"), SMALL_ESTATE_TODAY),
                QStringLiteral("reminders.pdf"));
        QCOMPARE(PdfReading::pages(pdf), 2);
        // Nothing is paid in this slot, so 张三's page shows his full 445.10 over three months,
        // starting in 2026-01.
        const QString zhang = pageText(pdf, 1);
        for (const QString& expected :
            {QStringLiteral("翠湖苑小区 催缴通知单"), QStringLiteral("尊敬的 张三 业主(1号楼 101 室)"),
                QStringLiteral("截至 2026年5月20日"), QStringLiteral("您尚有 3 个月的费用未缴纳"),
                QStringLiteral("最早一笔为 2026年1月"), QStringLiteral("物业费 2026年1月 102.60"),
                QStringLiteral("欠费合计 445.10"), QStringLiteral("肆佰肆拾伍元壹角整")})
            QVERIFY2(zhang.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + zhang));
        QVERIFY(pageText(pdf, 2).contains(QStringLiteral("尊敬的 李四 业主")));
    }
};

ESTATE_TEST_MAIN(tst_moneypages, tst_MoneyPages)
#include "tst_moneypages.moc"
