/*
 * Drives the office's closing windows (collector's day closing, month closing, the trail and the
 * lower-reading review) through the main window's menu, over the small estate's seeded database.
 * Each test gets its own temporary folder, faked dialogs and clock, and a printing output that
 * writes every shown document to a PDF so that its text can be read back. Payments are taken
 * through Payments::record as the payment window would take them, and some rows are written
 * straight into tables to stand for changes made outside the program. A test then opens a form
 * with open<T>, presses its buttons with press, and checks the grids by column heading, the labels
 * and the dialog messages drained with messages(). cleanup fails the test on any dialog the fakes
 * did not expect, then tears down the window before the shared database is released.
 */
#include "PdfReading.h"
#include "SmallEstate.h"

#include <ChargeLedger.h>
#include <DatePicker.h>
#include <DayClosingDocument.h>
#include <FakeSeams.h>
#include <FeeEntry.h>
#include <FileBytes.h>
#include <LoginState.h>
#include <MainWindows.h>
#include <MonthClosing.h>
#include <PageDocument.h>
#include <Payments.h>
#include <Printing.h>
#include <SpreadsheetExport.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>
#include <frmDayClosing.h>
#include <frmMonthClosing.h>
#include <frmReadingReview.h>
#include <frmTrail.h>
#include <mdiFrm.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace closingwindows {

// The faked clock's moment for every test, 10:00 on the estate's today; it is why the closed state
// reads back with the time 10:00.
const QDateTime kNow(SMALL_ESTATE_TODAY, QTime(10, 0, 0));

// Stands in for the print preview and the file dialog: each document shown is written to a PDF of
// its own; a PDF is saved where the test says.
class PagesOut : public Printing::Output
{
public:
    // The folder is the test's temporary folder, so the PDFs go away with it.
    explicit PagesOut(QString folder)
        : m_folder(std::move(folder))
    {
    }
    // Numbers files from the count already shown, so the first document is shown1.pdf, the second
    // shown2.pdf; a failed write stops the whole run, since the test could not read the page
    // anyway.
    bool preview(QWidget*, const PageDocument& document) override
    {
        const QString path = QDir(m_folder).filePath(QStringLiteral("shown%1.pdf").arg(shown.size() + 1));
        QString error;
        if (!PageOutput::writePdf(document, path, &error))
            qFatal("%s", qPrintable(error));
        shown << path;
        titles << document.title();
        return true;
    }
    // Records the name the form suggests and answers with savedAs, which the test sets before
    // pressing the PDF button.
    QString pdfPath(QWidget*, const QString& suggested) override
    {
        offered << suggested;
        return savedAs;
    }
    // Paths of the written PDFs, in the order the documents were shown.
    QStringList shown;
    // Titles of the shown documents, parallel to shown.
    QStringList titles;
    // Suggested file names offered to the save dialog, in order.
    QStringList offered;
    // Where the next PDF is saved; empty until a test sets it.
    QString savedAs;

private:
    QString m_folder;
};

// Reads a column's display texts by its heading rather than its index, so the checks do not depend
// on column order.
QStringList columnOf(const QTableView* grid, const QString& heading)
{
    QStringList out;
    const QAbstractItemModel* model = grid->model();
    // A grid without a model gives an empty list. If several columns share the heading, their
    // values follow one another, column after column.
    for (int c = 0; model && c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() != heading)
            continue;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, c).data().toString();
    }
    return out;
}

