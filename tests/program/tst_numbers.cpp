/*
 * A data-driven Qt test that runs each typed text through six entry paths: member age, charge-item
 * price, fee-entry count, payment amount, readings grid and reading-sheet import. It also passes
 * the text to the database tool's --months option. For each path it checks either the value stored
 * or the refusal sentence shown. Each path helper drives its window on the seeded database and
 * turns the stored column into text, returning empty when nothing was written. The test slot
 * rebuilds the whole fixture before every path, so no path sees another's writes or messages. A
 * second test checks that lists and Numbers::plain print large and tiny values without an
 * exponent.
 */
#include <EstateHarness.h>
#include <FeeEntry.h>
#include <Numbers.h>
#include <ReadingItem.h>
#include <ReadingModel.h>
#include <ReadingSheet.h>
#include <FakeSeams.h>
#include <KeyedList.h>
#include <LoginState.h>
#include <MainWindows.h>
#include <MasterDataForm.h>
#include <PageDocument.h>
#include <Printing.h>
#include <ProgramWindows.h>
#include <ResidentsDesk.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <ToolRun.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <frmPayment.h>
#include <frmReadings.h>
#include <frmRoom1.h>
#include <mdiFrm.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// Numbers as a clerk writes them, in every field that takes one, by one rule: full-width digits,
// "5." and ".5" and a leading ¥ are taken everywhere; an exponent, a thousands separator and a
// sign are refused everywhere, each in its own words naming the field; what a field keeps (a whole
// number, two decimals, four) and how large it may be is the field's own. What is taken is stored
// exactly as written; a refusal writes nothing. Lists never show an exponent.
namespace numbers {

// Receipts go nowhere: the table is about the amount stored.
class NoPrinter : public Printing::Output
{
public:
    // Neither override produces output: preview returns true with nothing shown, and pdfPath
    // returns an empty string. Installed in init, it lets the payment path save without a receipt
    // window.
    bool preview(QWidget*, const PageDocument&) override { return true; }
    QString pdfPath(QWidget*, const QString&) override { return {}; }
};

} // namespace numbers

