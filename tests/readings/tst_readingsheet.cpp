/*
 * Drives ReadingSheet, the grid of one building's month for one item, against the ReadingEstate
 * seed without any window. Each slot gets a fresh estate from init, builds the 1号楼 sheet through
 * building(), sets entries and confirmations, and compares what check and save report with the
 * tblAccount rows that charges reads back. The helpers stop the run with qFatal when an item,
 * building or room is absent, so a seed mistake halts the run rather than producing a confusing
 * comparison. Shared meters are added through SharedMeters only in the tests that use them, after
 * the estate is seeded.
 */
#include "ReadingEstate.h"

#include <BillStatements.h>
#include <DbError.h>
#include <FeeFilter.h>
#include <ReadingSheet.h>
#include <SharedMeters.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <QtTest>
#include <memory>

namespace {

// qFatal does not return, so the dereference after it only runs when the item was found.
ReadingItem item(const char* name)
{
    const std::optional<ReadingItem> found = ReadingItem::find(QString::fromUtf8(name));
    if (!found)
        qFatal("no item %s", name);
    return *found;
}

// The building is always 1号楼, and the date defaults to the estate's day in its month.
ReadingSheet building(const char* itemName, const QDate& date = ReadingEstate::month())
{
    const std::optional<ReadingSheet> sheet
        = ReadingSheet::forBuilding(item(itemName), date, QStringLiteral("1号楼"));
    if (!sheet)
        qFatal("no building");
    return *sheet;
}

// Finds the first row whose room text matches; the rooms of 1号楼 are unique in the seed.
int rowOf(const ReadingSheet& sheet, const QString& room)
{
    for (int i = 0; i < sheet.size(); ++i) {
        if (sheet.row(i).room == room)
            return i;
    }
    qFatal("no room %s", qPrintable(room));
    // Never reached, since qFatal ends the process; it only gives the function a value on every
    // path.
    return -1;
}

// The month's entries of the tests that save: a reading for every kind of row.
void enterTheMonth(ReadingSheet& sheet)
{
    // 104 is left empty and 105 has no resident, so a save of these entries also covers both kinds
    // of skipped row.
    sheet.setEntry(rowOf(sheet, QStringLiteral("101")), QStringLiteral("165")); // charged already
    sheet.setEntry(rowOf(sheet, QStringLiteral("102")), QStringLiteral("9")); // a new meter
    sheet.setConfirmed(rowOf(sheet, QStringLiteral("102")), true);
    sheet.setEntry(rowOf(sheet, QStringLiteral("103")), QStringLiteral("700")); // not confirmed
    sheet.setEntry(rowOf(sheet, QStringLiteral("106")), QStringLiteral("35")); // a first reading
}

// Shared meters read with 水费: 公共照明 of 1号楼 (100 a month from 1000 in June to 1500 in November,
// at 1.5), 水泵 of the whole estate (never read); and two the grid of 1号楼's 水费 does not show,
// 2号楼's and one read with 物业费.
void addSharedMeters()
{
    // Meters are saved through the shared connection, which the estate's locator points at the
    // test database.
    clsCurrentDb& db = clsCurrentDb::shared();
    // Every meter bills item 3 at 1.5 a unit; building 0 stands for the whole estate and readItem
    // is the item whose grid shows the meter.
    const auto add = [&](const char* name, qint64 building, qint64 readItem) {
        SharedMeters::Meter m;
        m.name = QString::fromUtf8(name);
        m.building = building;
        m.readItem = readItem;
        m.item = 3;
        m.price = 1.5;
        m.unit = QStringLiteral("度");
        return SharedMeters::save(db, m);
    };
    const qint64 lights = add("公共照明", 1, 1);
    add("水泵", 0, 1);
    add("2号楼电梯", 2, 1);
    add("物业公摊", 1, 2);
    // Readings are stored times 10000: the month-6 reading is 1000 × 10000 and the month-11 one is
    // (1000 + 5 × 100) × 10000, so the last reading is 1500 and each month's use is 100.
    for (int month = 6; month <= 11; ++month)
        SharedMeters::recordReading(
            db, lights, QDate(2026, month, 5), (1000 + (month - 6) * 100) * 10000LL, false);
}

} // namespace

