/*
 * Drives the shared-meter split window the way a clerk uses it at month's end, against a test
 * database and with dialogs and clock replaced by fakes. Each test starts from init, which seeds
 * the estate and one meter with two readings. It then opens the form inside a main window that
 * knows only this one form. The tests read the form's grid, summary label and buttons, and count
 * rows in the database after each click. Dialog answers are queued on the fake before the click
 * they belong to, and takeMessages collects what was shown since the last check.
 */
#include "SharedEstate.h"

#include <FakeSeams.h>
#include <FeeDesk.h>
#include <LoginState.h>
#include <MainWindows.h>
#include <SharedMeters.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <frmSharedSplit.h>
#include <mdiFrm.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// Flattens the grid into one string per row, with cells joined by '/', so a whole preview is
// checked with one comparison; a cell with no item counts as empty text.
QStringList gridRows(const QTableWidget* grid)
{
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows << cells.join(u'/');
    }
    return rows;
}

} // namespace

// 公摊分摊 as a clerk uses it at the month's end: the month's preview, the record asked first and
// said after, the undo, and a month without a reading that cannot be recorded.
class tst_SharedSplitWindow : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<mdiFrm> m_window;

    // Returns the dialog messages shown since the last call and clears them, so each check sees
    // only what its own click produced.
    QStringList takeMessages()
    {
        const QStringList out = m_fakes.dialogs->messages();
        m_fakes.dialogs->clear();
        return out;
    }