// Its fixture is a seeded test database shared with the program, faked dialogs and clock, and the
// main window whose form commands the helpers run.
class tst_Numbers : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // Cleared in init; only enterReading and importLine append to it, and the test slot searches
    // it together with the dialog messages.
    QStringList m_reasons; // what the readings grid and a sheet's line say of a refused entry
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<mdiFrm> m_main;

    // Each field as the clerk fills it in its window, and what the field then holds: the value
    // stored, in plain decimal, or nothing.
    QString enterAge(const QString& typed)
    {
        // Opens the member window and selects its first row, the single member seeded with ID 1
        // and age 40.
        ChildForm* form = m_main->runFormCommand(FormCommand::Member);
        ResidentsDesk::clickRow(ResidentsDesk::child<QTableView>(form, "dg"), 0);
        ResidentsDesk::click(form, "IsBEdit");
        // As a paste leaves it: the digits-only field refuses a typed letter on its own.
        ResidentsDesk::child<UsrText>(form, "UsrText2")->setText(typed);
        ResidentsDesk::click(form, "IsBSave");
        const QVariant age = m_db->exec(QStringLiteral("SELECT 年龄 FROM tblMember WHERE ID = 1"));
        // The seeded age is 40, so reading 40 back is taken as "nothing written" and returns
        // empty; a typed "３５" that is taken reads back as "35".
        return age.toString() == QLatin1String("40") ? QString() : age.toString();
    }
    QString enterPrice(const QString& typed)
    {
        auto* form = qobject_cast<MasterDataForm*>(m_main->runFormCommand(FormCommand::Subject));
        EstateHarness::clickItem(EstateHarness::list(form), QStringLiteral("水费"));
        EstateHarness::click(form, "IsBEdit");
        EstateHarness::type(form, "txtPrice", typed);
        EstateHarness::click(form, "IsBSave");
        const QVariant price = m_db->exec(QStringLiteral("SELECT 单价 FROM tblSubject WHERE ID = 1"));
        // The price is seeded as 2.5, so an unchanged 2.5 means the save was refused; a taken "5."
        // is stored as 5 and returned as "5" through Numbers::plain.
        return price.toDouble() == 2.5 ? QString() : Numbers::plain(price.toDouble());
    }
    QString enterCount(const QString& typed)
    {
        auto* form = qobject_cast<frmRoom1*>(m_main->runFormCommand(FormCommand::FeeEntry));
        EstateHarness::type(form, "comCategory", QStringLiteral("1号楼"));
        EstateHarness::type(form, "comSubCategory", QStringLiteral("101"));
        form->DTPicker1()->setDate(QDate(2007, 3, 5));
        EstateHarness::type(form, "comSubject", QStringLiteral("水费"));
        // Clicking toggles the box, so it is clicked only when unchecked, leaving it checked
        // either way before the count is typed.
        if (!form->Check1()->isChecked())
            form->Check1()->click();
        form->txtCount()->setText(typed);
        form->UsrText1()->setText(QStringLiteral("小李"));
        QTest::mouseClick(form->entryButton(), Qt::LeftButton);
        // The fee entry writes to tblAccount, so the result is read through the same query the
        // reading paths use.
        return marchReading();
    }
    QString enterAmount(const QString& typed)
    {
        auto* form = qobject_cast<frmPayment*>(m_main->runFormCommand(FormCommand::Payment));
        form->comCategory()->setEditText(QStringLiteral("1号楼"));
        form->comSubCategory()->setEditText(QStringLiteral("101"));
        form->txtAmount()->setText(typed);
        QTest::mouseClick(form->payButton(), Qt::LeftButton);
        // Only a payment saved by this helper can create a tblPayment row; with none, the QVariant
        // is invalid and the helper returns empty.
        const QVariant cents = m_db->exec(QStringLiteral("SELECT Amount FROM tblPayment"));
        // The stored Amount is read as an integer and rendered by Numbers::money, so a typed "35"
        // is expected back as "35.00".
        return cents.isValid() ? Numbers::money(cents.toLongLong()) : QString();
    }
    QString enterReading(const QString& typed)
    {
        auto* form = qobject_cast<frmReadings*>(m_main->runFormCommand(FormCommand::Readings));
        form->DTPicker1()->setDate(QDate(2007, 3, 5));
        form->comSubject()->setCurrentText(QStringLiteral("水费"));
        form->comCategory()->setCurrentText(QStringLiteral("1号楼"));
        form->UsrText1()->setText(QStringLiteral("小李"));
        ReadingModel* model = form->model();
        // Sets the entry cell of the grid's first row, as a clerk's edit would, before anything is
        // saved.
        model->setData(model->index(0, model->column(ReadingModel::Column::Entry)), typed);
        // The grid gives its refusal as the sheet's check reason rather than as a dialog, so the
        // reason is recorded before saving for the test slot to find.
        const ReadingCheck check = model->sheet().check(0);
        if (check.state != ReadingCheck::State::Ready)
            m_reasons << check.reason;
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        return marchReading();
    }
    // A line of a meter reader's sheet, as the import and the database tool read it.
    QString importLine(const QString& typed)
    {
        ReadingRow row;
        row.line = 2;
        row.building = QStringLiteral("1号楼");
        row.room = QStringLiteral("101");
        ReadingSheet sheet = ReadingSheet::forPlaces(*ReadingItem::find(QStringLiteral("水费")), QDate(2007, 3, 5), {row});
        sheet.setEntry(0, typed);
        const ReadingCheck check = sheet.check(0);
        // A refused line is never saved: the reason is kept and the helper returns empty straight
        // away.
        if (check.state != ReadingCheck::State::Ready) {
            m_reasons << check.reason;
            return {};
        }
        sheet.save({});
        return marchReading();
    }
    QString marchReading()
    {
        // Only subject 1 rows dated from March 2007 count, and init seeds none, so any value found
        // was written by the calling helper; the February row belongs to subject 2.
        const QVariant count = m_db->exec(
            QStringLiteral("SELECT isCount FROM tblAccount WHERE SubjectID = 1 AND isDate >= '2007-03-01'"));
        return count.isValid() ? Numbers::plain(count.toDouble()) : QString();
    }

