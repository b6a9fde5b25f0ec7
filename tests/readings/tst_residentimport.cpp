/*
 * Tests the import of residents from a sheet, from column matching through per-line checks to the
 * all-or-nothing write. Qt Test calls init before and cleanup after each test function, so every
 * test runs against a newly built estate. A sheet comes from CSV lines or an xlsx file through
 * SheetFile. Its headings go through ColumnMatch and ResidentImport::match, and then
 * ResidentImport::check runs against the shared current database. That yields one Resident per
 * data line, each with its problem text and its line number. ResidentImport::write then stores
 * either every line or none and returns how many it stored.
 */
#include "ReadingEstate.h"
#include "TestSheets.h"

#include <ResidentImport.h>
#include <SheetFile.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Sends both CSV and workbook sheets down the same path: the sheet's own headings pick the
// columns, then every line is checked against the shared current database.
QList<ResidentImport::Resident> checked(const Sheet& sheet)
{
    return ResidentImport::check(
        clsCurrentDb::shared(), sheet, ResidentImport::match(ColumnMatch::headings(sheet)));
}

// If the CSV lines cannot be read, qFatal ends the whole test run, not just the current test.
QList<ResidentImport::Resident> checkedCsv(const QStringList& lines)
{
    Sheet sheet;
    QString error;
    if (!SheetFile::readCsv(TestSheets::utf8Lines(lines), &sheet, &error))
        qFatal("%s", qPrintable(error));
    return checked(sheet);
}

// The eleven headings in column order, so every CSV line below needs eleven fields to line up; in
// the good line, the tenth and eleventh fields are the building and the room.
const QString kHeading
    = QStringLiteral("编号,名字,性别,年龄,联系电话,民族,备注,入住日期,迁出日期,楼号,房间号");

} // namespace

// Residents from a sheet, checked as the resident register checks a new one, taken whole or not at
// all.
class tst_ResidentImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReadingEstate> m_estate;

    // Counts through the estate's own database handle, not through clsCurrentDb, so
    // wholeOrNotAtAll can see what write actually stored; a fresh estate holds 8 residents.
    int residents() const { return m_estate->db->count(QStringLiteral("tblMember")); }

