/*
 * Drives the four money windows of the main MDI window (payment entry, arrears, bills and
 * collection) through their menu actions, against a freshly seeded small-estate database. Each
 * test checks what the grids and labels show, which message boxes came up, what was written to the
 * tables and what was printed. init() installs fake dialogs, clock and desktop, a RecordingOutput
 * in place of the print preview and a ScriptedForms in place of the small forms, then seeds the
 * database and builds the main window. cleanup() fails the test if any form or dialog came up
 * unscripted, then tears everything down. Answers to boxes and forms are queued before the click
 * that shows them. Printed documents become PDFs in a per-test folder and are read back as text.
 */
#include "PdfReading.h"
#include "SmallEstate.h"

#include <AccessCode.h>
#include <Balances.h>
#include <Deposits.h>
#include <FakeSeams.h>
#include <FileBytes.h>
#include <FormDialog.h>
#include <Forms.h>
#include <LoginState.h>
#include <MainWindows.h>
#include <MonthClosing.h>
#include <OpenChargesModel.h>
#include <PageDocument.h>
#include <Payments.h>
#include <Printing.h>
#include <RecordsetModel.h>
#include <SpreadsheetExport.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <Typing.h>
#include <clsCurrentDb.h>
#include <frmArrears.h>
#include <frmBills.h>
#include <frmCollection.h>
#include <frmPayment.h>
#include <mdiFrm.h>

#include <QAccessible>
#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Stands in for the print preview: every document shown is written to a PDF of its own, and the
// clerk prints it (or closes the preview) as told.
class RecordingOutput : public Printing::Output
{
public:
    // Every PDF of this recorder is written into folder, which init() points at the per-test
    // temporary directory so the files go when the test ends.
    explicit RecordingOutput(QString folder)
        : m_folder(std::move(folder))
    {
    }
    // The file is numbered by how many documents came before it, so the first is shown1.pdf and
    // the second shown2.pdf. A failed write calls qFatal, which ends the whole run rather than one
    // test. The return value tells the window whether the clerk printed. Tests set prints to false
    // to act as closing the preview, and tickedCharges checks that tblReceiptPrint then stays
    // empty.
    bool preview(QWidget*, const PageDocument& document) override
    {
        const QString path = QDir(m_folder).filePath(QStringLiteral("shown%1.pdf").arg(shown.size() + 1));
        QString error;
        if (!PageOutput::writePdf(document, path, &error))
            qFatal("%s", qPrintable(error));
        // shown and titles are appended together, so index i of each names the same document;
        // tests compare titles and read shown[i] as a pair.
        shown << path;
        titles << document.title();
        return prints;
    }
    // Records the name the window suggested and answers with savedAs. billsWindow sets savedAs
    // without an extension and finds the file at savedAs plus .pdf, so the extension is added
    // after this returns.
    QString pdfPath(QWidget*, const QString& suggested) override
    {
        offered << suggested;
        return savedAs;
    }
    QStringList shown; // the PDF of each document shown
    QStringList titles;
    QStringList offered;
    // Empty until a test sets it.
    QString savedAs;
    // True by default, so every preview counts as printed unless a test says otherwise before the
    // click.
    bool prints = true;

private:
    QString m_folder;
};

// Stands in for the small forms of 收费登记: each form shown is recorded with what it offered, and
// answered with the next scripted answers (the fields named are typed over, the others kept as
// offered), or cancelled. A form without a scripted answer is recorded as unexpected.
class ScriptedForms : public Forms::Asker
{
public:
    // The form is copied into shown before any answer is applied, so shown keeps the values as
    // offered. That is how refundOfTheBalance sees the whole balance, 100.00, offered in
    // txtRefundAmount although 30.5 was typed. An empty queue records the form name as unexpected
    // and returns false, as a cancel would, and cleanup() then fails the test. A queued nullopt
    // also returns false. Otherwise each typed field is set and true is returned.
    bool ask(QWidget*, Forms::Form& form) override
    {
        shown << form;
        if (m_answers.isEmpty()) {
            unexpected << form.name;
            return false;
        }
        // takeFirst consumes answers in the order they were queued. refundRefused queues one
        // answer and then a cancel: the window refuses the first, shows the form again, and the
        // cancel ends it.
        const std::optional<QHash<QString, QString>> answer = m_answers.takeFirst();
        if (!answer)
            return false;
        // A key the form has no field for is recorded as unexpected but still passed to setValue,
        // so the test fails at cleanup rather than here.
        for (auto typed = answer->cbegin(); typed != answer->cend(); ++typed) {
            bool known = false;
            for (const Forms::Field& f : form.fields)
                known = known || f.name == typed.key();
            if (!known)
                unexpected << form.name + QStringLiteral(" has no field ") + typed.key();
            form.setValue(typed.key(), typed.value());
        }
        return true;
    }
    void answer(const QHash<QString, QString>& typed) { m_answers << typed; }
    void cancel() { m_answers << std::nullopt; }

    // Copies of every form asked, in order, holding what each offered before the answer was typed
    // over it.
    QList<Forms::Form> shown;
    QStringList unexpected;

private:
    // A nullopt entry stands for the clerk pressing cancel on that form.
    QList<std::optional<QHash<QString, QString>>> m_answers;
};

// Looks the column up by its visible heading text and returns each row's display string. If
// several columns share the heading, their rows are appended one column after the other. A null
// model or an unknown heading gives an empty list, which a QCOMPARE against the expected rows
// reports as a mismatch.
QStringList column(const QTableView* grid, const QString& heading)
{
    QStringList out;
    const QAbstractItemModel* model = grid->model();
    for (int c = 0; model && c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() != heading)
            continue;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, c).data().toString();
    }
    return out;
}

