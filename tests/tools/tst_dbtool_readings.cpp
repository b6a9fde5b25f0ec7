/*
 * Tests run the estate-office-db "readings" command as a separate process. Each run gets a sheet
 * written into a temporary directory and the database of a fresh ReadingEstate. Each run is judged
 * by its exit code, stderr and stdout, and by the charges it leaves in the database. verdicts()
 * reduces stdout to "row verdict" pairs so that data rows list only those, and recorded() reads
 * the item's December charges back. Tests that expect nothing written compare the database file's
 * bytes from before and after the run, so any write, even one that is rolled back, shows up.
 */
#include "ReadingEstate.h"
#include "TestSheets.h"

#include <Allocation.h>
#include <ChargeLedger.h>
#include <FileBytes.h>
#include <Payments.h>
#include <TestPrograms.h>
#include <ToolRun.h>
#include <clsCurrentDb.h>

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Every test launches the tool through here with the built path in DBTOOL_PATH, so the arguments
// alone decide each case.
ToolRun runTool(const QStringList& args)
{
    return ToolRun::run(QStringLiteral(DBTOOL_PATH), args);
}

// A meter reader's December sheet of 1号楼: a usual reading, a new meter's, the room charged
// already, and a room not read.
const QStringList kSheet {"楼号,房间号,读数", "1号楼,104,420", "1号楼,102,9", "1号楼,101,165", "1号楼,103,"};

// The verdict of each line of the output, by its line number in the sheet.
QStringList verdicts(const QString& out)
{
    // Output lines end in CRLF. Only the per-row lines begin with "第 ", so the summary and the
    // last line drop out here.
    QStringList found;
    for (const QString& line : out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QStringLiteral("第 ")))
            continue;
        // Keeps what lies after the first ": ", cut before any "(" and before " — ". For example,
        // "第 3 行 1号楼 102 李二 读数 9: 警告 — 读数低于上次读数 260,…(没有录入;…)" gives "警告", and line.section(' ',
        // 1, 1) gives "3", so the entry is "3 警告".
        const QString verdict
            = line.section(QStringLiteral(": "), 1).section(u'(', 0, 0).section(QStringLiteral(" — "), 0, 0);
        found << line.section(u' ', 1, 1) + u' ' + verdict;
    }
    return found;
}

} // namespace

// "estate-office-db readings" as an office runs it on the meter reader's sheet: the same checks as
// the readings window, a line per row and a summary, and nothing recorded while anything is
// refused.
class tst_DbToolReadings : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReadingEstate> m_estate;
    // Holds the sheets and the path of the database that must never be created. It is rebuilt with
    // the estate for every test row.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Writes the lines as UTF-8 and returns the path. Calls that use the default name within one
    // test overwrite the same file.
    QString sheet(const QStringList& lines, const QString& name = QStringLiteral("十二月.csv"))
    {
        const QString path = m_dir->filePath(name);
        TestSheets::writeFile(path, TestSheets::utf8Lines(lines));
        return path;
    }

    // Item 1 is 水费, the item every readings run here names except the 物业费 rows, which read item 2
    // themselves. Entries look like "张一/158.0/0/张红", and the last field holds what --collector
    // gave, if anything.
    QStringList recorded() const { return m_estate->charges(1, ReadingEstate::month()); }

