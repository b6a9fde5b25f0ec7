/*
 * Runs the residents command of the built tool against a fresh ReadingEstate register and a CSV
 * sheet written into a temporary folder. Each test then checks the exit status, standard output
 * and error, and how many residents tblMember holds afterwards. init gives every test function its
 * own register and folder, and cleanup drops both, so each test starts from the register's eight
 * residents. The rows of sheetOfResidents_data pair sheet lines with the exact report and count
 * expected. They cover whole imports, refusals that import nothing, and dry runs that print the
 * same findings and then add a closing line.
 */
#include "ReadingEstate.h"
#include "TestSheets.h"

#include <FileBytes.h>
#include <TestPrograms.h>
#include <ToolRun.h>

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Every case runs the tool found at DBTOOL_PATH with the given arguments, and the tests see only
// the returned ToolRun.
ToolRun runResidents(const QStringList& args)
{
    return ToolRun::run(QStringLiteral(DBTOOL_PATH), args);
}

// These are the eleven headings most sheets use, and the data rows below follow their order, so
// the building is the tenth field and the room the eleventh.
const QString kHeadings
    = QStringLiteral("编号,名字,性别,年龄,联系电话,民族,备注,入住日期,迁出日期,楼号,房间号");

} // namespace

// "estate-office-db residents" as an office runs it on a sheet of new residents: the checks and the
// report of 导入住户, whole or not at all, a dry run ending as the run would.
class tst_DbToolResidents : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReadingEstate> m_estate;
    std::unique_ptr<QTemporaryDir> m_dir;

    // Writes the lines as UTF-8 into this test's temporary folder and returns the path to pass to
    // the tool; the default name holds Chinese characters, so the tool is given a non-ASCII path.
    QString sheet(const QStringList& lines, const QString& name = QStringLiteral("住户.csv"))
    {
        const QString path = m_dir->filePath(name);
        TestSheets::writeFile(path, TestSheets::utf8Lines(lines));
        return path;
    }

    // Counts tblMember through the test's own connection after the tool has exited.
    int residents() const { return m_estate->db->count(QStringLiteral("tblMember")); }

