#include <DecimalText.h>
#include <EstateHarness.h>
#include <FakeSeams.h>
#include <KeyedList.h>
#include <LoginState.h>
#include <MainWindows.h>
#include <MasterDataForm.h>
#include <ProgramWindows.h>
#include <ResidentsDesk.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <TypedNumber.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <frmRoom1.h>
#include <mdiFrm.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// Numbers as a clerk writes them, in every field that takes one: what a double keeps to its last
// written digit is stored as written; anything else (an exponent, more than 15 significant digits,
// a point where a whole number goes, a sign where none belongs, a value that would become zero) is
// refused with a message naming the field, and nothing is written. Lists never show an exponent.
class tst_Numbers : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<mdiFrm> m_main;

    // Types into a field of the open window and saves as the clerk does; returns what was stored.
    QVariant enterAge(const QString& typed)
    {
        ChildForm* form = m_main->runFormCommand(FormCommand::Member);
        ResidentsDesk::clickRow(ResidentsDesk::child<QTableView>(form, "dg"), 0);
        ResidentsDesk::click(form, "IsBEdit");
        // As a paste leaves it: the digits-only field refuses a typed letter on its own.
        ResidentsDesk::child<UsrText>(form, "UsrText2")->setText(typed);
        ResidentsDesk::click(form, "IsBSave");
        return m_db->exec(QStringLiteral("SELECT 年龄 FROM tblMember WHERE ID = 1"));
    }
    QVariant enterPrice(const QString& typed)
    {
        auto* form = qobject_cast<MasterDataForm*>(m_main->runFormCommand(FormCommand::Subject));
        EstateHarness::clickItem(EstateHarness::list(form), QStringLiteral("水费"));
        EstateHarness::click(form, "IsBEdit");
        EstateHarness::type(form, "txtPrice", typed);
        EstateHarness::click(form, "IsBSave");
        return m_db->exec(QStringLiteral("SELECT 单价 FROM tblSubject WHERE ID = 1"));
    }
    QVariant enterCount(const QString& typed)
    {
        auto* form = qobject_cast<frmRoom1*>(m_main->runFormCommand(FormCommand::FeeEntry));
        EstateHarness::type(form, "comCategory", QStringLiteral("1号楼"));
        EstateHarness::type(form, "comSubCategory", QStringLiteral("101"));
        form->DTPicker1()->setDate(QDate(2007, 3, 5));
        EstateHarness::type(form, "comSubject", QStringLiteral("水费"));
        if (!form->Check1()->isChecked())
            form->Check1()->click();
        form->txtCount()->setText(typed);
        form->UsrText1()->setText(QStringLiteral("小李"));
        QTest::mouseClick(form->entryButton(), Qt::LeftButton);
        return m_db->exec(QStringLiteral("SELECT isCount FROM tblAccount"));
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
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
        m_db->useAsShared();
        LoginState::CurrentUserName = QStringLiteral("admin");
        LoginState::CurrentUserLevel = QStringLiteral("1");
        m_fakes.clock->when = QDateTime(QDate(2007, 3, 28), QTime(9, 0));
        m_main = std::make_unique<mdiFrm>(programWindows());
        MainWindows::showActive(m_main.get(), 1100, 760);
    }

    void cleanup()
    {
        QVERIFY2(m_fakes.dialogs->unexpected.isEmpty(), qPrintable(m_fakes.dialogs->unexpected.join(u'|')));
        m_main.reset();
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    void numbersAsWritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused, and the value before stays
        QTest::addColumn<int>("refusal");
        using R = TypedNumber::Refusal;
        QTest::newRow("age 35") << "age"
                                << "35"
                                << "35" << int(R::None);
        QTest::newRow("age in full-width digits") << "age"
                                                  << "３５"
                                                  << "35" << int(R::None);
        QTest::newRow("age with an exponent") << "age"
                                              << "1e2"
                                              << "" << int(R::NotANumber);
        QTest::newRow("age with a point") << "age"
                                          << "12."
                                          << "" << int(R::NotWhole);
        QTest::newRow("age with a sign") << "age"
                                         << "-0"
                                         << "" << int(R::Signed);
        QTest::newRow("age vanishingly small") << "age"
                                               << "1e-400"
                                               << "" << int(R::NotANumber);
        QTest::newRow("age of 18 digits") << "age"
                                          << "12345678901234567.5"
                                          << "" << int(R::TooManyDigits);
        QTest::newRow("price 0.56") << "price"
                                    << "0.56"
                                    << "0.56" << int(R::None);
        QTest::newRow("price of twenty nines")
            << "price" << QString(20, QLatin1Char('9')) << "" << int(R::TooManyDigits);
        QTest::newRow("price with an exponent") << "price"
                                                << "1e5"
                                                << "" << int(R::NotANumber);
        QTest::newRow("price that would become zero")
            << "price" << QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1") << ""
            << int(R::RoundsToZero);
        QTest::newRow("count 120.50") << "count"
                                      << "120.50"
                                      << "120.5" << int(R::None);
        QTest::newRow("count of 18 digits") << "count"
                                            << "12345678901234567.5"
                                            << "" << int(R::TooManyDigits);
    }

    void numbersAsWritten()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(int, refusal);
        QVariant after;
        QString name;
        if (field == QLatin1String("age")) {
            after = enterAge(typed);
            name = QStringLiteral("年龄");
        } else if (field == QLatin1String("price")) {
            after = enterPrice(typed);
            name = QStringLiteral("单价");
        } else {
            after = enterCount(typed);
            name = QStringLiteral("数量/读数");
        }
        const QStringList messages = m_fakes.dialogs->messages();
        if (stored.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            const QString example = field == QLatin1String("age") ? QStringLiteral("35")
                : field == QLatin1String("price")                 ? QStringLiteral("2.5")
                                                                  : QString();
            QCOMPARE(
                messages.first(), TypedNumber::refusalText(name, TypedNumber::Refusal(refusal), example));
            const QString before = field == QLatin1String("age") ? QStringLiteral("40")
                : field == QLatin1String("price")                ? QStringLiteral("2.5")
                                                                 : QString();
            QCOMPARE(after.isNull() ? QString() : DecimalText::of(after.toDouble()), before);
            return;
        }
        QCOMPARE(DecimalText::of(after.toDouble()), stored);
    }

    // A large price set by another program is listed whole, never as "1e+20".
    void listsShowNoExponent()
    {
        m_db->exec(QStringLiteral("UPDATE tblSubject SET 单价 = 1e20 WHERE ID = 1"));
        auto* form = qobject_cast<MasterDataForm*>(m_main->runFormCommand(FormCommand::Subject));
        QVERIFY(form);
        QCOMPARE(EstateHarness::list(form)->rows(),
            QStringList {QStringLiteral("水费|100000000000000000000|按读数")});
        QCOMPARE(DecimalText::of(0.00001), QStringLiteral("0.00001"));
        QCOMPARE(DecimalText::of(-1.5e-7), QStringLiteral("-0.00000015"));
        QCOMPARE(DecimalText::of(123456789012345.6), QStringLiteral("123456789012346"));
    }
};

ESTATE_TEST_MAIN(tst_numbers, tst_Numbers)
#include "tst_numbers.moc"