// Texts of a list widget's items, top to bottom.
QStringList itemsOf(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Fails the check when the button is disabled or hidden, with the button's text in the message,
// because a click on a disabled button would do nothing and the test would go on as if it had been
// pressed.
void press(QPushButton* button)
{
    QVERIFY2(button->isEnabled() && button->isVisible(), qPrintable(button->text()));
    QTest::mouseClick(button, Qt::LeftButton);
}

// A payment taken as the payment window takes it, by the collector named; its receipt number.
QString takePayment(qint64 member, qint64 cents, const QString& collector, const QString& method = QStringLiteral("现金"))
{
    // Adds up what the member owes on open charges, as the payment window shows it, so that the
    // request carries the amount the collector saw.
    clsCurrentDb& db = clsCurrentDb::shared();
    Payments::Request r;
    r.member = member;
    r.amount = cents;
    for (const ChargeDue& c : ChargeLedger::openOf(db, member))
        r.owedSeen += c.owed();
    r.paidOn = kNow.date();
    r.method = method;
    r.collector = collector;
    r.now = kNow;
    const Payments::Result result = Payments::record(db, r);
    // Stops the run on anything but Recorded, because each caller relies on the receipt number
    // that comes back.
    if (result.outcome != Payments::Outcome::Recorded)
        qFatal("payment not recorded");
    return result.receiptNo;
}

// Looks up a payment's ID by its receipt number, as voidPayment wants the ID.
qint64 paymentNumbered(const TestDatabase& db, const QString& number)
{
    return db.exec(QStringLiteral("SELECT ID FROM tblPayment WHERE ReceiptNo = ?"), {number}).toLongLong();
}

// The office's closing windows in the main window, opened from the 费用管理 menu and driven as a
// manager drives them, over the small estate: a collector's day, the months, the trail and the
// lower readings.
class tst_ClosingWindows : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // Parent for each test's temporary folder, taken once from the system's temp path before
    // TMPDIR is pointed elsewhere.
    QString m_base;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<mdiFrm> m_window;
    // Owned by Printing once installed; kept here only to read what was shown and offered.
    PagesOut* m_pages = nullptr;

    // Triggers the menu action found by its object name and lets the events run so that the form
    // opens. It then returns the first form of that type in the main window, or null when the
    // window refused to open it.
    template <typename T> T* open(const char* entry)
    {
        auto* action = m_window->findChild<QAction*>(QLatin1String(entry));
        if (!action)
            qFatal("no menu entry %s", entry);
        action->trigger();
        QApplication::processEvents();
        return m_window->findChild<T*>();
    }

    // Who works at this workstation, as the login sets it: the trail and the closings name them.
    void login(int level, const QString& name)
    {
        // Level 1 is the super administrator these tests log in as; levels 2 and 3 are refused
        // windows in refusedBelowTheirLevel.
        LoginState::CurrentUserLevel = QString::number(level);
        LoginState::CurrentUserName = name;
        // The worker and workstation are what the trail's 用户 and 工作站 columns show.
        clsCurrentDb::setWorker(name, QStringLiteral("收费处一号机"));
    }

    // Takes the messages the fake dialogs have shown and clears them, so that each check sees only
    // what came after the one before.
    QStringList messages()
    {
        const QStringList out = m_fakes.dialogs->messages();
        m_fakes.dialogs->clear();
        return out;
    }

private slots:
    void initTestCase()
    {
        // Keeps the application running when forms close between tests.
        QApplication::setQuitOnLastWindowClosed(false);
        m_base = QDir::tempPath();
        // The PDF checks read text back with poppler-utils, so without them the whole case stops
        // here.
        QVERIFY2(PdfReading::available(), "poppler-utils is not installed (scripts/setup)");
    }

    void init()
    {
        // Each test's files (exports, printed pages) in a folder of its own.
        m_temp.reset();
        // The old folder is removed before the new one is made, so files never carry over from one
        // test to the next.
        m_temp = std::make_unique<QTemporaryDir>(m_base + QStringLiteral("/closing-XXXXXX"));
        // Pointing TMPDIR here sends the spreadsheet exports into the test's own folder.
        qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
        // No progress delay, so an export finishes within the press that starts it.
        SpreadsheetExport::setProgressDelay(0);
        m_fakes = Fakes::install();
        // The fake clock stands still at kNow, which fixes the paid-on dates, the receipts' year
        // and the closing times.
        m_fakes.clock->when = kNow;
        auto pages = std::make_unique<PagesOut>(m_temp->path());
        m_pages = pages.get();
        // Ownership moves to Printing, which is why the raw pointer is taken first.
        Printing::install(std::move(pages));
        m_db = std::make_unique<TestDatabase>();
        seedSmallEstate(*m_db);
        // Makes the seeded database the one clsCurrentDb::shared() answers, which Payments,
        // ChargeLedger and the forms all use.
        m_db->useAsShared();
        login(1, QStringLiteral("admin"));
        // Only these four forms can be opened by the main window built below, each one made by its
        // factory when its command is given.
        WindowList windows {
            {FormCommand::DayClosing, [] { return new frmDayClosing; }},
            {FormCommand::MonthClosing, [] { return new frmMonthClosing; }},
            {FormCommand::Trail, [] { return new frmTrail; }},
            {FormCommand::ReadingReview, [] { return new frmReadingReview; }},
        };
        m_window = std::make_unique<mdiFrm>(windows);
        MainWindows::showActive(m_window.get(), 1200, 800);
    }

    void cleanup()
    {
        // A dialog the fakes were not told to expect fails the test, even when every check before
        // it passed.
        QVERIFY2(m_fakes.dialogs->unexpected.isEmpty(), qPrintable(m_fakes.dialogs->unexpected.join(u'|')));
        // The window and its forms go before the shared database is released and the test database
        // destroyed.
        m_window.reset();
        clsCurrentDb::releaseShared();
        clsCurrentDb::setWorker(QString(), QString());
        m_db.reset();
        Printing::install(nullptr);
        LoginState::CurrentUserLevel.clear();
        LoginState::CurrentUserName.clear();
    }

    // 张红's day: three receipts of hers, one voided with its reason, and 李梅's receipt between
    // them, which the range names as hers. Printed, saved as PDF and closed.
    void collectorsDay()
    {
        // A level 2 user, so that the day window, refused to an ordinary user, opens for the
        // logged-in collector.
        login(2, QStringLiteral("张红"));
        QCOMPARE(takePayment(1, 10000, QStringLiteral("张红")), QStringLiteral("2026-000001"));
        QCOMPARE(takePayment(2, 2000, QStringLiteral("张红"), QStringLiteral("微信")), QStringLiteral("2026-000002"));
        // Taken by the other collector between the first collector's receipts, so it falls inside
        // her range of numbers.
        QCOMPARE(takePayment(3, 1000, QStringLiteral("李梅")), QStringLiteral("2026-000003"));
        // 赵六 owes 10.00: the other 20.00 goes to the balance.
        QCOMPARE(takePayment(4, 3000, QStringLiteral("张红")), QStringLiteral("2026-000004"));
        // Voiding the second receipt leaves it on the list with its reason but takes it out of the
        // sums.
        QCOMPARE(Payments::voidPayment(clsCurrentDb::shared(), paymentNumbered(*m_db, QStringLiteral("2026-000002")),
                     QStringLiteral("收错了住户"), QStringLiteral("admin"), kNow),
            Payments::Voiding::Voided);

        auto* form = open<frmDayClosing>("mnuDayClosing");
        QVERIFY(form);
        QCOMPARE(form->DTPicker1()->date(), SMALL_ESTATE_TODAY);
        // Two collectors took money today, so two names are offered.
        QCOMPARE(form->comCollector()->count(), 2);
        // Whoever works here is shown first.
        QCOMPARE(form->comCollector()->currentText(), QStringLiteral("张红"));
        QCOMPARE(columnOf(form->dgReceipts(), QStringLiteral("收据号")),
            QStringList({"2026-000001", "2026-000002", "2026-000004"}));
        // Receipt 000003 is not on this list; it belongs to the other collector and appears only
        // in the range list.
        QCOMPARE(columnOf(form->dgReceipts(), QStringLiteral("状态")), QStringList({"", "已作废", ""}));
        QCOMPARE(columnOf(form->dgReceipts(), QStringLiteral("作废原因")), QStringList({"", "收错了住户", ""}));
        // Three receipts, one voided: 100.00 + 30.00 = 130.00, the voided 20.00 left out; of the
        // 30.00, 10.00 paid what was owed and 20.00 went to the balance.
        QCOMPARE(form->lblTotal()->text(),
            QStringLiteral("收据 3 张,其中作废 1 张;实收合计 ¥130.00,其中转入预存款 ¥20.00"));
        // Only cash appears, because the one receipt paid another way is the voided one.
        QCOMPARE(columnOf(form->dgMethods(), QStringLiteral("付款方式")), QStringList {QStringLiteral("现金")});
        QCOMPARE(columnOf(form->dgMethods(), QStringLiteral("金额")), QStringList {QStringLiteral("130.00")});
        QCOMPARE(columnOf(form->dgItems(), QStringLiteral("收费项目")), QStringList({"卫生费", "水费", "预存款"}));
        // The items add up to the total: 10.00 + 100.00 + 20.00 = 130.00.
        QCOMPARE(columnOf(form->dgItems(), QStringLiteral("金额")), QStringList({"10.00", "100.00", "20.00"}));
        // Numbers between the first and the last of her receipts that belong to someone else are
        // listed with whose they are.
        QCOMPARE(itemsOf(form->lstRange()), QStringList {QStringLiteral("2026-000003 收款人 李梅")});
        QVERIFY2(form->lblRange()->text().startsWith(QStringLiteral("2026-000001 至 2026-000004")),
            qPrintable(form->lblRange()->text()));
        // No style sheet means the range is shown without the red used for a missing number.
        QVERIFY(form->lblRange()->styleSheet().isEmpty());
        QCOMPARE(form->lblState()->text(), QStringLiteral("未日结"));

        // On paper, with what the collector and the checker sign.
        press(form->printButton());
        // Printing shows the document once, titled with the collector and the day.
        QCOMPARE(m_pages->titles, QStringList {QStringLiteral("日结单_张红_2026-05-20")});
        // Only the first page is read; the day fits on one page.
        const QString page = PdfReading::text(m_pages->shown.first(), 1).simplified();
        for (const QString& expected : {QStringLiteral("收款日结单"), QStringLiteral("2026-000002"),
                 QStringLiteral("已作废:收错了住户"), QStringLiteral("2026-000003 收款人 李梅"),
                 QStringLiteral("人民币 壹佰叁拾元整"), QStringLiteral("复核人"), QStringLiteral("未日结")})
            QVERIFY2(page.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + page));
        // Set before the press, because the form asks for the path while it handles the click.
        m_pages->savedAs = QDir(m_temp->path()).filePath(QStringLiteral("日结.pdf"));
        press(form->pdfButton());
        // The form suggests the title with .pdf added.
        QCOMPARE(m_pages->offered, QStringList {QStringLiteral("日结单_张红_2026-05-20.pdf")});
        QCOMPARE(PdfReading::pages(m_pages->savedAs), 1);
        // Confirms the save with the path in the platform's native separators.
        QCOMPARE(messages(), QStringList {QStringLiteral("已保存为 %1").arg(QDir::toNativeSeparators(m_pages->savedAs))});

        // The fakes answer the next question with 6, which leads to the day being closed.
        m_fakes.dialogs->answerMessage(6);
        press(form->closeDayButton());
        // Two messages: the question, with the same counts and total as the label, then the
        // confirmation.
        QCOMPARE(messages(),
            QStringList({QStringLiteral("确定日结 2026年5月20日 张红 的收款吗?收据 3 张(作废 1 张),实收合计 ¥130.00。"),
                QStringLiteral("2026年5月20日 张红 的收款已日结。")}));
        // The state now carries the close's time from the faked clock and the worker's name.
        QCOMPARE(form->lblState()->text(), QStringLiteral("已日结(2026-05-20 10:00, 张红)"));
        QVERIFY(!form->closeDayButton()->isEnabled());
        // One row in tblDayClose records the day with 3 receipts, 1 voided, and the total in
        // cents, 13000 for 130.00.
        QCOMPARE(m_db->count(QStringLiteral("tblDayClose"), QStringLiteral("Collector = ? AND Receipts = 3 AND Voided = 1 "
                                                                          "AND Total = 13000"),
                     {QStringLiteral("张红")}),
            1);

        // The other collector's day is hers alone, and still open.
        form->comCollector()->setCurrentIndex(form->comCollector()->findText(QStringLiteral("李梅")));
        // Choosing the other collector refreshes the grid with her single receipt.
        QCOMPARE(columnOf(form->dgReceipts(), QStringLiteral("收据号")), QStringList {QStringLiteral("2026-000003")});
        // A single receipt leaves no number between first and last, so the range list is empty.
        QVERIFY(itemsOf(form->lstRange()).isEmpty());
        QCOMPARE(form->lblState()->text(), QStringLiteral("未日结"));
        QVERIFY(form->closeDayButton()->isEnabled());

        // A day without receipts says so and offers nothing to print or close.
        form->DTPicker1()->setDate(SMALL_ESTATE_TODAY.addDays(-1));
        // The day before has no receipts, so no collector is offered.
        QCOMPARE(form->comCollector()->count(), 0);
        QCOMPARE(form->lblState()->text(), QStringLiteral("2026年5月19日没有收据。"));
        QVERIFY(!form->printButton()->isEnabled());
        QVERIFY(!form->closeDayButton()->isEnabled());
        // An empty day is reported in the state label, not by a dialog.
        QVERIFY(messages().isEmpty());

        // A receipt taken while another window is in front: the day, brought back from the menu,
        // is read anew rather than shown as it was.
        form->DTPicker1()->setDate(SMALL_ESTATE_TODAY);
        form->comCollector()->setCurrentIndex(form->comCollector()->findText(QStringLiteral("李梅")));
        // The trail window is refused below level 1, so the super administrator logs in before
        // opening it.
        login(1, QStringLiteral("admin"));
        QVERIFY(open<frmTrail>("mnuTrail"));
        QCOMPARE(takePayment(1, 500, QStringLiteral("李梅")), QStringLiteral("2026-000005"));
        // The menu brings back the same form instance rather than a new one.
        QCOMPARE(open<frmDayClosing>("mnuDayClosing"), form);
        QCOMPARE(form->comCollector()->currentText(), QStringLiteral("李梅"));
        // The receipt taken while the trail was in front now appears, and the chosen collector is
        // kept.
        QCOMPARE(columnOf(form->dgReceipts(), QStringLiteral("收据号")), QStringList({"2026-000003", "2026-000005"}));
        QVERIFY(messages().isEmpty());
    }

    // A busy day runs to more pages: the receipts' table goes on with its heading again, and the
    // sums, the range and the lines to sign come after the last receipt.
    void busyDayOnSeveralPages()
    {
        // Built by hand, without the database, to give the document more receipts than one page
        // holds.
        DayClosing::Summary day;
        day.day = SMALL_ESTATE_TODAY;
        day.collector = QStringLiteral("张红");
        for (int n = 1; n <= 80; ++n) {
            Payments::Receipt r;
            // Pads the number to six digits, so receipt 7 reads 2026-000007, as the program
            // numbers them.
            r.number = QStringLiteral("2026-%1").arg(n, 6, 10, QLatin1Char('0'));
            r.ownerNo = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
            r.ownerName = QStringLiteral("住户%1").arg(n);
            r.amount = 1000;
            r.method = QStringLiteral("现金");
            day.receipts << r;
        }
        // 80 receipts of 10.00 each make 800.00, all cash and all one item.
        day.total = 80000;
        day.byMethod[QStringLiteral("现金")] = 80000;
        day.byItem[QStringLiteral("卫生费")] = 80000;
        day.firstNo = day.receipts.first().number;
        day.lastNo = day.receipts.last().number;
        // The document is written straight to a PDF, not through the day window.
        const DayClosingDocument document(day, QStringLiteral("翠湖苑小区"), SMALL_ESTATE_TODAY);
        const QString pdf = QDir(m_temp->path()).filePath(QStringLiteral("busy.pdf"));
        QString error;
        QVERIFY2(PageOutput::writePdf(document, pdf, &error), qPrintable(error));
        const int pages = PdfReading::pages(pdf);
        // The document's own page count must agree with the pages actually written.
        QCOMPARE(pages, document.pageCount());
        QVERIFY(pages >= 2);
        const QString second = PdfReading::text(pdf, 2).simplified();
        // The second page repeats the title marked as continued and the receipts' table heading.
        for (const QString& expected : {QStringLiteral("收款日结单(续)"), QStringLiteral("收据号 住户 付款方式")})
            QVERIFY2(second.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + second));
        QString all;
        // The text of every page is joined so that each of the 80 numbers can be found wherever it
        // fell.
        for (int page = 1; page <= pages; ++page)
            all += PdfReading::text(pdf, page);
        all = all.simplified();
        for (int n = 1; n <= 80; ++n)
            QVERIFY(all.contains(QStringLiteral("2026-%1").arg(n, 6, 10, QLatin1Char('0'))));
        // The page number as the text reads back, without its spaces.
        const QString last = PdfReading::text(pdf, pages).remove(QRegularExpression(QStringLiteral("\\s")));
        // The last page holds the checker's line and the page number of the form N of N, with N
        // the page count.
        for (const QString& expected : {QStringLiteral("复核人"), QStringLiteral("第%1页/共%1页").arg(pages)})
            QVERIFY2(last.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + last));
    }

    // A number within the collector's range that no receipt has is shown in red, and closing the
    // day asks first whether to close it all the same.
    void missingNumberInTheRange_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("closings");
        // Answer 6 closes the day despite the gap, giving one closing; answer 7 leaves it open,
        // giving none.
        QTest::newRow("closed all the same") << 6 << 1;
        QTest::newRow("left open to look into") << 7 << 0;
    }
    void missingNumberInTheRange()
    {
        QFETCH(int, answer);
        QFETCH(int, closings);
        // These two receipts take 000001 and 000002, so the row inserted below leaves 000003
        // unused.
        takePayment(1, 10000, QStringLiteral("张红"));
        takePayment(2, 1000, QStringLiteral("张红"));
        // Written from outside the program, skipping a number.
        m_db->exec(QStringLiteral("INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount, Method, Collector) "
                                  "VALUES ('2026-000004', 3, '2026-05-20 00:00:00', 1000, '现金', '张红')"));
        auto* form = open<frmDayClosing>("mnuDayClosing");
        // The form still offers the collector once her range has a gap.
        QVERIFY(form->comCollector()->currentIndex() >= 0);
        QCOMPARE(itemsOf(form->lstRange()), QStringList {QStringLiteral("2026-000003 缺号")});
        // The missing number's item is drawn in this red.
        QCOMPARE(form->lstRange()->item(0)->foreground().color(), QColor(200, 30, 30));
        QVERIFY(form->lblRange()->text().contains(QStringLiteral("缺号")));
        QVERIFY(form->lblRange()->styleSheet().contains(QStringLiteral("color")));

        // The answer is given before the press, because the warning is asked within the click.
        m_fakes.dialogs->answerMessage(answer);
        press(form->closeDayButton());
        const QStringList shown = messages();
        // The warning names the range from the first receipt to the inserted one.
        QCOMPARE(shown.value(0),
            QStringLiteral("2026年5月20日 张红 的收据号段 2026-000001 至 2026-000004 中有缺号,日结前应当查明。仍然日结吗?"));
        // A closed day adds the confirmation after the warning; a day left open shows only the
        // warning.
        QCOMPARE(shown.size(), answer == 6 ? 2 : 1);
        QCOMPARE(m_db->count(QStringLiteral("tblDayClose")), closings);
    }

    // A month is closed once it is over, after the money record's check, and reopened with a
    // reason; both are listed with who, when and why.
    void monthClosedAndReopened()
    {
        // A payment in the current month, so that month appears in the list.
        takePayment(2, 1000, QStringLiteral("张红"));
        auto* form = open<frmMonthClosing>("mnuMonthClosing");
        QVERIFY(form);
        // Newest first; only months with records appear, so there is no row for a month without
        // any.
        QCOMPARE(columnOf(form->dgMonths(), QStringLiteral("月份")),
            QStringList({"2026-05", "2026-03", "2026-02", "2026-01"}));
        QCOMPARE(columnOf(form->dgMonths(), QStringLiteral("状态")), QStringList({"未月结", "未月结", "未月结", "未月结"}));
        // The latest month that is over is offered.
        QCOMPARE(form->chosenMonth(), QDate(2026, 3, 1));

        // This month is not over yet.
        QVERIFY(form->chooseMonth(QStringLiteral("2026-05")));
        press(form->closeMonthButton());
        // The refusal is shown without a question and nothing is written to tblMonthClose.
        QCOMPARE(messages(), QStringList {QStringLiteral("2026年5月还没有过完,月结要等到这个月结束以后。")});
        QCOMPARE(m_db->count(QStringLiteral("tblMonthClose")), 0);

        QVERIFY(form->chooseMonth(QStringLiteral("2026-03")));
        m_fakes.dialogs->answerMessage(6);
        press(form->closeMonthButton());
        // The check found nothing, so the question opens by saying so, then names what can no
        // longer be changed once the month is closed.
        QCOMPARE(messages(),
            QStringList({QStringLiteral("账目核对无误。确定月结2026年3月吗?月结后,2026年3月的收费、收款、预存抵扣、作废、价格和换表"
                                        "标记都不能再修改。"),
                QStringLiteral("2026年3月已月结。")}));
        QCOMPARE(columnOf(form->dgMonths(), QStringLiteral("状态")), QStringList({"未月结", "已月结", "未月结", "未月结"}));
        // The closing names the logged-in worker.
        QCOMPARE(columnOf(form->dgMonths(), QStringLiteral("经办人")), QStringList({"", "admin", "", ""}));
        QCOMPARE(MonthClosing::closedMonths(clsCurrentDb::shared()), QStringList {QStringLiteral("2026-03")});
        QCOMPARE(form->chosenMonth(), QDate(2026, 3, 1));
        // Closing an already closed month only says so.
        press(form->closeMonthButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("2026年3月已经月结了。")});

        // A reopening without a reason is refused; with one it is done and recorded.
        m_fakes.dialogs->answerInput(QStringLiteral("  "));
        press(form->reopenButton());
        // The prompt names the month being reopened.
        QCOMPARE(m_fakes.dialogs->shown.value(0).prompt, QStringLiteral("请输入重新开账 2026年3月 的原因:"));
        QCOMPARE(messages(), QStringList {QStringLiteral("重新开账必须填写原因。")});
        QCOMPARE(MonthClosing::closedMonths(clsCurrentDb::shared()), QStringList {QStringLiteral("2026-03")});
        m_fakes.dialogs->answerInput(QStringLiteral("补录漏抄的读数"));
        press(form->reopenButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("2026年3月已重新开账。")});
        QVERIFY(MonthClosing::closedMonths(clsCurrentDb::shared()).isEmpty());
        // The reopened month is marked as such, and the current month gives why it cannot be
        // closed yet.
        QCOMPARE(columnOf(form->dgMonths(), QStringLiteral("说明")), QStringList({"本月还没有过完", "已重新开账", "", ""}));
        // The history lists newest first: the reopening above the closing it undid.
        QCOMPARE(columnOf(form->dgHistory(), QStringLiteral("操作")), QStringList({"重新开账", "月结"}));
        QCOMPARE(columnOf(form->dgHistory(), QStringLiteral("月份")), QStringList({"2026-03", "2026-03"}));
        QCOMPARE(columnOf(form->dgHistory(), QStringLiteral("原因")), QStringList({"补录漏抄的读数", ""}));
        QCOMPARE(columnOf(form->dgHistory(), QStringLiteral("经办人")), QStringList({"admin", "admin"}));
        // An open month is not reopened.
        press(form->reopenButton());
        // Reopening asks nothing for a month that is not closed.
        QCOMPARE(messages(), QStringList {QStringLiteral("2026年3月没有月结,不需要重新开账。")});
    }

    // The check before closing is advice: what it finds is shown, and the manager closes or not.
    void closingAfterTheCheck_data()
    {
        // Whether to insert a payment the check should find, the answer the fakes give, how the
        // question should start, and whether the month ends up closed.
        QTest::addColumn<bool>("broken");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question"); // how the question starts
        QTest::addColumn<bool>("closed");
        const QString clean = QStringLiteral("账目核对无误。确定月结2026年2月吗?");
        const QString found = QStringLiteral("月结前核对账目,发现 ");
        QTest::newRow("clean, closed") << false << 6 << clean << true;
        QTest::newRow("clean, not closed") << false << 7 << clean << false;
        QTest::newRow("findings, closed anyway") << true << 6 << found << true;
        QTest::newRow("findings, not closed") << true << 7 << found << false;
    }
    void closingAfterTheCheck()
    {
        QFETCH(bool, broken);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, closed);
        // The inserted payment is dated in a later month, yet the check for the chosen month still
        // reports it by its receipt.
        if (broken) {
            // A payment written from outside the program, without the lines of what it paid.
            m_db->exec(QStringLiteral("INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount, Method, Collector) "
                                      "VALUES ('2026-000001', 2, '2026-05-02 00:00:00', 1000, '现金', '张红')"));
        }
        auto* form = open<frmMonthClosing>("mnuMonthClosing");
        QVERIFY(form->chooseMonth(QStringLiteral("2026-02")));
        m_fakes.dialogs->answerMessage(answer);
        press(form->closeMonthButton());
        const QStringList shown = messages();
        QVERIFY2(shown.value(0).startsWith(question), qPrintable(shown.value(0)));
        if (broken) {
            // The findings name the receipt, and the question then asks whether to close all the
            // same.
            QVERIFY2(shown.value(0).contains(QStringLiteral("收据 2026-000001")), qPrintable(shown.value(0)));
            QVERIFY(shown.value(0).endsWith(QStringLiteral("仍然月结2026年2月吗?")));
        }
        // Only a closing adds the second message.
        QCOMPARE(shown.size(), closed ? 2 : 1);
        QCOMPARE(MonthClosing::closedMonths(clsCurrentDb::shared()),
            closed ? QStringList {QStringLiteral("2026-02")} : QStringList());
    }

    // The windows of a super administrator refuse anybody else, from the menu and by any other
    // road; a collector's day refuses an ordinary user.
    void refusedBelowTheirLevel_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("level");
        // Levels 2 and 3 are refused the super administrator's windows; the day window is refused
        // only the ordinary user at level 3.
        QTest::newRow("months, administrator") << int(FormCommand::MonthClosing) << "mnuMonthClosing" << 2;
        QTest::newRow("months, ordinary user") << int(FormCommand::MonthClosing) << "mnuMonthClosing" << 3;
        QTest::newRow("trail, administrator") << int(FormCommand::Trail) << "mnuTrail" << 2;
        QTest::newRow("lower readings, administrator") << int(FormCommand::ReadingReview) << "mnuReadingReview" << 2;
        QTest::newRow("collector's day, ordinary user") << int(FormCommand::DayClosing) << "mnuDayClosing" << 3;
    }
    void refusedBelowTheirLevel()
    {
        QFETCH(int, command);
        QFETCH(QString, entry);
        QFETCH(int, level);
        login(level, QStringLiteral("张红"));
        const QString refusal = QStringLiteral("权限不足,无法完成此动作!");
        // The menu road: one refusal message, and no form.
        m_window->findChild<QAction*>(entry)->trigger();
        QCOMPARE(messages(), QStringList {refusal});
        // The other road, opening the form by its command, is refused with the same message and
        // leaves no form open.
        QVERIFY(!m_window->openForm(FormCommand(command)));
        QCOMPARE(messages(), QStringList {refusal});
        QVERIFY(!m_window->openedForm(FormCommand(command)));
        // A refusal writes no month closing.
        QCOMPARE(m_db->count(QStringLiteral("tblMonthClose")), 0);
    }

    // The trail narrowed to a receipt and to a household; a change from outside the program is
    // marked so; the list goes to a spreadsheet.
    void trailByReceiptAndHousehold()
    {
        // The payments are taken by the collector so the trail names her and this workstation for
        // them.
        login(2, QStringLiteral("张红"));
        takePayment(1, 10000, QStringLiteral("张红"));
        takePayment(2, 2000, QStringLiteral("张红"));
        login(1, QStringLiteral("admin"));
        // Voided by the super administrator, so the latest change to the second household is hers.
        Payments::voidPayment(clsCurrentDb::shared(), paymentNumbered(*m_db, QStringLiteral("2026-000002")),
            QStringLiteral("重复收款"), QStringLiteral("admin"), kNow);
        // Changed straight in the table, so the trail must mark the change as made outside the
        // program.
        m_db->exec(QStringLiteral("UPDATE tblSubject SET 单价 = 3 WHERE ID = 1"));

        auto* form = open<frmTrail>("mnuTrail");
        QVERIFY(form);
        // No dates chosen means the trail is not limited by date.
        QVERIFY(form->DTPickerFrom()->isEmpty() && form->DTPickerTo()->isEmpty());
        const int all = form->dg()->model()->rowCount();
        QVERIFY(all > 0);
        QCOMPARE(form->lblCount()->text(), QStringLiteral("共 %1 条记录").arg(all));
        // The latest first: the price changed from outside.
        QCOMPARE(columnOf(form->dg(), QStringLiteral("类别")).value(0), QStringLiteral("收费项目"));
        QCOMPARE(columnOf(form->dg(), QStringLiteral("程序外")).value(0), QStringLiteral("程序外"));
        // The change shows the old and new price.
        QVERIFY2(columnOf(form->dg(), QStringLiteral("内容")).value(0).contains(QStringLiteral("单价: 2.5 → 3")),
            qPrintable(columnOf(form->dg(), QStringLiteral("内容")).value(0)));

        form->txtReceipt()->setText(QStringLiteral("2026-000001"));
        press(form->queryButton());
        const QStringList receipts = columnOf(form->dg(), QStringLiteral("收据号"));
        QVERIFY(!receipts.isEmpty());
        // Narrowed to one receipt, every row names that receipt.
        QCOMPARE(receipts.count(QStringLiteral("2026-000001")), receipts.size());
        const QStringList kinds = columnOf(form->dg(), QStringLiteral("类别"));
        // Both the payment and its lines are recorded, with the household, the user and the
        // workstation on each row.
        QVERIFY2(kinds.contains(QStringLiteral("收款")) && kinds.contains(QStringLiteral("收款明细")),
            qPrintable(kinds.join(u',')));
        QCOMPARE(columnOf(form->dg(), QStringLiteral("住户")).count(QStringLiteral("0001 张三")), receipts.size());
        QCOMPARE(columnOf(form->dg(), QStringLiteral("用户")).count(QStringLiteral("张红")), receipts.size());
        QCOMPARE(columnOf(form->dg(), QStringLiteral("工作站")).count(QStringLiteral("收费处一号机")), receipts.size());
        // These rows came through the program, so none is marked as made outside it.
        QCOMPARE(columnOf(form->dg(), QStringLiteral("程序外")).count(QString()), receipts.size());

        form->txtReceipt()->clear();
        form->txtOwner()->setText(QStringLiteral("0002"));
        press(form->queryButton());
        const QStringList households = columnOf(form->dg(), QStringLiteral("住户"));
        QVERIFY(!households.isEmpty());
        // Narrowed to a household, every row is that household's.
        QCOMPARE(households.count(QStringLiteral("0002 李四")), households.size());
        // The void, by the super administrator, is the latest.
        QCOMPARE(columnOf(form->dg(), QStringLiteral("操作")).value(0), QStringLiteral("修改"));
        QCOMPARE(columnOf(form->dg(), QStringLiteral("用户")).value(0), QStringLiteral("admin"));
        QVERIFY(columnOf(form->dg(), QStringLiteral("内容")).value(0).contains(QStringLiteral("重复收款")));
        QVERIFY(columnOf(form->dg(), QStringLiteral("收据号")).contains(QStringLiteral("2026-000002")));

        // One kind of record only: the items, their prices as set up and as changed.
        form->txtOwner()->clear();
        form->comTable()->setCurrentIndex(form->comTable()->findText(QStringLiteral("收费项目")));
        press(form->queryButton());
        // Every trail row for the items table, as set up by the seed and as changed above.
        const int items = m_db->count(QStringLiteral("tblTrail"), QStringLiteral("TableName = 'tblSubject'"));
        QVERIFY(items > 0);
        QCOMPARE(form->dg()->model()->rowCount(), items);
        QCOMPARE(columnOf(form->dg(), QStringLiteral("类别")).count(QStringLiteral("收费项目")), items);

        // Printing the trail writes a spreadsheet and opens it through the fake desktop, with no
        // message.
        press(form->printButton());
        QCOMPARE(messages(), QStringList());
        QCOMPARE(m_fakes.desktop->opened.size(), 1);
        QVERIFY(QFileInfo(m_fakes.desktop->opened.first()).fileName().startsWith(QStringLiteral("操作记录_")));
        // One sheet row per listed record, plus the heading row: with 5 records the sheet has 6
        // rows.
        QCOMPARE(FileBytes::sheetRows(m_fakes.desktop->opened.first()), items + 1);

        // The trail is dated by the database's own clock. Dates the wrong way round are refused,
        // the list staying as it was; a range after today finds nothing, one up to today all.
        const QDate today = QDate::currentDate();
        form->DTPickerFrom()->setValue(today);
        form->DTPickerTo()->setValue(today.addDays(-1));
        press(form->queryButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("开始日期不能晚于结束日期!")});
        // The refused query leaves the items-only list in place.
        QCOMPARE(form->dg()->model()->rowCount(), items);
        // Index 0 brings back every kind of record for the date checks that follow.
        form->comTable()->setCurrentIndex(0);
        form->DTPickerFrom()->setValue(today.addDays(1));
        form->DTPickerTo()->clear();
        press(form->queryButton());
        // Nothing is dated after today, so the list and the count are empty.
        QCOMPARE(form->dg()->model()->rowCount(), 0);
        QCOMPARE(form->lblCount()->text(), QStringLiteral("共 0 条记录"));
        form->DTPickerFrom()->clear();
        form->DTPickerTo()->setValue(today);
        press(form->queryButton());
        // Up to today finds every record the first query found.
        QCOMPARE(form->dg()->model()->rowCount(), all);
        QVERIFY(messages().isEmpty());
    }

    // A lower reading is listed for review; marked as a meter change it is billed as a new meter's
    // first reading and leaves the list, unless its month is closed.
    void lowerReadingMarked_data()
    {
        // Whether the month of the lower reading is closed before it is marked.
        QTest::addColumn<bool>("aprilClosed");
        QTest::newRow("open month") << false;
        QTest::newRow("closed month") << true;
    }
    void lowerReadingMarked()
    {
        QFETCH(bool, aprilClosed);
        // 张三's water: 100, 110, 125 from January to March, then 105 in April.
        FeeEntry::Charge charge;
        charge.memberId = 1;
        charge.subjectId = 1;
        // 105 follows 125 in March, so this reading is lower than the last one.
        charge.count = 105;
        charge.date = QDate(2026, 4, 5);
        charge.collector = QStringLiteral("李强");
        QCOMPARE(int(FeeEntry::write(charge).outcome), int(FeeEntry::Outcome::Recorded));
        // The highest account ID is the row just written, kept to read its meter change flag
        // later.
        const qint64 april = m_db->exec(QStringLiteral("SELECT max(ID) FROM tblAccount")).toLongLong();
        if (aprilClosed)
            QCOMPARE(int(MonthClosing::close(clsCurrentDb::shared(), QDate(2026, 4, 1), kNow)), int(MonthClosing::Outcome::Done));

        auto* form = open<frmReadingReview>("mnuReadingReview");
        QVERIFY(form);
        QCOMPARE(form->dg()->model()->rowCount(), 1);
        QCOMPARE(columnOf(form->dg(), QStringLiteral("名字")), QStringList {QStringLiteral("张三")});
        QCOMPARE(columnOf(form->dg(), QStringLiteral("收费项目")), QStringList {QStringLiteral("水费")});
        QCOMPARE(columnOf(form->dg(), QStringLiteral("月份")), QStringList {QStringLiteral("2026-04")});
        QCOMPARE(columnOf(form->dg(), QStringLiteral("本次读数")), QStringList {QStringLiteral("105")});
        QCOMPARE(columnOf(form->dg(), QStringLiteral("上次读数")), QStringList {QStringLiteral("125")});
        // The lower reading is billed as minus 20 units at 2.50, so 50.00 is taken back.
        QCOMPARE(columnOf(form->dg(), QStringLiteral("冲抵金额")), QStringList {QStringLiteral("50.00")});
        QCOMPARE(form->lblCount()->text(), QStringLiteral("共 1 个读数待核对"));

        // The mark button acts on the selected row.
        form->dg()->selectRow(0);
        m_fakes.dialogs->answerMessage(6);
        press(form->markButton());
        const QStringList shown = messages();
        // The question names the household, the reading with the one before it, and what marking
        // it changes.
        QCOMPARE(shown.value(0),
            QStringLiteral("把 0001 张三(1号楼 101) 2026年4月水费的读数 105(上次 125)标为换表吗?标为换表后,这个读数作为新表的"
                           "第一个读数计费,这一户的账单和欠费随之改变。"));
        // The member's last ledger entry is this charge, read after the mark to see how it is
        // billed.
        const std::optional<qint64> amount = ChargeLedger::ofMember(clsCurrentDb::shared(), 1).last().amount;
        if (aprilClosed) {
            QCOMPARE(shown.value(1), QStringLiteral("标为换表失败:2026年4月已月结,不能再修改。"));
            QCOMPARE(form->dg()->model()->rowCount(), 1);
            // The closed month is not changed: the row keeps its flag at 0 and the charge its
            // minus 50.00.
            QCOMPARE(m_db->exec(QStringLiteral("SELECT NewMeter FROM tblAccount WHERE ID = ?"), {april}).toInt(), 0);
            QCOMPARE(amount.value_or(0), qint64(-5000));
        } else {
            QCOMPARE(shown.value(1), QStringLiteral("0001 张三(1号楼 101) 2026年4月水费的读数 105 已标为换表。"));
            // Marked, the reading leaves the list, the list says there is nothing to check, and
            // the mark button is disabled.
            QCOMPARE(form->dg()->model()->rowCount(), 0);
            QCOMPARE(form->lblCount()->text(), QStringLiteral("没有待核对的读数。"));
            QVERIFY(!form->markButton()->isEnabled());
            // Billed as a first reading: 105 at 2.50.
            QCOMPARE(amount.value_or(0), qint64(26250));
        }
        // Each case shows the question and then one outcome message.
        QCOMPARE(shown.size(), 2);
    }
};

} // namespace closingwindows

ESTATE_TEST_MAIN(tst_closingwindows, closingwindows::tst_ClosingWindows)
#include "tst_closingwindows.moc"
