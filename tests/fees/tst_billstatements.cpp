/*
 * Bill statements are checked as bytes: rows shaped as viewqry delivers them go into
 * BuildBillStatements and must give exactly the expected CR LF text, and the same rows fed one by
 * one into BillStatementBuilder must give the same text. The database tests seed a temporary
 * database, point clsCurrentDb's locator at it and release the shared connection, so each test
 * reads afresh through the gateway, with or without a FilterCondition. They release the connection
 * and clear the locator again at the end. A last group checks how a stored decimal amount is
 * rounded to cents.
 */
#include "TestDatabase.h"
#include "WorkedExample.h"

#include <BillStatements.h>
#include <FeeFilter.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <QFile>
#include <QtTest>

// Registered so that QVector<BillRow> can be a QTest data column; addColumn and QFETCH need the
// metatype.
Q_DECLARE_METATYPE(QVector<BillRow>)

// The bill statement as text: rows in the order viewqry delivers them, the statement's bytes out.
class tst_BillStatements : public QObject
{
    Q_OBJECT

    // A row as viewqry delivers it: dates as their stored text, the price as a number.
    static BillRow row(const QVariant& name, const QVariant& item, const QVariant& chargeType,
        const QVariant& quantity, const QVariant& date, const QVariant& price)
    {
        // The two trailing fields stay null here; rows that need a resident ID or a new-meter mark
        // get them through ofResident or newMeter.
        return BillRow {name, item, chargeType, quantity, date, price, QVariant(), QVariant()};
    }

    // Takes the row by value and returns the changed copy, so it wraps a row() call. Rows of one
    // name with different member IDs count as different owners.
    static BillRow ofResident(BillRow r, qlonglong member)
    {
        r.member = member;
        return r;
    }

    // The first reading of a new meter, as viewqry marks it.
    static BillRow newMeter(BillRow r)
    {
        // Only the mark is set; whether it matters depends on the row's own kind, as the new-meter
        // case shows for an area row.
        r.newMeter = 1;
        return r;
    }

    // "2007-03-05" becomes "2007-03-05 00:00:00", the text form of the dates the database tests
    // insert into isDate.
    static QVariant day(const char* date) { return QString::fromLatin1(date) + QStringLiteral(" 00:00:00"); }

    // Lines each ended by CR LF, in UTF-8.
    static QByteArray lines(const QStringList& text)
    {
        // Every line gets its CR LF, including empty ones, so {"a", ""} gives "a\r\n\r\n"; an
        // empty list gives empty bytes, matching the no-rows case.
        QByteArray out;
        for (const QString& line : text)
            out += line.toUtf8() + "\r\n";
        return out;
    }