private slots:
    void init()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        m_fakes = Fakes::install();
        // The clock is fixed on 28 March 2026, so the form opens on March, the month the second
        // reading falls in, as the month check in previewRecordAndUndo confirms.
        m_fakes.clock->when = QDateTime(QDate(2026, 3, 28), QTime(9, 30));
        m_db = std::make_unique<TestDatabase>();
        m_db->useAsShared();
        seedSharedEstate(*m_db);
        // One meter for building 1, priced at 0.56 per 度; its item 2 is the SubjectID the recorded
        // charges are checked under.
        SharedMeters::Meter m;
        m.name = QStringLiteral("公共照明");
        m.building = 1;
        m.readItem = 1;
        m.item = 2;
        m.price = 0.56;
        m.unit = QStringLiteral("度");
        m.id = SharedMeters::save(clsCurrentDb::shared(), m);
        // The difference 22,400,000 − 10,000,000 = 12,400,000 is what the summary shows as 1240 度,
        // and 1240 × 0.56 gives the 694.40 yuan that is split.
        SharedMeters::recordReading(clsCurrentDb::shared(), m.id, QDate(2026, 2, 25), 10000000, false);
        SharedMeters::recordReading(clsCurrentDb::shared(), m.id, SHARED_ESTATE_READ_ON, 22400000, false);
        LoginState::CurrentUserLevel = QStringLiteral("2");
        m_window = std::make_unique<mdiFrm>(
            WindowList {{FormCommand::SharedSplit, [] { return new frmSharedSplit; }}});
        MainWindows::showActive(m_window.get(), 1200, 760);
    }
    void cleanup()
    {
        // A dialog the fakes were not told to expect fails the test; this is checked before
        // anything is torn down.
        QVERIFY2(m_fakes.dialogs->unexpected.isEmpty(), qPrintable(m_fakes.dialogs->unexpected.join(u'|')));
        // Teardown runs in the reverse of setup: window, login level, shared connection, then the
        // test database.
        m_window.reset();
        LoginState::CurrentUserLevel.clear();
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    void previewRecordAndUndo()
    {
        auto* form = MainWindows::open<frmSharedSplit>(*m_window, FormCommand::SharedSplit);
        QVERIFY(form);
        QCOMPARE(form->comMeter()->currentText(), QStringLiteral("公共照明"));
        QCOMPARE(form->DTPicker1()->date().month(), 3);
        // Each household's share is 694.40 × its area / 233.75, the three areas summed: 73.5 gives
        // 218.35, 100 gives 297.07 and 60.25 gives 178.98, which add back to 694.40.
        QCOMPARE(gridRows(form->dg()),
            (QStringList {"1号楼/101/0001/张三/73.5/218.35", "1号楼/102/0002/李四/100/297.07",
                "1号楼/201/0003/王五/60.25/178.98"}));
        QVERIFY2(form->lblSummary()->text().contains(QStringLiteral("用量 1240 度")),
            qPrintable(form->lblSummary()->text()));
        QVERIFY(form->recordButton()->isEnabled());
        QVERIFY(!form->undoButton()->isEnabled());

        // The collector first, as every charge has one.
        FeeDesk::click(form->recordButton());
        // With no collector entered, the click shows only the required-field message and writes
        // nothing.
        QCOMPARE(takeMessages(), QStringList {QStringLiteral("必填项,不允许为空!")});
        QCOMPARE(m_db->count(QStringLiteral("tblSharedSplit")), 0);

        FeeDesk::type(form->UsrText1()->txtText1(), QStringLiteral("李强"));
        // Answering 7 to the question leaves one message, the question itself, and no split row.
        m_fakes.dialogs->answerMessage(7);
        FeeDesk::click(form->recordButton());
        QCOMPARE(takeMessages().size(), 1);
        QCOMPARE(m_db->count(QStringLiteral("tblSharedSplit")), 0);

        // Answering 6 records, so the question is followed by the confirmation naming the
        // household count and the total.
        m_fakes.dialogs->answerMessage(6);
        FeeDesk::click(form->recordButton());
        QCOMPARE(takeMessages(),
            (QStringList {
                QStringLiteral(
                    "把公共照明 1号楼 2026年3月的 694.40 元分摊给 3 户,每户记一笔“公摊电费”。是否记账?"),
                QStringLiteral("已分摊 3 户,合计 694.40 元。")}));
        // Amounts are summed as whole fen: 69440 is the 694.40 yuan of the confirmation.
        QCOMPARE(m_db->exec(QStringLiteral("SELECT sum(Amount) FROM tblSharedCharge")).toLongLong(),
            qint64(69440));
        // One account row per household, under the meter's item 2 and the collector typed in
        // above.
        QCOMPARE(
            m_db->count(QStringLiteral("tblAccount"), QStringLiteral("SubjectID = 2 AND 收款人 = '李强'")),
            3);
        // Once recorded, the month can only be undone, not recorded a second time.
        QVERIFY(!form->recordButton()->isEnabled());
        QVERIFY(form->undoButton()->isEnabled());
        QVERIFY(form->lblSummary()->text().contains(QStringLiteral("已经分摊记账")));

        // Undo also asks first; answered 6, it removes every account row under item 2 and enables
        // recording again.
        m_fakes.dialogs->answerMessage(6);
        FeeDesk::click(form->undoButton());
        QCOMPARE(takeMessages(),
            (QStringList {
                QStringLiteral("撤销公共照明 1号楼 2026年3月的分摊?各户的这笔“公摊电费”将全部删除。"),
                QStringLiteral("已撤销公共照明 1号楼 2026年3月的分摊。")}));
        QCOMPARE(m_db->count(QStringLiteral("tblAccount"), QStringLiteral("SubjectID = 2")), 0);
        QVERIFY(form->recordButton()->isEnabled());
    }

    void monthWithoutAReading()
    {
        auto* form = MainWindows::open<frmSharedSplit>(*m_window, FormCommand::SharedSplit);
        QVERIFY(form);
        // April has no reading, so the grid stays empty and the summary asks for one.
        form->DTPicker1()->setDate(QDate(2026, 4, 10));
        QCOMPARE(form->dg()->rowCount(), 0);
        QVERIFY2(form->lblSummary()->text().contains(
                     QStringLiteral("公共照明 1号楼 2026年4月没有读数,请先抄表。")),
            qPrintable(form->lblSummary()->text()));
        QVERIFY(!form->recordButton()->isEnabled());
        QVERIFY(!form->undoButton()->isEnabled());
        // The missing reading is told in the label only; no dialog appears.
        QVERIFY(takeMessages().isEmpty());
    }
};

ESTATE_TEST_MAIN(tst_sharedsplitwindow, tst_SharedSplitWindow)
#include "tst_sharedsplitwindow.moc"
