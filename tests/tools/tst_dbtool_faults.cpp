#include "SmallEstate.h"

#include <TestDatabase.h>
#include <TestPrograms.h>
#include <ToolRun.h>

#include <QRegularExpression>
#include <QtTest>
#include <memory>

// The database tool's command line as an office meets it when something is typed wrong: one line
// naming the fault, then the usage of that command only (or the list of commands, when no command
// is named), on standard error with exit status 2; asked for, the usage on standard output. Faults
// that only the records show (a building that is not there) and answers that are empty but right
// are one line on standard error, without the usage.
class tst_DbToolFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    static ToolRun runTool(const QStringList& args)
    {
        return ToolRun::run(QStringLiteral(DBTOOL_PATH), args);
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("物业 数据.mdb"));
        seedSmallEstate(*m_db);
    }
    void cleanupTestCase() { m_db.reset(); }

    void faults_data()
    {
        QTest::addColumn<QStringList>("args"); // DB stands for the estate's database
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said"); // the first line on standard error
        // Whose usage follows it: a command's, "list" for the list of commands, "" for none.
        QTest::addColumn<QString>("usage");

        const QStringList sheet {"readings", "DB", "十二月.csv"};
        const auto row = [](const char* name, const QStringList& args, int exitCode, const char* said,
                             const char* usage) {
            QTest::newRow(name) << args << exitCode << QString::fromUtf8(said) << QString::fromUtf8(usage);
        };
        row("no command", {}, 2, "错误: 缺少命令", "list");
        row("an unknown command", {"make", "DB"}, 2, "错误: 没有“make”这个命令", "list");
        row("an option for a command", {"--bogus"}, 2, "错误: 没有“--bogus”这个命令", "list");
        row("no file", {"arrears"}, 2, "错误: 缺少参数“文件”", "arrears");
        row("an option where the file goes", {"statements", "--item", "水费"}, 2, "错误: 缺少参数“文件”",
            "statements");
        row("months not a number", {"arrears", "DB", "--months", "abc"}, 2,
            "错误: --months 需要一个不小于 0 的整数", "arrears");
        row("months below zero", {"arrears", "DB", "--months", "-1"}, 2,
            "错误: --months 需要一个不小于 0 的整数", "arrears");
        row("months with a point", {"arrears", "DB", "--months", "1.5"}, 2,
            "错误: --months 需要一个不小于 0 的整数", "arrears");
        row("months without a number", {"arrears", "DB", "--months"}, 2,
            "错误: --months 需要一个不小于 0 的整数", "arrears");
        row("an unknown option", {"arrears", "DB", "--bogus"}, 2, "错误: arrears 命令没有 --bogus 选项",
            "arrears");
        row("an option twice", {"statements", "DB", "--item", "水费", "--item", "电费"}, 2,
            "错误: --item 只能给一次", "statements");
        row("a value that is another option", {"statements", "DB", "--item", "--name", "张三"}, 2,
            "错误: --item 后面缺少收费项目", "statements");
        row("a second file", {"statements", "DB", "more.mdb"}, 2, "错误: 多余的参数“more.mdb”", "statements");
        row("no --to", {"receipts", "DB", "--from", "2026-04-01"}, 2, "错误: 缺少 --to 结束日期", "receipts");
        row("a date in another form", {"receipts", "DB", "--from", "2026/04/01", "--to", "2026-04-30"}, 2,
            "错误: --from 的“2026/04/01”不是真实的日期(日期写作 yyyy-MM-dd,例如 2026-12-01)", "receipts");
        row("no sheet", {"readings", "DB", "--item", "水费", "--date", "2026-12-15"}, 2,
            "错误: 缺少参数“表格”", "readings");
        row("no --item", sheet + QStringList {"--date", "2026-12-15"}, 2, "错误: 缺少 --item 收费项目",
            "readings");
        row("a day that is none", sheet + QStringList {"--item", "水费", "--date", "2026-02-30"}, 2,
            "错误: --date 的“2026-02-30”不是真实的日期(日期写作 yyyy-MM-dd,例如 2026-12-01)", "readings");
        row("no date after --date", sheet + QStringList {"--item", "水费", "--date"}, 2,
            "错误: --date 后面缺少年-月-日,写作 yyyy-MM-dd,例如 2026-12-01", "readings");
        row("no user", {"passwd", "DB"}, 2, "错误: 缺少参数“用户名”", "passwd");
        row("a server without its address", {"statements", "--server"}, 2, "错误: --server 后面缺少连接串",
            "statements");
        row("a file named as a server", {"statements", "--server", "Data.mdb"}, 2,
            "错误: “Data.mdb”不是服务器的连接串;--server 后面写连接串,例如 \"host=db.office dbname=estate\" "
            "或 "
            "postgresql://db.office/estate",
            "statements");
        row("an old file on a server", {"import", "--server", "host=db.office", "old.mdb"}, 2,
            "错误: 旧文件.mdb不能写作 --server 连接串", "import");
        row("copy between two files", {"copy", "a.mdb", "b.mdb"}, 2,
            "错误: copy 需要一个数据库文件和一个服务器上的数据库(--server 连接串)", "copy");
        row("a demo on a server", {"create", "--server", "host=db.office", "--admin", "a", "--demo"}, 2,
            "错误: --demo 只能用于数据库文件,服务器上的数据库不填入演示数据", "create");

        // What only the records or the two dates together show.
        row("a building that is not there", {"arrears", "DB", "--building", "9号楼"}, 2,
            "错误: 没有楼号为“9号楼”的楼", "");
        row("from after to", {"receipts", "DB", "--from", "2026-04-30", "--to", "2026-04-01"}, 2,
            "错误: --from 的日期 2026-04-30 在 --to 的日期 2026-04-01 之后", "");
        // Empty answers that are right: said, and the command succeeds.
        row("nobody of that name", {"statements", "DB", "--name", "不存在"}, 0,
            "没有符合条件的账单:没有名字为“不存在”的住户", "");
        row("no such item", {"statements", "DB", "--item", "煤气费"}, 0,
            "没有符合条件的账单:没有名为“煤气费”的收费项目", "");
        row("a resident without that item", {"statements", "DB", "--name", "赵六", "--item", "水费"}, 0,
            "没有符合条件的账单。", "");
        row("no receipts in the period", {"receipts", "DB", "--from", "2026-04-01", "--to", "2026-04-30"}, 0,
            "没有符合条件的收据。", "");
        row("nobody owes that long", {"arrears", "DB", "--months", "1000"}, 0, "没有符合条件的欠费住户。",
            "");

        // Asked for.
        row("the usage of every command", {"--help"}, 0, "", "every");
        row("the usage of one command", {"readings", "--help"}, 0, "", "readings");
        row("asked for amid a wrong use", {"arrears", "DB", "--months", "abc", "-h"}, 0, "", "arrears");
    }

    void faults()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(QString, usage);
        args.replaceInStrings(QRegularExpression(QStringLiteral("^DB$")), m_db->path());
        const ToolRun run = runTool(args);
        QCOMPARE(run.exitCode, exitCode);

        // The usage as the tool gives it when asked, to compare with what follows a fault.
        const auto usageOf = [](const QString& command) {
            const ToolRun asked = runTool({command, QStringLiteral("--help")});
            if (asked.exitCode != 0 || !asked.err.isEmpty())
                qFatal("%s --help: %d %s", qPrintable(command), asked.exitCode, qPrintable(asked.err));
            return asked.out;
        };
        if (said.isEmpty()) {
            QCOMPARE(run.err, QString());
            const QString shown = run.out;
            if (usage == QLatin1String("every")) {
                for (const char* command : {"create", "copy", "import", "statements", "passwd", "arrears",
                         "receipts", "readings", "residents"})
                    QVERIFY2(shown.contains(usageOf(QString::fromLatin1(command))), command);
            } else {
                QCOMPARE(shown, usageOf(usage));
            }
            return;
        }
        const QString first = run.err.section(u'\n', 0, 0);
        const QString rest = run.err.section(u'\n', 1);
        QCOMPARE(first, said);
        if (exitCode == 2)
            QCOMPARE(run.out, QString());
        if (usage.isEmpty()) {
            QCOMPARE(rest, QString());
        } else if (usage == QLatin1String("list")) {
            // Every command's forms and nothing of their explanations, ending with how to ask.
            for (const char* command : {"create", "copy", "import", "statements", "passwd", "arrears",
                     "receipts", "readings", "residents"}) {
                QVERIFY2(
                    rest.contains(QStringLiteral("用法: estate-office-db %1 ").arg(QLatin1String(command))),
                    qPrintable(rest));
                QVERIFY2(!rest.contains(usageOf(QString::fromLatin1(command))), command);
            }
            QVERIFY2(rest.contains(QStringLiteral("用法: estate-office-db --help\n")), qPrintable(rest));
        } else {
            QCOMPARE(rest, usageOf(usage));
        }
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_dbtool_faults, tst_DbToolFaults)
#include "tst_dbtool_faults.moc"
