/*
 * Tests a table view bound through GridBinding to a RecordsetModel over a record set opened on the
 * shared test database. Each test fills tblMember or tblUser through a TestDatabase made shared,
 * opens a set through clsCurrentDb::shared(), and then drives either the set or the grid and
 * checks the other side. The checks cover the current row the two share, changes made to the set
 * (add, edit, delete, filter, close) showing in the model, headings and hidden fields mapping
 * model columns to set fields, and the display and edit hooks, which an unchanged commit from the
 * editor must not reach.
 */
#include <GridBinding.h>
#include <RecordsetModel.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <QLineEdit>
#include <QTableView>
#include <QtTest>

// A grid bound to a record set, as the register windows use it.
class tst_Grid : public QObject
{
    Q_OBJECT

private slots:
    void gridAndSetShareTheCurrentRow()
    {
        TestDatabase db;
        // The set below is opened through clsCurrentDb::shared(), so the test database is made the
        // shared one first.
        db.useAsShared();
        // All rows get the same 编号 '1'; only the names tell them apart, in the order inserted,
        // which the row checks below rely on.
        for (const char* name : {"张建国", "李秀英", "王伟"})
            db.exec(QStringLiteral("INSERT INTO tblMember (编号, 名字) VALUES ('1', ?)"),
                {QString::fromUtf8(name)});
        RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(QStringLiteral("Select * From tblMember"));

        QTableView grid;
        RecordsetModel model;
        GridBinding::bind(&grid, &model, rs);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Column 2 carries the 名字 heading, so the clicks and data checks in this test use column 2
        // for names.
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("名字"));
        QCOMPARE(grid.currentIndex().row(), 0);

        // Clicking a row makes it the set's current row.
        const QRect cell = grid.visualRect(model.index(2, 2));
        // The click lands on row 2, the third name inserted; the check reads the set, not the
        // grid, to show the click reached the set.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(rs->value(QStringLiteral("名字")).toString(), QStringLiteral("王伟"));

        // A row the window deletes leaves the grid on the next one, without the window refreshing it.
        rs->setPosition(1);
        // Deleting row 1 of three: the model drops to two rows and the row that was at index 2
        // moves up to 1, so the grid stays at index 1 and the set's current row holds the name
        // after the deleted one; the count shows the delete reached the table.
        rs->Delete();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(grid.currentIndex().row(), 1);
        QCOMPARE(rs->value(QStringLiteral("名字")).toString(), QStringLiteral("王伟"));
        QCOMPARE(db.count(QStringLiteral("tblMember")), 2);