// Checks the button is enabled and visible first, with its text as the failure message, because a
// mouse click on a disabled button silently does nothing. As with any QVERIFY in a helper, a
// failure returns from click only; the calling test is already marked failed.
void click(QPushButton* button)
{
    QVERIFY2(button->isEnabled() && button->isVisible(), qPrintable(button->text()));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Only an exact item text matches. On a miss the current selection is left as it was and false is
// returned, so callers wrap it in QVERIFY or qFatal. setCurrentIndex emits currentIndexChanged,
// and the tests rely on the windows reacting to it, for example by loading the household when its
// room is picked.
bool pick(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

} // namespace

// The four money windows in the main window, opened from the 费用管理 menu and driven as a clerk
// drives them, over the small estate.
class tst_MoneyWindows : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // The system temp path, taken once in initTestCase() before init() points TMPDIR at a test
    // folder. Without it QDir::tempPath() would return the previous test's folder and each new
    // folder would nest inside the last.
    QString m_base;
    // Resetting it removes the folder together with every PDF and export the test left there.
    std::unique_ptr<QTemporaryDir> m_temp;
    // Seeded by init() and made the shared database that the windows and clsCurrentDb::shared()
    // use.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<mdiFrm> m_window;
    // Non-owning: init() moves the recorder and the scripted forms into Printing and Forms and
    // keeps these pointers, which the tests use only between init() and cleanup().
    RecordingOutput* m_printer = nullptr;
    ScriptedForms* m_forms = nullptr;

    // Finds the menu action by its object name, triggers it, and processes events so the subwindow
    // exists before it is looked up. A missing entry ends the run through qFatal. The window is
    // then found by type only, so a null return means it did not open, which several tests check
    // with QVERIFY.
    template <typename T> T* open(const char* entry)
    {
        auto* action = m_window->findChild<QAction*>(QLatin1String(entry));
        if (!action)
            qFatal("no menu entry %s", entry);
        action->trigger();
        QApplication::processEvents();
        return m_window->findChild<T*>();
    }

    // Level 1 logs in as admin and any other level as 张红. The data rows of the tests use 1 for
    // super administrator, 2 for administrator and 3 for ordinary user. The level is stored as a
    // string. Tests that change level for a window already open close it and open it again first.
    void login(int level)
    {
        LoginState::CurrentUserLevel = QString::number(level);
        LoginState::CurrentUserName = level == 1 ? QStringLiteral("admin") : QStringLiteral("张红");
        // As the login tells the database who is working, for the records it keeps.
        clsCurrentDb::setWorker(LoginState::CurrentUserName, QStringLiteral("前台"));
    }

    // The building is picked before the room because the room list is filled from the chosen
    // building. A building or room not offered ends the run through qFatal, since every test that
    // calls this needs the household.
    frmPayment* openHousehold(const QString& building, const QString& room)
    {
        auto* form = open<frmPayment>("mnuPayment");
        if (!form || !pick(form->comCategory(), building) || !pick(form->comSubCategory(), room))
            qFatal("household not found");
        return form;
    }

    // A payment taken as the payment window takes it, dated and paid as told.
    void pay(qint64 member, qint64 cents, const QDate& paidOn, const QString& method, bool prepayOnly = false)
    {
        clsCurrentDb& db = clsCurrentDb::shared();
        Payments::Request r;
        r.member = member;
        r.amount = cents;
        r.prepayOnly = prepayOnly;
        // owedSeen is summed from each open charge of the member as it stands now, so the request
        // carries the figure the payment window would have shown.
        for (const ChargeDue& c : ChargeLedger::openOf(db, member))
            r.owedSeen += c.owed();
        r.paidOn = paidOn;
        r.method = method;
        r.collector = QStringLiteral("张红");
        // The same moment as the fake clock set in init(), so payments made here and those made
        // through the window share one today.
        r.now = QDateTime(SMALL_ESTATE_TODAY, QTime(10, 0, 0));
        // This helper only prepares data for a test, so a refused payment ends the run through
        // qFatal rather than failing a check.
        if (Payments::record(db, r).outcome != Payments::Outcome::Recorded)
            qFatal("payment not recorded");
    }

    // Returning and clearing together means each QCOMPARE sees only the boxes shown since the
    // previous call. An unrelated earlier message would otherwise shift the expected list.
    QStringList messages()
    {
        const QStringList out = m_fakes.dialogs->messages();
        m_fakes.dialogs->clear();
        return out;
    }

private slots:
    void initTestCase()
    {
        // Closing subwindows and dialogs must not end the application's event loop between tests.
        QApplication::setQuitOnLastWindowClosed(false);
        m_base = QDir::tempPath();
        // If this fails in initTestCase, Qt runs none of the test functions, since every receipt
        // check reads PDF text.
        QVERIFY2(PdfReading::available(), "poppler-utils is not installed (scripts/setup)");
    }

    void init()
    {
        // Each test's files (exports, printed pages) in a folder of its own.
        m_temp.reset();
        // The previous folder is removed by the reset above before a new one is made under the
        // real temp path. TMPDIR then sends the exports and temporary files of the code under test
        // into it.
        m_temp = std::make_unique<QTemporaryDir>(m_base + QStringLiteral("/money-XXXXXX"));
        qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
        SpreadsheetExport::setProgressDelay(0);
        // The fakes are installed before the database and the window exist, so anything shown
        // while seeding or opening goes to them. The clock is pinned to today at 10:00.
        m_fakes = Fakes::install();
        m_fakes.clock->when = QDateTime(SMALL_ESTATE_TODAY, QTime(10, 0, 0));
        // The recorder and the scripted forms are installed before the window is built; the window
        // then shows its previews and forms through them.
        auto printer = std::make_unique<RecordingOutput>(m_temp->path());
        m_printer = printer.get();
        Printing::install(std::move(printer));
        auto forms = std::make_unique<ScriptedForms>();
        m_forms = forms.get();
        Forms::install(std::move(forms));
        // Seeded first, then made shared, so the windows opened later find the small estate
        // already in place.
        m_db = std::make_unique<TestDatabase>();
        seedSmallEstate(*m_db);
        m_db->useAsShared();
        // Every test starts as administrator 张红 unless it logs in again.
        login(2);
        // Pairs each of the four form commands with a factory for its window; the main window is
        // built from this list.
        WindowList windows {
            {FormCommand::Payment, [] { return new frmPayment; }},
            {FormCommand::Arrears, [] { return new frmArrears; }},
            {FormCommand::Bills, [] { return new frmBills; }},
            {FormCommand::Collection, [] { return new frmCollection; }},
        };
        m_window = std::make_unique<mdiFrm>(windows);
        // The window must really be shown at a fixed size. tickColumn needs a non-empty visual
        // rectangle for a grid cell, and click() checks visibility.
        MainWindows::showActive(m_window.get(), 1200, 800);
    }

    // The unexpected lists are checked before anything is destroyed, so a box or form that
    // appeared without a scripted answer fails the test that caused it. The main window goes
    // before the shared database is released, and that before the test database is destroyed.
    // Uninstalling the recorder and forms, clearing the login and the database's worker leaves the
    // next init() starting from nothing.
    void cleanup()
    {
        QVERIFY2(m_fakes.dialogs->unexpected.isEmpty(), qPrintable(m_fakes.dialogs->unexpected.join(u'|')));
        QVERIFY2(m_forms->unexpected.isEmpty(), qPrintable(m_forms->unexpected.join(u'|')));
        m_window.reset();
        clsCurrentDb::releaseShared();
        m_db.reset();
        Printing::install(nullptr);
        Forms::install(nullptr);
        LoginState::CurrentUserLevel.clear();
        LoginState::CurrentUserName.clear();
        clsCurrentDb::setWorker(QString(), QString());
    }

    // With a rule for 卫生费 (due on the charge's day, 千分之三 a day: 0.03 a day on 10.00), 李四's
    // two charges carry their late fees to the payment's day (20 May): 7 Feb–20 May 103 days,
    // 7 Mar–20 May 75 days. A super administrator waives part of one; the payment pays the charges
    // and their late fees, and the receipt lists the late fees apart.
    void lateFeePaidWithItsCharge()
    {
        // The rule row is inserted before the window opens, so the late fees are worked out when
        // the household's charges are first listed.
        m_db->exec(QStringLiteral("INSERT INTO tblFeeRule (SubjectID, EffectiveFrom, DailyRate) VALUES (2, "
                                  "'2026-01-01 00:00:00', 3000)"));
        // Waiving a late fee needs a super administrator, as the comment above says.
        login(1);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("102"));
        // Each line's 实收金额 is its charge plus its late fee: 10.00 + 3.09 = 13.09 and 10.00 + 2.25
        // = 12.25. The amount offered is their sum, 25.34.
        QCOMPARE(column(form->dgCharges(), QStringLiteral("欠费金额")), QStringList({"10.00", "10.00"}));
        QCOMPARE(column(form->dgCharges(), QStringLiteral("滞纳金")), QStringList({"3.09", "2.25"}));
        QCOMPARE(column(form->dgCharges(), QStringLiteral("实收金额")), QStringList({"13.09", "12.25"}));
        QCOMPARE(column(form->dgCharges(), QStringLiteral("收费规则")).first(), QStringLiteral("滞纳金每日千分之三"));
        QCOMPARE(form->txtAmount()->text(), QStringLiteral("25.34"));

        // The waiver applies to the current row, so the first charge, the one with 3.09 of late
        // fee, is made current before the click.
        form->dgCharges()->setCurrentIndex(form->charges()->index(0, 1));
        // Two input answers are queued in the order the window asks: first the amount to waive,
        // then the reason.
        m_fakes.dialogs->answerInput(QStringLiteral("1.09"));
        m_fakes.dialogs->answerInput(QStringLiteral("经理批准"));
        click(form->waiveLateFeeButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("已减免卫生费 2026-02 的滞纳金 1.09 元。")});
        // 3.09 - 1.09 leaves 2.00 of late fee, 优惠 shows the 1.09, and the amount offered drops
        // from 25.34 to 24.25.
        QCOMPARE(column(form->dgCharges(), QStringLiteral("滞纳金")), QStringList({"2.00", "2.25"}));
        QCOMPARE(column(form->dgCharges(), QStringLiteral("优惠")), QStringList({"1.09", "0.00"}));
        QCOMPARE(column(form->dgWaivers(), QStringLiteral("类别")), QStringList {QStringLiteral("减免滞纳金")});
        QCOMPARE(form->txtAmount()->text(), QStringLiteral("24.25"));

        // The receipt total in capitals is 24.25. The late fees are stored apart from the charges:
        // 2.00 + 2.25 makes 425 cents in tblLateFeeLine, while tblPaymentLine holds only the two
        // 10.00 charges, 2000 cents. Amounts in the tables are in cents.
        click(form->payButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收款成功,收据号:2026-000001")});
        const QString receipt = PdfReading::text(m_printer->shown.first(), 1).simplified();
        QVERIFY2(receipt.contains(QStringLiteral("卫生费滞纳金")) && receipt.contains(QStringLiteral("人民币 贰拾肆元贰角伍分")),
            qPrintable(receipt));
        QCOMPARE(form->charges()->rowCount(), 0);
        QCOMPARE(m_db->exec(QStringLiteral("SELECT sum(Amount) FROM tblLateFeeLine")).toLongLong(), qint64(425));
        QCOMPARE(m_db->exec(QStringLiteral("SELECT sum(Amount) FROM tblPaymentLine")).toLongLong(), qint64(2000));
    }

    // A payment of part of what is owed, taken as the clerk takes it: the receipt is printed at
    // once, the charges paid leave the list, the rest of the third stays owed.
    void paymentWithReceipt()
    {
        // 张三's seven open charges total 445.10. The amount box starts at that total, the collector
        // at the logged-in user and the way of paying at 现金.
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        QCOMPARE(form->comMember()->currentText(), QStringLiteral("0001 张三 (1号楼 101)"));
        QCOMPARE(form->charges()->rowCount(), 7);
        QVERIFY(form->lblTotal()->text().contains(QStringLiteral("445.10")));
        QCOMPARE(form->txtAmount()->text(), QStringLiteral("445.10"));
        QCOMPARE(form->txtCollector()->text(), QStringLiteral("张红"));
        QCOMPARE(form->comMethod()->currentText(), QStringLiteral("现金"));
        QVERIFY(!form->lblReadOnly()->isVisible());

        typeInto(form->txtAmount(), QStringLiteral("300"));
        // The way of paying is typed into the editable box rather than picked, and the stored
        // record shows it as typed.
        form->comMethod()->setEditText(QStringLiteral("银行转账"));
        click(form->payButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收款成功,收据号:2026-000001")});
        // The document title carries the receipt number. The first receipt is 2026-000001 because
        // the seed holds no payment.
        QCOMPARE(m_printer->titles, QStringList {QStringLiteral("收据_2026-000001")});
        const QString receipt = PdfReading::text(m_printer->shown.first(), 1).simplified();
        QVERIFY2(
            receipt.contains(QStringLiteral("人民币 叁佰元整")) && !receipt.contains(QStringLiteral("补打")),
            qPrintable(receipt));
        // One row per print: one after the first print, and two after the reprint below.
        QCOMPARE(m_db->count(QStringLiteral("tblReceiptPrint")), 1);
        QCOMPARE(m_db->exec(QStringLiteral("SELECT Method || '/' || Collector FROM tblPayment")).toString(),
            QStringLiteral("银行转账/张红"));

        // 300.00 paid two charges in full and part of the third, leaving 5 rows and 445.10 - 300 =
        // 145.10 offered for the next payment.
        QCOMPARE(form->charges()->rowCount(), 5);
        QCOMPARE(column(form->dgCharges(), QStringLiteral("欠费金额")),
            QStringList({"62.60", "25.00", "10.00", "37.50", "10.00"}));
        QCOMPARE(form->txtAmount()->text(), QStringLiteral("145.10"));
        QCOMPARE(column(form->dgReceipts(), QStringLiteral("收据号")),
            QStringList {QStringLiteral("2026-000001")});
        QCOMPARE(column(form->dgReceipts(), QStringLiteral("金额")), QStringList {QStringLiteral("300.00")});

        // Printed again, it says so.
        form->dgReceipts()->selectRow(0);
        // The reprint needs a receipt row selected, and the second PDF must carry the 补打 mark that
        // the first lacked.
        click(form->reprintButton());
        QCOMPARE(m_printer->shown.size(), 2);
        QVERIFY(PdfReading::text(m_printer->shown[1], 1).contains(QStringLiteral("补打")));
        QCOMPARE(m_db->count(QStringLiteral("tblReceiptPrint")), 2);
    }

    // Ticked charges are paid, oldest first, and nothing else; the amount follows the ticks.
    void tickedCharges()
    {
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        OpenChargesModel* model = form->charges();
        // Row 6 is ticked before row 4, so paying oldest first is tested against the order of
        // ticking. The two ticked charges make 20.00.
        QVERIFY(model->setData(model->index(6, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model->setData(model->index(4, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(form->txtAmount()->text(), QStringLiteral("20.00"));
        // 15.00 is less than what is ticked: the oldest ticked charge is paid in full and the
        // other gets 5.00, giving 1000 and 500 in the lines below, with no line for any unticked
        // charge.
        typeInto(form->txtAmount(), QStringLiteral("15"));
        m_printer->prints = false;
        click(form->payButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收款成功,收据号:2026-000001")});
        // The preview was closed without printing: the next print is the first.
        QCOMPARE(m_db->count(QStringLiteral("tblReceiptPrint")), 0);
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT group_concat(AccountID || ':' || Amount) FROM tblPaymentLine"))
                .toString(),
            QStringLiteral("5:1000,7:500"));
    }

    // Each row gives a typed amount and the one message it must bring: a word instead of a number,
    // three decimals, and zero.
    void refusedAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a sum") << "三百"
                                   << "“收款金额”必须是数字,例如 120.50,请重新输入!";
        QTest::newRow("a third decimal") << "1.005"
                                         << "“收款金额”最多只能有 2 位小数,例如 120.50,请重新输入!";
        QTest::newRow("nothing") << "0"
                                 << "收款金额必须大于零!";
    }
    // A refused amount writes no payment and shows no preview, and only the one message comes up.
    void refusedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        typeInto(form->txtAmount(), typed);
        click(form->payButton());
        QCOMPARE(messages(), QStringList {message});
        QCOMPARE(m_db->count(QStringLiteral("tblPayment")), 0);
        QVERIFY(m_printer->shown.isEmpty());
    }

    // Finds by part of a name first, then by an owner number. 赵六 has no room, so his entry has no
    // building and room in brackets. A search with no match shows the not-found message and
    // nothing else.
    void findByOwner()
    {
        auto* form = open<frmPayment>("mnuPayment");
        typeInto(form->txtFind(), QStringLiteral("李"));
        click(form->findButton());
        QCOMPARE(form->comMember()->currentText(), QStringLiteral("0002 李四 (1号楼 102)"));
        QCOMPARE(form->charges()->rowCount(), 2);
        typeInto(form->txtFind(), QStringLiteral("0004"));
        click(form->findButton());
        QCOMPARE(form->comMember()->currentText(), QStringLiteral("0004 赵六"));
        typeInto(form->txtFind(), QStringLiteral("钱"));
        click(form->findButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("没有找到这个业主编号或名字的住户。")});
    }

    // Found by owner number or name, the household's building and room show in their fields,
    // whatever they showed before; one without a room leaves them empty.
    void findShowsTheHouseholdsPlace_data()
    {
        // rooms is the whole list the room box offers after the find; for the household without a
        // room it is empty.
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("building");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QStringList>("rooms"); // the room list offered
        QTest::newRow("another building") << "0003"
                                          << "0003 王五 (2号楼 101)"
                                          << "2号楼"
                                          << "101" << QStringList {"101"};
        QTest::newRow("another room of the building") << "0001"
                                                      << "0001 张三 (1号楼 101)"
                                                      << "1号楼"
                                                      << "101" << QStringList {"101", "102"};
        QTest::newRow("by name") << "王"
                                 << "0003 王五 (2号楼 101)"
                                 << "2号楼"
                                 << "101" << QStringList {"101"};
        QTest::newRow("no room") << "0004"
                                 << "0004 赵六"
                                 << ""
                                 << "" << QStringList {};
    }
    void findShowsTheHouseholdsPlace()
    {
        QFETCH(QString, find);
        QFETCH(QString, member);
        QFETCH(QString, building);
        QFETCH(QString, room);
        QFETCH(QStringList, rooms);
        // Starts every row from 1号楼 102, so each find must move the building and room boxes away
        // from what they showed, or refill the room list of the same building.
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("102"));
        QCOMPARE(form->comMember()->currentText(), QStringLiteral("0002 李四 (1号楼 102)"));
        typeInto(form->txtFind(), find);
        click(form->findButton());
        QCOMPARE(form->comMember()->currentText(), member);
        QCOMPARE(form->comCategory()->currentText(), building);
        QCOMPARE(form->comSubCategory()->currentText(), room);
        // The room list is read item by item, so a list left over from the previous building would
        // show as a mismatch.
        QStringList offered;
        for (int i = 0; i < form->comSubCategory()->count(); ++i)
            offered << form->comSubCategory()->itemText(i);
        QCOMPARE(offered, rooms);
        // The household shown is the one found, and stays so.
        QCOMPARE(form->lblHousehold()->text(), member);
        QVERIFY(messages().isEmpty());
    }

    // After a payment dated away from today and paid by 微信, the next household starts with today
    // and the first way of paying. A date away from today is asked about once.
    void dateAndMethodStartAfresh()
    {
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        // The date starts at today. It is set into the past and 微信 is picked so both differ from
        // where a fresh household starts.
        QCOMPARE(form->DTPicker1()->date(), SMALL_ESTATE_TODAY);
        form->DTPicker1()->setDate(QDate(2025, 12, 31));
        QVERIFY(pick(form->comMethod(), QStringLiteral("微信")));
        typeInto(form->txtAmount(), QStringLiteral("100"));
        const QString question = QStringLiteral("收款日期是2025年12月31日,不是今天。确定吗?");

        // 7 is the same answer the 不保存 row of unsavedAmountIsAskedAbout uses: the date question is
        // declined, nothing is written and the chosen date stays.
        m_fakes.dialogs->answerMessage(7);
        click(form->payButton());
        QCOMPARE(messages(), QStringList {question});
        QCOMPARE(m_db->count(QStringLiteral("tblPayment")), 0);
        QCOMPARE(form->DTPicker1()->date(), QDate(2025, 12, 31));

        // Confirmed, then refused for its amount: the date is not asked about again.
        m_fakes.dialogs->answerMessage(6);
        typeInto(form->txtAmount(), QStringLiteral("0"));
        click(form->payButton());
        QCOMPARE(messages(), QStringList({question, QStringLiteral("收款金额必须大于零!")}));
        typeInto(form->txtAmount(), QStringLiteral("100"));
        click(form->payButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收款成功,收据号:2026-000001")});
        QCOMPARE(m_db->exec(QStringLiteral("SELECT Method || '/' || substr(PaidOn, 1, 10) FROM tblPayment"))
                     .toString(),
            QStringLiteral("微信/2025-12-31"));

        // After the payment the date returns to today and the way of paying to 现金, and both stay
        // so when another room is picked.
        QCOMPARE(form->DTPicker1()->date(), SMALL_ESTATE_TODAY);
        QCOMPARE(form->comMethod()->currentText(), QStringLiteral("现金"));
        QVERIFY(pick(form->comSubCategory(), QStringLiteral("102")));
        QCOMPARE(form->comMember()->currentText(), QStringLiteral("0002 李四 (1号楼 102)"));
        QCOMPARE(form->DTPicker1()->date(), SMALL_ESTATE_TODAY);
        QCOMPARE(form->comMethod()->currentText(), QStringLiteral("现金"));
        // Today is taken without a question.
        click(form->payButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收款成功,收据号:2026-000002")});
    }

    // An amount typed and not taken is asked about when the window closes: 保存 takes it (and the
    // receipt is printed), 不保存 closes, 取消 keeps the window with the amount.
    void unsavedAmountIsAskedAbout_data()
    {
        // The numbers are the answers the fake dialogs return to the question: 6 for 保存, 7 for
        // 不保存, 2 for 取消.
        QTest::addColumn<int>("answer");
        QTest::newRow("保存") << 6;
        QTest::newRow("不保存") << 7;
        QTest::newRow("取消") << 2;
    }
    void unsavedAmountIsAskedAbout()
    {
        QFETCH(int, answer);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        // What is owed, put in by the window itself, is nothing typed.
        QCOMPARE(form->txtAmount()->text(), QStringLiteral("445.10"));
        QVERIFY(!form->hasUnsavedWork());
        typeInto(form->txtAmount(), QStringLiteral("300"));
        QVERIFY(form->hasUnsavedWork());
        // A QPointer so that it turns null if the subwindow is deleted. Sending the posted
        // DeferredDelete events carries out any pending deleteLater, so the pointer shows whether
        // the window was really destroyed.
        const QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        QVERIFY(frame);
        m_fakes.dialogs->answerMessage(answer);
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList expected {
            QStringLiteral("输入的收款金额 300 元(0001 张三 (1号楼 101))还没有收款。是否保存这笔收款?")};
        // Only 保存 adds the success message, a payment row and a printed receipt. Only 取消 leaves
        // the frame visible with 300 still typed.
        if (answer == 6)
            expected << QStringLiteral("收款成功,收据号:2026-000001");
        QCOMPARE(messages(), expected);
        QCOMPARE(m_db->count(QStringLiteral("tblPayment")), answer == 6 ? 1 : 0);
        QCOMPARE(m_printer->shown.size(), answer == 6 ? 1 : 0);
        QCOMPARE(frame && frame->isVisible(), answer == 2);
        if (answer == 2)
            QCOMPARE(form->txtAmount()->text(), QStringLiteral("300"));
    }

    // The main window's exit ends the program at once: the question about the amount comes first,
    // and 取消 keeps the program.
    void exitAsksAboutTheAmount()
    {
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        typeInto(form->txtAmount(), QStringLiteral("300"));
        // First 取消: the program must not end and one question is shown. Then 不保存: the question is
        // shown again and the end call is made once, with 0. No payment is written either time.
        m_fakes.dialogs->answerMessage(2);
        m_window->findChild<QAction*>(QStringLiteral("mnu_Exit"))->trigger();
        QCOMPARE(messages().size(), 1);
        QVERIFY(m_fakes.program->endCalls.isEmpty());
        m_fakes.dialogs->answerMessage(7);
        m_window->findChild<QAction*>(QStringLiteral("mnu_Exit"))->trigger();
        QCOMPARE(messages().size(), 1);
        QCOMPARE(m_fakes.program->endCalls, QList<int> {0});
        QCOMPARE(m_db->count(QStringLiteral("tblPayment")), 0);
    }

    // The 选择 box ticks with a click anywhere in its cell, and a screen reader hears what it
    // chooses and whether it is ticked.
    void tickColumn()
    {
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        QTableView* grid = form->dgCharges();
        OpenChargesModel* model = form->charges();
        // Row 2, column 0 is the tick cell of the third charge. Its accessible name is built from
        // the display text of columns 1 and 2 and the amount owed in column 5.
        const QModelIndex cell = model->index(2, 0);
        const QRect rect = grid->visualRect(cell);
        QVERIFY(!rect.isEmpty());
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(table && table->tableInterface());
        QAccessibleInterface* box = table->tableInterface()->cellAt(2, 0);
        QVERIFY(box);
        QCOMPARE(box->text(QAccessible::Name),
            QStringLiteral("选择 %1 %2 欠费 %3")
                .arg(model->index(2, 1).data().toString(), model->index(2, 2).data().toString(),
                    model->index(2, 5).data().toString()));
        QVERIFY(box->state().checkable);
        QVERIFY(!box->state().checked);

        // Clicked once at the cell's centre and once just inside its right edge, so the whole cell
        // toggles and not only the indicator. Each pass ticks and then unticks, so the second
        // point starts unticked again. While ticked, the amount offered equals that one charge.
        for (const QPoint& where : {rect.center(), QPoint(rect.right() - 2, rect.center().y())}) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, where);
            QCOMPARE(model->ticked(), QList<qint64> {model->charges()[2].chargeId});
            QVERIFY(box->state().checked);
            QCOMPARE(box->text(QAccessible::Description), QStringLiteral("已选"));
            QCOMPARE(form->txtAmount()->text(), model->index(2, 5).data().toString());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, where);
            QVERIFY(model->ticked().isEmpty());
            QVERIFY(!box->state().checked);
        }
    }

    // A super administrator chooses one part or three for every receipt printed from then on; an
    // administrator prints as chosen.
    void receiptInThreeParts()
    {
        login(1);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        QVERIFY(form->comReceiptParts()->isEnabled());
        // Item data holds the number of parts; a super administrator starts with 1.
        QCOMPARE(form->comReceiptParts()->currentData().toInt(), 1);
        form->comReceiptParts()->setCurrentIndex(form->comReceiptParts()->findData(3));
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is emitted by hand to make the window save the choice. The stored setting 收据联数
        // must then read 3.
        emit form->comReceiptParts()->activated(form->comReceiptParts()->currentIndex());
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT Value FROM tblSetting WHERE Name = '收据联数'")).toString(),
            QStringLiteral("3"));
        // The window is closed and the deferred delete flushed, so the next open builds a new one
        // under the administrator login.
        m_window->findChild<QMdiSubWindow*>()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_window->findChild<frmPayment*>());

        login(2);
        form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("102"));
        // The administrator's box is disabled but shows the stored 3, and the receipt page carries
        // all three parts: 存根, 记账 and 交款人, with 收款收据 printed three times.
        QVERIFY(!form->comReceiptParts()->isEnabled());
        QCOMPARE(form->comReceiptParts()->currentData().toInt(), 3);
        click(form->payButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收款成功,收据号:2026-000001")});
        const QString receipt = PdfReading::text(m_printer->shown.value(0), 1);
        for (const QString& part : {QStringLiteral("存根"), QStringLiteral("记账"), QStringLiteral("交款人")})
            QVERIFY2(receipt.contains(part), qPrintable(receipt));
        QCOMPARE(receipt.count(QStringLiteral("收款收据")), 3);
    }

    // An ordinary user opens the window from the menu and looks; taking, printing and voiding are
    // not for them.
    void ordinaryUserOnlyLooks()
    {
        // Level 3 sees the same seven charges, but every control that writes is disabled and the
        // read-only label is shown.
        login(3);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        QVERIFY(form);
        QCOMPARE(form->charges()->rowCount(), 7);
        QVERIFY(!form->payButton()->isEnabled());
        QVERIFY(!form->voidButton()->isEnabled());
        QVERIFY(!form->reprintButton()->isEnabled());
        QVERIFY(!form->txtAmount()->isEnabled());
        QVERIFY(!form->txtCollector()->isEnabled());
        QVERIFY(form->lblReadOnly()->isVisible());
        QCOMPARE(form->lblReadOnly()->text(), QStringLiteral("只读:您的权限只能查看收费"));
        QVERIFY(!form->hasUnsavedWork());
        QVERIFY(messages().isEmpty());
    }

    // Only a super administrator voids, with a reason; the receipt stays listed, marked, and its
    // charges are owed again.
    void voiding_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("administrator") << 2;
        QTest::newRow("super administrator") << 1;
    }
    // Both levels take the payment, since an administrator may; only level 1 goes on to void it.
    // For level 2 the check is just that the void button is disabled with the receipt selected.
    void voiding()
    {
        QFETCH(int, level);
        login(level);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("102"));
        click(form->payButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收款成功,收据号:2026-000001")});
        QCOMPARE(form->charges()->rowCount(), 0);
        form->dgReceipts()->selectRow(0);
        if (level != 1) {
            QVERIFY(!form->voidButton()->isEnabled());
            return;
        }
        // Answers in order: 6 confirms the void, then the reason is typed into the input box.
        // shown[1] is therefore the input box that came after the confirmation at index 0.
        m_fakes.dialogs->answerMessage(6);
        m_fakes.dialogs->answerInput(QStringLiteral("收错了住户"));
        click(form->voidButton());
        QCOMPARE(m_fakes.dialogs->shown.value(1).kind, FakeDialogs::Shown::Input);
        QCOMPARE(
            m_fakes.dialogs->shown.value(1).prompt, QStringLiteral("请输入作废收据 2026-000001 的原因:"));
        QCOMPARE(messages(),
            QStringList(
                {QStringLiteral(
                     "确定要作废收据 2026-000001(金额 ¥20.00)吗?作废后,这张收据所收的费用重新计为欠费。"),
                    QStringLiteral("收据 2026-000001 已作废。")}));
        QCOMPARE(column(form->dgReceipts(), QStringLiteral("状态")), QStringList {QStringLiteral("已作废")});
        QCOMPARE(column(form->dgReceipts(), QStringLiteral("作废原因")),
            QStringList {QStringLiteral("收错了住户")});
        // The two 卫生费 charges the receipt paid are owed again. VoidedBy records admin, the level-1
        // user name.
        QCOMPARE(form->charges()->rowCount(), 2);
        QCOMPARE(m_db->exec(QStringLiteral("SELECT VoidedBy FROM tblPayment")).toString(),
            QStringLiteral("admin"));
        // A second voiding says it is done already.
        form->dgReceipts()->selectRow(0);
        // Nothing is queued for this click; the window only says the receipt is already void.
        click(form->voidButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收据 2026-000001 已经作废。")});
    }

    // A payment above what is owed is taken: the clerk is told before, in the total line and in
    // the question, how much goes to the balance; the receipt lists it as a line of its own and
    // shows the balance after it.
    void paymentAboveWhatIsOwed_data()
    {
        // stillOwed counts the rows left in the charges list after the payment.
        QTest::addColumn<QString>("room");
        QTest::addColumn<QList<int>>("ticked"); // rows of the charges ticked
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("receiptLines");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<int>("stillOwed"); // charges listed as owed afterwards
        // Room 102 owes 20.00, so 100 puts 80.00 to the balance and leaves nothing owed. Room 101
        // has one 10.00 charge ticked, so 50.5 puts 40.50 to the balance and six of its seven
        // charges stay owed.
        QTest::newRow("what is owed, and more")
            << "102" << QList<int> {} << "100"
            << "收款金额 ¥100.00 超过欠费 ¥20.00,其中 80.00 元存入预存款。确定收款吗?"
            << QStringList {"卫生费 2026年2月 10.00", "卫生费 2026年3月 10.00", "存入预存款 80.00",
                   "合计 100.00", "人民币 壹佰元整", "预存余额 80.00"}
            << "80.00" << 0;
        QTest::newRow("a charge ticked, and more")
            << "101" << QList<int> {6} << "50.5"
            << "收款金额 ¥50.50 超过所选收费的欠费 ¥10.00,其中 40.50 元存入预存款。确定收款吗?"
            << QStringList {"卫生费 2026年3月 10.00", "存入预存款 40.50", "合计 50.50",
                   "人民币 伍拾元零伍角整", "预存余额 40.50"}
            << "40.50" << 6;
    }
    void paymentAboveWhatIsOwed()
    {
        QFETCH(QString, room);
        QFETCH(QList<int>, ticked);
        QFETCH(QString, typed);
        QFETCH(QString, question);
        QFETCH(QStringList, receiptLines);
        QFETCH(QString, balance);
        QFETCH(int, stillOwed);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), room);
        QVERIFY2(form->lblBalance()->text().startsWith(QStringLiteral("预存余额:¥0.00    押金:¥0.00")),
            qPrintable(form->lblBalance()->text()));
        for (int row : ticked)
            QVERIFY(
                form->charges()->setData(form->charges()->index(row, 0), Qt::Checked, Qt::CheckStateRole));
        typeInto(form->txtAmount(), typed);
        // Cuts out the part of the question from 其中 up to the full stop, such as 其中 80.00 元存入预存款.
        // The total line must say the same before any click.
        const QString goesToBalance = question.mid(question.indexOf(QStringLiteral("其中")),
            question.indexOf(QStringLiteral("。")) - question.indexOf(QStringLiteral("其中")));
        QVERIFY2(form->lblTotal()->text().contains(goesToBalance), qPrintable(form->lblTotal()->text()));

        // Declined, nothing is taken and the amount stays.
        m_fakes.dialogs->answerMessage(7);
        click(form->payButton());
        QCOMPARE(messages(), QStringList {question});
        QCOMPARE(m_db->count(QStringLiteral("tblPayment")), 0);
        QCOMPARE(form->txtAmount()->text(), typed);

        m_fakes.dialogs->answerMessage(6);
        click(form->payButton());
        QCOMPARE(messages(), QStringList({question, QStringLiteral("收款成功,收据号:2026-000001")}));
        const QString receipt = PdfReading::text(m_printer->shown.value(0), 1).simplified();
        for (const QString& line : receiptLines)
            QVERIFY2(receipt.contains(line), qPrintable(line + QStringLiteral(" not in: ") + receipt));
        QVERIFY2(form->lblBalance()->text().startsWith(QStringLiteral("预存余额:¥") + balance),
            qPrintable(form->lblBalance()->text()));
        QCOMPARE(form->charges()->rowCount(), stillOwed);
        // The payment adds one balance move of kind 预存, under the receipt number, whose running
        // balance equals the amount that went to the balance.
        QCOMPARE(
            column(form->dgBalanceMoves(), QStringLiteral("类别")), QStringList {QStringLiteral("预存")});
        QCOMPARE(column(form->dgBalanceMoves(), QStringLiteral("收据/凭证号")),
            QStringList {QStringLiteral("2026-000001")});
        QCOMPARE(column(form->dgBalanceMoves(), QStringLiteral("余额")), QStringList {balance});
    }

    // 仅预存: the whole amount goes to the balance and what is owed stays owed; the receipt has no
    // charge on it, only the prepayment.
    void prepaymentOnly()
    {
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        QVERIFY(form->chkPrepayOnly()->isEnabled());
        // Ticking 仅预存 empties the amount box, since what is owed is no amount for a prepayment.
        QTest::mouseClick(form->chkPrepayOnly(), Qt::LeftButton);
        QVERIFY(form->chkPrepayOnly()->isChecked());
        // What is owed is no amount for a prepayment: it is typed.
        QCOMPARE(form->txtAmount()->text(), QString());
        typeInto(form->txtAmount(), QStringLiteral("1200"));
        QVERIFY2(form->lblTotal()->text().contains(QStringLiteral("本次收款 ¥1200.00 全部存入预存款")),
            qPrintable(form->lblTotal()->text()));
        click(form->payButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收款成功,收据号:2026-000001")});
        const QString receipt = PdfReading::text(m_printer->shown.value(0), 1).simplified();
        for (const QString& line : {QStringLiteral("存入预存款 1200.00"), QStringLiteral("合计 1200.00"),
                 QStringLiteral("人民币 壹仟贰佰元整"), QStringLiteral("预存余额 1200.00")})
            QVERIFY2(receipt.contains(line), qPrintable(line + QStringLiteral(" not in: ") + receipt));
        // 水费 is one of 张三's charges; its absence shows that no charge was put on the receipt. The
        // seven charges stay owed and no payment line is written.
        QVERIFY2(!receipt.contains(QStringLiteral("水费")), qPrintable(receipt));
        QCOMPARE(form->charges()->rowCount(), 7);
        QVERIFY(form->lblBalance()->text().startsWith(QStringLiteral("预存余额:¥1200.00")));
        // The next payment starts afresh: the charges owed, not another prepayment.
        QVERIFY(!form->chkPrepayOnly()->isChecked());
        QCOMPARE(form->txtAmount()->text(), QStringLiteral("445.10"));
        QCOMPARE(m_db->exec(QStringLiteral("SELECT count(*) FROM tblPaymentLine")).toInt(), 0);
    }

    // 退预存款 is a super administrator's: the others see it greyed, saying why. A refund pays back
    // part of the balance under a voucher of its own, printed with the amount in capitals, the
    // reason and the lines to sign.
    void refundOfTheBalance_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("super administrator") << 1;
        QTest::newRow("administrator") << 2;
        QTest::newRow("ordinary user") << 3;
    }
    void refundOfTheBalance()
    {
        QFETCH(int, level);
        // Member 2's 100.00 prepayment is recorded before logging in, so it exists at every level.
        pay(2, 10000, SMALL_ESTATE_TODAY, QStringLiteral("现金"), true);
        login(level);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("102"));
        // Only level 1 may refund. For the others both refund buttons carry a tooltip saying why,
        // and the deposit button is enabled only for the administrator, level 2.
        QCOMPARE(form->refundButton()->isEnabled(), level == 1);
        if (level != 1) {
            QCOMPARE(form->refundButton()->toolTip(), QStringLiteral("只有超级管理员可以退预存款"));
            QCOMPARE(form->depositRefundButton()->toolTip(), QStringLiteral("只有超级管理员可以退押金"));
            QVERIFY(!form->depositRefundButton()->isEnabled());
            QCOMPARE(form->depositButton()->isEnabled(), level == 2);
            return;
        }
        // Only amount and reason are typed. The refund method keeps the offered 现金, which the
        // voucher prints.
        m_forms->answer({{QStringLiteral("txtRefundAmount"), QStringLiteral("30.5")},
            {QStringLiteral("txtRefundReason"), QStringLiteral("多交了")}});
        m_fakes.dialogs->answerMessage(6);
        click(form->refundButton());
        QCOMPARE(m_forms->shown.size(), 1);
        // The whole balance is offered.
        QCOMPARE(m_forms->shown.first().value(QStringLiteral("txtRefundAmount")), QStringLiteral("100.00"));
        QCOMPARE(m_forms->shown.first().value(QStringLiteral("comRefundMethod")), QStringLiteral("现金"));
        QCOMPARE(messages(),
            QStringList({QStringLiteral("确定给 0002 李四 (1号楼 102) 退预存款 ¥30.50 吗?"),
                QStringLiteral("退款成功,退款凭证号:TK2026-000001")}));
        QCOMPARE(m_printer->titles, QStringList {QStringLiteral("退款凭证_TK2026-000001")});
        // 100.00 - 30.50 leaves 69.50, printed on the voucher and shown in the balance label. The
        // moves list the prepayment and then the refund as -30.50.
        const QString voucher = PdfReading::text(m_printer->shown.value(0), 1).simplified();
        for (const QString& line :
            {QStringLiteral("翠湖苑小区 退款凭证"), QStringLiteral("凭证号:TK2026-000001"),
                QStringLiteral("1号楼 102 室"), QStringLiteral("退预存款 30.50"),
                QStringLiteral("人民币 叁拾元零伍角整"), QStringLiteral("办理人:admin"),
                QStringLiteral("退款方式:现金"), QStringLiteral("退款原因:多交了"),
                QStringLiteral("预存余额 69.50"), QStringLiteral("经办人"), QStringLiteral("领款人")})
            QVERIFY2(voucher.contains(line), qPrintable(line + QStringLiteral(" not in: ") + voucher));
        QVERIFY(form->lblBalance()->text().startsWith(QStringLiteral("预存余额:¥69.50")));
        QCOMPARE(column(form->dgBalanceMoves(), QStringLiteral("类别")), QStringList({"预存", "退款"}));
        QCOMPARE(column(form->dgBalanceMoves(), QStringLiteral("收据/凭证号")),
            QStringList({"2026-000001", "TK2026-000001"}));
        QCOMPARE(column(form->dgBalanceMoves(), QStringLiteral("金额")), QStringList({"100.00", "-30.50"}));
    }

    // What a refund cannot be is said in one sentence, and the form comes back with what was typed;
    // cancelled, nothing is paid back.
    void refundRefused_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        // Each row gives the one sentence for one fault: 100.01 is one cent above the 100.00
        // balance, an empty reason, zero, a word, and three decimals.
        QTest::newRow("more than the balance") << "100.01"
                                               << "多交"
                                               << "退款金额超过了这户的预存款余额。";
        QTest::newRow("no reason") << "10"
                                   << ""
                                   << "退款必须填写原因。";
        QTest::newRow("nothing") << "0"
                                 << "多交"
                                 << "退款金额必须大于零!";
        QTest::newRow("not a sum") << "十元"
                                   << "多交"
                                   << "“退款金额”必须是数字,例如 120.50,请重新输入!";
        QTest::newRow("a third decimal") << "1.005"
                                         << "多交"
                                         << "“退款金额”最多只能有 2 位小数,例如 120.50,请重新输入!";
    }
    void refundRefused()
    {
        QFETCH(QString, amount);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        pay(2, 10000, SMALL_ESTATE_TODAY, QStringLiteral("现金"), true);
        login(1);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("102"));
        // The first answer is refused and the same form comes back; the queued cancel then closes
        // it. No confirmation answer is queued because refusal comes before any question.
        m_forms->answer(
            {{QStringLiteral("txtRefundAmount"), amount}, {QStringLiteral("txtRefundReason"), reason}});
        m_forms->cancel();
        click(form->refundButton());
        QCOMPARE(messages(), QStringList {message});
        QCOMPARE(m_forms->shown.size(), 2);
        // The second form offers the amount as typed, trimmed, not the balance offered the first
        // time.
        QCOMPARE(m_forms->shown[1].value(QStringLiteral("txtRefundAmount")), amount.trimmed());
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT count(*) FROM tblBalanceMove WHERE Kind = 'refund'")).toInt(),
            0);
        QVERIFY(m_printer->shown.isEmpty());
    }

    // A deposit taken by an administrator, with its receipt; closed by a super administrator with
    // part paid back under a refund voucher and the rest turned into the balance, which settles
    // what the household owed at once (预存抵扣, listed with the item and month, no receipt number).
    void depositReceivedAndClosed()
    {
        // Taken by the administrator that init() logs in; the deposit refund button stays disabled
        // at that level.
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("102"));
        QVERIFY(form->depositButton()->isEnabled());
        QVERIFY(!form->depositRefundButton()->isEnabled());
        m_forms->answer({{QStringLiteral("txtDepositAmount"), QStringLiteral("2000")},
            {QStringLiteral("txtDepositNote"), QStringLiteral("厨卫改造")}});
        click(form->depositButton());
        // The first form's purpose field is offered as 装修押金; only amount and note are typed.
        QCOMPARE(
            m_forms->shown.value(0).value(QStringLiteral("comDepositPurpose")), QStringLiteral("装修押金"));
        QCOMPARE(messages(), QStringList {QStringLiteral("押金已收取,押金收据号:YJ2026-000001")});
        QCOMPARE(m_printer->titles, QStringList {QStringLiteral("押金收据_YJ2026-000001")});
        const QString receipt = PdfReading::text(m_printer->shown.value(0), 1).simplified();
        for (const QString& line : {QStringLiteral("翠湖苑小区 押金收据"),
                 QStringLiteral("收据号:YJ2026-000001"), QStringLiteral("装修押金 2000.00"),
                 QStringLiteral("人民币 贰仟元整"), QStringLiteral("付款方式:现金"),
                 QStringLiteral("收款人:张红"), QStringLiteral("备注:厨卫改造"), QStringLiteral("交款人")})
            QVERIFY2(receipt.contains(line), qPrintable(line + QStringLiteral(" not in: ") + receipt));
        // The deposit shows in the label with its count of deposits not refunded, and leaves the
        // two charges owed.
        QCOMPARE(form->lblBalance()->text(), QStringLiteral("预存余额:¥0.00    押金:¥2000.00(1 笔未退)"));
        QCOMPARE(column(form->dgDeposits(), QStringLiteral("状态")), QStringList {QStringLiteral("未退")});
        // A deposit pays no charge.
        QCOMPARE(form->charges()->rowCount(), 2);

        m_window->findChild<QMdiSubWindow*>()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        login(1);
        form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("102"));
        m_forms->answer({{QStringLiteral("txtDepositRefund"), QStringLiteral("1500")},
            {QStringLiteral("txtDepositReason"), QStringLiteral("验收合格,扣清运费")}});
        m_fakes.dialogs->answerMessage(6);
        click(form->depositRefundButton());
        // shown[1] is the second form, the deposit refund form. Its first field offers the one
        // open deposit as its only choice.
        QCOMPARE(m_forms->shown.value(1).fields.value(0).choices,
            QStringList {QStringLiteral("YJ2026-000001 装修押金 ¥2000.00(2026-05-20 收)")});
        // 2000.00 - 1500.00 refunded leaves 500.00 for the balance, as both the question and the
        // result message say.
        QCOMPARE(messages(),
            QStringList({QStringLiteral("押金 YJ2026-000001(装修押金 ¥2000.00):退还 1500.00 元,其余 500.00 "
                                        "元转为预存款。确定吗?"),
                QStringLiteral(
                    "押金已退还 1500.00 元,退款凭证号:YT2026-000001;其余 500.00 元已转为预存款。")}));
        QCOMPARE(m_printer->titles.value(1), QStringLiteral("退款凭证_YT2026-000001"));
        const QString voucher = PdfReading::text(m_printer->shown.value(1), 1).simplified();
        for (const QString& line : {QStringLiteral("凭证号:YT2026-000001"),
                 QStringLiteral("退还装修押金(押金收据 YJ2026-000001,押金 2000.00 元) 1500.00"),
                 QStringLiteral("人民币 壹仟伍佰元整"), QStringLiteral("其余 500.00 元转为预存款"),
                 QStringLiteral("原因:验收合格,扣清运费"), QStringLiteral("领款人")})
            QVERIFY2(voucher.contains(line), qPrintable(line + QStringLiteral(" not in: ") + voucher));

        // The 500.00 settled the two months of 卫生费 owed; 480.00 is left.
        QCOMPARE(form->charges()->rowCount(), 0);
        // The 500.00 goes into the balance and is spent on the two 10.00 charges at once: 500.00,
        // 490.00, 480.00. Those moves carry item and month but no receipt or voucher number.
        QCOMPARE(form->lblBalance()->text(), QStringLiteral("预存余额:¥480.00    押金:¥0.00"));
        QCOMPARE(column(form->dgBalanceMoves(), QStringLiteral("类别")),
            QStringList({"押金转入", "预存抵扣", "预存抵扣"}));
        QCOMPARE(column(form->dgBalanceMoves(), QStringLiteral("收费项目")),
            QStringList({"", "卫生费", "卫生费"}));
        QCOMPARE(column(form->dgBalanceMoves(), QStringLiteral("所属月份")),
            QStringList({"", "2026-02", "2026-03"}));
        QCOMPARE(column(form->dgBalanceMoves(), QStringLiteral("金额")),
            QStringList({"500.00", "-10.00", "-10.00"}));
        QCOMPARE(column(form->dgBalanceMoves(), QStringLiteral("收据/凭证号")), QStringList({"", "", ""}));
        QCOMPARE(column(form->dgBalanceMoves(), QStringLiteral("余额")),
            QStringList({"500.00", "490.00", "480.00"}));
        QCOMPARE(column(form->dgDeposits(), QStringLiteral("状态")),
            QStringList {QStringLiteral("部分退还,其余转预存款")});
    }

    // Once the month is closed, every write of the window is refused in one sentence naming the
    // month, nothing is written or printed, and the window goes on.
    void closedMonthRefuses_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("action");
        QTest::newRow("payment") << "pay"
                                 << "收款";
        QTest::newRow("prepayment") << "prepay"
                                    << "收款";
        QTest::newRow("refund") << "refund"
                                << "退预存款";
        QTest::newRow("deposit received") << "deposit"
                                          << "收押金";
        QTest::newRow("deposit closed") << "close deposit"
                                        << "退押金";
        QTest::newRow("void") << "void"
                              << "作废收据";
    }
    void closedMonthRefuses()
    {
        QFETCH(QString, step);
        QFETCH(QString, action);
        clsCurrentDb& db = clsCurrentDb::shared();
        // The setup is written straight through Payments and Deposits before the month is closed:
        // a 50.00 prepayment and a 1000.00 deposit. Every step below then has something to act on.
        pay(2, 5000, SMALL_ESTATE_TODAY, QStringLiteral("现金"), true);
        Deposits::receive(db, 2, QStringLiteral("装修押金"), 100000, QStringLiteral("现金"),
            QStringLiteral("张红"), QString(), SMALL_ESTATE_TODAY, m_fakes.clock->when);
        QCOMPARE(int(MonthClosing::close(db, SMALL_ESTATE_TODAY, QDateTime(QDate(2026, 6, 1), QTime(9, 0)))),
            int(MonthClosing::Outcome::Done));
        // Joins five counts with '/': all payments, payments not voided, balance moves, open
        // deposits and all deposits. Comparing the string before and after catches any write the
        // step might make to these tables.
        const auto record = [&] {
            return m_db
                ->exec(
                    QStringLiteral("SELECT (SELECT count(*) FROM tblPayment) || '/' || (SELECT count(*) FROM "
                                   "tblPayment WHERE VoidedAt IS NULL) || '/' || (SELECT count(*) FROM "
                                   "tblBalanceMove) || '/' || (SELECT count(*) FROM tblDeposit WHERE "
                                   "ClosedAt IS NULL) || '/' || (SELECT count(*) FROM tblDeposit)"))
                .toString();
        };
        const QString before = record();
        login(1);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("102"));
        // Each step queues only the answers it would need if it were allowed. The refund types
        // only a reason and keeps the amount offered; the void selects the first receipt, the
        // prepayment.
        if (step == QLatin1String("pay")) {
            click(form->payButton());
        } else if (step == QLatin1String("prepay")) {
            QTest::mouseClick(form->chkPrepayOnly(), Qt::LeftButton);
            typeInto(form->txtAmount(), QStringLiteral("100"));
            click(form->payButton());
        } else if (step == QLatin1String("refund")) {
            m_forms->answer({{QStringLiteral("txtRefundReason"), QStringLiteral("多交")}});
            m_fakes.dialogs->answerMessage(6);
            click(form->refundButton());
        } else if (step == QLatin1String("deposit")) {
            m_forms->answer({{QStringLiteral("txtDepositAmount"), QStringLiteral("500")}});
            click(form->depositButton());
        } else if (step == QLatin1String("close deposit")) {
            m_forms->answer({{QStringLiteral("txtDepositReason"), QStringLiteral("退房")}});
            m_fakes.dialogs->answerMessage(6);
            click(form->depositRefundButton());
        } else {
            form->dgReceipts()->selectRow(0);
            m_fakes.dialogs->answerMessage(6);
            m_fakes.dialogs->answerInput(QStringLiteral("收错了"));
            click(form->voidButton());
        }
        const QStringList shown = messages();
        // Exactly one message says 失败, it is the last one shown, and it names the action and the
        // closed month.
        QCOMPARE(shown.filter(QStringLiteral("失败")),
            QStringList {action + QStringLiteral("失败:2026年5月已月结,不能再修改。")});
        QCOMPARE(shown.last(), action + QStringLiteral("失败:2026年5月已月结,不能再修改。"));
        QCOMPARE(record(), before);
        QVERIFY(m_printer->shown.isEmpty());
        // The window goes on: the household is still shown as it stands.
        QCOMPARE(form->charges()->rowCount(), 2);
        QVERIFY(form->lblBalance()->text().startsWith(QStringLiteral("预存余额:¥50.00    押金:¥1000.00")));
        QVERIFY(form->payButton()->isEnabled());
    }

    // The form box itself: each field with its caption as buddy, offered values shown, and what
    // was typed and chosen given back on 确定.
    void formDialog()
    {
        Forms::Form asked;
        asked.name = QStringLiteral("frmTest");
        asked.title = QStringLiteral("退预存款");
        // One field of each kind: plain text with a value offered, an editable choice, and a fixed
        // choice offered at its second item.
        asked.fields = {
            {QStringLiteral("txtA"), QStringLiteral("退款金额(元)"), Forms::Field::Kind::Text, {},
                QStringLiteral("10.00")},
            {QStringLiteral("comB"), QStringLiteral("退款方式"), Forms::Field::Kind::EditableChoice,
                {QStringLiteral("现金"), QStringLiteral("微信")}, QStringLiteral("现金")},
            {QStringLiteral("comC"), QStringLiteral("押金"), Forms::Field::Kind::Choice,
                {QStringLiteral("甲"), QStringLiteral("乙")}, QStringLiteral("乙")},
        };
        FormDialog dialog(asked);
        dialog.show();
        QCOMPARE(dialog.objectName(), QStringLiteral("frmTest"));
        // Each caption label is named lbl plus its field name and has that field as its buddy.
        for (const QString& name : {QStringLiteral("txtA"), QStringLiteral("comB"), QStringLiteral("comC")}) {
            auto* label = dialog.findChild<QLabel*>(QStringLiteral("lbl") + name);
            QVERIFY(label);
            QCOMPARE(label->buddy(), dialog.field(name));
        }
        auto* amount = qobject_cast<QLineEdit*>(dialog.field(QStringLiteral("txtA")));
        QCOMPARE(amount->text(), QStringLiteral("10.00"));
        QCOMPARE(qobject_cast<QComboBox*>(dialog.field(QStringLiteral("comC")))->currentText(),
            QStringLiteral("乙"));
        // The text field is typed over, and the editable choice is given text not in its list. The
        // fixed choice is left alone, so the answer must keep 乙 as offered.
        typeInto(amount, QStringLiteral("7.5"));
        qobject_cast<QComboBox*>(dialog.field(QStringLiteral("comB")))->setEditText(QStringLiteral("支票"));
        QTest::mouseClick(dialog.IsBOK(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Forms::Form answer = dialog.answer();
        QCOMPARE(answer.value(QStringLiteral("txtA")), QStringLiteral("7.5"));
        QCOMPARE(answer.value(QStringLiteral("comB")), QStringLiteral("支票"));
        QCOMPARE(answer.value(QStringLiteral("comC")), QStringLiteral("乙"));
    }

    void arrearsWindow()
    {
        auto* form = open<frmArrears>("mnuArrears");
        QVERIFY(form);
        // With no balances in the seed, the total after balances is the plain sum: 10.00 + 445.10
        // + 20.00 + 10.00 = 485.10.
        QCOMPARE(column(form->dg(), QStringLiteral("名字")), QStringList({"赵六", "张三", "李四", "王五"}));
        QCOMPARE(column(form->dg(), QStringLiteral("欠费金额")),
            QStringList({"10.00", "445.10", "20.00", "10.00"}));
        // 赵六 owes one month, the oldest of all: one month owed, not the four since.
        QCOMPARE(column(form->dg(), QStringLiteral("欠费月数")), QStringList({"1", "3", "2", "1"}));
        QCOMPARE(column(form->dg(), QStringLiteral("最早欠费月份")),
            QStringList({"2026-01", "2026-01", "2026-02", "2026-03"}));
        QCOMPARE(form->lblTotal()->text(), QStringLiteral("共 4 户欠费,扣除预存余额后应缴合计 ¥485.10"));

        // With 1号楼 and 2 in the months box only 张三 is listed, with his three kinds of charge
        // joined in one cell.
        QVERIFY(pick(form->comCategory(), QStringLiteral("1号楼")));
        form->spnMonths()->setValue(2);
        click(form->queryButton());
        QCOMPARE(column(form->dg(), QStringLiteral("名字")), QStringList {QStringLiteral("张三")});
        QCOMPARE(column(form->dg(), QStringLiteral("欠费项目")),
            QStringList {QStringLiteral("水费、卫生费、物业费")});
        // The spin box clamps -1 to its minimum. Both 1号楼 households are then listed: 445.10 +
        // 20.00 = 465.10.
        form->spnMonths()->setValue(-1);
        click(form->queryButton());
        QCOMPARE(form->lblTotal()->text(), QStringLiteral("共 2 户欠费,扣除预存余额后应缴合计 ¥465.10"));

        // The export is opened through the fake desktop. Its 3 rows are, as in the other exports
        // here, a heading row plus one row per household listed.
        click(form->printButton());
        QCOMPARE(m_fakes.desktop->opened.size(), 1);
        QCOMPARE(FileBytes::sheetRows(m_fakes.desktop->opened.first()), 3);

        // The reminders go to the print preview: one PDF of two pages while two households are
        // listed, and no message box.
        click(form->reminderButton());
        QCOMPARE(m_printer->shown.size(), 1);
        QCOMPARE(PdfReading::pages(m_printer->shown.first()), 2);
        QVERIFY(messages().isEmpty());
    }

    void billsWindow()
    {
        auto* form = open<frmBills>("mnuBills");
        QVERIFY(form);
        form->DTPicker1()->setDate(QDate(2026, 3, 1));
        QVERIFY(pick(form->comCategory(), QStringLiteral("1号楼")));
        // Picking the building refills the household box, which then holds three entries.
        QCOMPARE(form->comMember()->count(), 3);
        click(form->previewButton());
        QCOMPARE(column(form->dg(), QStringLiteral("名字")), QStringList({"张三", "李四"}));
        QCOMPARE(column(form->dg(), QStringLiteral("应缴合计")), QStringList({"445.10", "20.00"}));
        QCOMPARE(m_printer->titles, QStringList {QStringLiteral("缴费通知单_1号楼_2026-03")});
        QCOMPARE(PdfReading::pages(m_printer->shown.first()), 2);

        // One household, saved as PDF where the clerk says.
        QVERIFY(pick(form->comMember(), QStringLiteral("0002 李四 (1号楼 102)")));
        // savedAs has no extension; the file is found at savedAs plus .pdf. The message shows the
        // path with native separators, and the one-page PDF names 李四.
        m_printer->savedAs = QDir(m_temp->path()).filePath(QStringLiteral("李四三月"));
        click(form->pdfButton());
        const QString saved = m_printer->savedAs + QStringLiteral(".pdf");
        QCOMPARE(
            messages(), QStringList {QStringLiteral("已保存为 %1").arg(QDir::toNativeSeparators(saved))});
        QCOMPARE(PdfReading::pages(saved), 1);
        QVERIFY(PdfReading::text(saved, 1).contains(QStringLiteral("李四")));
    }

    // A building's run of bills leaves out the households that owe nothing, or prints their notice
    // saying so, as the office chooses; one household chosen by itself gets its notice.
    void billsOwingNothing_data()
    {
        QTest::addColumn<bool>("leaveOut");
        QTest::newRow("left out") << true;
        QTest::newRow("printed") << false;
    }
    void billsOwingNothing()
    {
        QFETCH(bool, leaveOut);
        // Paying 李四's 20.00 first makes him owe nothing for the month. The box is checked at the
        // start, and the row sets it either way.
        pay(2, 2000, SMALL_ESTATE_TODAY, QStringLiteral("现金"));
        auto* form = open<frmBills>("mnuBills");
        form->DTPicker1()->setDate(QDate(2026, 3, 1));
        QVERIFY(pick(form->comCategory(), QStringLiteral("1号楼")));
        QVERIFY(form->chkSkipNothingDue()->isChecked());
        form->chkSkipNothingDue()->setChecked(leaveOut);
        click(form->previewButton());
        QCOMPARE(column(form->dg(), QStringLiteral("名字")),
            leaveOut ? QStringList {QStringLiteral("张三")} : QStringList({"张三", "李四"}));
        QCOMPARE(m_printer->titles.value(0), QStringLiteral("缴费通知单_1号楼_2026-03"));
        const QString pdf = m_printer->shown.value(0);
        QCOMPARE(PdfReading::pages(pdf), leaveOut ? 1 : 2);
        QVERIFY(PdfReading::text(pdf, 1).contains(QStringLiteral("请于收到本通知后及时到物业管理处缴纳")));
        // When printed anyway, 李四's page says nothing is due and lacks the request to pay that
        // 张三's page carries.
        if (!leaveOut) {
            const QString li = PdfReading::text(pdf, 2);
            QVERIFY2(li.contains(QStringLiteral("本月无应缴费用")) && !li.contains(QStringLiteral("缴纳")),
                qPrintable(li));
        }
        // Chosen on his own, 李四 gets his notice whatever the box says.
        QVERIFY(pick(form->comMember(), QStringLiteral("0002 李四 (1号楼 102)")));
        click(form->previewButton());
        QCOMPARE(column(form->dg(), QStringLiteral("名字")), QStringList {QStringLiteral("李四")});
        QVERIFY(PdfReading::text(m_printer->shown.value(1), 1).contains(QStringLiteral("本月无应缴费用")));
        QVERIFY(messages().isEmpty());
    }

    // 打印查询码: a super administrator's run of bills gives each household printed a new code for
    // the residents' web page, printed on its page; the codes before stop working. Unticked, or for
    // another user, a bill only says where to ask for a code.
    void billsWithCodes_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("super administrator, ticked") << 1 << true;
        QTest::newRow("super administrator, not ticked") << 1 << false;
        QTest::newRow("administrator") << 2 << false;
    }
    void billsWithCodes()
    {
        QFETCH(int, level);
        QFETCH(bool, ticked);
        // The residents' page address and phone come from tblSetting and are printed on each bill;
        // the address is checked on both pages.
        m_db->exec(QStringLiteral(
            "INSERT INTO tblSetting (Name, Value) VALUES ('住户查询网址', 'https://wuye.example.cn/')"));
        m_db->exec(
            QStringLiteral("INSERT INTO tblSetting (Name, Value) VALUES ('联系电话', '0571-88886666')"));
        clsCurrentDb& db = clsCurrentDb::shared();
        // An earlier code for member 1, kept so the test can see whether the run replaced it.
        const QString before = AccessCode::renew(db, 1, QStringLiteral("admin"), m_fakes.clock->when);
        login(level);
        auto* form = open<frmBills>("mnuBills");
        // The box is shown only to level 1 and starts unticked. Ticking it brings one
        // confirmation, answered 6.
        QCOMPARE(form->chkPrintCodes()->isVisible(), level == 1);
        QVERIFY(!form->chkPrintCodes()->isChecked());
        form->DTPicker1()->setDate(QDate(2026, 3, 1));
        QVERIFY(pick(form->comCategory(), QStringLiteral("1号楼")));
        if (ticked) {
            form->chkPrintCodes()->setChecked(true);
            m_fakes.dialogs->answerMessage(6);
        }
        click(form->previewButton());
        QCOMPARE(messages(),
            ticked ? QStringList {QStringLiteral(
                "将为这次打印的 2 户住户生成新的住户查询码,原来的查询码随即失效。确定吗?")}
                   : QStringList());
        const QString pdf = m_printer->shown.value(0);
        QCOMPARE(PdfReading::pages(pdf), 2);
        for (int page = 1; page <= 2; ++page) {
            // Spaces are removed from the extracted text, as PDF text can split a code. The
            // pattern is three groups of four characters from the code alphabet.
            const QString text = PdfReading::text(pdf, page).simplified().remove(QLatin1Char(' '));
            const QRegularExpressionMatch code = QRegularExpression(
                QStringLiteral("住户查询码:([%1]{4}-[%1]{4}-[%1]{4})").arg(AccessCode::alphabet()))
                                                     .match(text);
            QCOMPARE(code.hasMatch(), ticked);
            QCOMPARE(text.contains(QStringLiteral("领取住户查询码")), !ticked);
            QVERIFY2(text.contains(QStringLiteral("https://wuye.example.cn/")), qPrintable(text));
            // Page 1 is room 101 and page 2 room 102, and each printed code matches the member
            // whose id is the page number.
            if (ticked) {
                const QString room = page == 1 ? QStringLiteral("101") : QStringLiteral("102");
                QCOMPARE(AccessCode::match(
                             AccessCode::holders(db, QStringLiteral("1号楼"), room), code.captured(1)),
                    std::optional<qint64>(page));
            }
        }
        // The earlier code still works only when no new codes were made. The table then holds one
        // code, or two when one was made for each household printed.
        QCOMPARE(
            AccessCode::match(AccessCode::holders(db, QStringLiteral("1号楼"), QStringLiteral("101")), before)
                .has_value(),
            !ticked);
        QCOMPARE(m_db->count(QStringLiteral("tblAccessCode")), ticked ? 2 : 1);
    }

    // 重置查询码 in 收费登记: a super administrator's only; the new code is shown once, to copy, and
    // printed on a slip of its own when asked.
    void accessCodeRenewedInPaymentEntry_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("super administrator") << 1;
        QTest::newRow("administrator") << 2;
        QTest::newRow("ordinary user") << 3;
    }
    void accessCodeRenewedInPaymentEntry()
    {
        QFETCH(int, level);
        login(level);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("102"));
        // The button is visible only to level 1, and the other levels stop here.
        QCOMPARE(form->accessCodeButton()->isVisible(), level == 1);
        if (level != 1)
            return;
        // Answers in order: yes to making the code, an empty answer to the input box that shows
        // it, and yes to printing the slip.
        m_fakes.dialogs->answerMessage(6);
        m_fakes.dialogs->answerInput(QString());
        m_fakes.dialogs->answerMessage(6);
        click(form->accessCodeButton());
        QString code;
        // The code is taken from the input box's default answer, the text shown for copying, and
        // that box must say it is shown only this once.
        for (const FakeDialogs::Shown& box : m_fakes.dialogs->shown) {
            if (box.kind == FakeDialogs::Shown::Input) {
                QCOMPARE(box.title, QStringLiteral("住户查询码"));
                QVERIFY2(box.prompt.contains(QStringLiteral("只显示这一次")), qPrintable(box.prompt));
                code = box.defaultAnswer;
            }
        }
        QCOMPARE(messages(),
            QStringList({QStringLiteral("为 0002 李四 (1号楼 102) 生成住户查询码吗?"),
                QStringLiteral("打印这张住户查询码通知吗?")}));
        clsCurrentDb& db = clsCurrentDb::shared();
        QCOMPARE(
            AccessCode::match(AccessCode::holders(db, QStringLiteral("1号楼"), QStringLiteral("102")), code),
            std::optional<qint64>(2));
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT RenewedBy FROM tblAccessCode WHERE MemberID = 2")).toString(),
            QStringLiteral("admin"));
        QCOMPARE(m_printer->titles, QStringList {QStringLiteral("住户查询码_1号楼_102")});
        const QString slip
            = PdfReading::text(m_printer->shown.value(0), 1).simplified().remove(QLatin1Char(' '));
        QVERIFY2(slip.contains(QStringLiteral("住户查询码:") + code), qPrintable(slip));

        // Asked again, it names the code it replaces, and the one shown before stops working.
        m_fakes.dialogs->answerMessage(6);
        m_fakes.dialogs->answerInput(QString());
        m_fakes.dialogs->answerMessage(7);
        click(form->accessCodeButton());
        QVERIFY2(messages().value(0).startsWith(
                     QStringLiteral("0002 李四 (1号楼 102) 已有住户查询码(2026-05-20 10:00 由 admin 生成)")),
            "the question names the code before");
        QVERIFY(!AccessCode::match(
            AccessCode::holders(db, QStringLiteral("1号楼"), QStringLiteral("102")), code));
        QCOMPARE(m_printer->shown.size(), 1);
    }

    // Cash taken by the day it was paid, per way of paying, beside what was collected of each
    // month's charges: money taken in May for January counts in May.
    void cashByPaymentDate()
    {
        // Four payments on three days. The voided one is payment 4, the 10.00 by bank transfer, so
        // its column stays 0.00 everywhere.
        pay(1, 10000, QDate(2026, 5, 3), QStringLiteral("现金"));
        pay(2, 500, QDate(2026, 5, 3), QStringLiteral("微信"));
        pay(1, 5000, QDate(2026, 4, 30), QStringLiteral("微信"));
        pay(3, 1000, QDate(2026, 5, 4), QStringLiteral("银行转账"));
        Payments::voidPayment(clsCurrentDb::shared(), 4, QStringLiteral("收错"), QStringLiteral("admin"),
            QDateTime(SMALL_ESTATE_TODAY, QTime(11, 0)));
        auto* form = open<frmCollection>("mnuCollection");
        QVERIFY(form);
        QCOMPARE(form->tabs()->count(), 3);
        QTableView* months = form->dgCashMonths();
        // mid(10) skips the earlier months of the month table, which have no payments. May totals
        // 100.00 + 5.00 = 105.00, April 50.00, and 155.00 in all.
        QCOMPARE(
            column(months, QStringLiteral("收款月份")).mid(10), QStringList({"2026-04", "2026-05", "合计"}));
        QCOMPARE(column(months, QStringLiteral("现金")).mid(10), QStringList({"0.00", "100.00", "100.00"}));
        QCOMPARE(column(months, QStringLiteral("微信")).mid(10), QStringList({"50.00", "5.00", "55.00"}));
        QCOMPARE(column(months, QStringLiteral("银行转账")).mid(10), QStringList({"0.00", "0.00", "0.00"}));
        QCOMPARE(column(months, QStringLiteral("合计")).mid(10), QStringList({"50.00", "105.00", "155.00"}));
        QTableView* days = form->dgCashDays();
        // The day table lists only days with a live payment, plus a total row.
        QCOMPARE(column(days, QStringLiteral("收款日期")), QStringList({"2026-04-30", "2026-05-03", "合计"}));
        QCOMPARE(column(days, QStringLiteral("现金")), QStringList({"0.00", "100.00", "100.00"}));
        QCOMPARE(column(days, QStringLiteral("微信")), QStringList({"50.00", "5.00", "55.00"}));
        QCOMPARE(column(days, QStringLiteral("合计")), QStringList({"50.00", "105.00", "155.00"}));

        // 打印明细 exports the list shown.
        form->tabs()->setCurrentWidget(days);
        click(form->printButton());
        QCOMPARE(FileBytes::sheetRows(m_fakes.desktop->opened.value(0)), 1 + 3);
    }

    void collectionWindow()
    {
        // A payment and its line are inserted straight into the tables: 1000 cents on account 8,
        // paid in April.
        m_db->exec(QStringLiteral("INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount) VALUES "
                                  "('2026-000001', 2, '2026-04-01 00:00:00', 1000)"));
        m_db->exec(
            QStringLiteral("INSERT INTO tblPaymentLine (PaymentID, AccountID, Amount) VALUES (1, 8, 1000)"));
        auto* form = open<frmCollection>("mnuCollection");
        QVERIFY(form);
        QCOMPARE(form->overview().months.size(), 12);
        QCOMPARE(form->overview().months.first().month, QDate(2025, 6, 1));
        QStringList february;
        const RecordsetPtr rs = form->recordset();
        // Grid cells are read by recordset row, so the grid is taken to list rows in the
        // recordset's order.
        for (int r = 0; r < rs->RecordCount(); ++r) {
            if (rs->valueAt(r, 0).toString() == QLatin1String("2026-02")) {
                QStringList cells;
                for (int f = 1; f < rs->fieldCount(); ++f)
                    cells << form->dg()->model()->index(r, f).data().toString();
                february << cells.join(u'/');
            }
        }
        // The payment counts toward the charges' month, not the day it was paid. February's 卫生费
        // shows 10.00 collected of 20.00, 50.0%, and the total row 10.00 of 45.00, 22.2%.
        QCOMPARE(february,
            QStringList({"卫生费/20.00/10.00/10.00/50.0%", "水费/25.00/0.00/25.00/0.0%",
                "合计/45.00/10.00/35.00/22.2%"}));
        QChart* chart = form->chartView()->chart();
        auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
        QVERIFY(series);
        // Two bar sets of twelve values, one per month shown. Index 8 holds February's 45 due and
        // 10 collected from the row above.
        QCOMPARE(series->count(), 2);
        QCOMPARE(series->barSets()[0]->count(), 12);
        QCOMPARE(series->barSets()[0]->at(8), 45.0);
        QCOMPARE(series->barSets()[1]->at(8), 10.0);
        click(form->printButton());
        QCOMPARE(FileBytes::sheetRows(m_fakes.desktop->opened.value(0)), 1 + rs->RecordCount());
    }
};

// The class declares Q_OBJECT in a .cpp file, so the generated meta-object code is included at the
// end.
ESTATE_TEST_MAIN(tst_moneywindows, tst_MoneyWindows)
#include "tst_moneywindows.moc"
