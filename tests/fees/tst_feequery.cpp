#include "FeeDesk.h"

#include <SqlConnection.h>
#include <TestPrograms.h>

#include <BillStatements.h>
#include <LongTextView.h>
#include <clsCurrentDb.h>
#include <frmRoom2.h>

#include <FileBytes.h>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// The rows the grid lists, as "名字/科目".
QStringList listed(const frmRoom2* form)
{
    const QStringList names = FeeDesk::column(form->dg(), QStringLiteral("名字"));
    const QStringList items = FeeDesk::column(form->dg(), QStringLiteral("科目"));
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        out << names[i] + QLatin1Char('/') + items.value(i);
    return out;
}

const QStringList kEveryRow {
    "住户甲/水费", "住户甲/水费", "住户甲/卫生费", "住户甲/物业费", "住户乙/水费", "住户丙/卫生费"};

// The statement text as the text box shows it: one line per line.
QString shown(const QString& statement)
{
    QString text = statement;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// Fee query driven as a clerk drives it: the filter each reload builds from the controls, the
// rows listed under it, the export of those rows and the bill statement under the same filter.
class tst_FeeQuery : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<FeeDesk> m_desk;
    frmRoom2* m_form = nullptr;

    // Picks an entry from the open list with the mouse, the same one again included.
    static void pickFromList(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text, Qt::MatchExactly);
        QVERIFY(index >= 0);
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QRect rect = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(combo->currentText(), text);
    }