private slots:
    // Made fresh for each test function, so one import cannot change the count another test
    // expects.
    void init()
    {
        m_estate = std::make_unique<ReadingEstate>();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_estate.reset();
        m_dir.reset();
    }

    void wrongUse_data()
    {
        QTest::addColumn<QStringList>("args");
        // DB and SHEET are bare words, not real files, yet each row must still end in status 2
        // with the usage line, so the arguments are refused before any file is opened.
        QTest::newRow("no sheet") << QStringList {"residents", "DB"};
        QTest::newRow("no database") << QStringList {"residents"};
        QTest::newRow("a third file") << QStringList {"residents", "DB", "SHEET", "MORE"};
        QTest::newRow("an unknown option") << QStringList {"residents", "DB", "SHEET", "--overwrite"};
        QTest::newRow("two dry runs") << QStringList {"residents", "DB", "SHEET", "--dry-run", "--dry-run"};
        // Giving --server in place of a sheet is also refused as wrong use.
        QTest::newRow("the sheet on a server") << QStringList {"residents", "DB", "--server", "host=x"};
    }

    void wrongUse()
    {
        QFETCH(QStringList, args);
        const ToolRun run = runResidents(args);
        // Status 2 marks wrong use, kept apart from status 1 for a sheet or database that cannot
        // be used.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("用法: estate-office-db residents")), qPrintable(run.err));
        QCOMPARE(run.out, QString());
    }

    // The same lines as 导入住户 checks them: what the run prints, its exit status, and how many
    // residents the register holds after it (eight before).
    void sheetOfResidents_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("after");
        // The second row fills only number and name and writes its dates in two other forms; both
        // rows pass, so the register goes from 8 to 10.
        const QStringList good {kHeadings, "0101,新住户,女,34,13900000001,汉,,2026-12-01,,1号楼,105",
            "0102,乙,,,,,,2026/12/1 9:30,2027年1月31日,,"};
        QTest::newRow("a good sheet") << good << false << 0 << "已导入 2 位住户。\r\n" << 10;
        QTest::newRow("a good sheet, tried")
            << good << true << 0 << "共 2 行,全部可以导入。\r\n试运行,没有写入任何数据。\r\n"
            << 8;
        const QStringList taken {kHeadings, "0101,甲,,,,,,,,,", "0002,乙,,,,,,,,,"};
        const QString takenSaid
            = QStringLiteral("第 3 行 0002 乙: 库中已经存在 0002 编号的信息\r\n"
                             "共 2 行,其中 1 行不能导入,没有导入任何住户。请改正后重新导入。\r\n");
        QTest::newRow("a number taken") << taken << false << 1 << takenSaid << 8;
        const QString tried = QStringLiteral("试运行,没有写入任何数据。\r\n");
        // A dry run prints the same findings, then the dry-run line, and keeps status 1.
        QTest::newRow("a number taken, tried") << taken << true << 1 << takenSaid + tried << 8;
        // With one number on two rows, the later row is refused and its message names the earlier
        // line.
        QTest::newRow("one number twice")
            << QStringList {kHeadings, "0101,甲,,,,,,,,,", "0101,丙,,,,,,,,,"} << false << 1
            << "第 3 行 0101 丙: 业主编号0101与第 2 行重复\r\n"
               "共 2 行,其中 1 行不能导入,没有导入任何住户。请改正后重新导入。\r\n"
            << 8;
        // A single row failing six checks gets all six reasons on one line, joined by semicolons
        // and in column order.
        QTest::newRow("every check at once")
            << QStringList {kHeadings, "X,,,老,0571-8888,,,2026-02-30,,9号楼,1"} << false << 1
            << "第 2 行 X : 业主编号只能是数字;没有名字;年龄“老”不是整数;联系电话只能是数字;"
               "入住日期“2026-02-30”不是日期;找不到9号楼的1房间\r\n"
               "共 1 行,其中 1 行不能导入,没有导入任何住户。请改正后重新导入。\r\n"
            << 8;
        // A building given without its room is refused even in a dry run.
        QTest::newRow("a building without a room")
            << QStringList {kHeadings, "0101,甲,,,,,,,,1号楼,"} << true << 1
            << QStringLiteral("第 2 行 0101 甲: 楼号和房间号要一起填写\r\n"
                              "共 1 行,其中 1 行不能导入,没有导入任何住户。请改正后重新导入。\r\n")
                + tried
            << 8;
        // The register's own labels, including a name heading with two spaces inside, are accepted
        // in place of kHeadings, and the building and room columns still find a room.
        QTest::newRow("the register's own labels")
            << QStringList {"业主编号,姓  名,所在楼号,房间编号", "0101,甲,2号楼,101"} << false << 0
            << "已导入 1 位住户。\r\n"
            << 9;
    }

    void sheetOfResidents()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, dryRun);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(int, after);
        QStringList args {"residents", m_estate->db->path(), sheet(lines)};
        if (dryRun)
            args << QStringLiteral("--dry-run");
        const ToolRun run = runResidents(args);
        // Findings, including refusals, go to standard output, and standard error must stay empty.
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        QCOMPARE(run.out, out);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(residents(), after);
    }

    // What a good line writes is what the register would hold: the room within its building, the
    // age a number, the dates in their stored form, nothing for what the sheet leaves empty.
    void whatIsWritten()
    {
        const ToolRun run = runResidents({"residents", m_estate->db->path(),
            sheet({kHeadings, "0101,新住户,女,34,13900000001,汉,,2026-12-01,,1号楼,105"})});
        QCOMPARE(run.exitCode, 0);
        // An empty 迁出日期 and 备注 are stored as NULL, which coalesce shows as '-'. SubCategoryID 5 is
        // room 105 of 1号楼, and the date is stored with a midnight time.
        const QString row = m_estate->db
                                ->exec(QStringLiteral(
                                    "SELECT 名字 || '/' || 性别 || '/' || CAST(年龄 AS TEXT) || '/' || "
                                    "CAST(SubCategoryID AS TEXT) || '/' || 入住日期 || '/' || "
                                    "coalesce(迁出日期, '-') || '/' || coalesce(备注, '-') FROM tblMember "
                                    "WHERE 编号 = '0101'"))
                                .toString();
        QCOMPARE(row, QStringLiteral("新住户/女/34/5/2026-12-01 00:00:00/-/-"));
    }

    // Problems with the files or the columns: one message, the database untouched.
    void nothingToGoBy_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("says");
        QTest::newRow("no such database") << "none" << QStringList {kHeadings, "0101,甲,,,,,,,,,"} << "";
        QTest::newRow("no number column") << "ours" << QStringList {"姓名,年龄", "甲,3"}
                                          << "错误: 表中找不到“编号”列。表的标题是: 姓名, 年龄";
        QTest::newRow("two number columns")
            << "ours" << QStringList {"编号,业主编号,名字", "0101,0101,甲"} << "有几列都像“编号”";
        QTest::newRow("headings alone") << "ours" << QStringList {kHeadings} << "错误: 表中没有住户。";
        QTest::newRow("no sheet") << "ours" << QStringList() << "找不到文件";
    }

    void nothingToGoBy()
    {
        QFETCH(QString, database);
        QFETCH(QStringList, lines);
        QFETCH(QString, says);
        // 'none' names a database file that is never made; the last check shows that the tool did
        // not create it either.
        const QString db = database == QLatin1String("ours") ? m_estate->db->path()
                                                             : m_dir->filePath(QStringLiteral("无.mdb"));
        // An empty line list means no sheet is written, so the tool gets a path to a file that
        // does not exist.
        const QString file = lines.isEmpty() ? m_dir->filePath(QStringLiteral("无.csv")) : sheet(lines);
        const int before = residents();
        const ToolRun run = runResidents({"residents", db, file});
        QCOMPARE(run.exitCode, 1);
        // Every failure starts with the error prefix, and the empty text of the first row lets
        // contains() accept any message after it.
        QVERIFY2(run.err.startsWith(QStringLiteral("错误: ")) && run.err.contains(says), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(residents(), before);
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("无.mdb"))));
    }

    // A dry run never writes to the file, not even its journal.
    void triedLeavesTheFileAsItWas()
    {
        // Only a file backend has bytes to compare, so the test is skipped when a server is set.
        if (!m_estate->db->server().isEmpty())
            QSKIP("a file's bytes");
        const QByteArray before = FileBytes::read(m_estate->db->path());
        const ToolRun run = runResidents(
            {"residents", m_estate->db->path(), sheet({kHeadings, "0101,甲,,,,,,,,,"}), "--dry-run"});
        QCOMPARE(run.exitCode, 0);
        // Byte equality covers the whole file, so even rewriting the same rows would fail this
        // check.
        QCOMPARE(FileBytes::read(m_estate->db->path()), before);
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_dbtool_residents, tst_DbToolResidents)
#include "tst_dbtool_residents.moc"
