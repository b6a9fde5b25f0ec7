#include <GridBinding.h>
#include <RecordsetModel.h>
#include <TestDatabase.h>
#include <clsCurrentDb.h>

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
        db.useAsShared();
        for (const char* name : {"张建国", "李秀英", "王伟"})
            db.exec(QStringLiteral("INSERT INTO tblMember (编号, 名字) VALUES ('1', ?)"),
                {QString::fromUtf8(name)});
        RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(QStringLiteral("Select * From tblMember"));

        QTableView grid;
        RecordsetModel model;
        GridBinding::bind(&grid, &model, rs);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("名字"));
        QCOMPARE(grid.currentIndex().row(), 0);

        // Clicking a row makes it the set's current row.
        const QRect cell = grid.visualRect(model.index(2, 2));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(rs->value(QStringLiteral("名字")).toString(), QStringLiteral("王伟"));

        // A row the window deletes leaves the grid on the next one.
        rs->setPosition(1);
        rs->Delete();
        model.refresh();
        GridBinding::showCurrent(&grid, &model);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(grid.currentIndex().row(), 1);
        QCOMPARE(rs->value(QStringLiteral("名字")).toString(), QStringLiteral("王伟"));
        QCOMPARE(db.count(QStringLiteral("tblMember")), 2);

        // Binding another set replaces the rows shown.
        GridBinding::bind(&grid, &model,
            clsCurrentDb::shared().OpenRecordset(
                QStringLiteral("Select * From tblMember Where 名字 = ?"), {QStringLiteral("张建国")}));
        QCOMPARE(model.rowCount(), 1);
    }
};

QTEST_MAIN(tst_Grid)
#include "tst_grid.moc"