        // Binding another set replaces the rows shown.
        GridBinding::bind(&grid, &model,
            clsCurrentDb::shared().OpenRecordset(
                QStringLiteral("Select * From tblMember Where 名字 = ?"), {QStringLiteral("张建国")}));
        // Rebinding the same grid and model to a set filtered to one name replaces the two rows
        // left with the one match.
        QCOMPARE(model.rowCount(), 1);
    }

    // Whatever a window does to the set shows in the grid at once, and the grid's current row is
    // the set's.
    void gridFollowsChangesToItsSet()
    {
        TestDatabase db;
        db.useAsShared();
        for (const char* name : {"张建国", "李秀英"})
            db.exec(QStringLiteral("INSERT INTO tblMember (编号, 名字) VALUES ('1', ?)"),
                {QString::fromUtf8(name)});
        RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(QStringLiteral("Select * From tblMember"));
        QTableView grid;
        RecordsetModel model;
        GridBinding::bind(&grid, &model, rs);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        // AddNew then Update appends a row: the model grows to three and the grid's current row
        // follows to the new last index, 2.
        rs->AddNew();
        rs->setValue(QStringLiteral("名字"), QStringLiteral("王伟"));
        rs->Update();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(grid.currentIndex().row(), 2);

        rs->setPosition(0);
        // An edit on the set's current row shows in model column 2 once Update runs.
        rs->setValue(QStringLiteral("名字"), QStringLiteral("张建国改"));
        rs->Update();
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("张建国改"));

        // The filter narrows the model to its one matching row and moves the grid to row 0;
        // clearing it brings all three back.
        rs->setFilter(QStringLiteral("名字"), QStringLiteral("李秀英"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(grid.currentIndex().row(), 0);
        rs->clearFilter();
        QCOMPARE(model.rowCount(), 3);

        // A closed set leaves the model with neither rows nor columns.
        rs->Close();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void headingsAndHiddenFields()
    {
        TestDatabase db;
        db.useAsShared();
        db.addUser(QStringLiteral("admin"), QStringLiteral("secret"), 1);
        RecordsetModel model;
        model.setRecordset(clsCurrentDb::shared().OpenRecordset(QStringLiteral("Select * from tblUser")));
        // With userid hidden only three columns are shown; the headings, given by field name,
        // replace them.
        model.setHiddenFields({QStringLiteral("userid")});
        model.setHeadings({{QStringLiteral("UserName"), QStringLiteral("用户名")},
            {QStringLiteral("PassWord"), QStringLiteral("密码")},
            {QStringLiteral("UserLevel"), QStringLiteral("用户级别")}});
        QCOMPARE(model.columnCount(), 3);
        QStringList headings;
        for (int c = 0; c < model.columnCount(); ++c)
            headings << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings,
            QStringList({QStringLiteral("用户名"), QStringLiteral("密码"), QStringLiteral("用户级别")}));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("admin"));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("1"));
        // Field 0 is hidden, so it has no column (-1), and column 0 is field 1: columns are
        // counted over shown fields only.
        QCOMPARE(model.fieldOfColumn(0), 1);
        QCOMPARE(model.columnOfField(0), -1);
    }

    // The grid's editor commits on Enter or when it loses the focus, typed into or not. A masked
    // password cell that was only entered and left must keep the stored hash, not become the hash
    // of the mask.
    void cellCommittedUnchangedWritesNothing()
    {
        TestDatabase db;
        db.useAsShared();
        db.addUser(QStringLiteral("admin"), QStringLiteral("secret"), 1);
        // The stored hash is read straight from the table so each pass can check it was left
        // untouched.
        const QString stored = db.exec(QStringLiteral("SELECT PassWord FROM tblUser")).toString();

        QTableView grid;
        RecordsetModel model;
        int hooked = 0;
        // The display hook masks field 2 (PassWord here, no field being hidden), so the editor
        // opens on the mask rather than the stored value.
        model.setDisplayHook([](int field, const QVariant& value) {
            return field == 2 ? QVariant(QStringLiteral("******")) : value;
        });
        // The hook counts its calls and rewrites field 2 as a mock hash of the typed text;
        // returning true lets the write go on.
        model.setEditHook([&hooked](int field, QVariant& value) {
            ++hooked;
            if (field == 2)
                value = QStringLiteral("hash of ") + value.toString();
            return true;
        });
        GridBinding::bind(
            &grid, &model, clsCurrentDb::shared().OpenRecordset(QStringLiteral("Select * from tblUser")));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        // Each pass opens the password cell with F2 and leaves it by Enter or Tab without typing;
        // both close the editor, yet the hook must not run and the stored value must stay.
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Tab)}) {
            const QModelIndex cell = model.index(0, 2);
            grid.setCurrentIndex(cell);
            grid.setFocus();
            QTest::keyClick(&grid, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(editor);
            QCOMPARE(editor->text(), QStringLiteral("******"));
            QTest::keyClick(editor, Qt::Key(key));
            // QTRY polls because the editor closes through the event loop; afterwards it may be
            // gone or only hidden.
            QTRY_VERIFY(!grid.findChild<QLineEdit*>() || !grid.findChild<QLineEdit*>()->isVisible());
            QCOMPARE(hooked, 0);
            QCOMPARE(db.exec(QStringLiteral("SELECT PassWord FROM tblUser")).toString(), stored);
        }

        // Typing something is an edit, and the hook sees it.
        QVERIFY(model.setData(model.index(0, 2), QStringLiteral("new")));
        QCOMPARE(hooked, 1);
        QCOMPARE(db.exec(QStringLiteral("SELECT PassWord FROM tblUser")).toString(),
            QStringLiteral("hash of new"));
    }
};

ESTATE_TEST_MAIN(tst_grid, tst_Grid)
#include "tst_grid.moc"