private slots:
    // Windows are closed and rebuilt many times within one test, and this keeps the application
    // from quitting when the last one closes.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        // Fakes are installed before the database and main window exist, so every dialog and clock
        // read of the fixture goes through them.
        m_fakes = Fakes::install();
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(QStringLiteral("INSERT INTO tblClass (ID, Name) VALUES (1, '按读数')"));
        m_db->exec(
            QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '水费', 2.5, 1)"));
        m_db->exec(QStringLiteral("INSERT INTO tblCategory (ID, CategoryName) VALUES (1, '1号楼')"));
        m_db->exec(QStringLiteral(
            "INSERT INTO tblSubCategory (ID, CategoryID, SubCategoryName) VALUES (1, 1, '101')"));
        m_db->exec(QStringLiteral(
            "INSERT INTO tblMember (ID, 编号, 名字, 性别, 年龄, 联系电话, 备注, 民族, SubCategoryID) "
            "VALUES (1, '0001', '张三', '男', 40, '139', '老住户', '汉', 1)"));
        // February's cleaning, 1000 to pay: the payment window has something owed.
        m_db->exec(QStringLiteral("INSERT INTO tblClass (ID, Name) VALUES (2, '固定收费')"));
        // The fixed-charge subject 2 and its February account row give the payment window an
        // amount owed; marchReading ignores them by subject and date.
        m_db->exec(QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (2, '卫生费', 1000, 2)"));
        m_db->exec(QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 收款人, 单价) VALUES "
                                  "(1, 2, -1, '2007-02-05 00:00:00', '小李', 1000)"));
        Printing::install(std::make_unique<numbers::NoPrinter>());
        m_reasons.clear();
        // Shared only after seeding, so the program's windows open on the complete fixture.
        m_db->useAsShared();
        LoginState::CurrentUserName = QStringLiteral("admin");
        LoginState::CurrentUserLevel = QStringLiteral("1");
        // The clock stands on 28 March 2007, after the 5 March date every reading path uses.
        m_fakes.clock->when = QDateTime(QDate(2007, 3, 28), QTime(9, 0));
        m_main = std::make_unique<mdiFrm>(programWindows());
        MainWindows::showActive(m_main.get(), 1100, 760);
    }

    // Teardown runs in reverse: the main window goes before the shared connection is released and
    // the database removed, and the printer seam is cleared last.
    void cleanup()
    {
        m_main.reset();
        clsCurrentDb::releaseShared();
        m_db.reset();
        Printing::install(nullptr);
    }

    // One row per text typed; per field what it holds afterwards, or "!" and the refusal.
    void oneRuleInEveryField_data()
    {
        QTest::addColumn<QString>("typed");
        // Seven entries per row: indexes 0 to 5 follow the switch in the test slot, and index 6 is
        // the tool's --months option.
        QTest::addColumn<QStringList>("held"); // 年龄, 单价, 数量/读数, 收款金额, 抄表录入, 导入读数, --months
        const auto row = [](const char* name, const QString& typed, const char* held) {
            QTest::newRow(name) << typed << QString::fromUtf8(held).split(u' ');
        };
        row("plain", "35", "35 35 35 35.00 35 35 35");
        row("full-width digits", "３５", "35 35 35 35.00 35 35 35");
        // The whole-number fields, age and --months, refuse a fraction as NotWhole; the others
        // keep 5.5, and the amount shows it with two decimals.
        row("full-width point", "５．５", "!NotWhole 5.5 5.5 5.50 5.5 5.5 !NotWhole");
        row("ideographic full stop", "５。５", "!NotWhole 5.5 5.5 5.50 5.5 5.5 !NotWhole");
        row("a point at the end", "5.", "5 5 5 5.00 5 5 5");
        row("a point at the start", ".5", "!NotWhole 0.5 0.5 0.50 0.5 0.5 !NotWhole");
        row("a yen sign", "¥12", "12 12 12 12.00 12 12 12");
        row("a full-width yen sign and blanks", "　￥ 12 ", "12 12 12 12.00 12 12 12");
        row("a thousands separator", "1,234.50",
            "!Separator !Separator !Separator !Separator !Separator !Separator !Separator");
        row("a full-width separator", "1，234",
            "!Separator !Separator !Separator !Separator !Separator !Separator !Separator");
        row("an exponent", "1e3", "!Exponent !Exponent !Exponent !Exponent !Exponent !Exponent !Exponent");
        row("a sign", "-5", "!Signed !Signed !Signed !Signed !Signed !Signed !Signed");
        row("a full-width sign", "＋5", "!Signed !Signed !Signed !Signed !Signed !Signed !Signed");
        row("three decimals", "12.345",
            "!NotWhole 12.345 12.345 !TooManyDecimals 12.345 12.345 !NotWhole");
        // Only the price keeps five decimals; the count paths and the amount refuse them as
        // TooManyDecimals, and the whole-number fields as NotWhole.
        row("five decimals", "0.00005",
            "!NotWhole 0.00005 !TooManyDecimals !TooManyDecimals !TooManyDecimals !TooManyDecimals !NotWhole");
        row("trailing zeros", "12.500", "!NotWhole 12.5 12.5 12.50 12.5 12.5 !NotWhole");
        row("a whole number written with decimals", "35.00", "35 35 35 35.00 35 35 35");
        // A reading whose ten-thousandths no longer fit 64 bits could not be billed.
        row("the largest reading", "922337203685477",
            "922337203685477 922337203685477 922337203685477 !TooLarge 922337203685477 922337203685477 !Count");
        // By the comment above: 922337203685477 × 10000 = 9223372036854770000 fits a signed 64-bit
        // integer, but 922337203685478 × 10000 = 9223372036854780000 does not. So the count paths
        // refuse it as TooLarge, while age and price still take it.
        row("a reading too large to bill", "922337203685478",
            "922337203685478 922337203685478 !TooLarge !TooLarge !TooLarge !TooLarge !Count");
        row("sixteen digits", "1234567890123456",
            "!TooManyDigits !TooManyDigits !TooManyDigits !TooManyDigits !TooManyDigits !TooManyDigits !Count");
        row("words", "三百", "!NotANumber !NotANumber !NotANumber !NotANumber !NotANumber !NotANumber !NotANumber");
        row("a unit", "420吨", "!NotANumber !NotANumber !NotANumber !NotANumber !NotANumber !NotANumber !NotANumber");
    }

    void oneRuleInEveryField()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, held);
        // Six descriptors, one per switch case. The count, grid and import paths share
        // FeeEntry::countField, so their refusal sentences must be identical.
        const QVector<Numbers::Field> fields {Numbers::Field::whole(QStringLiteral("年龄"), QStringLiteral("35")),
            Numbers::Field::price(QStringLiteral("单价")), FeeEntry::countField(),
            Numbers::Field::money(QStringLiteral("收款金额")), FeeEntry::countField(), FeeEntry::countField()};
        // Maps the word after "!" in the data to the refusal. Index 6 entries such as "!Count" are
        // never looked up, because the tool check looks only at the leading "!".
        const QMap<QString, Numbers::Refusal> refusals {{"NotANumber", Numbers::Refusal::NotANumber},
            {"Exponent", Numbers::Refusal::Exponent}, {"Separator", Numbers::Refusal::Separator},
            {"Signed", Numbers::Refusal::Signed}, {"NotWhole", Numbers::Refusal::NotWhole},
            {"TooManyDecimals", Numbers::Refusal::TooManyDecimals},
            {"TooManyDigits", Numbers::Refusal::TooManyDigits}, {"TooLarge", Numbers::Refusal::TooLarge}};

        for (int f = 0; f < 6; ++f) {
            // Rebuilds the fixture before each field so each starts from the seeded values with no
            // messages. The last init is left in place for the framework's own cleanup after the
            // slot.
            cleanup();
            init();
            QString stored;
            switch (f) {
            case 0:
                stored = enterAge(typed);
                break;
            case 1:
                stored = enterPrice(typed);
                break;
            case 2:
                stored = enterCount(typed);
                break;
            case 3:
                stored = enterAmount(typed);
                break;
            case 4:
                stored = enterReading(typed);
                break;
            default:
                stored = importLine(typed);
                break;
            }
            // A refusal may appear as a dialog, from the windows, or as a check reason, from the
            // grid and import, so both sources are searched together.
            const QStringList messages = m_fakes.dialogs->messages() + m_reasons;
            const QString expected = held[f];
            if (!expected.startsWith(u'!')) {
                QVERIFY2(stored == expected,
                    qPrintable(QStringLiteral("%1: %2 stored, %3 expected (%4)")
                                   .arg(f)
                                   .arg(stored, expected, messages.join(u'|'))));
                continue;
            }
            // Refused: nothing stored, and the field's sentence for the refusal is what was shown.
            QVERIFY2(stored.isEmpty(), qPrintable(QStringLiteral("%1: %2 stored").arg(f).arg(stored)));
            // The expected text is built by the same function for that field's descriptor, so the
            // test checks the field's wording and not a copy of it.
            const QString sentence = Numbers::refusalText(fields[f], refusals.value(expected.mid(1)));
            QVERIFY2(messages.contains(sentence),
                qPrintable(QStringLiteral("%1: %2 not among %3").arg(f).arg(sentence, messages.join(u'|'))));
        }

        // The database tool's whole numbers: what it takes, and one line naming the option.
        const ToolRun run = ToolRun::run(QStringLiteral(DBTOOL_PATH),
            {QStringLiteral("arrears"), m_db->path(), QStringLiteral("--months"), typed});
        // The tool runs against the database left by the last loop pass. A refusal must exit with
        // 2 and an error line naming --months; an accepted value must exit with 0.
        if (held[6].startsWith(u'!'))
            QVERIFY2(run.exitCode == 2 && run.err.startsWith(QStringLiteral("错误: --months")), qPrintable(run.err));
        else
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }

    // A large price set by another program is listed whole, never as "1e+20".
    void listsShowNoExponent()
    {
        // The price is written straight into the database, bypassing the form's own checks, so
        // only the list's formatting is under test.
        m_db->exec(QStringLiteral("UPDATE tblSubject SET 单价 = 1e20 WHERE ID = 1"));
        auto* form = qobject_cast<MasterDataForm*>(m_main->runFormCommand(FormCommand::Subject));
        QVERIFY(form);
        // Each list row reads as its cells joined by "|": item, price, class name.
        QCOMPARE(EstateHarness::list(form)->rows(),
            (QStringList {QStringLiteral("水费|100000000000000000000|按读数"), QStringLiteral("卫生费|1000|固定收费")}));
        QCOMPARE(Numbers::plain(0.00001), QStringLiteral("0.00001"));
        QCOMPARE(Numbers::plain(-1.5e-7), QStringLiteral("-0.00000015"));
        // Numbers::plain rounds 123456789012345.6 to 123456789012346 rather than printing the
        // fraction.
        QCOMPARE(Numbers::plain(123456789012345.6), QStringLiteral("123456789012346"));
    }
};

ESTATE_TEST_MAIN(tst_numbers, tst_Numbers)
#include "tst_numbers.moc"