private slots:
    void init() { m_estate = std::make_unique<ReadingEstate>(); }
    void cleanup() { m_estate.reset(); }

    // The register's own labels, its export's field names and everyday headings alike.
    void columns_data()
    {
        QTest::addColumn<QStringList>("headings");
        // Empty when both the number column and the name column were found; otherwise the text
        // names whichever of the two is absent, or both together.
        QTest::addColumn<QString>("missing");
        QTest::newRow("the export's field names") << kHeading.split(u',') << "";
        // Labels padded with spaces and alternative names for the number, building and room
        // columns are expected to match, just like the export's field names.
        QTest::newRow("the register's labels") << QStringList {"业主编号", "姓  名", "性  别", "年 龄",
            "联系电话", "民  族", "所在楼号", "房间编号"}
                                               << "";
        QTest::newRow("no number") << QStringList {"姓名", "年龄"} << "表中找不到“编号”列";
        QTest::newRow("neither") << QStringList {"性别"} << "表中找不到“编号”和“名字”列";
    }

    void columns()
    {
        QFETCH(QStringList, headings);
        QFETCH(QString, missing);
        QCOMPARE(ResidentImport::missing(ResidentImport::match(headings)), missing);
    }

    void eachLineChecked_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("problem");
        // An empty problem means the line is accepted; the last row shows that several problems on
        // one line join with semicolons.
        QTest::newRow("a good line") << "0101,新住户,女,34,13900000001,汉,,2026-12-01,,1号楼,105"
                                     << "";
        QTest::newRow("no room named is no room") << "0101,新住户,,,,,,,,,"
                                                  << "";
        QTest::newRow("dates in other forms") << "0101,新住户,,,,,,2026/12/1 9:30,2027年1月31日,,"
                                              << "";
        QTest::newRow("no number") << ",新住户,,,,,,,,,"
                                   << "没有业主编号";
        QTest::newRow("a number not of digits") << "A101,新住户,,,,,,,,,"
                                                << "业主编号只能是数字";
        // The fresh estate already has a resident numbered 0002.
        QTest::newRow("a number taken") << "0002,新住户,,,,,,,,,"
                                        << "库中已经存在 0002 编号的信息";
        QTest::newRow("no name") << "0101,,,,,,,,,,"
                                 << "没有名字";
        QTest::newRow("an age in words") << "0101,新住户,,三十,,,,,,,"
                                         << "年龄“三十”不是整数";
        QTest::newRow("an age with a fraction") << "0101,新住户,,30.5,,,,,,,"
                                                << "年龄“30.5”不是整数";
        QTest::newRow("a negative age") << "0101,新住户,,-3,,,,,,,"
                                        << "年龄“-3”不是整数";
        QTest::newRow("a telephone with a dash") << "0101,新住户,,,0571-8888,,,,,,"
                                                 << "联系电话只能是数字";
        QTest::newRow("a move-in date that is none") << "0101,新住户,,,,,,2026-02-30,,,"
                                                     << "入住日期“2026-02-30”不是日期";
        QTest::newRow("a building without a room") << "0101,新住户,,,,,,,,1号楼,"
                                                   << "楼号和房间号要一起填写";
        // The estate has no room 101 in 3号楼, while 1号楼 room 105 exists, as the good line shows.
        QTest::newRow("a room of another building") << "0101,新住户,,,,,,,,3号楼,101"
                                                    << "找不到3号楼的101房间";
        QTest::newRow("everything at once")
            << "X,,,老,,,,,,9号楼,1"
            << "业主编号只能是数字;没有名字;年龄“老”不是整数;找不到9号楼的1房间";
    }

    void eachLineChecked()
    {
        QFETCH(QString, line);
        QFETCH(QString, problem);
        const QList<ResidentImport::Resident> rows = checkedCsv({kHeading, line});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].problem, problem);
        QCOMPARE(rows[0].line, 2);
    }

    void twoLinesOfOneNumber()
    {
        const QList<ResidentImport::Resident> rows
            = checkedCsv({kHeading, "0101,甲,,,,,,,,,", "0102,乙,,,,,,,,,", "0101,丙,,,,,,,,,"});
        QCOMPARE(rows[2].problem, QStringLiteral("业主编号0101与第 2 行重复"));
        QCOMPARE(ResidentImport::refusedCount(rows), 1);
        // Each report line names the sheet line, the number and the name before the problem, and
        // ends in a newline.
        QVERIFY(ResidentImport::report(rows).startsWith(
            QStringLiteral("第 4 行 0101 丙: 业主编号0101与第 2 行重复\n")));
    }

    // A workbook's dates are dates as the sheet's cells say, numbers its numbers.
    void fromAWorkbook()
    {
        // The directory and the workbook inside it are removed when dir goes out of scope at the
        // end of the test.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("住户.xlsx"));
        TestSheets::writeXlsx(file,
            {{QStringLiteral("编号"), QStringLiteral("名字"), QStringLiteral("年龄"),
                 QStringLiteral("入住日期"), QStringLiteral("楼号"), QStringLiteral("房间号")},
                {101, QStringLiteral("新住户"), 34, QDateTime(QDate(2026, 12, 1), QTime(9, 30)),
                    QStringLiteral("1号楼"), 105}});
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::read(file, &sheet, &error), qPrintable(error));
        const QList<ResidentImport::Resident> rows = checked(sheet);
        // The numeric cell 101 becomes the text "101", the age stays the integer 34, the date-time
        // cell becomes text with seconds, and 1号楼 room 105 resolves to room id 5.
        QCOMPARE(rows[0].problem, QString());
        QCOMPARE(rows[0].number, QStringLiteral("101"));
        QCOMPARE(rows[0].age, QVariant(34));
        QCOMPARE(rows[0].movedIn, QVariant(QStringLiteral("2026-12-01 09:30:00")));
        QCOMPARE(rows[0].roomId, QVariant(5LL));
    }

    // All or nothing: one refused line, or one number another workstation took since the check,
    // keeps every line out.
    void wholeOrNotAtAll()
    {
        // The number 0001 is already taken, so this batch has one refused line; write stores
        // nothing and the count stays at 8.
        QList<ResidentImport::Resident> refused
            = checkedCsv({kHeading, "0101,甲,,,,,,,,,", "0001,乙,,,,,,,,,"});
        QCOMPARE(ResidentImport::write(clsCurrentDb::shared(), refused), 0);
        QCOMPARE(residents(), 8);

        QList<ResidentImport::Resident> rows
            = checkedCsv({kHeading, "0101,甲,,,,,,,,1号楼,105", "0102,乙,,,,,,,,,"});
        QCOMPARE(ResidentImport::refusedCount(rows), 0);
        // Plays another workstation taking 0102 after the check; write finds the clash, records it
        // on rows[1] and stores neither line, so only this insert raises the count to 9.
        m_estate->db->exec(QStringLiteral("INSERT INTO tblMember (编号, 名字) VALUES ('0102', '别人')"));
        QCOMPARE(ResidentImport::write(clsCurrentDb::shared(), rows), 0);
        QCOMPARE(rows[1].problem, QStringLiteral("库中已经存在 0102 编号的信息"));
        QCOMPARE(residents(), 9);

        // Both lines are clean, so write stores both. In the query, '-' stands for NULL, so 乙's
        // blank cells and 甲's empty move-out date are stored as NULL rather than empty text, and
        // 甲's room is id 5.
        rows = checkedCsv({kHeading, "0101,甲,女,34,139,汉,新,2026-12-01,,1号楼,105", "0103,乙,,,,,,,,,"});
        QCOMPARE(ResidentImport::write(clsCurrentDb::shared(), rows), 2);
        QCOMPARE(m_estate->db
                     ->exec(QStringLiteral(
                         "SELECT group_concat(编号 || '/' || 名字 || '/' || coalesce(性别, '-') || '/' || "
                         "coalesce(CAST(年龄 AS TEXT), '-') || '/' || coalesce(CAST(SubCategoryID AS TEXT), "
                         "'-') || '/' || "
                         "coalesce(迁出日期, '-'), ';') FROM tblMember WHERE 名字 IN ('甲', '乙')"))
                     .toString(),
            QStringLiteral("0101/甲/女/34/5/-;0103/乙/-/-/-/-"));
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_residentimport, tst_ResidentImport)
#include "tst_residentimport.moc"