// A building's month of readings through the grid's code, without a window: the rows and what
// each one's checks say, and the save of all of them in one go.
class tst_ReadingSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReadingEstate> m_estate;

private slots:
    // Each slot gets its own estate, so one test's saves never reach the next.
    void init() { m_estate = std::make_unique<ReadingEstate>(); }
    void cleanup() { m_estate.reset(); }

    // Every room in the register's order with the resident of the day, the reading the month's is
    // billed from and the month's charge already recorded.
    void rowsOfTheBuilding()
    {
        const ReadingSheet sheet = building("水费");
        QStringList rows;
        for (int i = 0; i < sheet.size(); ++i) {
            const ReadingRow& r = sheet.row(i);
            // Fields are room, name, owner number, previous reading, its period, the month's
            // quantity already charged and the entry, joined by '/'.
            rows << QStringList {r.room, r.memberName, r.ownerNumber, sheet.previousReading(i),
                r.previousPeriod, r.monthQuantity, r.entry}
                        .join(u'/');
        }
        // 101's previous reading is 150 (100 + 5 × 10) and its month quantity 158 comes from the
        // seeded charge; 105 is vacant, and 106's resident has no readings of his own, so the rest
        // of its fields are empty.
        QCOMPARE(rows,
            (QStringList {"101/张一/0001/150/2026年 11月/158/", "102/李二/0002/260/2026年 11月//",
                "103/王三/0003/525/2026年 11月//", "104/赵四/0004/400/2026年 11月//", "105//////",
                "106/周六/0006////"}));
        // Row 4 is room 105.
        QCOMPARE(sheet.row(4).place, ReadingPlace::Vacant);
        // An unknown building gives no sheet, while a known building with no rooms gives an empty
        // one.
        QVERIFY(!ReadingSheet::forBuilding(item("水费"), ReadingEstate::month(), QStringLiteral("9号楼")));
        QCOMPARE(
            ReadingSheet::forBuilding(item("水费"), ReadingEstate::month(), QStringLiteral("3号楼"))->size(),
            0);

        // An area item starts from each room's usable area.
        const ReadingSheet area = building("物业费");
        QStringList entries;
        for (int i = 0; i < area.size(); ++i)
            entries << area.row(i).entry;
        // 103's area is NULL in the seed, so its entry starts empty.
        QCOMPARE(entries, (QStringList {"98.5", "82", "", "120", "60", "75.5"}));
    }

    void checks_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("state");
        // The flags are written in the order l, o, c, n, as the checks slot builds them.
        QTest::addColumn<QString>("flags"); // l lower, o outlier, c charged, n new meter
        QTest::addColumn<QString>("billed"); // the difference and the amount
        QTest::addColumn<QString>("reason");

        // 104's last reading is 400: 420 − 400 = 20, and 20 × 2.5 = 50.
        QTest::newRow("a month's use") << "104"
                                       << "420" << false << "ready"
                                       << ""
                                       << "20 50"
                                       << "";
        QTest::newRow("blanks around") << "104"
                                       << " 420 " << false << "ready"
                                       << ""
                                       << "20 50"
                                       << "";
        // 165 − 150 = 15 → 37.5; the seeded 158 sets the charged flag, yet the row stays ready
        // because the question is put only at the save.
        QTest::newRow("charged already: asked at the save") << "101"
                                                            << "165" << false << "ready"
                                                            << "c"
                                                            << "15 37.5"
                                                            << "";
        // 9 − 260 = −251 and −251 × 2.5 = −627.5; a lower reading waits for confirmation.
        QTest::newRow("lower reading") << "102"
                                       << "9" << false << "unconfirmed"
                                       << "l"
                                       << "-251 -627.5"
                                       << "读数低于上次读数 260";
        // Once confirmed, the reading is billed from zero: 9 × 2.5 = 22.5.
        QTest::newRow("lower reading confirmed: a new meter") << "102"
                                                              << "9" << true << "ready"
                                                              << "ln"
                                                              << "9 22.5"
                                                              << "";
        // Taken as a new meter's, the reading would be far above the household's use: both are said
        // before the clerk confirms.
        QTest::newRow("a new meter far above the usual use") << "102"
                                                             << "150" << false << "unconfirmed"
                                                             << "lo"
                                                             << "-110 -275"
                                                             << "三倍";
        QTest::newRow("confirming a reading that is not lower changes nothing") << "102"
                                                                                << "270" << true << "ready"
                                                                                << ""
                                                                                << "10 25"
                                                                                << "";
        // 王三 rises 5 a month, so three times is 15: 540 − 525 = 15 is not above it, while 540.5
        // gives 15.5, which is above it.
        QTest::newRow("three times the average is still usual") << "103"
                                                                << "540" << false << "ready"
                                                                << ""
                                                                << "15 37.5"
                                                                << "";
        QTest::newRow("more than three times the average") << "103"
                                                           << "540.5" << false << "unconfirmed"
                                                           << "o"
                                                           << "15.5 38.75"
                                                           << "近六个月平均用量的三倍";
        // Confirmed, the outlier is billed as read: 175 × 2.5 = 437.5, and the o flag stays.
        QTest::newRow("outlier confirmed") << "103"
                                           << "700" << true << "ready"
                                           << "o"
                                           << "175 437.5"
                                           << "";
        // 106 has no earlier reading, so 35 is billed from zero (87.5) with no average to compare
        // it with.
        QTest::newRow("a first reading has no average") << "106"
                                                        << "35" << false << "ready"
                                                        << ""
                                                        << "35 87.5"
                                                        << "";
        QTest::newRow("empty") << "104"
                               << "" << false << "skipped"
                               << ""
                               << ""
                               << "没有输入读数";
        // An entry of blanks only counts as empty, and the reason quotes the quantity already
        // charged.
        QTest::newRow("empty, charged already") << "101"
                                                << "  " << false << "skipped"
                                                << "c"
                                                << ""
                                                << "本月已收费(158),没有输入新的读数";
        QTest::newRow("an empty room") << "105"
                                       << "" << false << "skipped"
                                       << ""
                                       << ""
                                       << "房间没有住户";
        // With no resident an empty entry is skipped, but any reading is refused.
        QTest::newRow("a reading for an empty room") << "105"
                                                     << "5" << false << "refused"
                                                     << ""
                                                     << ""
                                                     << "房间没有住户";
        // Words, scientific notation and a sign are each refused with their own reason, and none
        // of them is billed.
        QTest::newRow("no number") << "104"
                                   << "四百" << false << "refused"
                                   << ""
                                   << ""
                                   << "必须是数字";
        QTest::newRow("no plain number") << "104"
                                         << "4e2" << false << "refused"
                                         << ""
                                         << ""
                                         << "不能用科学计数法";
        QTest::newRow("negative") << "104"
                                  << "-5" << false << "refused"
                                  << ""
                                  << ""
                                  << "不能带正负号";
    }

    void checks()
    {
        QFETCH(QString, room);
        QFETCH(QString, entry);
        QFETCH(bool, confirmed);
        QFETCH(QString, state);
        QFETCH(QString, flags);
        QFETCH(QString, billed);
        QFETCH(QString, reason);

        // Each data row starts from a fresh sheet, so only the row under test has an entry.
        ReadingSheet sheet = building("水费");
        const int row = rowOf(sheet, room);
        sheet.setEntry(row, entry);
        sheet.setConfirmed(row, confirmed);
        const ReadingCheck c = sheet.check(row);
        QCOMPARE(ReadingEstate::stateName(c.state), state);
        QString seen;
        if (c.lower)
            seen += u'l';
        if (c.outlier)
            seen += u'o';
        if (c.charged)
            seen += u'c';
        if (c.newMeter)
            seen += u'n';
        QCOMPARE(seen, flags);
        QString worked;
        // Left empty when no amount was worked out, which matches the empty billed column of the
        // refused and skipped rows.
        if (c.charge && c.charge->amount) {
            ChargeAmount::appendFixed(worked, c.charge->measure);
            worked += u' ' + c.charge->amount->text();
        }
        QCOMPARE(worked, billed);
        // A reason only has to contain the expected text; an empty expectation needs an empty
        // reason.
        QVERIFY2(reason.isEmpty() ? c.reason.isEmpty() : c.reason.contains(reason), qPrintable(c.reason));
        // Whatever one row says, the others' stay as they were.
        QCOMPARE(ReadingEstate::stateName(sheet.check(rowOf(sheet, QStringLiteral("106"))).state),
            room == QLatin1String("106") ? state : QStringLiteral("skipped"));
    }

    // One save for the whole building: the month's question once for every row charged already,
    // the confirmed lower reading written as a new meter, nothing else touched.
    void saveInOneGo_data()
    {
        // The answer is carried as an int and turned back into FeeEntry::Answer inside the
        // question.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("december");
        QTest::addColumn<QString>("summary");
        // Replace overwrites 101 and records 102 (third field 1, a new meter) and 106; 103
        // unconfirmed, 104 empty and 105 vacant make three skipped; Keep leaves 158 and adds 101
        // to the skipped, and Cancel writes nothing, so all six are skipped.
        QTest::newRow("replace") << int(FeeEntry::Answer::Replace)
                                 << QStringList {"张一/165.0/0/小王", "李二/9.0/1/小王", "周六/35.0/0/小王"}
                                 << "已录入 2 户,覆盖 1 户,跳过 3 户";
        QTest::newRow("keep") << int(FeeEntry::Answer::Keep)
                              << QStringList {"张一/158.0/0/张红", "李二/9.0/1/小王", "周六/35.0/0/小王"}
                              << "已录入 2 户,覆盖 0 户,跳过 4 户";
        QTest::newRow("cancel") << int(FeeEntry::Answer::Cancel) << QStringList {"张一/158.0/0/张红"}
                                << "已录入 0 户,覆盖 0 户,跳过 6 户";
    }

    void saveInOneGo()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, december);
        QFETCH(QString, summary);
        ReadingSheet sheet = building("水费");
        enterTheMonth(sheet);
        QList<int> asked;
        ReadingSheet::SaveOptions options;
        options.collector = QStringLiteral("小王");
        // The question gets the number of rows already charged and decides for all of them at
        // once.
        options.question = [&](int charged) {
            asked << charged;
            return FeeEntry::Answer(answer);
        };
        const ReadingSheet::Saved saved = sheet.save(options);
        // Asked exactly once, with 1, since only 101 had a charge in the month.
        QCOMPARE(asked, QList<int> {1});
        QCOMPARE(saved.summary(), summary);
        // Cancel stops the whole save, so nothing is written, not even the rows with no charge to
        // replace.
        QCOMPARE(saved.written(), answer != int(FeeEntry::Answer::Cancel));
        QCOMPARE(m_estate->charges(1, ReadingEstate::month()), december);
        // The rows say why they were not recorded.
        const auto reason
            = [&](const char* room) { return saved.reasons[rowOf(sheet, QString::fromUtf8(room))]; };
        QVERIFY(reason("103").contains(QStringLiteral("三倍")));
        QVERIFY(reason("104").contains(QStringLiteral("没有输入读数")));
        QVERIFY(reason("105").contains(QStringLiteral("没有住户")));
        if (answer == int(FeeEntry::Answer::Keep))
            QVERIFY(reason("101").contains(QStringLiteral("保留")));
        // The months before are untouched.
        QCOMPARE(m_estate->charges(1, QDate(2026, 11, 1)).size(), 6);
    }

    // After a meter change the statement has no negative amount: the new meter's first reading is
    // billed as a chain's first, and the next month's reading chains to it.
    void statementsAfterAMeterChange()
    {
        ReadingSheet sheet = building("水费");
        enterTheMonth(sheet);
        ReadingSheet::SaveOptions options;
        options.collector = QStringLiteral("小王");
        options.question = [](int) { return FeeEntry::Answer::Replace; };
        QVERIFY(sheet.save(options).written());

        // A sheet for the next month, so 102's previous reading is the 9 just saved as a new
        // meter.
        ReadingSheet january = building("水费", QDate(2027, 1, 10));
        const int row = rowOf(january, QStringLiteral("102"));
        QCOMPARE(january.previousReading(row), QStringLiteral("9"));
        january.setEntry(row, QStringLiteral("21"));
        // 21 − 9 = 12, and 12 × 2.5 = 30, with no lower flag.
        QCOMPARE(january.check(row).charge->amount->text(), QStringLiteral("30"));
        QCOMPARE(january.check(row).state, ReadingCheck::State::Ready);
        QCOMPARE(january.save(options).recorded, 1);

        // Builds the statement text for 李二's water charges only.
        const QString text = BuildBillStatements(clsCurrentDb::shared(),
            FilterCondition::byItemAndName(QStringLiteral("水费"), QStringLiteral("李二")));
        // "为: -" would show a negative amount, which a lower reading billed as a difference would
        // give.
        QVERIFY2(!text.contains(QStringLiteral("为: -")), qPrintable(text.right(400)));
        // The new meter's month starts a chain with no earlier period (9 × 2.5 = 22.5), and the
        // next month bills 21 − 9 = 12.
        QVERIFY2(
            text.endsWith(QStringLiteral("11月  数量为 260\r\n"
                                         "收费时间段为 2026年 10月-2026年 11月  费用为:12*2.5为: 30\r\n"
                                         "12月  数量为 9\r\n"
                                         "收费时间段为  [暂无上次数据] -2026年 12月  费用为:9*2.5为: 22.5\r\n"
                                         "1月  数量为 21\r\n"
                                         "收费时间段为 2026年 12月-2027年 1月  费用为:12*2.5为: 30\r\n")),
            qPrintable(text.right(400)));
    }

    // A write that fails part way leaves nothing: not the rows before it, nor the replaced charge
    // gone.
    void nothingHalfSaved()
    {
        // Inserts for member 6, the resident of 106, fail, so the save breaks while writing one of
        // its rows.
        m_estate->db->refuseInserts(QStringLiteral("tblAccount"), QStringLiteral("NEW.MemberID = 6"));
        ReadingSheet sheet = building("水费");
        enterTheMonth(sheet);
        ReadingSheet::SaveOptions options;
        options.question = [](int) { return FeeEntry::Answer::Replace; };
        // The database error reaches the caller as a DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, sheet.save(options));
        // The replaced 158 charge is still there, so the replace and the write ran as one unit.
        QCOMPARE(m_estate->charges(1, ReadingEstate::month()), QStringList {"张一/158.0/0/张红"});
        // 36 seeded readings plus the seeded December charge: no row was added.
        QCOMPARE(m_estate->db->count(QStringLiteral("tblAccount")), 37);
    }

    // The register changes between reading the rows and saving them: fee entry's checks at the save
    // see it. The clerk's save records the others; a save that must be whole records nothing.
    void checkedAgainAtTheSave_data()
    {
        QTest::addColumn<bool>("allOrNothing");
        QTest::newRow("the others recorded") << false;
        QTest::newRow("all or nothing") << true;
    }

    void checkedAgainAtTheSave()
    {
        QFETCH(bool, allOrNothing);
        ReadingSheet sheet = building("水费");
        enterTheMonth(sheet);
        // The move-out falls after the sheet was built and before the estate's day, so only the
        // save sees it.
        m_estate->db->exec(
            QStringLiteral("UPDATE tblMember SET 迁出日期 = '2026-12-01 00:00:00' WHERE ID = 6"));
        ReadingSheet::SaveOptions options;
        options.allOrNothing = allOrNothing;
        options.question = [](int) { return FeeEntry::Answer::Replace; };
        const ReadingSheet::Saved saved = sheet.save(options);
        const int row = rowOf(sheet, QStringLiteral("106"));
        // 106 is refused at the save with fee entry's own NoResident message, though its check had
        // passed.
        QCOMPARE(saved.rows[row], ReadingSheet::RowResult::Refused);
        QCOMPARE(saved.reasons[row], FeeEntry::message(FeeEntry::Problem::NoResident));
        QCOMPARE(saved.refused, allOrNothing);
        const QStringList december
            = allOrNothing ? QStringList {"张一/158.0/0/张红"} : QStringList {"张一/165.0/0/", "李二/9.0/1/"};
        QCOMPARE(m_estate->charges(1, ReadingEstate::month()), december);
    }

    // A fixed item needs no entry: one save charges every household of the building its price.
    void fixedItemChargesEveryHousehold()
    {
        const ReadingSheet sheet = building("卫生费");
        // Five households are ready; the vacant 105 is the sixth row.
        QCOMPARE(sheet.counts().ready, 5);
        // A fixed item bills its price, 10, with no entry.
        QCOMPARE(sheet.check(0).charge->amount->text(), QStringLiteral("10"));
        ReadingSheet::SaveOptions options;
        options.collector = QStringLiteral("小王");
        const ReadingSheet::Saved saved = sheet.save(options);
        QCOMPARE(saved.summary(), QStringLiteral("已录入 5 户,覆盖 0 户,跳过 1 户"));
        // Fixed charges are stored with a count of −1.
        QCOMPARE(m_estate->charges(3, ReadingEstate::month()),
            (QStringList {"张一/-1.0/0/小王", "李二/-1.0/0/小王", "王三/-1.0/0/小王", "赵四/-1.0/0/小王",
                "周六/-1.0/0/小王"}));
        // Pressed again, nobody is charged twice: only a household still to charge would be.
        const ReadingSheet again = building("卫生费");
        // Built again, every charged row says it is charged already, so the second save records
        // nothing and skips all six.
        QCOMPARE(again.check(0).reason, QStringLiteral("本月已收费(固定值)"));
        QCOMPARE(again.save(options).summary(), QStringLiteral("已录入 0 户,覆盖 0 户,跳过 6 户"));
        QCOMPARE(m_estate->charges(3, ReadingEstate::month()).size(), 5);
    }

    // An area item is billed by the area as the rooms record it; a room without one is listed.
    void areaItem()
    {
        ReadingSheet sheet = building("物业费");
        // 101's area 98.5 × 1.2 = 118.2.
        QCOMPARE(sheet.check(0).charge->amount->text(), QStringLiteral("118.2"));
        // Row 2 is 103, whose area is NULL in the seed.
        QCOMPARE(ReadingEstate::stateName(sheet.check(2).state), QStringLiteral("skipped"));
        QCOMPARE(sheet.check(2).reason, QStringLiteral("没有输入面积"));
        // Giving 103 an area of 90 makes it the fifth household recorded; 105, vacant, is the one
        // skipped.
        sheet.setEntry(2, QStringLiteral("90"));
        ReadingSheet::SaveOptions options;
        const ReadingSheet::Saved saved = sheet.save(options);
        QCOMPARE(saved.summary(), QStringLiteral("已录入 5 户,覆盖 0 户,跳过 1 户"));
        QCOMPARE(m_estate->charges(2, ReadingEstate::month()),
            (QStringList {"张一/98.5/0/", "李二/82.0/0/", "王三/90.0/0/", "赵四/120.0/0/", "周六/75.5/0/"}));
    }

    // An area item bills whatever area is given, so one unlike the room's 使用面积 waits for the
    // clerk's 确认, as a lower reading does; a room without a registered area takes what is given.
    void areaUnlikeTheRooms_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("differs");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the room's area") << "101"
                                         << "98.5" << false << "ready" << false << "118.2"
                                         << "";
        // Full-width digits and trailing zeros still read as 82, so the area is the room's and 82
        // × 1.2 = 98.4.
        QTest::newRow("the same area written otherwise") << "102"
                                                         << "８２.00" << false << "ready" << false << "98.4"
                                                         << "";
        // 99999 × 1.2 = 119998.8; the amount is worked out even while the row waits for
        // confirmation.
        QTest::newRow("a reading in the area's column")
            << "102"
            << "99999" << false << "unconfirmed" << true << "119998.8"
            << "面积 99999 与房间的使用面积 82 不同,请核对后确认";
        // Smaller as well as larger areas wait: 12 × 1.2 = 14.4 against the registered 120.
        QTest::newRow("a smaller area") << "104"
                                        << "12" << false << "unconfirmed" << true << "14.4"
                                        << "面积 12 与房间的使用面积 120 不同";
        QTest::newRow("confirmed") << "102"
                                   << "99999" << true << "ready" << true << "119998.8"
                                   << "";
        // With no registered area there is nothing to differ from: 90 × 1.2 = 108.
        QTest::newRow("no registered area") << "103"
                                            << "90" << false << "ready" << false << "108"
                                            << "";
    }

    void areaUnlikeTheRooms()
    {
        QFETCH(QString, room);
        QFETCH(QString, entry);
        QFETCH(bool, confirmed);
        QFETCH(QString, state);
        QFETCH(bool, differs);
        QFETCH(QString, amount);
        QFETCH(QString, reason);
        ReadingSheet sheet = building("物业费");
        const int row = rowOf(sheet, room);
        sheet.setEntry(row, entry);
        sheet.setConfirmed(row, confirmed);
        const ReadingCheck c = sheet.check(row);
        QCOMPARE(ReadingEstate::stateName(c.state), state);
        QCOMPARE(c.areaDiffers, differs);
        // needsConfirming is true exactly for the rows whose area differs.
        QCOMPARE(c.needsConfirming(), differs);
        QVERIFY(c.charge && c.charge->amount);
        QCOMPARE(c.charge->amount->text(), amount);
        QVERIFY2(reason.isEmpty() ? c.reason.isEmpty() : c.reason.contains(reason), qPrintable(c.reason));
        // Not saved until confirmed; once confirmed, saved as given.
        const ReadingSheet::Saved saved = sheet.save({});
        QCOMPARE(saved.rows[row] == ReadingSheet::RowResult::Recorded, state == QLatin1String("ready"));
    }
    // The building's shared meters read with the item, in rows of their own after the rooms, with
    // the checks of a household's reading at the meter's own price.
    void sharedMeterRows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("billed");
        // The lights meter last read 1500 and uses 100 a month: 1610 − 1500 = 110, and 110 × 1.5 =
        // 165 at the meter's own price.
        QTest::newRow("usual") << "1610" << false << "ready"
                               << ""
                               << "110 165";
        // A lower reading is judged as the new meter's it would be: 1450 from nothing is unusual too.
        QTest::newRow("lower") << "1450" << false << "unconfirmed"
                               << "lo"
                               << "";
        // Confirmed as a new meter it is billed from zero: 1450 × 1.5 = 2175.
        QTest::newRow("lower, a new meter") << "1450" << true << "ready"
                                            << "lon"
                                            << "1450 2175";
        // 1820 − 1500 = 320, above three times 100.
        QTest::newRow("more than three times the usual") << "1820" << false << "unconfirmed"
                                                         << "o"
                                                         << "";
        // Confirmed, it is billed as read: 320 × 1.5 = 480.
        QTest::newRow("unusual, confirmed") << "1820" << true << "ready"
                                            << "o"
                                            << "320 480";
        QTest::newRow("empty") << "" << false << "skipped"
                               << ""
                               << "";
    }
    void sharedMeterRows()
    {
        QFETCH(QString, entry);
        QFETCH(bool, confirmed);
        QFETCH(QString, state);
        QFETCH(QString, flags);
        QFETCH(QString, billed);
        addSharedMeters();
        ReadingSheet sheet = building("水费");
        // Six rooms plus two meters read with 水费 and shown for 1号楼, its own and the whole
        // estate's; the 2号楼 meter and the one read with item 2 are not in this grid.
        QCOMPARE(sheet.size(), 8);
        QStringList shared;
        for (int i = 6; i < sheet.size(); ++i)
            shared << QStringList {sheet.row(i).building, sheet.row(i).room, sheet.row(i).memberName,
                sheet.previousReading(i), sheet.row(i).previousPeriod}
                          .join(u'/');
        // 水泵 was never read, so it has no previous reading or period.
        QCOMPARE(shared, (QStringList {"1号楼/公共照明/公摊表/1500/2026年 11月", "全小区/水泵/公摊表//"}));
        // The 物业费 grid stays at its six rooms.
        QCOMPARE(building("物业费").size(), 6);

        sheet.setEntry(6, entry);
        sheet.setConfirmed(6, confirmed);
        const ReadingCheck c = sheet.check(6);
        QCOMPARE(ReadingEstate::stateName(c.state), state);
        QString seen;
        if (c.lower)
            seen += u'l';
        if (c.outlier)
            seen += u'o';
        if (c.newMeter)
            seen += u'n';
        QCOMPARE(seen, flags);
        QString worked;
        // Unlike the household checks, the amount is compared only for rows that are ready, so
        // unconfirmed rows expect an empty billed text.
        if (c.charge && c.charge->amount && c.state == ReadingCheck::State::Ready) {
            ChargeAmount::appendFixed(worked, c.charge->measure);
            worked += u' ' + c.charge->amount->text();
        }
        QCOMPARE(worked, billed);

        // Saved as the meter's reading of the month, never as a household's charge.
        sheet.setConfirmed(6, true);
        const int charges = m_estate->db->count(QStringLiteral("tblAccount"));
        ReadingSheet::SaveOptions options;
        options.collector = QStringLiteral("李强");
        // Cancel is the answer, but the meter has no reading in the month to replace, and the
        // charge count below stays the same whatever the answer.
        options.question = [](int) { return FeeEntry::Answer::Cancel; };
        const ReadingSheet::Saved saved = sheet.save(options);
        QCOMPARE(m_estate->db->count(QStringLiteral("tblAccount")), charges);
        const QVector<SharedMeters::Reading> readings
            = SharedMeters::readingsOf(clsCurrentDb::shared(), sheet.row(6).sharedMeter);
        // An empty entry is skipped and the meter keeps its six readings.
        if (entry.isEmpty()) {
            QCOMPARE(saved.rows[6], ReadingSheet::RowResult::Skipped);
            QCOMPARE(readings.size(), 6);
            return;
        }
        QCOMPARE(saved.rows[6], ReadingSheet::RowResult::Recorded);
        QCOMPARE(readings.size(), 7);
        QCOMPARE(readings.last().on, ReadingEstate::month());
        // Stored times 10000, e.g. 1610 becomes 16100000.
        QCOMPARE(readings.last().value, qint64(entry.toLongLong() * 10000));
        // The new-meter mark is set exactly for the lower readings, which these rows confirm.
        QCOMPARE(readings.last().newMeter, flags.contains(u'l'));
        // Read again, the month's reading is there.
        QCOMPARE(building("水费").row(6).monthQuantity, entry);
    }
    // A meter read this month already is read again only when the clerk agrees.
    void sharedMeterReadAgain_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("result");
        QTest::newRow("replace") << int(FeeEntry::Answer::Replace) << "1610"
                                 << int(ReadingSheet::RowResult::Overwritten);
        QTest::newRow("keep") << int(FeeEntry::Answer::Keep) << "1600"
                              << int(ReadingSheet::RowResult::KeptCharged);
    }
    void sharedMeterReadAgain()
    {
        QFETCH(int, answer);
        QFETCH(QString, kept);
        QFETCH(int, result);
        addSharedMeters();
        // The meter's ID is taken from row 6 of a sheet used once; 16000000 records a reading of
        // 1600 in the estate's month.
        const qint64 lights = ReadingSheet(building("水费")).row(6).sharedMeter;
        SharedMeters::recordReading(clsCurrentDb::shared(), lights, ReadingEstate::month(), 16000000, false);
        ReadingSheet sheet = building("水费");
        QCOMPARE(sheet.row(6).monthQuantity, QStringLiteral("1600"));
        sheet.setEntry(6, QStringLiteral("1610"));
        // The meter already has a reading in the month, so the row is charged, as a household row
        // with a charge is.
        QVERIFY(sheet.check(6).charged);
        QList<int> asked;
        ReadingSheet::SaveOptions options;
        options.collector = QStringLiteral("李强");
        options.question = [&](int charged) {
            asked << charged;
            return FeeEntry::Answer(answer);
        };
        const ReadingSheet::Saved saved = sheet.save(options);
        // Asked once, with 1: only the meter row has a reading in the month.
        QCOMPARE(asked, QList<int> {1});
        QCOMPARE(int(saved.rows[6]), result);
        QCOMPARE(building("水费").row(6).monthQuantity, kept);
        // Seven readings either way: the month's reading is replaced in place, never added beside
        // the old one.
        QCOMPARE(SharedMeters::readingsOf(clsCurrentDb::shared(), lights).size(), 7);
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_readingsheet, tst_ReadingSheet)
#include "tst_readingsheet.moc"