private slots:
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
        m_desk = std::make_unique<FeeDesk>();
        m_desk->addCharge(1, 1, 120, QStringLiteral("2007-03-05 00:00:00"));
        m_desk->addCharge(1, 1, 135, QStringLiteral("2007-04-06 00:00:00"));
        m_desk->addCharge(1, 2, -1, QStringLiteral("2007-03-05 00:00:00"));
        m_desk->addCharge(1, 3, 85.5, QStringLiteral("2007-03-05 00:00:00"));
        m_desk->addCharge(2, 1, 40, QStringLiteral("2007-03-07 00:00:00"));
        m_desk->addCharge(3, 2, -1, QStringLiteral("2007-03-07 00:00:00"));
        m_form = m_desk->openQuery();
        QVERIFY(m_form);
    }
    void cleanup()
    {
        if (m_desk)
            QVERIFY2(m_desk->fakes.dialogs->unexpected.isEmpty(),
                qPrintable(m_desk->fakes.dialogs->unexpected.join(QLatin1Char('|'))));
        m_form = nullptr;
        m_desk.reset();
        m_temp.reset();
    }

    void opensWithEveryRow()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("费用数据查询-- 翠湖苑小区物业管理系统 "));
        QCOMPARE(FeeDesk::items(m_form->comSubject()), (QStringList {"水费", "卫生费", "物业费"}));
        QCOMPARE(m_form->comSubject()->currentText(), QString());
        QVERIFY(!m_form->Check1()->isChecked());
        QCOMPARE(listed(m_form), kEveryRow);
        QVERIFY(m_form->filterCondition().isNone());
        QVERIFY(m_form->Text1()->toPlainText().isEmpty());
        QCOMPARE(m_form->Text1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(m_desk->takeMessages().isEmpty());
    }

    void itemThenResidentOfThatItem()
    {
        QVERIFY(FeeDesk::pick(m_form->comSubject(), QStringLiteral("水费")));
        QCOMPARE(listed(m_form), (QStringList {"住户甲/水费", "住户甲/水费", "住户乙/水费"}));

        // Ticking the box and typing a name wait for the next reload...
        const RecordsetPtr before = m_form->recordset();
        FeeDesk::tick(m_form->Check1());
        FeeDesk::type(m_form->txtMember(), QStringLiteral("住户甲"));
        QCOMPARE(m_form->recordset(), before);
        QCOMPARE(listed(m_form), (QStringList {"住户甲/水费", "住户甲/水费", "住户乙/水费"}));
        // ...which picking the same item again is.
        pickFromList(m_form->comSubject(), QStringLiteral("水费"));
        QCOMPARE(listed(m_form), (QStringList {"住户甲/水费", "住户甲/水费"}));
        QCOMPARE(m_form->filterCondition(), FilterCondition::byItemAndName("水费", "住户甲"));

        // Typing an item is the same as picking it; the whole text must match.
        FeeDesk::type(m_form->comSubject(), QStringLiteral("卫生"));
        QCOMPARE(listed(m_form), QStringList());
        FeeDesk::type(m_form->comSubject(), QStringLiteral("卫生费"));
        QCOMPARE(listed(m_form), QStringList {"住户甲/卫生费"});
    }

    void emptyingTheItem_data()
    {
        QTest::addColumn<bool>("byResident");
        QTest::addColumn<QStringList>("rows");
        // With the box ticked: every item of that resident.
        QTest::newRow("box ticked") << true
                                    << QStringList {
                                           "住户甲/水费", "住户甲/水费", "住户甲/卫生费", "住户甲/物业费"};
        // With the box clear: the filter in force stays, and the list is read again under it.
        QTest::newRow("box clear") << false
                                   << QStringList {"住户甲/卫生费", "住户乙/卫生费", "住户丙/卫生费"};
    }

    void emptyingTheItem()
    {
        QFETCH(bool, byResident);
        QFETCH(QStringList, rows);
        QVERIFY(FeeDesk::pick(m_form->comSubject(), QStringLiteral("卫生费")));
        FeeDesk::type(m_form->txtMember(), QStringLiteral("住户甲"));
        if (byResident)
            FeeDesk::tick(m_form->Check1());
        QCOMPARE(listed(m_form), (QStringList {"住户甲/卫生费", "住户丙/卫生费"}));
        // A charge recorded meanwhile elsewhere shows at the reload.
        m_desk->addCharge(2, 2, -1, QStringLiteral("2007-04-07 00:00:00"));
        const RecordsetPtr before = m_form->recordset();
        FeeDesk::type(m_form->comSubject(), QString());
        QVERIFY(m_form->recordset() != before);
        QCOMPARE(listed(m_form), rows);
        QCOMPARE(m_form->filterCondition(),
            byResident ? FilterCondition::byName("住户甲") : FilterCondition::byItem("卫生费"));
    }

    void everyRowAgain()
    {
        FeeDesk::tick(m_form->Check1());
        FeeDesk::type(m_form->txtMember(), QStringLiteral("住户乙"));
        QVERIFY(FeeDesk::pick(m_form->comSubject(), QStringLiteral("水费")));
        QCOMPARE(listed(m_form), QStringList {"住户乙/水费"});

        FeeDesk::click(m_form->allButton());
        QCOMPARE(listed(m_form), kEveryRow);
        QVERIFY(!m_form->Check1()->isChecked());
        QCOMPARE(m_form->comSubject()->currentText(), QString());
        QVERIFY(m_form->filterCondition().isNone());
        // The name stays in its box, unused until the box is ticked again.
        QCOMPARE(m_form->txtMember()->text(), QStringLiteral("住户乙"));
        QVERIFY(m_desk->takeMessages().isEmpty());

        // And from a resident filter alone.
        FeeDesk::tick(m_form->Check1());
        FeeDesk::type(m_form->comSubject(), QStringLiteral("水费"));
        FeeDesk::type(m_form->comSubject(), QString());
        QCOMPARE(listed(m_form), QStringList {"住户乙/水费"});
        FeeDesk::click(m_form->allButton());
        QCOMPARE(listed(m_form), kEveryRow);
    }

    void tickingOrTypingAloneDoesNotReload()
    {
        m_desk->addCharge(3, 1, 10, QStringLiteral("2007-05-01 00:00:00"));
        const RecordsetPtr before = m_form->recordset();
        FeeDesk::tick(m_form->Check1());
        FeeDesk::type(m_form->txtMember(), QStringLiteral("住户丙"));
        FeeDesk::tick(m_form->Check1());
        FeeDesk::type(m_form->txtMember(), QStringLiteral("住户甲"));
        QCOMPARE(m_form->recordset(), before);
        QCOMPARE(listed(m_form), kEveryRow);
        QVERIFY(m_form->filterCondition().isNone());
    }

    void emptyNameWithTheBoxTicked()
    {
        FeeDesk::tick(m_form->Check1());
        QVERIFY(FeeDesk::pick(m_form->comSubject(), QStringLiteral("卫生费")));
        QCOMPARE(listed(m_form), QStringList());
        // A resident recorded without a name is listed by the empty name.
        m_desk->db->exec(QStringLiteral("UPDATE tblMember SET 名字 = '' WHERE ID = 3"));
        pickFromList(m_form->comSubject(), QStringLiteral("卫生费"));
        QCOMPARE(listed(m_form), QStringList {"/卫生费"});
    }

    void printDetailsExportsTheListedRows()
    {
        QVERIFY(FeeDesk::pick(m_form->comSubject(), QStringLiteral("水费")));
        FeeDesk::click(m_form->printButton());
        QVERIFY(m_desk->takeMessages().isEmpty());
        QCOMPARE(m_desk->fakes.desktop->opened.size(), 1);
        QCOMPARE(FileBytes::sheetRows(m_desk->fakes.desktop->opened.first()), 1 + 3);

        FeeDesk::click(m_form->allButton());
        FeeDesk::click(m_form->printButton());
        QCOMPARE(m_desk->fakes.desktop->opened.size(), 2);
        QCOMPARE(FileBytes::sheetRows(m_desk->fakes.desktop->opened.last()), 1 + kEveryRow.size());
    }

    void statementUnderTheFilterLastApplied()
    {
        QVERIFY(FeeDesk::pick(m_form->comSubject(), QStringLiteral("水费")));
        FeeDesk::click(m_form->billButton());
        const QString water = QStringLiteral(
            "------------------\r\n\r\n\r\n业主名称:住户甲\r\n\r\n项目名称为:水费 -收费类型:按读数\r\n"
            "3月  数量为 120\r\n收费时间段为  [暂无上次数据] -2007年 3月  费用为:120*2.5为: 300\r\n"
            "4月  数量为 135\r\n收费时间段为 2007年 3月-2007年 4月  费用为:15*2.5为: 37.5\r\n"
            "------------------\r\n\r\n\r\n业主名称:住户乙\r\n\r\n项目名称为:水费 -收费类型:按读数\r\n"
            "3月  数量为 40\r\n收费时间段为  [暂无上次数据] -2007年 3月  费用为:40*2.5为: 100\r\n");
        QCOMPARE(m_form->Text1()->toPlainText(), shown(water));

        // Ticking the box and typing a name without a reload change nothing; a charge recorded
        // since the list was loaded is in the statement, though not in the list.
        FeeDesk::tick(m_form->Check1());
        FeeDesk::type(m_form->txtMember(), QStringLiteral("住户乙"));
        m_desk->addCharge(2, 1, 38.5, QStringLiteral("2007-04-07 00:00:00"));
        m_form->Text1()->setPlainText(QStringLiteral("手写的内容"));
        FeeDesk::click(m_form->billButton());
        QCOMPARE(m_form->Text1()->toPlainText(),
            shown(water
                + QStringLiteral("4月  数量为 38.5\r\n收费时间段为 2007年 3月-2007年 4月  "
                                 "费用为:-1.5*2.5为: -3.75\r\n")));
        QCOMPARE(listed(m_form).size(), 3);

        // Every charge after "全部数据"; nothing matching empties the box.
        FeeDesk::click(m_form->allButton());
        FeeDesk::click(m_form->billButton());
        QCOMPARE(m_form->Text1()->toPlainText(),
            shown(BuildBillStatements(clsCurrentDb::shared(), FilterCondition())));
        QVERIFY(m_form->Text1()->toPlainText().contains(QStringLiteral("业主名称:住户丙")));
        FeeDesk::type(m_form->comSubject(), QStringLiteral("电费"));
        FeeDesk::click(m_form->billButton());
        QCOMPARE(m_form->Text1()->toPlainText(), QString());
        QVERIFY(m_desk->takeMessages().isEmpty());
    }

    // A reload that fails keeps the filter of the rows the grid lists: the statement follows them,
    // not the item picked when the database could not be read.
    void failedReloadKeepsTheFilter()
    {
        QVERIFY(FeeDesk::pick(m_form->comSubject(), QStringLiteral("水费")));
        const QStringList water = listed(m_form);
        clsCurrentDb::setBusyTimeout(100);
        clsCurrentDb::shared().Class_Terminate();
        clsCurrentDb::shared().Class_Initialize();
        {
            SqlConnection otherWorkstation(m_desk->db->path());
            otherWorkstation.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            QVERIFY(FeeDesk::pick(m_form->comSubject(), QStringLiteral("卫生费")));
            const QStringList told = m_desk->takeMessages();
            QVERIFY(!told.isEmpty());
            QVERIFY2(told.first().startsWith(QStringLiteral("查询费用数据失败:")), qPrintable(told.first()));
            otherWorkstation.exec(QStringLiteral("ROLLBACK"));
        }
        clsCurrentDb::setBusyTimeout(15000);
        QCOMPARE(listed(m_form), water);
        FeeDesk::click(m_form->billButton());
        QCOMPARE(m_form->Text1()->toPlainText(),
            shown(BuildBillStatements(
                clsCurrentDb::shared(), FilterCondition::byItem(QStringLiteral("水费")))));
    }
};

ESTATE_TEST_MAIN(tst_feequery, tst_FeeQuery)
#include "tst_feequery.moc"