private slots:
    // QtTest calls init() before every data row, so each row starts from the same estate, with
    // 张一's December water already charged.
    void init()
    {
        m_estate = std::make_unique<ReadingEstate>();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // The estate is released before the directory that holds the sheets.
        m_estate.reset();
        m_dir.reset();
    }

    void wrongUse_data()
    {
        // "DB" and "SHEET" name no files. Exit 2 on these rows therefore shows that arguments are
        // checked before any file is opened; otherwise the tool would report a missing file with
        // exit 1.
        QTest::addColumn<QStringList>("args");
        const QStringList usual {"readings", "DB", "SHEET", "--item", "水费", "--date", "2026-12-15"};
        QTest::newRow("no sheet") << QStringList {"readings", "DB", "--item", "水费", "--date", "2026-12-15"};
        QTest::newRow("no item") << QStringList {"readings", "DB", "SHEET", "--date", "2026-12-15"};
        QTest::newRow("no date") << QStringList {"readings", "DB", "SHEET", "--item", "水费"};
        // Month 13 is no date, and the slashed form is refused even though it names a real day.
        QTest::newRow("a date that is none")
            << QStringList {"readings", "DB", "SHEET", "--item", "水费", "--date", "2026-13-01"};
        QTest::newRow("a date in another form")
            << QStringList {"readings", "DB", "SHEET", "--item", "水费", "--date", "2026/12/15"};
        // A repeated --item is a usage error; the tool does not take the last one given.
        QTest::newRow("two items") << usual + QStringList {"--item", "电费"};
        QTest::newRow("an unknown option") << usual + QStringList {"--force"};
        QTest::newRow("a third file") << usual + QStringList {"MORE"};
    }

    void wrongUse()
    {
        QFETCH(QStringList, args);
        const ToolRun run = runTool(args);
        // Exit 2 is kept for usage errors, which sets them apart from the exit 1 of refusals and
        // unreadable files.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("用法: estate-office-db readings")), qPrintable(run.err));
        QCOMPARE(run.out, QString());
    }

    // Problems with the files or the item: one message, nothing read into the database.
    void nothingToGoBy_data()
    {
        // "database" is either "ours", meaning the estate's file, or anything else, meaning a path
        // in the temporary directory that does not exist.
        QTest::addColumn<QString>("database");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("says");
        // The empty "says" is contained in any text, so this row checks only the "错误: " prefix and
        // the exit code.
        QTest::newRow("no such database") << "none" << kSheet << "水费"
                                          << "";
        // The message quotes the headings the sheet has, so the office can see which column was
        // expected.
        QTest::newRow("no reading column")
            << "ours" << QStringList {"楼号,房间号,数值", "1号楼,104,420"} << "水费"
            << "表中找不到“读数”列。表的标题是: 楼号, 房间号, 数值";
        // A heading that appears twice is ambiguous, so the tool does not pick one of them.
        QTest::newRow("two reading columns")
            << "ours" << QStringList {"楼号,房间号,读数,读数", "1号楼,104,420,421"} << "水费"
            << "有几列都像“读数”";
        QTest::newRow("no such item") << "ours" << kSheet << "煤气费"
                                      << "找不到收费项目“煤气费”";
        // 卫生费 exists but is charged at a fixed amount, so it takes no readings.
        QTest::newRow("a fixed item") << "ours" << kSheet << "卫生费"
                                      << "固定收费的项目";
        QTest::newRow("no sheet") << "ours" << QStringList() << "水费"
                                  << "找不到文件";
    }

    void nothingToGoBy()
    {
        QFETCH(QString, database);
        QFETCH(QStringList, lines);
        QFETCH(QString, item);
        QFETCH(QString, says);
        const QString db = database == QLatin1String("ours") ? m_estate->db->path()
                                                             : m_dir->filePath(QStringLiteral("无.mdb"));
        const QString file = lines.isEmpty() ? m_dir->filePath(QStringLiteral("无.csv")) : sheet(lines);
        const QByteArray before = FileBytes::read(m_estate->db->path());
        const ToolRun run = runTool({"readings", db, file, "--item", item, "--date", "2026-12-15"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("错误: ")) && run.err.contains(says), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(FileBytes::read(m_estate->db->path()), before);
        // The tool must not create a database when it is given a path with none.
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("无.mdb"))));
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("extraLines");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("december");

        // The December water charge that already stands for 101 (张一). Sheet row 4 ("1号楼,101,165")
        // lands on it. Rows that must write nothing expect this list unchanged.
        const QStringList before {"张一/158.0/0/张红"};
        // Row 3 reads 9 where the last reading was 260, which is the new-meter warning. Row 4 is
        // refused for the charged month, so nothing is written and the verdicts stay in the "可以录入"
        // form.
        QTest::newRow("a month charged already is refused")
            << QStringList() << QStringList() << 1 << QStringList {"2 可以录入", "3 警告", "4 拒绝", "5 跳过"}
            << before;
        // Overwriting gives exit 0 even with a warning left. A warned line alone does not fail the
        // run; it is just not written. 张一 becomes 165.0 with an empty collector.
        QTest::newRow("overwritten when asked")
            << QStringList() << QStringList {"--overwrite"} << 0
            << QStringList {"2 已录入", "3 警告", "4 已覆盖本月已有的收费", "5 跳过"}
            << QStringList {"张一/165.0/0/", "赵四/420.0/0/"};
        // The accepted warning writes 李二 too, and "--collector 小王" fills the last field of every
        // line written, including the overwritten one.
        QTest::newRow("warnings accepted: a new meter")
            << QStringList() << QStringList {"--overwrite", "--accept-warnings", "--collector", "小王"} << 0
            << QStringList {"2 已录入", "3 已录入", "4 已覆盖本月已有的收费", "5 跳过"}
            << QStringList {"张一/165.0/0/小王", "李二/9.0/1/小王", "赵四/420.0/0/小王"};
        // The extra row names 9号楼, which has no room 101. --skip-refused writes row 2 and leaves
        // out both refused rows (4 and 6), so 张一's 158.0 stays.
        QTest::newRow("refused lines skipped when asked")
            << QStringList {"9号楼,101,5"} << QStringList {"--skip-refused"} << 0
            << QStringList {"2 已录入", "3 警告", "4 拒绝", "5 跳过", "6 拒绝"}
            << QStringList {"张一/158.0/0/张红", "赵四/420.0/0/"};
        // Even with --overwrite and --accept-warnings, one refused line keeps every other line
        // out. Exit is 1 and the verdicts stay in the "would" form.
        QTest::newRow("a line naming no room stops everything")
            << QStringList {"9号楼,101,5"} << QStringList {"--overwrite", "--accept-warnings"} << 1
            << QStringList {"2 可以录入", "3 可以录入", "4 将覆盖本月已有的收费", "5 跳过", "6 拒绝"}
            << before;
        QTest::newRow("a reading that is no number stops everything")
            << QStringList {"2号楼,101,九百六"} << QStringList {"--overwrite"} << 1
            << QStringList {"2 可以录入", "3 警告", "4 将覆盖本月已有的收费", "5 跳过", "6 拒绝"} << before;
        // A dry run that would succeed exits 0, gives the same verdicts in the dry form and leaves
        // the file untouched.
        QTest::newRow("a dry run writes nothing")
            << QStringList() << QStringList {"--dry-run", "--overwrite", "--accept-warnings"} << 0
            << QStringList {"2 可以录入", "3 可以录入", "4 将覆盖本月已有的收费", "5 跳过"} << before;
        // A dry run exits 1 whenever the real run would, so it can be used in scripts to decide
        // whether to run.
        QTest::newRow("a dry run says what would be refused")
            << QStringList {"9号楼,101,5"} << QStringList {"--dry-run"} << 1
            << QStringList {"2 可以录入", "3 警告", "4 拒绝", "5 跳过", "6 拒绝"} << before;
    }

    void options()
    {
        QFETCH(QStringList, extraLines);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, december);
        const QByteArray before = FileBytes::read(m_estate->db->path());
        const ToolRun run = runTool(QStringList {"readings", m_estate->db->path(), sheet(kSheet + extraLines),
                                        "--item", "水费", "--date", "2026-12-15"}
            + options);
        QCOMPARE(run.exitCode, exitCode);
        // Refusals and warnings go to stdout as line verdicts; stderr stays empty even when the
        // exit code is 1.
        QCOMPARE(run.err, QString());
        QCOMPARE(verdicts(run.out), lines);
        QCOMPARE(recorded(), december);
        // Runs that write change the file, so only dry or failed runs can be checked byte for
        // byte.
        if (options.contains(QStringLiteral("--dry-run")) || exitCode != 0)
            QCOMPARE(FileBytes::read(m_estate->db->path()), before);
    }

    // The whole output of one run: each line with its reason, the summary and the last word.
    void output()
    {
        // kSheet plus a row for a room that does not exist, with --skip-refused so that the run
        // still writes.
        const ToolRun run
            = runTool({"readings", m_estate->db->path(), sheet(kSheet + QStringList {"9号楼,101,5"}),
                "--item", "水费", "--date", "2026-12-15", "--skip-refused"});
        QCOMPARE(run.exitCode, 0);
        // Row 2 uses 420 − 400 = 20 units for an amount of 50. The summary counts rows 2 to 6 as 5
        // lines: 1 written, 1 skipped, 2 refused and 1 warned, which makes the 4 lines not written
        // in the last line. Every line, the last one included, ends in CRLF.
        QCOMPARE(run.out,
            QStringLiteral("第 2 行 1号楼 104 赵四 读数 420: 已录入(上次 400,用量 20,金额 50)\r\n"
                           "第 3 行 1号楼 102 李二 读数 9: 警告 — 读数低于上次读数 260,如果换了新表请确认"
                           "(没有录入;加 --accept-warnings 才录入)\r\n"
                           "第 4 行 1号楼 101 张一 读数 165: 拒绝 — 本月已收费(加 --overwrite 覆盖)\r\n"
                           "第 5 行 1号楼 103 王三: 跳过 — 没有输入读数\r\n"
                           "第 6 行 9号楼 101 读数 5: 拒绝 — 找不到9号楼的101房间\r\n"
                           "共 5 行: 录入 1 行,覆盖 0 行,跳过 1 行,拒绝 2 行,警告 1 行\r\n"
                           "已在一次事务中写入 1 行;4 行没有写入(跳过 1 行,拒绝 2 行,警告 1 行)。\r\n"));
    }

    // A dry run says what the run will do: the same verdict for every line, the same exit status,
    // and a last line that tells what is written and what is left out; it writes nothing.
    void dryRunGivesTheRunsVerdicts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("options");
        // When true, member 1 pays all he owes, December's 水费 included, before either run.
        QTest::addColumn<bool>("paid"); // 张一 paid everything he owes, December's water too
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("expected"); // the verdicts, in the dry run's words
        QTest::addColumn<QString>("last"); // the run's last line
        QTest::addColumn<QString>("dryLast");
        QTest::addColumn<QStringList>("december"); // the item's charges after the run

        const QStringList before {"张一/158.0/0/张红"};
        // The last line of a real run that one refused line has stopped. dryRefusedOne is the same
        // verdict in dry-run words.
        const QString refusedOne
            = QStringLiteral("有 1 行被拒绝,没有录入任何数据(加 --skip-refused 可以跳过被拒绝的行)。");
        const QString dryRefusedOne
            = QStringLiteral("试运行,没有写入任何数据。有 1 行被拒绝,正式运行不会录入任何数据(加 "
                             "--skip-refused 可以跳过被拒绝的行)。");
        QTest::newRow("a month charged already") << "水费" << kSheet << QStringList() << false << 1
                                                 << QStringList {"2 可以录入", "3 警告", "4 拒绝", "5 跳过"}
                                                 << refusedOne << dryRefusedOne << before;
        // A lower reading for a month charged already: accepting the warning would not bring it in.
        const QStringList lowerAndCharged {"楼号,房间号,读数", "1号楼,101,140"};
        // 140 is lower than the last reading, but the month is already charged. The refusal wins
        // over the warning, so the row reads "拒绝", not "警告".
        QTest::newRow("a warning on a month charged already")
            << "水费" << lowerAndCharged << QStringList() << false << 1 << QStringList {"2 拒绝"}
            << refusedOne << dryRefusedOne << before;
        QTest::newRow("the warning accepted, the month still charged")
            << "水费" << lowerAndCharged << QStringList {"--accept-warnings"} << false << 1
            << QStringList {"2 拒绝"} << refusedOne << dryRefusedOne << before;
        // A paid charge cannot be overwritten even with --overwrite, so row 4 is refused and the
        // whole run fails.
        QTest::newRow("overwriting a charge that was paid")
            << "水费" << kSheet << QStringList {"--overwrite", "--accept-warnings"} << true << 1
            << QStringList {"2 可以录入", "3 可以录入", "4 拒绝", "5 跳过"} << refusedOne << dryRefusedOne
            << before;
        // Skipping the refused paid line writes rows 2 and 3 and keeps 张一's paid 158.0 as it was.
        QTest::newRow("the paid charge left out")
            << "水费" << kSheet << QStringList {"--overwrite", "--accept-warnings", "--skip-refused"} << true
            << 0 << QStringList {"2 可以录入", "3 可以录入", "4 拒绝", "5 跳过"}
            << "已在一次事务中写入 2 行;2 行没有写入(跳过 1 行,拒绝 1 行)。"
            << "试运行,没有写入任何数据。正式运行将在一次事务中写入 2 行;2 行不写入(跳过 1 行,拒绝 1 行)。"
            << QStringList {"张一/158.0/0/张红", "李二/9.0/1/", "赵四/420.0/0/"};
        QTest::newRow("every line written")
            << "水费" << QStringList {"楼号,房间号,读数", "1号楼,104,420", "1号楼,106,35"} << QStringList()
            << false << 0 << QStringList {"2 可以录入", "3 可以录入"} << "已在一次事务中全部写入(2 行)。"
            << "试运行,没有写入任何数据。正式运行将在一次事务中全部写入(2 行)。"
            << QStringList {"张一/158.0/0/张红", "赵四/420.0/0/", "周六/35.0/0/"};
        // Only skipped and warned rows give exit 0 and a last line saying there was nothing to
        // record.
        QTest::newRow("nothing to write")
            << "水费" << QStringList {"楼号,房间号,读数", "1号楼,103,", "1号楼,102,9"} << QStringList()
            << false << 0 << QStringList {"2 跳过", "3 警告"} << "没有需要录入的读数(跳过 1 行,警告 1 行)。"
            << "试运行,没有写入任何数据。正式运行没有需要录入的读数(跳过 1 行,警告 1 行)。" << before;
        // Two readings for the same room refuse both rows rather than keeping either one, and room
        // 106 is still written.
        QTest::newRow("a room named twice, left out")
            << "水费" << QStringList {"楼号,房间号,读数", "1号楼,104,420", "1号楼,104,421", "1号楼,106,35"}
            << QStringList {"--skip-refused"} << false << 0 << QStringList {"2 拒绝", "3 拒绝", "4 可以录入"}
            << "已在一次事务中写入 1 行;2 行没有写入(拒绝 2 行)。"
            << "试运行,没有写入任何数据。正式运行将在一次事务中写入 1 行;2 行不写入(拒绝 2 行)。"
            << QStringList {"张一/158.0/0/张红", "周六/35.0/0/"};
        QTest::newRow("a reading that is no number")
            << "水费" << QStringList {"楼号,房间号,读数", "1号楼,104,四百二"} << QStringList() << false << 1
            << QStringList {"2 拒绝"} << refusedOne << dryRefusedOne << before;
        // The sheet's 面积 column is the area's; an area unlike the room's 使用面积 is a warning.
        const QStringList areas {"楼号,房间号,面积", "1号楼,101,98.5", "1号楼,102,99999", "1号楼,103,90"};
        // 物业费 takes the area from the 面积 column. 99999 is unlike room 102's area, so it is a
        // warning, and the other two rooms are written.
        QTest::newRow("an area unlike the room's")
            << "物业费" << areas << QStringList() << false << 0
            << QStringList {"2 可以录入", "3 警告", "4 可以录入"}
            << "已在一次事务中写入 2 行;1 行没有写入(警告 1 行)。"
            << "试运行,没有写入任何数据。正式运行将在一次事务中写入 2 行;1 行不写入(警告 1 行)。"
            << QStringList {"张一/98.5/0/", "王三/90.0/0/"};
        QTest::newRow("the area accepted")
            << "物业费" << areas << QStringList {"--accept-warnings"} << false << 0
            << QStringList {"2 可以录入", "3 可以录入", "4 可以录入"} << "已在一次事务中全部写入(3 行)。"
            << "试运行,没有写入任何数据。正式运行将在一次事务中全部写入(3 行)。"
            << QStringList {"张一/98.5/0/", "李二/99999.0/0/", "王三/90.0/0/"};
    }

    void dryRunGivesTheRunsVerdicts()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, options);
        QFETCH(bool, paid);
        QFETCH(int, exitCode);
        QFETCH(QStringList, expected);
        QFETCH(QString, last);
        QFETCH(QString, dryLast);
        QFETCH(QStringList, december);
        // The table uses only 水费 (item 1) and 物业费 (item 2).
        const int itemId = item == QStringLiteral("水费") ? 1 : 2;
        // The payment is made through the shared connection, which is released before either tool
        // run.
        if (paid) {
            clsCurrentDb& db = clsCurrentDb::shared();
            Payments::Request r;
            r.member = 1;
            // Pays exactly what is owed across all member 1's open charges and reports that same
            // amount as the amount seen.
            r.amount = Allocation::owed(ChargeLedger::openOf(db, 1));
            r.owedSeen = r.amount;
            r.paidOn = QDate(2026, 12, 10);
            r.method = QStringLiteral("现金");
            r.collector = QStringLiteral("张红");
            r.now = QDateTime(r.paidOn, QTime(10, 0, 0));
            QCOMPARE(int(Payments::record(db, r).outcome), int(Payments::Outcome::Recorded));
            clsCurrentDb::releaseShared();
        }
        const QString file = sheet(lines);
        const QStringList args
            = QStringList {"readings", m_estate->db->path(), file, "--item", item, "--date", "2026-12-15"}
            + options;
        // The dry run goes first and must leave the charges as they were, so the real run that
        // follows sees the same database.
        const QStringList charged = m_estate->charges(itemId, ReadingEstate::month());
        const ToolRun dry = runTool(args + QStringList {"--dry-run"});
        QCOMPARE(m_estate->charges(itemId, ReadingEstate::month()), charged);
        const ToolRun run = runTool(args);

        // The lines of both, in the dry run's words.
        const auto asDry = [](QString text) {
            return text
                .replace(QStringLiteral("已覆盖本月已有的收费"), QStringLiteral("将覆盖本月已有的收费"))
                .replace(QStringLiteral(": 已录入"), QStringLiteral(": 可以录入"))
                .replace(QStringLiteral("行: 录入"), QStringLiteral("行: 可以录入"));
        };
        const QStringList dryLines = dry.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        const QStringList runLines = run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(dry.exitCode, exitCode);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(dry.err, QString());
        QCOMPARE(run.err, QString());
        QCOMPARE(verdicts(asDry(dry.out)), expected);
        QCOMPARE(asDry(runLines.mid(0, runLines.size() - 1).join(u'\n')),
            dryLines.mid(0, dryLines.size() - 1).join(u'\n'));
        QCOMPARE(runLines.last(), last);
        QCOMPARE(dryLines.last(), dryLast);
        // The charges after the real run. In the rows that fail, this equals the list from before.
        QCOMPARE(m_estate->charges(itemId, ReadingEstate::month()), december);
        // The tool's own words: nothing asks to type again in a field it has not.
        QVERIFY2(!run.out.contains(QStringLiteral("请重新输入")), qPrintable(run.out));
    }

    // Correcting November when December is paid would move December's amount: the dry run and the
    // run both refuse the line, naming December's receipt, and nothing is written.
    void monthBeforeAPaidOneRefused()
    {
        clsCurrentDb& db = clsCurrentDb::shared();
        // Takes the ID of member 1's charge dated in or after December. It relies on there being
        // just one such charge for him in this estate.
        const qint64 december = m_estate->db->exec(QStringLiteral("SELECT ID FROM tblAccount WHERE MemberID = 1 "
                                                                  "AND isDate >= '2026-12-01 00:00:00'")).toLongLong();
        Payments::Request r;
        r.member = 1;
        r.charges = {december};
        // Pays exactly what December's charge still owes, naming only that charge. The receipt is
        // the estate's first, 2026-000001.
        for (const ChargeDue& c : ChargeLedger::openOf(db, 1)) {
            if (c.chargeId == december)
                r.amount = c.owed();
        }
        r.owedSeen = r.amount;
        r.paidOn = QDate(2026, 12, 10);
        r.method = QStringLiteral("现金");
        r.now = QDateTime(r.paidOn, QTime(10, 0, 0));
        QCOMPARE(int(Payments::record(db, r).outcome), int(Payments::Outcome::Recorded));
        clsCurrentDb::releaseShared();

        const QString file = sheet({"楼号,房间号,读数", "1号楼,101,152"});
        // The 2026-11-15 date puts the reading in November, and --overwrite keeps the
        // already-charged November from being the reason for refusal.
        const QStringList args {"readings", m_estate->db->path(), file, "--item", "水费", "--date", "2026-11-15",
            "--overwrite"};
        const QStringList november = m_estate->charges(1, QDate(2026, 11, 15));
        const QString refusal
            = QStringLiteral("12月水费已由收据 2026-000001 收款,修改11月读数会改变它的金额,请先作废该收据。");
        // The dry run goes first, then the real run. Both must refuse with exit 1, name the
        // receipt and leave November unchanged.
        for (const QStringList& extra : {QStringList {"--dry-run"}, QStringList()}) {
            const ToolRun run = runTool(args + extra);
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.out.contains(QStringLiteral("第 2 行")) && run.out.contains(refusal), qPrintable(run.out));
            QCOMPARE(m_estate->charges(1, QDate(2026, 11, 15)), november);
        }
    }

    // The same sheet in the Chinese code page, and as a workbook typed with numbers: the same lines.
    void otherForms_data()
    {
        QTest::addColumn<QString>("form");
        // The same kSheet content, encoded as GB18030 instead of UTF-8.
        QTest::newRow("GB18030") << "gb18030";
        QTest::newRow("xlsx") << "xlsx";
    }

    void otherForms()
    {
        QFETCH(QString, form);
        QString file;
        if (form == QLatin1String("gb18030")) {
            file = m_dir->filePath(QStringLiteral("gb.csv"));
            TestSheets::writeFile(file, TestSheets::gb18030Lines(kSheet));
        } else {
            file = m_dir->filePath(QStringLiteral("读数.xlsx"));
            // Rooms and readings are numeric cells here, not text, and room 103's row has no
            // reading cell at all.
            TestSheets::writeXlsx(file,
                {{QStringLiteral("楼号"), QStringLiteral("房间号"), QStringLiteral("读数")},
                    {QStringLiteral("1号楼"), 104, 420}, {QStringLiteral("1号楼"), 102, 9},
                    {QStringLiteral("1号楼"), 101, 165}, {QStringLiteral("1号楼"), 103}});
        }
        const ToolRun run = runTool({"readings", m_estate->db->path(), file, "--item", "水费", "--date",
            "2026-12-15", "--overwrite"});
        QCOMPARE(run.exitCode, 0);
        // The same verdicts and charges as the UTF-8 sheet gives with --overwrite.
        QCOMPARE(verdicts(run.out), (QStringList {"2 已录入", "3 警告", "4 已覆盖本月已有的收费", "5 跳过"}));
        QCOMPARE(recorded(), (QStringList {"张一/165.0/0/", "赵四/420.0/0/"}));
    }

    // A damaged workbook is one message; nothing is written.
    void damagedSheet()
    {
        const QString file = m_dir->filePath(QStringLiteral("坏.xlsx"));
        // An xlsx workbook is a zip archive. The file starts with the zip local-header signature
        // and is followed by junk, so it looks like a workbook but cannot be read. The explicit
        // length keeps all four signature bytes.
        TestSheets::writeFile(file, QByteArray("PK\x03\x04", 4) + QByteArray(300, 'x'));
        const QByteArray before = FileBytes::read(m_estate->db->path());
        const ToolRun run
            = runTool({"readings", m_estate->db->path(), file, "--item", "水费", "--date", "2026-12-15"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral(".xlsx")), qPrintable(run.err));
        QCOMPARE(FileBytes::read(m_estate->db->path()), before);
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_dbtool_readings, tst_DbToolReadings)
#include "tst_dbtool_readings.moc"
