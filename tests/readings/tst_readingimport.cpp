#include "ReadingEstate.h"
#include "TestSheets.h"

#include <Numbers.h>
#include <ReadingImport.h>
#include <ReadingSheet.h>
#include <SheetFile.h>
#include <TestPrograms.h>

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(ReadingImport::Columns)

namespace {

// A sheet of readings read as the import reads it, its rows checked against the estate.
ReadingSheet imported(const QByteArray& csv)
{
    Sheet sheet;
    QString error;
    if (!SheetFile::readCsv(csv, &sheet, &error))
        qFatal("%s", qPrintable(error));
    const ReadingImport::Columns columns = ReadingImport::match(ColumnMatch::headings(sheet));
    return ReadingSheet::forPlaces(*ReadingItem::find(QStringLiteral("水费")), ReadingEstate::month(),
        ReadingImport::rows(sheet, columns));
}

} // namespace

// A meter reader's sheet: its columns found by their headings, each line looked up in the
// register and never guessed, each refusal said in the line's own words, and a save that records
// everything or nothing.
class tst_ReadingImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReadingEstate> m_estate;

private slots:
    void init() { m_estate = std::make_unique<ReadingEstate>(); }
    void cleanup() { m_estate.reset(); }

    void columnsByTheirHeadings_data()
    {
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QString>("found"); // building room number reading
        QTest::addColumn<QStringList>("ambiguous");
        QTest::addColumn<QString>("missing");

        QTest::newRow("the tool's own")
            << QStringList {"楼号", "房间号", "读数"} << "0 1 -1 2" << QStringList() << "";
        QTest::newRow("blanks, a colon and a unit")
            << QStringList {" 楼号", "房 间 号:", "本月读数(吨)"} << "0 1 -1 2" << QStringList() << "";
        QTest::newRow("full-width brackets and letters")
            << QStringList {"楼号", "房间号", "读数（度）", "ＮＯ"} << "0 1 -1 2" << QStringList() << "";
        QTest::newRow("by owner number")
            << QStringList {"编号", "姓名", "读数"} << "-1 -1 0 2" << QStringList() << "";
        QTest::newRow("headings ending in the word")
            << QStringList {"业主编号", "姓名", "水表读数"} << "-1 -1 0 2" << QStringList() << "";
        QTest::newRow("the register's own labels")
            << QStringList {"楼房编号", "房屋编号", "数量/读数"} << "0 1 -1 2" << QStringList() << "";
        QTest::newRow("this month's reading beside last month's")
            << QStringList {"楼号", "房间号", "上次读数", "本次读数"} << "0 1 -1 3" << QStringList() << "";
        QTest::newRow("two readings alike: the clerk chooses") << QStringList {"楼号", "房间号", "上月读数",
            "水表读数"} << "0 1 -1 -1" << QStringList {"读数"} << "表中找不到“读数”列";
        QTest::newRow("two headings the same") << QStringList {"楼号", "房间号", "读数", "读数"}
                                               << "0 1 -1 -1" << QStringList {"读数"} << "表中找不到“读数”列";
        QTest::newRow("a building without its rooms")
            << QStringList {"楼号", "读数"} << "0 -1 -1 1" << QStringList() << "表中找不到“房间号”列";
        QTest::newRow("nothing to go by") << QStringList {"姓名", "备注"} << "-1 -1 -1 -1" << QStringList()
                                          << "表中找不到“楼号”和“房间号”(或“编号”)和“读数”列";
    }

    void columnsByTheirHeadings()
    {
        QFETCH(QStringList, headings);
        QFETCH(QString, found);
        QFETCH(QStringList, ambiguous);
        QFETCH(QString, missing);
        QStringList unclear;
        const ReadingImport::Columns c = ReadingImport::match(headings, &unclear);
        QCOMPARE(
            QStringLiteral("%1 %2 %3 %4").arg(c.building).arg(c.room).arg(c.number).arg(c.reading), found);
        QCOMPARE(unclear, ambiguous);
        QCOMPARE(ReadingImport::missing(c), missing);
    }

    // Every line says what became of it; a line naming no known room is refused, never matched to
    // a room it might have meant.
    void eachLineChecked()
    {
        const ReadingSheet sheet = imported(TestSheets::utf8Lines({
            "楼号,房间号,编号,读数", // 1
            "1号楼,101,,165", // 2 ready, charged already
            "9号楼,101,,5", // 3 no such building
            "1号楼,999,,5", // 4 no such room
            "1号楼, 104 ,,420", // 5 ready
            ",,0002,272", // 6 by owner number
            ",,9999,5", // 7 no such owner
            ",,0005,80", // 8 moved out
            ",,0008,5", // 9 no room
            "1号楼,103,0002,5", // 10 the owner lives elsewhere
            ",,,5", // 11 nowhere
            "1号楼,105,,5", // 12 an empty room
            "2号楼,101,0007,四百", // 13 no number
            "2号楼,101,,-1", // 14 negative ... and the same room as 13
            "1号楼,106,,35", // 15 the same room as 16
            ",,0006,36", // 16
            "1号楼,103,,", // 17 no reading, and the room of line 10
            "1号楼,103,,", // 18 ... again
        }));
        QStringList lines;
        for (int i = 0; i < sheet.size(); ++i) {
            const ReadingCheck c = sheet.check(i);
            lines << QStringLiteral("%1 %2 %3")
                         .arg(sheet.row(i).line)
                         .arg(ReadingEstate::stateName(c.state), c.reason);
        }
        QCOMPARE(lines,
            (QStringList {"2 ready ", "3 refused 找不到9号楼的101房间", "4 refused 找不到1号楼的999房间",
                "5 ready ", "6 ready ", "7 refused 找不到业主编号为9999的住户",
                "8 refused 业主编号0005的住户在收费日期前已迁出", "9 refused 业主编号0008的住户没有登记房间",
                "10 refused 业主编号0002的住户不住在这个房间", "11 refused 没有楼号和房间号,也没有业主编号",
                "12 refused 房间没有住户", "13 refused 与第 14 行是同一个房间,不知道哪个读数是对的",
                "14 refused 与第 13 行是同一个房间,不知道哪个读数是对的",
                "15 refused 与第 16 行是同一个房间,不知道哪个读数是对的",
                "16 refused 与第 15 行是同一个房间,不知道哪个读数是对的",
                "17 refused 与第 10 行是同一个房间,不知道哪个读数是对的",
                "18 refused 与第 10 行是同一个房间,不知道哪个读数是对的"}));
        // Found rows carry the register's names and the resident of the day.
        QCOMPARE(sheet.row(4).memberName, QStringLiteral("李二"));
        QCOMPARE(sheet.row(4).building + sheet.row(4).room, QStringLiteral("1号楼102"));
        QCOMPARE(sheet.previousReading(4), QStringLiteral("260"));
    }

    // Old data can hold two rooms of one number in a building. A line finds its household by the
    // key it gives: an owner number names one resident; the building and room alone are refused,
    // naming both rooms' residents, and never guessed; two residents of one number likewise.
    void sameRoomNumberTwice()
    {
        m_estate->db->exec(QStringLiteral(
            "INSERT INTO tblSubCategory (ID, CategoryID, SubCategoryName, BuyDay) VALUES (50, 1, '101', '90')"));
        m_estate->db->exec(QStringLiteral("INSERT INTO tblMember (ID, 编号, 名字, SubCategoryID) VALUES "
                                          "(50, '9002', '李明', 50), (51, '0004', '赵五', 7)"));
        const ReadingSheet sheet = imported(TestSheets::utf8Lines({
            "楼号,房间号,编号,读数", // 1
            ",,9002,30", // 2 the second 101, by owner number
            "1号楼,101,,165", // 3 which 101?
            "1号楼,101,0001,166", // 4 the first 101, by owner number
            ",,0004,420", // 5 two residents of number 0004
        }));
        QStringList lines;
        for (int i = 0; i < sheet.size(); ++i) {
            const ReadingCheck c = sheet.check(i);
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(sheet.row(i).line)
                         .arg(ReadingEstate::stateName(c.state), sheet.row(i).memberName, c.reason);
        }
        QCOMPARE(lines,
            (QStringList {"2 ready 李明 ",
                "3 refused  1号楼有 2 个房间号为 101 的房间(住户 0001 张一;住户 9002 李明),无法确定是哪一间。"
                "请先在房间信息中给其中一间改名,或在表中填写业主编号。",
                "4 ready 张一 ",
                "5 refused  业主编号0004有 2 位住户(1号楼 104 赵四;2号楼 101 赵五),无法确定是哪一位。"
                "请先在住户信息中改正编号。"}));

        // Both households of number 101 in one save: each reading where its line said.
        ReadingSheet::SaveOptions options;
        options.question = [](int) { return FeeEntry::Answer::Replace; };
        const ReadingSheet::Saved saved = sheet.save(options);
        QVERIFY(saved.written());
        QCOMPARE(saved.recorded, 1);
        QCOMPARE(saved.overwritten, 1);
        QCOMPARE(m_estate->charges(1, ReadingEstate::month()), (QStringList {"张一/166.0/0/", "李明/30.0/0/"}));
    }

    void readingsThatAreNoNumber_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("reason");
        const auto refused = [](Numbers::Refusal why) { return Numbers::refusalText(FeeEntry::countField(), why); };
        QTest::newRow("words") << "四百" << refused(Numbers::Refusal::NotANumber);
        QTest::newRow("negative") << "-1" << refused(Numbers::Refusal::Signed);
        QTest::newRow("a thousands separator") << "\"1,420\"" << refused(Numbers::Refusal::Separator);
        QTest::newRow("a unit") << "420吨" << refused(Numbers::Refusal::NotANumber);
    }

    void readingsThatAreNoNumber()
    {
        QFETCH(QString, reading);
        QFETCH(QString, reason);
        const ReadingSheet sheet
            = imported(TestSheets::utf8Lines({"楼号,房间号,读数", "1号楼,104," + reading}));
        QCOMPARE(ReadingEstate::stateName(sheet.check(0).state), QStringLiteral("refused"));
        QCOMPARE(sheet.check(0).reason, reason);
    }

    // Full-width digits as a Chinese input method types them are the digits they show.
    void fullWidthDigits()
    {
        const ReadingSheet sheet
            = imported(TestSheets::utf8Lines({"楼号,房间号,读数", "1号楼,１０４,４２０．５"}));
        QCOMPARE(ReadingEstate::stateName(sheet.check(0).state), QStringLiteral("ready"));
        QCOMPARE(sheet.check(0).charge->amount->text(), QStringLiteral("51.25"));
    }

    // A save that must be whole records nothing while any line is refused; the clerk's save records
    // the good lines and lists the others.
    void allOrNothing_data()
    {
        QTest::addColumn<bool>("allOrNothing");
        QTest::addColumn<QStringList>("december");
        QTest::newRow("all or nothing") << true << QStringList {"张一/158.0/0/张红"};
        QTest::newRow("the good lines") << false << QStringList {"张一/158.0/0/张红", "赵四/420.0/0/"};
    }

    void allOrNothing()
    {
        QFETCH(bool, allOrNothing);
        QFETCH(QStringList, december);
        const ReadingSheet sheet
            = imported(TestSheets::utf8Lines({"楼号,房间号,读数", "1号楼,104,420", "9号楼,101,5"}));
        ReadingSheet::SaveOptions options;
        options.allOrNothing = allOrNothing;
        const ReadingSheet::Saved saved = sheet.save(options);
        QCOMPARE(saved.refused, allOrNothing);
        QCOMPARE(saved.written(), !allOrNothing);
        QCOMPARE(saved.rows[1], ReadingSheet::RowResult::Refused);
        QCOMPARE(m_estate->charges(1, ReadingEstate::month()), december);
    }

    // A workbook's numbers (rooms and readings typed as numbers) are read as the texts they show.
    void fromAWorkbook()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("读数.xlsx"));
        TestSheets::writeXlsx(file,
            {{QStringLiteral("楼号"), QStringLiteral("房间号"), QStringLiteral("读数")},
                {QStringLiteral("1号楼"), 104, 420.5}, {QStringLiteral("1号楼"), 106, 35}});
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::read(file, &sheet, &error), qPrintable(error));
        const ReadingSheet rows
            = ReadingSheet::forPlaces(*ReadingItem::find(QStringLiteral("水费")), ReadingEstate::month(),
                ReadingImport::rows(sheet, ReadingImport::match(ColumnMatch::headings(sheet))));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.row(0).entry, QStringLiteral("420.5"));
        QCOMPARE(rows.counts().ready, 2);
        QVERIFY(rows.save({}).written());
        QCOMPARE(m_estate->charges(1, ReadingEstate::month()),
            (QStringList {"张一/158.0/0/张红", "赵四/420.5/0/", "周六/35.0/0/"}));
    }

    // A number cell too large to bill is refused as a typed one is, never recorded.
    void numberCellsTooLargeToBill()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("读数.xlsx"));
        TestSheets::writeXlsx(file,
            {{QStringLiteral("楼号"), QStringLiteral("房间号"), QStringLiteral("读数")},
                {QStringLiteral("1号楼"), 104, 922337203685478.0}, {QStringLiteral("1号楼"), 106, 1e308},
                {QStringLiteral("1号楼"), 102, 922337203685477.0}});
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::read(file, &sheet, &error), qPrintable(error));
        const ReadingSheet rows
            = ReadingSheet::forPlaces(*ReadingItem::find(QStringLiteral("水费")), ReadingEstate::month(),
                ReadingImport::rows(sheet, ReadingImport::match(ColumnMatch::headings(sheet))));
        const QString tooLarge = Numbers::refusalText(FeeEntry::countField(), Numbers::Refusal::TooLarge);
        QCOMPARE(ReadingEstate::stateName(rows.check(0).state), QStringLiteral("refused"));
        QCOMPARE(rows.check(0).reason, tooLarge);
        QCOMPARE(ReadingEstate::stateName(rows.check(1).state), QStringLiteral("refused"));
        QCOMPARE(rows.check(1).reason, tooLarge);
        // The largest that can be billed is taken, and is a use far beyond the usual one.
        QCOMPARE(ReadingEstate::stateName(rows.check(2).state), QStringLiteral("unconfirmed"));
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_readingimport, tst_ReadingImport)
#include "tst_readingimport.moc"
