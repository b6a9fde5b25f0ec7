#include <ChildForm.h>
#include <DemoEstate.h>
#include <FakeSeams.h>
#include <LoginState.h>
#include <MenuCommands.h>
#include <ProgramWindows.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>
#include <mdiFrm.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

// Every command of the menu table, in the program as it is built, on the demo estate.
class tst_Program : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    std::unique_ptr<TestDatabase> m_db;

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        m_fakes = Fakes::install();
        m_db = std::make_unique<TestDatabase>();
        m_db->fillAsFile(DemoEstate::fill);
        m_db->useAsShared();
    }

    void cleanup()
    {
        clsCurrentDb::releaseShared();
        m_db.reset();
        LoginState::CurrentUserLevel.clear();
    }

    // Each window the table names exists, opens from its menu entry at the levels the menu admits,
    // fills the client area, carries its caption with the title suffix, says nothing on opening,
    // and closes again.
    void everyCommandOpensItsWindow_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("opens");
        for (const MenuCommands::Entry& e : MenuCommands::entries()) {
            if (!e.form)
                continue;
            for (int level = 1; level <= 3; ++level) {
                QTest::addRow("%s level %d", e.objectName, level)
                    << QString::fromLatin1(e.objectName) << level << MenuCommands::mayOpen(*e.form, level);
            }
        }
    }
    void everyCommandOpensItsWindow()
    {
        QFETCH(QString, entry);
        QFETCH(int, level);
        QFETCH(bool, opens);
        LoginState::CurrentUserLevel = QString::number(level);
        mdiFrm main(programWindows());
        main.resize(1024, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        auto* action = main.findChild<QAction*>(entry);
        QVERIFY(action);
        action->trigger();

        const QList<QMdiSubWindow*> windows = main.mdiArea()->subWindowList();
        if (!opens) {
            QCOMPARE(m_fakes.dialogs->messages(), QStringList {QStringLiteral("权限不足,无法完成此动作!")});
            QVERIFY(windows.isEmpty());
            return;
        }
        QVERIFY2(m_fakes.dialogs->shown.isEmpty(), qPrintable(m_fakes.dialogs->messages().join(u'|')));
        QCOMPARE(windows.size(), 1);
        auto* form = qobject_cast<ChildForm*>(windows.first()->widget());
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(form->windowTitle().endsWith(QStringLiteral("- 翠湖苑小区物业管理系统 ")));
        QCOMPARE(windows.first()->geometry(), QRect(QPoint(0, 0), main.mdiArea()->viewport()->size()));

        // Chosen again, it only comes to the front.
        action->trigger();
        QCOMPARE(main.mdiArea()->subWindowList().size(), 1);

        QPointer<QMdiSubWindow> frame = windows.first();
        frame->close();
        QTRY_VERIFY(!frame);
        QVERIFY(m_fakes.dialogs->unexpected.isEmpty());
    }
};

ESTATE_TEST_MAIN(tst_program, tst_Program)
#include "tst_program.moc"
