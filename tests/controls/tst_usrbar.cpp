/*
 * Drives the record-edit toolbar inside a real shown window by clicking its buttons, then checks
 * four things: which signals reached the window, what state the toolbar reported inside each
 * handler, which messages the fake dialogs received, and which buttons end up enabled. init builds
 * a fresh window and toolbar for every test and connects each toolbar signal to a handler that
 * appends to m_events. The Save handler also takes the next scripted answer from m_saveAnswers and
 * passes it back through SaveStatic, so a row can script a saved, failed or unreported save. Other
 * tests cover the delete question, the fixed geometry, the captions, the caption stamping on show
 * and closing inside a multi-document area.
 */
#include <FakeSeams.h>
#include <LoginState.h>
#include <TestPrograms.h>
#include <Twips.h>
#include <modFunction.h>
#include <usrBar.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The record-edit toolbar in a register window: the window reacts to its signals the way register
// windows do and reports each save through SaveStatic.
class tst_usrBar : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // Owns the window; the toolbar is its child, so resetting this in cleanup destroys both.
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through the parent link; valid only between init and cleanup.
    usrBar* m_bar = nullptr;
    // What the window saw: each signal with the state the toolbar reported inside the handler.
    QStringList m_events;
    // What the window's Save handler reports, one per save: 1 saved, 0 failed, -1 no report.
    QList<int> m_saveAnswers;

    // The six button object names from left to right; enabledButtons and fixedSize depend on this
    // order matching the "enabled" column and the list of left edges.
    static const QStringList& buttonNames()
    {
        static const QStringList names {QStringLiteral("IsBAddNew"), QStringLiteral("IsBEdit"),
            QStringLiteral("IsBDelData"), QStringLiteral("IsBSave"), QStringLiteral("IsBCancel"),
            QStringLiteral("IsBClose")};
        return names;
    }

    // Returns null when the bar has no child of that name, and the callers dereference the result
    // without checking.
    QPushButton* button(const QString& name) const { return m_bar->findChild<QPushButton*>(name); }

    // "1" for each enabled button, "0" for each disabled one, left to right.
    QString enabledButtons() const
    {
        // One character per button in buttonNames order; for example, after AddNew the rows expect
        // "000111": add, edit and delete disabled, save, cancel and close enabled.
        QString out;
        for (const QString& name : buttonNames())
            out += button(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    }

    // Reads CurrentSate() while the handler runs, so the number is the state the toolbar is in as
    // it emits: AddNew and Edit record 0, while Save records 1 after AddNew and 2 after Edit.
    void record(const QString& name)
    {
        m_events << name + QLatin1Char('@') + QString::number(m_bar->CurrentSate());
    }

private slots:
    // Runs before every test function and before every data row, so each row starts with a new
    // toolbar in state 0.
    void init()
    {
        // Fresh fakes for each test, so the shown and message lists start empty.
        m_fakes = Fakes::install();
        // Level "1" is the level at which the rows allow deletion; buttonStates overrides it per
        // row.
        LoginState::CurrentUserLevel = QStringLiteral("1");
        m_events.clear();
        m_saveAnswers.clear();
        m_window = std::make_unique<QWidget>();
        // The title is set before the toolbar exists; this window's title is not examined
        // afterwards, and the stamping on show is covered separately.
        m_window->setWindowTitle(QStringLiteral("楼宇信息"));
        m_bar = new usrBar(m_window.get());
        m_bar->setObjectName(QStringLiteral("usrBar1"));
        connect(m_bar, &usrBar::AddNew, this, [this] { record(QStringLiteral("AddNew")); });
        connect(m_bar, &usrBar::Cancel, this, [this] { record(QStringLiteral("Cancel")); });
        connect(m_bar, &usrBar::FDelData, this, [this] { record(QStringLiteral("FDelData")); });
        connect(m_bar, &usrBar::Edit, this, [this] { record(QStringLiteral("Edit")); });
        // Each Save consumes one scripted answer; an empty list or -1 makes the handler return
        // without calling SaveStatic, so nothing tells the toolbar how the save went.
        connect(m_bar, &usrBar::Save, this, [this] {
            record(QStringLiteral("Save"));
            const int answer = m_saveAnswers.isEmpty() ? -1 : m_saveAnswers.takeFirst();
            if (answer >= 0)
                m_bar->SaveStatic(answer == 1);
        });
        connect(m_bar, &usrBar::CloseForm, this, [this] { record(QStringLiteral("CloseForm")); });
        m_window->resize(600, 200);
        m_window->show();
        // Mouse clicks need an exposed window; if exposure times out, this QVERIFY fails the test
        // from inside init.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // Clearing the level afterwards keeps one test's login level from reaching the next.
        m_window.reset();
        LoginState::CurrentUserLevel.clear();
    }

    // Each row: login level, whether AddNewEnable is called first, scripted save answers, buttons
    // clicked in order, expected events, expected messages, final enabled pattern and final
    // CurrentSate.
    void buttonStates_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("addLock");
        QTest::addColumn<QList<int>>("saveAnswers");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("enabled"); // 新增 编辑 删除 保存 取消 关闭
        QTest::addColumn<int>("state");

        const QString add = QStringLiteral("IsBAddNew");
        const QString edit = QStringLiteral("IsBEdit");
        const QString del = QStringLiteral("IsBDelData");
        const QString save = QStringLiteral("IsBSave");
        const QString cancel = QStringLiteral("IsBCancel");
        const QStringList none;
        const QStringList refused {QStringLiteral("你没有权限删除")};
        // The two patterns most rows end in: browsing has add, edit, delete and close enabled;
        // entering has only save, cancel and close enabled.
        const QString browsing = QStringLiteral("111011");
        const QString entering = QStringLiteral("000111");

        QTest::newRow("created") << "1" << false << QList<int>() << none << none << none << browsing << 0;
        QTest::newRow("新增") << "1" << false << QList<int>() << QStringList {add} << QStringList {"AddNew@0"}
                              << none << entering << 1;
        // With the lock, the first click still emits AddNew@0, but the state stays 0 and add
        // becomes disabled ("011011"), so the second click lands on a disabled button and emits
        // nothing.
        QTest::newRow("新增 with the add lock, twice")
            << "1" << true << QList<int>() << QStringList {add, add} << QStringList {"AddNew@0"} << none
            << "011011" << 0;
        QTest::newRow("编辑") << "1" << false << QList<int>() << QStringList {edit} << QStringList {"Edit@0"}
                              << none << entering << 2;
        QTest::newRow("删除 at level 1") << "1" << false << QList<int>() << QStringList {del}
                                         << QStringList {"FDelData@0"} << none << browsing << 0;
        // Any level other than "1", including none, gets the refusal message, and FDelData is
        // never emitted.
        QTest::newRow("删除 at level 2")
            << "2" << false << QList<int>() << QStringList {del} << none << refused << browsing << 0;
        QTest::newRow("删除 at level 3")
            << "3" << false << QList<int>() << QStringList {del} << none << refused << browsing << 0;
        QTest::newRow("删除 with no level")
            << "" << false << QList<int>() << QStringList {del} << none << refused << browsing << 0;
        QTest::newRow("保存 a new record") << "1" << false << QList<int> {1} << QStringList {add, save}
                                           << QStringList {"AddNew@0", "Save@1"} << none << browsing << 0;
        QTest::newRow("保存 an edited record") << "1" << false << QList<int> {1} << QStringList {edit, save}
                                               << QStringList {"Edit@0", "Save@2"} << none << browsing << 0;
        // A failed report (SaveStatic(false)) leaves the toolbar in the edit state 2 with the
        // entering buttons.
        QTest::newRow("保存 failed") << "1" << false << QList<int> {0} << QStringList {edit, save}
                                     << QStringList {"Edit@0", "Save@2"} << none << entering << 2;
        // The -1 answer means SaveStatic is never called; the toolbar stays in state 1 with save
        // and cancel still available.
        QTest::newRow("保存 never reported") << "1" << false << QList<int> {-1} << QStringList {add, save}
                                             << QStringList {"AddNew@0", "Save@1"} << none << entering << 1;
        // After a failed save, the second Save is still emitted in state 1, and its success
        // returns the toolbar to browsing.
        QTest::newRow("保存 failed, then saved")
            << "1" << false << QList<int> {0, 1} << QStringList {add, save, save}
            << QStringList {"AddNew@0", "Save@1", "Save@1"} << none << browsing << 0;
        // The second save gets no report, yet the toolbar still ends browsing: the success
        // reported by the first save carries over.
        QTest::newRow("a success is kept for a save never reported")
            << "1" << false << QList<int> {1, -1} << QStringList {add, save, edit, save}
            << QStringList {"AddNew@0", "Save@1", "Edit@0", "Save@2"} << none << browsing << 0;
        QTest::newRow("取消 a new record") << "1" << false << QList<int>() << QStringList {add, cancel}
                                           << QStringList {"AddNew@0", "Cancel@1"} << none << browsing << 0;
        QTest::newRow("取消 an edit") << "1" << false << QList<int>() << QStringList {edit, cancel}
                                      << QStringList {"Edit@0", "Cancel@2"} << none << browsing << 0;
        // Under the lock, AddNew leaves the state at 0, so Cancel records 0, and cancelling
        // re-enables add.
        QTest::newRow("取消 brings 新增 back despite the add lock")
            << "1" << true << QList<int>() << QStringList {add, cancel}
            << QStringList {"AddNew@0", "Cancel@0"} << none << browsing << 0;
    }

    void buttonStates()
    {
        QFETCH(QString, level);
        QFETCH(bool, addLock);
        QFETCH(QList<int>, saveAnswers);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, events);
        QFETCH(QStringList, messages);
        QFETCH(QString, enabled);
        QFETCH(int, state);
        LoginState::CurrentUserLevel = level;
        m_saveAnswers = saveAnswers;
        // Called before any click, so the lock is in place from the first click onwards.
        if (addLock)
            m_bar->AddNewEnable();

        for (const QString& name : clicks)
            QTest::mouseClick(button(name), Qt::LeftButton);

        QCOMPARE(m_events, events);
        // Every message the fakes received must match the row; each dialog they recorded must also
        // carry code 64.
        QCOMPARE(m_fakes.dialogs->messages(), messages);
        for (const auto& shown : m_fakes.dialogs->shown)
            QCOMPARE(shown.code, 64);
        QCOMPARE(enabledButtons(), enabled);
        QCOMPARE(m_bar->CurrentSate(), state);
    }

    // Rows: the text passed to DelInfo, the scripted answer (-1 means none), the expected return
    // value and the expected question.
    void delInfo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("question");
        QTest::newRow("nothing named") << QString() << -1 << true << QString();
        QTest::newRow("No") << QStringLiteral("名称:1号楼") << 7 << false
                            << QStringLiteral("您确定要删除 名称:1号楼 的信息?");
        QTest::newRow("Yes") << QStringLiteral("名称:1号楼") << 6 << true
                             << QStringLiteral("您确定要删除 名称:1号楼 的信息?");
    }

    void delInfo()
    {
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(QString, question);
        // Only rows that expect a question script a reply, using 6 for the "Yes" row and 7 for the
        // "No" row.
        if (answer >= 0)
            m_fakes.dialogs->answerMessage(answer);

        QCOMPARE(m_bar->DelInfo(text), result);

        QVERIFY(m_fakes.dialogs->unexpected.isEmpty());
        // With no text, DelInfo returns true and must show nothing at all.
        if (question.isEmpty()) {
            QVERIFY(m_fakes.dialogs->shown.isEmpty());
            return;
        }
        // Exactly one question, whose prompt embeds the given text, with code 36 and the
        // application title as its title.
        QCOMPARE(m_fakes.dialogs->shown.size(), 1);
        QCOMPARE(m_fakes.dialogs->shown.first().prompt, question);
        QCOMPARE(m_fakes.dialogs->shown.first().code, 36);
        QCOMPARE(m_fakes.dialogs->shown.first().title, modFunction::AppTitle());
    }

    // A zero rectangle, a small one and a large one; none may change the toolbar's size.
    void fixedSize_data()
    {
        QTest::addColumn<QRect>("given");
        QTest::newRow("nothing") << QRect(0, 0, 0, 0);
        QTest::newRow("small") << QRect(5, 5, 60, 8);
        QTest::newRow("large") << QRect(10, 40, 900, 300);
    }

    void fixedSize()
    {
        QFETCH(QRect, given);
        // Both the geometry and the size are forced, to check that neither route changes the fixed
        // size.
        m_bar->setGeometry(given);
        m_bar->resize(given.size());

        // 4935 by 305 twips, converted with the bar's own metrics so the check holds at any screen
        // resolution.
        QCOMPARE(m_bar->size(), QSize(Twips::toPixelsX(4935, m_bar), Twips::toPixelsY(305, m_bar)));
        // Left edges 840 twips apart, each button 735 wide and 300 high at top 0; for example,
        // IsBSave, the fourth, starts at 2520.
        const QList<int> lefts {0, 840, 1680, 2520, 3360, 4200};
        for (int i = 0; i < lefts.size(); ++i) {
            QCOMPARE(button(buttonNames().at(i))->geometry(),
                QRect(Twips::toPixelsX(lefts.at(i), m_bar), 0, Twips::toPixelsX(735, m_bar),
                    Twips::toPixelsY(300, m_bar)));
        }
    }

    // Button captions in the same left-to-right order as buttonNames.
    void captionsAndButtons()
    {
        const QStringList captions {QStringLiteral("新增"), QStringLiteral("编辑"), QStringLiteral("删除"),
            QStringLiteral("保存"), QStringLiteral("取消"), QStringLiteral("关闭")};
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(button(buttonNames().at(i))->text(), captions.at(i));
    }

    // Showing the toolbar, which happens when its window shows, stamps every window's caption.
    void captionsStampedWhenShown()
    {
        // The form is a local object, and the toolbar created on it is destroyed with it when the
        // test returns.
        QWidget form;
        modFunction::MarkAsForm(&form);
        form.setWindowTitle(QStringLiteral("房间信息"));
        new usrBar(&form);
        // Creating the toolbar alone leaves the caption untouched.
        QCOMPARE(form.windowTitle(), QStringLiteral("房间信息"));

        form.show();

        // Once shown, the caption gains "-" and the application title.
        QCOMPARE(form.windowTitle(), QStringLiteral("房间信息-") + modFunction::AppTitle());
    }

    // Closing emits CloseForm while the window is still visible, then hides the window.
    void closeClosesTheWindow()
    {
        bool shownDuringCloseForm = false;
        // This connection is in addition to the recording one from init; it captures the local
        // flag by reference, which is safe because the test reads it before returning.
        connect(m_bar, &usrBar::CloseForm, this, [&] { shownDuringCloseForm = m_window->isVisible(); });

        QTest::mouseClick(button(QStringLiteral("IsBClose")), Qt::LeftButton);

        QCOMPARE(m_events, QStringList {QStringLiteral("CloseForm@0")});
        QVERIFY(shownDuringCloseForm);
        QVERIFY(!m_window->isVisible());
    }

    // A register window is a child of the main window: 关闭 closes the child, not the main window.
    void closeClosesTheChildWindowOnly()
    {
        // QMdiArea stands in for the main window, with the form wrapped in a subwindow.
        QMdiArea main;
        auto* form = new QWidget;
        auto* bar = new usrBar(form);
        // QPointer becomes null once the subwindow is deleted, which is what the test waits for.
        QPointer<QMdiSubWindow> child = main.addSubWindow(form);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        child->show();

        QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("IsBClose")), Qt::LeftButton);
        // QTRY_VERIFY keeps processing events until the subwindow has gone or the timeout expires,
        // so a deferred deletion still passes.
        QTRY_VERIFY(!child);

        QVERIFY(main.isVisible());
        // The area stays visible with no subwindows left.
        QVERIFY(main.subWindowList().isEmpty());
    }
};

ESTATE_TEST_MAIN(tst_usrbar, tst_usrBar)
#include "tst_usrbar.moc"