    static QByteArray golden(const char* name)
    {
        // An unreadable expected file aborts the whole run through qFatal instead of comparing
        // against empty bytes.
        QFile file(QStringLiteral(FEES_TEST_DIR "/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        return file.readAll();
    }

    static QString header(const QString& owner)
    {
        // The CR LFs inside this string are part of one list entry, so lines() adds only the one
        // after the owner's name: a separator line, two empty lines, then the name.
        return QStringLiteral("------------------\r\n\r\n\r\n业主名称:") + owner;
    }

    static QVector<BillRow> workedExample()
    {
        // Row indices matter: fromTheDatabase uses rows 2 and 3 as 住户甲's water readings and row 4
        // as 住户乙's only row.
        return {
            row("住户甲", "物业费", "按面积", "85.5", day("2007-03-05"), 1.2),
            row("住户甲", "卫生费", "固定收费", "固定值", day("2007-03-05"), 10.0),
            row("住户甲", "水费", "按读数", "120", day("2007-03-05"), 2.5),
            row("住户甲", "水费", "按读数", "135", day("2007-04-06"), 2.5),
            row("住户乙", "水费", "按读数", "40", day("2007-03-07"), 2.5),
        };
    }

private slots:
    void statements_data()
    {
        QTest::addColumn<QVector<BillRow>>("rows");
        QTest::addColumn<QByteArray>("expected");

        // The only case kept in a file, because fromTheDatabase must give the same bytes.
        QTest::newRow("worked example") << workedExample() << golden("worked-example.txt");

        // No rows give no header and not even a line ending.
        QTest::newRow("no rows, no text") << QVector<BillRow>() << QByteArray();

        // No clamping: 100.5 − 120 = −19.5, and −19.5 × 2.5 = −48.75, printed with its sign.
        QTest::newRow("a lower reading gives a negative difference and amount")
            << QVector<BillRow> {row("住户甲", "水费", "按读数", "120", day("2007-03-05"), 2.5),
                   row("住户甲", "水费", "按读数", "100.5", day("2007-04-05"), 2.5)}
            << lines({header("住户甲"), "", "项目名称为:水费 -收费类型:按读数", "3月  数量为 120",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:120*2.5为: 300", "4月  数量为 100.5",
                   "收费时间段为 2007年 3月-2007年 4月  费用为:-19.5*2.5为: -48.75"});

        // The kind of a row is its own: "值" in the quantity first, then "面积" in the charge type.
        QTest::newRow("fixed and area rows inside a chain of readings")
            << QVector<BillRow> {row("住户甲", "水费", "按读数", "120", day("2007-03-05"), 2.5),
                   row("住户甲", "水费", "按面积", "固定值", day("2007-04-05"), 2.5),
                   row("住户甲", "水费", "按面积", "60", day("2007-05-05"), 2.5),
                   row("住户甲", "水费", "按读数", "135", day("2007-06-05"), 2.5)}
            << lines({header("住户甲"), "", "项目名称为:水费 -收费类型:按读数", "3月  数量为 120",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:120*2.5为: 300",
                   "2007年 4月      费用为:2.5", "2007年 5月   面积为:60   费用为:150", "6月  数量为 135",
                   "收费时间段为 2007年 3月-2007年 6月  费用为:15*2.5为: 37.5"});

        // Outer blanks, including the ideographic space U+3000, are ignored when names and items
        // are compared. The header shows the trimmed 住户甲, and the three readings form one chain:
        // 135 − 120 = 15 and 150 − 135 = 15, each × 2.5 = 37.5.
        QTest::newRow("names and items differing only by outer blanks share a section")
            << QVector<BillRow> {row(" 住户甲", "水费 ", "按读数", "120", day("2007-03-05"), 2.5),
                   row("住户甲  ", "  水费", "按读数", "135", day("2007-04-05"), 2.5),
                   row(QStringLiteral("\u3000住户甲"), "水费", "按读数", "150", day("2007-05-05"), 2.5)}
            << lines({header("住户甲"), "", "项目名称为:水费 -收费类型:按读数", "3月  数量为 120",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:120*2.5为: 300", "4月  数量为 135",
                   "收费时间段为 2007年 3月-2007年 4月  费用为:15*2.5为: 37.5", "5月  数量为 150",
                   "收费时间段为 2007年 4月-2007年 5月  费用为:15*2.5为: 37.5"});

        // Sections follow runs of consecutive rows, not grouping by owner: 住户乙 breaks 住户甲's run,
        // so 住户甲's April 135 opens a new section. It is billed whole, 135 × 2.5 = 337.5, with
        // [暂无上次数据] instead of chaining to 120.
        QTest::newRow("an owner's rows split by another owner give two sections, each chain anew")
            << QVector<BillRow> {row("住户甲", "水费", "按读数", "120", day("2007-03-05"), 2.5),
                   row("住户乙", "水费", "按读数", "40", day("2007-03-07"), 2.5),
                   row("住户甲", "水费", "按读数", "135", day("2007-04-05"), 2.5)}
            << lines({header("住户甲"), "", "项目名称为:水费 -收费类型:按读数", "3月  数量为 120",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:120*2.5为: 300", header("住户乙"), "",
                   "项目名称为:水费 -收费类型:按读数", "3月  数量为 40",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:40*2.5为: 100", header("住户甲"), "",
                   "项目名称为:水费 -收费类型:按读数", "4月  数量为 135",
                   "收费时间段为  [暂无上次数据] -2007年 4月  费用为:135*2.5为: 337.5"});

        // Within one owner, a change of item opens a new item block after an empty line. When 电费
        // comes back, its 1010 is billed whole, 1010 × 0.56 = 565.6, not as 10 × 0.56.
        QTest::newRow("an item left and taken up again starts its chain anew")
            << QVector<BillRow> {row("住户甲", "电费", "按读数", "1000", day("2007-03-05"), 0.56),
                   row("住户甲", "水费", "按读数", "40", day("2007-03-05"), 2.5),
                   row("住户甲", "电费", "按读数", "1010", day("2007-04-05"), 0.56)}
            << lines({header("住户甲"), "", "项目名称为:电费 -收费类型:按读数", "3月  数量为 1000",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:1000*0.56为: 560", "",
                   "项目名称为:水费 -收费类型:按读数", "3月  数量为 40",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:40*2.5为: 100", "",
                   "项目名称为:电费 -收费类型:按读数", "4月  数量为 1010",
                   "收费时间段为  [暂无上次数据] -2007年 4月  费用为:1010*0.56为: 565.6"});

        // A null name or item is not treated as a change, so both rows continue the 水费 chain: 135
        // and 150 each give 15 × 2.5 = 37.5.
        QTest::newRow("a null name or item stays in the current section")
            << QVector<BillRow> {row("住户甲", "水费", "按读数", "120", day("2007-03-05"), 2.5),
                   row(QVariant(), "水费", "按读数", "135", day("2007-04-05"), 2.5),
                   row("住户甲", QVariant(), "按读数", "150", day("2007-05-05"), 2.5)}
            << lines({header("住户甲"), "", "项目名称为:水费 -收费类型:按读数", "3月  数量为 120",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:120*2.5为: 300", "4月  数量为 135",
                   "收费时间段为 2007年 3月-2007年 4月  费用为:15*2.5为: 37.5", "5月  数量为 150",
                   "收费时间段为 2007年 4月-2007年 5月  费用为:15*2.5为: 37.5"});

        // Two residents named alike are two owners: the second's first reading is billed in full,
        // never against the first's meter.
        QTest::newRow("two residents of one name are two owners")
            << QVector<BillRow> {ofResident(row("张三", "水费", "按读数", "120", day("2007-03-05"), 2.5), 7),
                   ofResident(row("张三", "水费", "按读数", "135", day("2007-04-05"), 2.5), 7),
                   ofResident(row("张三", "水费", "按读数", "40", day("2007-03-05"), 2.5), 8)}
            << lines({header("张三"), "", "项目名称为:水费 -收费类型:按读数", "3月  数量为 120",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:120*2.5为: 300", "4月  数量为 135",
                   "收费时间段为 2007年 3月-2007年 4月  费用为:15*2.5为: 37.5", header("张三"), "",
                   "项目名称为:水费 -收费类型:按读数", "3月  数量为 40",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:40*2.5为: 100"});

        // A new meter's first reading is billed as the first of a chain, never against the old
        // meter's last reading; the readings after it chain to it. A fixed or area row marked so
        // (no meter there) changes nothing, and an unreadable first reading still ends the old
        // chain.
        QTest::newRow("a new meter starts a new chain")
            << QVector<BillRow> {row("住户甲", "水费", "按读数", "980", day("2007-03-05"), 2.5),
                   row("住户甲", "水费", "按读数", "996", day("2007-04-05"), 2.5),
                   newMeter(row("住户甲", "水费", "按读数", "12", day("2007-05-05"), 2.5)),
                   row("住户甲", "水费", "按读数", "30", day("2007-06-05"), 2.5),
                   newMeter(row("住户甲", "水费", "按面积", "60", day("2007-06-05"), 2.5)),
                   newMeter(row("住户甲", "水费", "按读数", "", day("2007-07-05"), 2.5)),
                   row("住户甲", "水费", "按读数", "8", day("2007-08-05"), 2.5)}
            << lines({header("住户甲"), "", "项目名称为:水费 -收费类型:按读数", "3月  数量为 980",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:980*2.5为: 2450", "4月  数量为 996",
                   "收费时间段为 2007年 3月-2007年 4月  费用为:16*2.5为: 40", "5月  数量为 12",
                   "收费时间段为  [暂无上次数据] -2007年 5月  费用为:12*2.5为: 30", "6月  数量为 30",
                   "收费时间段为 2007年 5月-2007年 6月  费用为:18*2.5为: 45",
                   "2007年 6月   面积为:60   费用为:150", "7月  数量为 ",
                   "收费时间段为  [暂无上次数据] -2007年 7月  费用为:[读数为空,无法计费]", "8月  数量为 8",
                   "收费时间段为  [暂无上次数据] -2007年 8月  费用为:8*2.5为: 20"});

        // Decimal products, not binary ones: 14.5 × 0.56 is 8.12 and 85.5 × 1.2 is 102.6.
        QTest::newRow("amounts without binary noise")
            << QVector<BillRow> {row("住户甲", "电费", "按读数", "100", day("2007-03-05"), 0.56),
                   row("住户甲", "电费", "按读数", "114.5", day("2007-04-05"), 0.56),
                   row("住户甲", "物业费", "按面积", "85.5", day("2007-04-05"), 1.2),
                   row("住户甲", "公摊费", "按面积", "3", day("2007-04-05"), 0.1 + 0.2)}
            << lines({header("住户甲"), "", "项目名称为:电费 -收费类型:按读数", "3月  数量为 100",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:100*0.56为: 56", "4月  数量为 114.5",
                   "收费时间段为 2007年 3月-2007年 4月  费用为:14.5*0.56为: 8.12", "",
                   "项目名称为:物业费 -收费类型:按面积", "2007年 4月   面积为:85.5   费用为:102.6", "",
                   "项目名称为:公摊费 -收费类型:按面积", "2007年 4月   面积为:3   费用为:0.9"});

        // Plain decimal whatever the size; readings kept to four places; at most 15 significant
        // digits in an amount, never rounded to cents.
        QTest::newRow("numbers in plain decimal")
            << QVector<BillRow> {row("住户甲", "热水费", "按读数", "2.5e3", day("2007-01-05"), 1e-7),
                   row("住户甲", "热水费", "按读数", "2500.00005", day("2007-02-05"), 1e-7),
                   row("住户甲", "热水费", "按读数", "2500.50", day("2007-03-05"), 3.0),
                   row("住户甲", "物业费", "按面积", "123456789.1234", day("2007-03-05"), 98765.4321),
                   row("住户甲", "物业费", "按面积", "0", day("2007-04-05"), -1.5),
                   row("住户甲", "物业费", "按面积", 85.5, day("2007-05-05"), QStringLiteral("1.2")),
                   row("住户甲", "卫生费", "固定收费", "固定值", day("2007-03-05"), 1e21)}
            << lines({header("住户甲"), "", "项目名称为:热水费 -收费类型:按读数", "1月  数量为 2500",
                   "收费时间段为  [暂无上次数据] -2007年 1月  费用为:2500*0.0000001为: 0.00025",
                   "2月  数量为 2500.00005",
                   "收费时间段为 2007年 1月-2007年 2月  费用为:0.0001*0.0000001为: 0.00000000001",
                   "3月  数量为 2500.50", "收费时间段为 2007年 2月-2007年 3月  费用为:0.4999*3为: 1.4997", "",
                   "项目名称为:物业费 -收费类型:按面积",
                   "2007年 3月   面积为:123456789.1234   费用为:12193263123451.2",
                   "2007年 4月   面积为:0   费用为:0", "2007年 5月   面积为:85.5   费用为:102.6", "",
                   "项目名称为:卫生费 -收费类型:固定收费", "2007年 3月      费用为:1000000000000000000000"});

        // Never an invented amount: the line says why it has none, and a reading that cannot be
        // read leaves the chain to the last good one.
        QTest::newRow("charges that cannot be billed")
            << QVector<BillRow> {row("住户甲", "物业费", "按面积", QVariant(), day("2007-03-05"), 1.2),
                   row("住户甲", "物业费", "按面积", "八十五", day("2007-04-05"), 1.2),
                   row("住户甲", "物业费", "按面积", "85.5", day("2007-05-05"), QVariant()),
                   row("住户甲", "水费", "按读数", "120", day("2007-03-05"), 2.5),
                   row("住户甲", "水费", "按读数", "", day("2007-04-05"), 2.5),
                   row("住户甲", "水费", "按读数", "13O", day("2007-05-05"), 2.5),
                   row("住户甲", "水费", "按读数", "1e+20", day("2007-06-05"), 2.5),
                   row("住户甲", "水费", "按读数", "150", day("2007-07-05"), 2.5),
                   row("住户甲", "水费", "按读数", "160", day("2007-08-05"), QVariant()),
                   row("住户甲", "水费", "按读数", "170", day("2007-09-05"), 2.5),
                   row("住户甲", "卫生费", "固定收费", "固定值", day("2007-03-05"), QVariant()),
                   row("住户甲", "卫生费", "固定收费", "固定值", QVariant(), 10.0),
                   row("住户甲", "卫生费", "固定收费", "固定值", QStringLiteral("不是日期"), 10.0)}
            << lines({header("住户甲"), "", "项目名称为:物业费 -收费类型:按面积",
                   "2007年 3月   面积为:   费用为:[面积为空,无法计费]",
                   "2007年 4月   面积为:八十五   费用为:[面积不是数字,无法计费]",
                   "2007年 5月   面积为:85.5   费用为:[单价为空,无法计费]", "",
                   "项目名称为:水费 -收费类型:按读数", "3月  数量为 120",
                   "收费时间段为  [暂无上次数据] -2007年 3月  费用为:120*2.5为: 300", "4月  数量为 ",
                   "收费时间段为 2007年 3月-2007年 4月  费用为:[读数为空,无法计费]", "5月  数量为 13O",
                   "收费时间段为 2007年 3月-2007年 5月  费用为:[读数不是数字,无法计费]",
                   "6月  数量为 100000000000000000000",
                   "收费时间段为 2007年 3月-2007年 6月  费用为:[读数超出范围,无法计费]", "7月  数量为 150",
                   "收费时间段为 2007年 3月-2007年 7月  费用为:30*2.5为: 75", "8月  数量为 160",
                   "收费时间段为 2007年 7月-2007年 8月  费用为:[单价为空,无法计费]", "9月  数量为 170",
                   "收费时间段为 2007年 8月-2007年 9月  费用为:10*2.5为: 25", "",
                   "项目名称为:卫生费 -收费类型:固定收费", "2007年 3月      费用为:[单价为空,无法计费]",
                   "[无收费日期]      费用为:10", "[无收费日期]      费用为:10"});
    }

    // The same bytes whether the rows come as one list or one by one into a sink that is handed
    // the text in the smallest pieces.
    void statements()
    {
        // One data row at a time, from statements_data.
        QFETCH(QVector<BillRow>, rows);
        QFETCH(QByteArray, expected);

        // The whole-list path first; the streaming path below must match it byte for byte.
        const QByteArray whole = BuildBillStatements(rows).toUtf8();
        // Both texts are printed whole and readable before QCOMPARE fails, so a differing CR LF or
        // digit can be found.
        if (whole != expected) {
            qInfo().noquote() << "got:\n" << QString::fromUtf8(whole);
            qInfo().noquote() << "expected:\n" << QString::fromUtf8(expected);
        }
        // Compared as UTF-8 bytes, so line endings and every character count.
        QCOMPARE(whole, expected);

        // Pieces are collected as UTF-8 and counted, to compare with the whole text and with the
        // number of rows.
        QByteArray streamed;
        int pieces = 0;
        // With the second argument 1 the builder hands over one piece per row; the count checked
        // below depends on that.
        BillStatementBuilder builder(
            [&](const QString& piece) {
                // An empty piece fails the test from inside the sink; QVERIFY then returns from
                // the lambda only, but the failure is still recorded.
                QVERIFY(!piece.isEmpty());
                streamed += piece.toUtf8();
                ++pieces;
            },
            1);
        for (const BillRow& r : rows)
            builder.addRow(r);
        // finish must follow the last addRow and flushes whatever the builder still holds; even
        // so, the total number of pieces equals the number of rows.
        builder.finish();
        QCOMPARE(streamed, expected);
        QCOMPARE(pieces, rows.size());
        // rowCount is a qint64, so the expected size is cast to match.
        QCOMPARE(builder.rowCount(), qint64(rows.size()));
    }

    // The statement of a database: read afresh through the gateway, the worked example recorded
    // as fee entry records it gives the same bytes as the rows above.
    void fromTheDatabase()
    {
        TestDatabase db;
        seedWorkedExample(db);
        // The locator is set before releaseShared, so the next shared() opens this test's database
        // instead of keeping a connection from earlier.
        clsCurrentDb::setLocator([&db] { return db.path(); });
        clsCurrentDb::releaseShared();
        clsCurrentDb& gateway = clsCurrentDb::shared();

        // The default FilterCondition filters nothing; the seeded database must give exactly the
        // golden bytes of the row list.
        QCOMPARE(BuildBillStatements(gateway, FilterCondition()).toUtf8(), golden("worked-example.txt"));

        // Filtered to water, every owner has a water section of his own readings.
        const QVector<BillRow> all = workedExample();
        // Each filter is compared with the row-list builder on the matching rows: 水费 gives rows 2,
        // 3 and 4, 住户乙 gives row 4, and both together give rows 2 and 3.
        QCOMPARE(BuildBillStatements(gateway, FilterCondition::byItem(QStringLiteral("水费"))),
            BuildBillStatements({all[2], all[3], all[4]}));
        QCOMPARE(BuildBillStatements(gateway, FilterCondition::byName(QStringLiteral("住户乙"))),
            BuildBillStatements({all[4]}));
        QCOMPARE(BuildBillStatements(gateway,
                     FilterCondition::byItemAndName(QStringLiteral("水费"), QStringLiteral("住户甲"))),
            BuildBillStatements({all[2], all[3]}));
        // A filter that matches nothing gives an empty string, not a header.
        QCOMPARE(BuildBillStatements(gateway, FilterCondition::byItem(QStringLiteral("煤气费"))), QString());

        // A charge recorded since is in the next statement.
        db.exec(QStringLiteral(
            "INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate) VALUES (2, 3, 52.5, "
            "'2007-04-07 09:00:00')"));
        // The new row is 52.5 on 7 April. It comes last in the statement and chains to 住户乙's March
        // reading of 40: 52.5 − 40 = 12.5, and 12.5 × 2.5 = 31.25.
        QVERIFY(BuildBillStatements(gateway, FilterCondition())
                    .endsWith(
                        QStringLiteral("收费时间段为 2007年 3月-2007年 4月  费用为:12.5*2.5为: 31.25\r\n")));

        // Streaming with progress: the same text, the progress reaching the end; stopping early
        // says so.
        QString streamed;
        // Starts at −1, so the check below shows that progress was called at all.
        qint64 lastDone = -1;
        QVERIFY(WriteBillStatements(
            gateway, FilterCondition(), [&](const QString& piece) { streamed += piece; },
            [&](qint64 done, qint64 total) {
                lastDone = done;
                // Returning true lets the write go on; done must never pass total.
                return done <= total;
            }));
        QCOMPARE(streamed, BuildBillStatements(gateway, FilterCondition()));
        // Six rows in all: the worked example's five plus the one inserted above.
        QCOMPARE(lastDone, qint64(6));
        // A progress callback that returns false stops the write, and WriteBillStatements then
        // returns false.
        QVERIFY(!WriteBillStatements(
            gateway, FilterCondition(), [](const QString&) {}, [](qint64, qint64) { return false; }));

        // Released and cleared so later tests cannot reach this test's temporary database.
        clsCurrentDb::releaseShared();
        clsCurrentDb::setLocator({});
    }

    // Money owed is a charge's amount rounded to whole cents, halves away from zero.
    void amountInCents_data()
    {
        // Each amount is the text form of a stored decimal; cents are the amount times 100,
        // rounded half away from zero.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<qlonglong>("cents");
        QTest::newRow("whole") << "300" << 30000LL;
        QTest::newRow("tenths") << "102.6" << 10260LL;
        // 8.125 is 812.5 cents, which rounds up to 813.
        QTest::newRow("half a cent up") << "8.125" << 813LL;
        QTest::newRow("just under half") << "8.1249999" << 812LL;
        // −3.755 is −375.5 cents, which rounds away from zero to −376.
        QTest::newRow("negative half away from zero") << "-3.755" << -376LL;
        // 0.00025 is 0.025 of a cent, which rounds to 0.
        QTest::newRow("tiny") << "0.00025" << 0LL;
        QTest::newRow("zero") << "0" << 0LL;
        // 12193263123451.2 × 100 = 1219326312345120, still within qint64.
        QTest::newRow("large") << "12193263123451.2" << 1219326312345120LL;
    }
    void amountInCents()
    {
        QFETCH(QString, amount);
        QFETCH(qlonglong, cents);
        const std::optional<Numbers::Decimal> d = Numbers::storedText(amount);
        QVERIFY(d);
        QCOMPARE(d->cents(), std::optional<qint64>(cents));
        // 1e30 × 100 does not fit in qint64, so cents() gives no value instead of a wrapped one.
        QCOMPARE(Numbers::storedText(QStringLiteral("1e30"))->cents(), std::nullopt);
    }

    // From the database: two residents named 张三 in two rooms, with neighbouring records, each
    // get a section of their own readings; a price changed after a charge was recorded does not
    // change that charge's amount.
    void residentsAndPricesAsRecorded()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO tblClass (ID, Name) VALUES (1, '按读数')"));
        // The item's current price is 3; the charges below store their own price or NULL.
        db.exec(QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '水费', 3, 1)"));
        db.exec(QStringLiteral("INSERT INTO tblMember (ID, 名字) VALUES (7, '张三'), (8, '张三')"));
        // Member 7's April charge stores no price, so the expected text bills it at the item's
        // price: 15 × 3 = 45. The two March charges keep their stored 2.5.
        db.exec(QStringLiteral(
            "INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 单价) VALUES "
            "(7, 1, 120, '2007-03-05 00:00:00', 2.5), (7, 1, 135, '2007-04-05 00:00:00', NULL), "
            "(8, 1, 40, '2007-03-05 00:00:00', 2.5)"));
        clsCurrentDb::setLocator([&db] { return db.path(); });
        clsCurrentDb::releaseShared();
        // One name, two member IDs: two sections, and member 8's 40 is billed whole (40 × 2.5 =
        // 100) instead of against member 7's 135.
        QCOMPARE(BuildBillStatements(clsCurrentDb::shared(), FilterCondition()).toUtf8(),
            lines({header("张三"), "", "项目名称为:水费 -收费类型:按读数", "3月  数量为 120",
                "收费时间段为  [暂无上次数据] -2007年 3月  费用为:120*2.5为: 300", "4月  数量为 135",
                "收费时间段为 2007年 3月-2007年 4月  费用为:15*3为: 45", header("张三"), "",
                "项目名称为:水费 -收费类型:按读数", "3月  数量为 40",
                "收费时间段为  [暂无上次数据] -2007年 3月  费用为:40*2.5为: 100"}));
        clsCurrentDb::releaseShared();
        clsCurrentDb::setLocator({});
    }

    // A meter changed: the charge recorded as the new meter's first reading restarts the chain in
    // the statement read from the database, so no amount is negative; the mark itself is never a
    // column of the fee query's grid or its export.
    void meterChangeFromTheDatabase()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO tblClass (ID, Name) VALUES (1, '按读数')"));
        db.exec(
            QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '水费', 2.5, 1)"));
        db.exec(QStringLiteral("INSERT INTO tblMember (ID, 名字) VALUES (1, '住户甲')"));
        // Only the May reading of 12 is marked; the readings on either side have NewMeter 0.
        db.exec(
            QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, NewMeter) VALUES "
                           "(1, 1, 996, '2007-04-05 00:00:00', 0), (1, 1, 12, '2007-05-05 00:00:00', 1), "
                           "(1, 1, 30, '2007-06-05 00:00:00', 0)"));
        clsCurrentDb::setLocator([&db] { return db.path(); });
        clsCurrentDb::releaseShared();
        const QString text = BuildBillStatements(clsCurrentDb::shared(), FilterCondition());
        // 996 is the first row, billed whole (2490). The marked 12 is billed whole too (30)
        // instead of 12 − 996. June chains to 12: 18 × 2.5 = 45.
        QCOMPARE(text.toUtf8(),
            lines({header("住户甲"), "", "项目名称为:水费 -收费类型:按读数", "4月  数量为 996",
                "收费时间段为  [暂无上次数据] -2007年 4月  费用为:996*2.5为: 2490", "5月  数量为 12",
                "收费时间段为  [暂无上次数据] -2007年 5月  费用为:12*2.5为: 30", "6月  数量为 30",
                "收费时间段为 2007年 5月-2007年 6月  费用为:18*2.5为: 45"}));
        RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(QStringLiteral("SELECT * FROM viewqry"));
        // NewMeter is not among the view's visible fields, yet the recordset still carries it as
        // an internal column.
        QCOMPARE(rs->fieldIndex(QStringLiteral("NewMeter")), -1);
        QVERIFY(rs->internalColumn(QStringLiteral("NewMeter")) >= 0);
        // The recordset is dropped before the shared connection it was opened on is released.
        rs.reset();
        clsCurrentDb::releaseShared();
        clsCurrentDb::setLocator({});
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_billstatements, tst_BillStatements)
#include "tst_billstatements.moc"
