#include "PdfReading.h"
#include "SmallEstate.h"

#include <FakeSeams.h>
#include <FileBytes.h>
#include <LoginState.h>
#include <MainWindows.h>
#include <OpenChargesModel.h>
#include <PageDocument.h>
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
#include <QPushButton>
#include <QSpinBox>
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
    explicit RecordingOutput(QString folder)
        : m_folder(std::move(folder))
    {
    }
    bool preview(QWidget*, const PageDocument& document) override
    {
        const QString path = QDir(m_folder).filePath(QStringLiteral("shown%1.pdf").arg(shown.size() + 1));
        QString error;
        if (!PageOutput::writePdf(document, path, &error))
            qFatal("%s", qPrintable(error));
        shown << path;
        titles << document.title();
        return prints;
    }
    QString pdfPath(QWidget*, const QString& suggested) override
    {
        offered << suggested;
        return savedAs;
    }
    QStringList shown; // the PDF of each document shown
    QStringList titles;
    QStringList offered;
    QString savedAs;
    bool prints = true;

private:
    QString m_folder;
};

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

void click(QPushButton* button)
{
    QVERIFY2(button->isEnabled() && button->isVisible(), qPrintable(button->text()));
    QTest::mouseClick(button, Qt::LeftButton);
}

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
    QString m_base;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<mdiFrm> m_window;
    RecordingOutput* m_printer = nullptr;

    template <typename T> T* open(const char* entry)
    {
        auto* action = m_window->findChild<QAction*>(QLatin1String(entry));
        if (!action)
            qFatal("no menu entry %s", entry);
        action->trigger();
        QApplication::processEvents();
        return m_window->findChild<T*>();
    }

    void login(int level)
    {
        LoginState::CurrentUserLevel = QString::number(level);
        LoginState::CurrentUserName = level == 1 ? QStringLiteral("admin") : QStringLiteral("张红");
    }

    frmPayment* openHousehold(const QString& building, const QString& room)
    {
        auto* form = open<frmPayment>("mnuPayment");
        if (!form || !pick(form->comCategory(), building) || !pick(form->comSubCategory(), room))
            qFatal("household not found");
        return form;
    }

    QStringList messages()
    {
        const QStringList out = m_fakes.dialogs->messages();
        m_fakes.dialogs->clear();
        return out;
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        m_base = QDir::tempPath();
        QVERIFY2(PdfReading::available(), "poppler-utils is not installed (scripts/setup)");
    }

    void init()
    {
        // Each test's files (exports, printed pages) in a folder of its own.
        m_temp.reset();
        m_temp = std::make_unique<QTemporaryDir>(m_base + QStringLiteral("/money-XXXXXX"));
        qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
        SpreadsheetExport::setProgressDelay(0);
        m_fakes = Fakes::install();
        m_fakes.clock->when = QDateTime(SMALL_ESTATE_TODAY, QTime(10, 0, 0));
        auto printer = std::make_unique<RecordingOutput>(m_temp->path());
        m_printer = printer.get();
        Printing::install(std::move(printer));
        m_db = std::make_unique<TestDatabase>();
        seedSmallEstate(*m_db);
        m_db->useAsShared();
        login(2);
        WindowList windows {
            {FormCommand::Payment, [] { return new frmPayment; }},
            {FormCommand::Arrears, [] { return new frmArrears; }},
            {FormCommand::Bills, [] { return new frmBills; }},
            {FormCommand::Collection, [] { return new frmCollection; }},
        };
        m_window = std::make_unique<mdiFrm>(windows);
        MainWindows::showActive(m_window.get(), 1200, 800);
    }

    void cleanup()
    {
        QVERIFY2(m_fakes.dialogs->unexpected.isEmpty(), qPrintable(m_fakes.dialogs->unexpected.join(u'|')));
        m_window.reset();
        clsCurrentDb::releaseShared();
        m_db.reset();
        Printing::install(nullptr);
        LoginState::CurrentUserLevel.clear();
        LoginState::CurrentUserName.clear();
    }

    // A payment of part of what is owed, taken as the clerk takes it: the receipt is printed at
    // once, the charges paid leave the list, the rest of the third stays owed.
    void paymentWithReceipt()
    {
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        QCOMPARE(form->comMember()->currentText(), QStringLiteral("0001 张三 (1号楼 101)"));
        QCOMPARE(form->charges()->rowCount(), 7);
        QVERIFY(form->lblTotal()->text().contains(QStringLiteral("445.10")));
        QCOMPARE(form->txtAmount()->text(), QStringLiteral("445.10"));
        QCOMPARE(form->txtCollector()->text(), QStringLiteral("张红"));
        QCOMPARE(form->comMethod()->currentText(), QStringLiteral("现金"));

        typeInto(form->txtAmount(), QStringLiteral("300"));
        form->comMethod()->setEditText(QStringLiteral("银行转账"));
        click(form->payButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收款成功,收据号:2026-000001")});
        QCOMPARE(m_printer->titles, QStringList {QStringLiteral("收据_2026-000001")});
        const QString receipt = PdfReading::text(m_printer->shown.first(), 1).simplified();
        QVERIFY2(
            receipt.contains(QStringLiteral("人民币 叁佰元整")) && !receipt.contains(QStringLiteral("补打")),
            qPrintable(receipt));
        QCOMPARE(m_db->exec(QStringLiteral("SELECT Printed FROM tblPayment")).toInt(), 1);
        QCOMPARE(m_db->exec(QStringLiteral("SELECT Method || '/' || Collector FROM tblPayment")).toString(),
            QStringLiteral("银行转账/张红"));

        QCOMPARE(form->charges()->rowCount(), 5);
        QCOMPARE(column(form->dgCharges(), QStringLiteral("欠费金额")),
            QStringList({"62.60", "25.00", "10.00", "37.50", "10.00"}));
        QCOMPARE(form->txtAmount()->text(), QStringLiteral("145.10"));
        QCOMPARE(column(form->dgReceipts(), QStringLiteral("收据号")),
            QStringList {QStringLiteral("2026-000001")});
        QCOMPARE(column(form->dgReceipts(), QStringLiteral("金额")), QStringList {QStringLiteral("300.00")});

        // Printed again, it says so.
        form->dgReceipts()->selectRow(0);
        click(form->reprintButton());
        QCOMPARE(m_printer->shown.size(), 2);
        QVERIFY(PdfReading::text(m_printer->shown[1], 1).contains(QStringLiteral("补打")));
        QCOMPARE(m_db->exec(QStringLiteral("SELECT Printed FROM tblPayment")).toInt(), 2);
    }

    // Ticked charges are paid, oldest first, and nothing else; the amount follows the ticks.
    void tickedCharges()
    {
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        OpenChargesModel* model = form->charges();
        QVERIFY(model->setData(model->index(6, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model->setData(model->index(4, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(form->txtAmount()->text(), QStringLiteral("20.00"));
        typeInto(form->txtAmount(), QStringLiteral("15"));
        m_printer->prints = false;
        click(form->payButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收款成功,收据号:2026-000001")});
        // The preview was closed without printing: the next print is the first.
        QCOMPARE(m_db->exec(QStringLiteral("SELECT Printed FROM tblPayment")).toInt(), 0);
        QCOMPARE(
            m_db->exec(QStringLiteral("SELECT group_concat(AccountID || ':' || Amount) FROM tblPaymentLine"))
                .toString(),
            QStringLiteral("5:1000,7:500"));
    }

    void refusedAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a sum") << "三百"
                                   << "收款金额必须是金额数字,例如 120 或 85.50,请重新输入!";
        QTest::newRow("a third decimal") << "1.005"
                                         << "收款金额必须是金额数字,例如 120 或 85.50,请重新输入!";
        QTest::newRow("more than owed") << "445.11"
                                        << "收款金额超过了所选收费的欠费合计,请重新输入!";
        QTest::newRow("nothing") << "0"
                                 << "收款金额必须大于零!";
    }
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

    // An ordinary user opens the window from the menu and looks; taking, printing and voiding are
    // not for them.
    void ordinaryUserOnlyLooks()
    {
        login(3);
        frmPayment* form = openHousehold(QStringLiteral("1号楼"), QStringLiteral("101"));
        QVERIFY(form);
        QCOMPARE(form->charges()->rowCount(), 7);
        QVERIFY(!form->payButton()->isEnabled());
        QVERIFY(!form->voidButton()->isEnabled());
        QVERIFY(!form->reprintButton()->isEnabled());
        QVERIFY(!form->txtAmount()->isEnabled());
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
        QCOMPARE(form->charges()->rowCount(), 2);
        QCOMPARE(m_db->exec(QStringLiteral("SELECT VoidedBy FROM tblPayment")).toString(),
            QStringLiteral("admin"));
        // A second voiding says it is done already.
        form->dgReceipts()->selectRow(0);
        click(form->voidButton());
        QCOMPARE(messages(), QStringList {QStringLiteral("收据 2026-000001 已经作废。")});
    }

    void arrearsWindow()
    {
        auto* form = open<frmArrears>("mnuArrears");
        QVERIFY(form);
        QCOMPARE(column(form->dg(), QStringLiteral("名字")), QStringList({"赵六", "张三", "李四", "王五"}));
        QCOMPARE(column(form->dg(), QStringLiteral("欠费金额")),
            QStringList({"10.00", "445.10", "20.00", "10.00"}));
        QCOMPARE(column(form->dg(), QStringLiteral("欠费月数")), QStringList({"4", "4", "3", "2"}));
        QCOMPARE(form->lblTotal()->text(), QStringLiteral("共 4 户欠费,欠费合计 ¥485.10"));

        QVERIFY(pick(form->comCategory(), QStringLiteral("1号楼")));
        form->spnMonths()->setValue(3);
        click(form->queryButton());
        QCOMPARE(column(form->dg(), QStringLiteral("名字")), QStringList {QStringLiteral("张三")});
        QCOMPARE(column(form->dg(), QStringLiteral("欠费项目")),
            QStringList {QStringLiteral("水费、卫生费、物业费")});
        form->spnMonths()->setValue(-1);
        click(form->queryButton());
        QCOMPARE(form->lblTotal()->text(), QStringLiteral("共 2 户欠费,欠费合计 ¥465.10"));

        click(form->printButton());
        QCOMPARE(m_fakes.desktop->opened.size(), 1);
        QCOMPARE(FileBytes::sheetRows(m_fakes.desktop->opened.first()), 3);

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
        QCOMPARE(form->comMember()->count(), 3);
        click(form->previewButton());
        QCOMPARE(column(form->dg(), QStringLiteral("名字")), QStringList({"张三", "李四"}));
        QCOMPARE(column(form->dg(), QStringLiteral("应缴合计")), QStringList({"445.10", "20.00"}));
        QCOMPARE(m_printer->titles, QStringList {QStringLiteral("缴费通知单_2026-03")});
        QCOMPARE(PdfReading::pages(m_printer->shown.first()), 2);

        // One household, saved as PDF where the clerk says.
        QVERIFY(pick(form->comMember(), QStringLiteral("0002 李四 (1号楼 102)")));
        m_printer->savedAs = QDir(m_temp->path()).filePath(QStringLiteral("李四三月"));
        click(form->pdfButton());
        const QString saved = m_printer->savedAs + QStringLiteral(".pdf");
        QCOMPARE(
            messages(), QStringList {QStringLiteral("已保存为 %1").arg(QDir::toNativeSeparators(saved))});
        QCOMPARE(PdfReading::pages(saved), 1);
        QVERIFY(PdfReading::text(saved, 1).contains(QStringLiteral("李四")));
    }

    void collectionWindow()
    {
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
        for (int r = 0; r < rs->RecordCount(); ++r) {
            if (rs->valueAt(r, 0).toString() == QLatin1String("2026-02")) {
                QStringList cells;
                for (int f = 1; f < rs->fieldCount(); ++f)
                    cells << form->dg()->model()->index(r, f).data().toString();
                february << cells.join(u'/');
            }
        }
        QCOMPARE(february,
            QStringList({"卫生费/20.00/10.00/10.00/50.0%", "水费/25.00/0.00/25.00/0.0%",
                "合计/45.00/10.00/35.00/22.2%"}));
        QChart* chart = form->chartView()->chart();
        auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
        QVERIFY(series);
        QCOMPARE(series->count(), 2);
        QCOMPARE(series->barSets()[0]->count(), 12);
        QCOMPARE(series->barSets()[0]->at(8), 45.0);
        QCOMPARE(series->barSets()[1]->at(8), 10.0);
        click(form->printButton());
        QCOMPARE(FileBytes::sheetRows(m_fakes.desktop->opened.value(0)), 1 + rs->RecordCount());
    }
};

ESTATE_TEST_MAIN(tst_moneywindows, tst_MoneyWindows)
#include "tst_moneywindows.moc"
