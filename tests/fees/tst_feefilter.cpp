/*
 * Checks FilterCondition two ways. The table-driven rows each build a condition through a factory,
 * then compare the statement text, the bound values and the rows that condition lists from a small
 * seeded database. The afterReload rows check how the next condition is chosen from the one in
 * force and the values of the controls. initTestCase seeds the tables and points clsCurrentDb at
 * the test database through setLocator. cleanupTestCase undoes this in reverse order.
 */
#include "TestDatabase.h"

#include <FeeFilter.h>
#include <Recordset.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <QtTest>

// Registers FilterCondition as a metatype; addColumn<FilterCondition> and QFETCH need this to
// carry the type through test data.
Q_DECLARE_METATYPE(FilterCondition)

// The fee query's filter: the statement over viewqry it makes, the values it binds, the rows it
// lists, and how a reload of the window builds it from the controls.
class tst_FeeFilter : public QObject
{
    Q_OBJECT

    TestDatabase* m_db = nullptr;

    // Names of the listed rows as "名字/科目", in the order the query delivers them.
    QStringList listed(const FilterCondition& filter) const
    {
        // The query runs through the shared gateway with the condition's own statement and
        // parameter list, so the rows show exactly what those bound values select.
        RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(filter.statement(), filter.parameters());
        QStringList out;
        // Reads until EOF; a condition that matches nothing gives an empty list, which is what
        // several rows expect.
        for (; !rs->isEOF(); rs->MoveNext())
            out << rs->value(QStringLiteral("名字")).toString() + QLatin1Char('/')
                    + rs->value(QStringLiteral("科目")).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        m_db = new TestDatabase;
        // Class IDs 1 and 2 are what the ClassID values of the items refer to.
        m_db->exec(QStringLiteral("INSERT INTO tblClass (ID, Name) VALUES (1, '按读数'), (2, '固定收费')"));
        // Item 3 is spelled "Gas" with a capital letter so the case row can ask for "gas".
        m_db->exec(
            QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '水费', 2.5, 1), "
                           "(2, '卫生费', 10, 2), (3, 'Gas', 3, 1)"));
        // A resident whose name is empty, one whose name holds a quote and a placeholder, and
        // one whose name is the start of another's.
        m_db->exec(QStringLiteral("INSERT INTO tblMember (ID, 编号, 名字) VALUES (1, '0001', '住户甲'), "
                                  "(2, '0002', '住户甲乙'), (3, '0003', ''), (4, '0004', 'O''Neil ?')"));
        // Every charge has the same timestamp; each call binds member, item and count in that
        // order.
        const QString charge = QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate) "
                                              "VALUES (?, ?, ?, '2007-03-05 09:00:00')");
        // Each of the four residents gets item 1 with count 100 plus the member ID, and item 2
        // with -1: two rows each.
        for (int member = 1; member <= 4; ++member) {
            m_db->exec(charge, {member, 1, 100 + member});
            m_db->exec(charge, {member, 2, -1});
        }
        // Only resident 1 also gets item 3, so the unfiltered list has 3 + 2 + 2 + 2 = 9 rows.
        m_db->exec(charge, {1, 3, 7});
        // The lambda captures this and reads m_db, so it must be cleared before m_db is deleted.
        clsCurrentDb::setLocator([this] { return m_db->path(); });
    }

    void cleanupTestCase()
    {
        // The shared gateway is released first, then the locator that reads m_db, and only then
        // m_db itself.
        clsCurrentDb::releaseShared();
        clsCurrentDb::setLocator({});
        delete m_db;
    }

    void statementAndValues_data()
    {
        QTest::addColumn<FilterCondition>("filter");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("rows");

        // A default condition adds no where clause and binds nothing.
        QTest::newRow("no filter") << FilterCondition() << "select * From viewqry" << QVariantList()
                                   << QStringList {"住户甲/水费", "住户甲/卫生费", "住户甲/Gas",
                                          "住户甲乙/水费", "住户甲乙/卫生费", "/水费", "/卫生费",
                                          "O'Neil ?/水费", "O'Neil ?/卫生费"};
        QTest::newRow("item") << FilterCondition::byItem("卫生费")
                              << "select * From viewqry where \"科目\" = ?" << QVariantList {"卫生费"}
                              << QStringList {
                                     "住户甲/卫生费", "住户甲乙/卫生费", "/卫生费", "O'Neil ?/卫生费"};
        // Two conditions are joined with "and", and the values follow the same order as the
        // placeholders.
        QTest::newRow("item and resident") << FilterCondition::byItemAndName("水费", "住户甲")
                                           << "select * From viewqry where \"科目\" = ? and \"名字\" = ?"
                                           << QVariantList {"水费", "住户甲"} << QStringList {"住户甲/水费"};
        QTest::newRow("resident") << FilterCondition::byName("住户甲乙")
                                  << "select * From viewqry where \"名字\" = ?" << QVariantList {"住户甲乙"}
                                  << QStringList {"住户甲乙/水费", "住户甲乙/卫生费"};
        // Whole text, never a pattern; letters compare without regard to case, as every text does.
        QTest::newRow("part of a name matches nothing")
            << FilterCondition::byName("住户") << "select * From viewqry where \"名字\" = ?"
            << QVariantList {"住户"} << QStringList();
        // The typed question mark stays inside the bound value: the statement still holds exactly
        // one placeholder.
        QTest::newRow("a typed quote and question mark are text")
            << FilterCondition::byName("O'Neil ?") << "select * From viewqry where \"名字\" = ?"
            << QVariantList {"O'Neil ?"} << QStringList {"O'Neil ?/水费", "O'Neil ?/卫生费"};
        QTest::newRow("letter case ignored")
            << FilterCondition::byItem("gas") << "select * From viewqry where \"科目\" = ?"
            << QVariantList {"gas"} << QStringList {"住户甲/Gas"};
        // An empty name box with "过滤用户" ticked lists the residents whose name is empty.
        QTest::newRow("empty name") << FilterCondition::byName(QString())
                                    << "select * From viewqry where \"名字\" = ?" << QVariantList {""}
                                    << QStringList {"/水费", "/卫生费"};
    }

    void statementAndValues()
    {
        QFETCH(FilterCondition, filter);
        QFETCH(QString, statement);
        QFETCH(QVariantList, values);
        QFETCH(QStringList, rows);
        QCOMPARE(filter.statement(), statement);
        QCOMPARE(filter.parameters(), values);
        // No bound value may be a null string; in SQL, comparing with = against NULL matches no
        // row, so the empty-name row would list nothing.
        for (const QVariant& v : filter.parameters())
            QVERIFY(!v.toString().isNull());
        QCOMPARE(listed(filter), rows);
    }

    // A reload takes the item typed, with the name when the box is ticked, or the name alone;
    // with neither, the filter in force stays.
    void afterReload_data()
    {
        QTest::addColumn<FilterCondition>("current");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("byResident");
        QTest::addColumn<QString>("name");
        QTest::addColumn<FilterCondition>("expected");

        const FilterCondition water = FilterCondition::byItem("水费");
        // With the box clear, the name is ignored even though it is filled in.
        QTest::newRow("item picked") << FilterCondition() << "水费" << false << "住户甲" << water;
        QTest::newRow("item picked, box ticked") << FilterCondition() << "水费" << true << "住户甲"
                                                 << FilterCondition::byItemAndName("水费", "住户甲");
        // Emptying the item while the box is ticked drops to the name alone.
        QTest::newRow("item emptied, box ticked") << FilterCondition::byItemAndName("水费", "住户甲") << ""
                                                  << true << "住户甲" << FilterCondition::byName("住户甲");
        QTest::newRow("item emptied, box clear: the last filter stays")
            << water << "" << false << "住户甲" << water;
        QTest::newRow("nothing yet, nothing chosen")
            << FilterCondition() << "" << false << "" << FilterCondition();
        // A ticked box with an empty name replaces the filter in force instead of keeping it.
        QTest::newRow("box ticked, name empty") << water << "" << true << "" << FilterCondition::byName("");
        // The item text is not trimmed: a single space counts as an item.
        QTest::newRow("a blank item is an item as typed")
            << water << " " << false << "" << FilterCondition::byItem(" ");
    }

    void afterReload()
    {
        QFETCH(FilterCondition, current);
        QFETCH(QString, item);
        QFETCH(bool, byResident);
        QFETCH(QString, name);
        QFETCH(FilterCondition, expected);
        const FilterCondition next = FilterCondition::afterReload(current, item, byResident, name);
        // The statement and the parameters are compared apart before operator==, so a failure
        // shows which part differs.
        QCOMPARE(next.statement(), expected.statement());
        QCOMPARE(next.parameters(), expected.parameters());
        QVERIFY(next == expected);
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_feefilter, tst_FeeFilter)
#include "tst_feefilter.moc"
