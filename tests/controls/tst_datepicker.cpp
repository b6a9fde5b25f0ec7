#include <DatePicker.h>
#include <FakeSeams.h>
#include <TestPrograms.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

// The date picker that can hold no date, used as a person uses it: the tick box and the keys.
class tst_DatePicker : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};

    static QString shownText(const DatePicker& picker)
    {
        return picker.dateEdit()->findChild<QLineEdit*>()->text();
    }

private slots:
    void init() { m_fakes = Fakes::install(); }

    void emptyUntilGivenADate()
    {
        DatePicker picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QVERIFY(picker.isEmpty());
        QVERIFY(picker.value().isNull());
        QVERIFY(!picker.checkBox()->isChecked());
        QVERIFY(!picker.dateEdit()->isEnabled());
        QCOMPARE(shownText(picker), QStringLiteral("(无)"));

        // What it is given comes back unchanged, seconds included.
        const QDateTime moved(QDate(2007, 3, 28), QTime(14, 5, 9));
        picker.setValue(moved);
        QCOMPARE(picker.value(), QVariant(moved));
        QVERIFY(picker.checkBox()->isChecked());
        QCOMPARE(shownText(picker), QStringLiteral("2007-03-28 14:05:09"));

        // An empty value, a null of any kind or a text that is no date empties it again.
        for (const QVariant& none : {QVariant(), QVariant(QDateTime()), QVariant(QStringLiteral("2007"))}) {
            picker.setValue(moved);
            picker.setValue(none);
            QVERIFY(picker.isEmpty());
            QCOMPARE(shownText(picker), QStringLiteral("(无)"));
        }
    }

    void tickBoxEmptiesAndFillsIt()
    {
        DatePicker picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QSignalSpy changes(&picker, &DatePicker::valueChanged);

        // Ticked without ever having had a date: the present moment.
        QTest::mouseClick(picker.checkBox(), Qt::LeftButton);
        QCOMPARE(picker.value(), QVariant(m_fakes.clock->when));
        QVERIFY(picker.dateEdit()->isEnabled());

        const QDateTime moved(QDate(2010, 5, 1), QTime(8, 30, 0));
        picker.setValue(moved);
        QTest::mouseClick(picker.checkBox(), Qt::LeftButton);
        QVERIFY(picker.isEmpty());
        QVERIFY(!picker.dateEdit()->isEnabled());
        // Ticked again: the date it showed last comes back.
        QTest::mouseClick(picker.checkBox(), Qt::LeftButton);
        QCOMPARE(picker.value(), QVariant(moved));
        QCOMPARE(changes.size(), 4);
        QVERIFY(changes.at(2).at(0).isNull());
    }

    void keysChangeTheDate()
    {
        DatePicker picker;
        picker.setValue(QDateTime(QDate(2010, 5, 1), QTime(8, 30, 0)));
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.dateEdit()->setFocus();
        picker.dateEdit()->setCurrentSection(QDateTimeEdit::YearSection);
        QTest::keyClick(picker.dateEdit(), Qt::Key_Up);
        QCOMPARE(picker.value(), QVariant(QDateTime(QDate(2011, 5, 1), QTime(8, 30, 0))));
    }

    void withoutTickBoxTheUserCannotEmptyIt()
    {
        DatePicker picker;
        picker.setCheckBox(false);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QVERIFY(!picker.checkBox()->isVisible());
        QVERIFY(picker.dateEdit()->isEnabled());
        picker.setValue(QDateTime(QDate(2010, 5, 1), QTime(8, 30, 0)));
        QVERIFY(!picker.isEmpty());
    }
};

ESTATE_TEST_MAIN(tst_datepicker, tst_DatePicker)
#include "tst_datepicker.moc"
