/*
 * Checks the statements command of the built tool on a database seeded once with the worked
 * example. Its standard output must equal, byte for byte, either a stored golden file or the UTF-8
 * text of BuildBillStatements, run in this process on the same file with the matching
 * FilterCondition. Around each run the test records the file's bytes, its modified time and its
 * folder's entries, and requires all three unchanged. refuses builds one bad file or argument list
 * per row in a temporary folder, then checks the exit status, the message, and that nothing was
 * created or changed.
 */
#include "SqlConnection.h"
#include "TestDatabase.h"
#include "WorkedExample.h"

#include <FileBytes.h>
#include <PgCluster.h>
#include <TestPrograms.h>
#include <ToolRun.h>

#include <BillStatements.h>
#include <FeeFilter.h>
#include <clsCurrentDb.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

// Lets FilterCondition be used as a column of test data.
Q_DECLARE_METATYPE(FilterCondition)

// "estate-office-db statements" as an office runs it to print or archive the statements: the
// real program, its standard output compared byte for byte with the statement the fee query
// builds for the same filter.
class tst_DbToolStatements : public QObject
{
    Q_OBJECT

    static ToolRun runTool(const QStringList& args)
    {
        return ToolRun::run(QStringLiteral(DBTOOL_PATH), args);
    }

    // Made once in initTestCase and shared by every test function; cleanupTestCase clears the
    // shared connection and the locator before deleting it.
    TestDatabase* m_db = nullptr;

private slots:
    // The worked example of the statements, recorded as fee entry records it.
    void initTestCase()
    {
        // The file name holds a space and Chinese characters, so every run passes such a path to
        // the tool as one argument.
        m_db = new TestDatabase(QStringLiteral("物业 数据.mdb"));
        seedWorkedExample(*m_db);
    }

    void cleanupTestCase()
    {
        clsCurrentDb::releaseShared();
        clsCurrentDb::setLocator({});
        delete m_db;
    }

    void workedExample()
    {
        const ToolRun run = runTool({QStringLiteral("statements"), m_db->path()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.err, QString());
        QFile golden(QStringLiteral(FEES_TEST_DIR "/worked-example.txt"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        // The comparison is of raw bytes, so line endings and encoding count as well as the text.
        QCOMPARE(run.outBytes, golden.readAll());
    }

    void sameBytesAsTheFeeQuery_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<FilterCondition>("filter");
        QTest::addColumn<QString>("said"); // on standard error: why there is no statement
        // An empty said means standard error must be empty.
        QTest::newRow("every charge") << QStringList() << FilterCondition() << QString();
        QTest::newRow("one item") << QStringList {"--item", "水费"} << FilterCondition::byItem("水费")
                                  << QString();
        QTest::newRow("one resident")
            << QStringList {"--name", "住户甲"} << FilterCondition::byName("住户甲") << QString();
        // Giving the name option before the item option still yields the same statement as
        // byItemAndName.
        QTest::newRow("item and resident, in either order")
            << QStringList {"--name", "住户甲", "--item", "水费"}
            << FilterCondition::byItemAndName("水费", "住户甲") << QString();
        QTest::newRow("nobody of that name: no text")
            << QStringList {"--name", "住户"} << FilterCondition::byName("住户")
            << QStringLiteral("没有符合条件的账单:没有名字为“住户”的住户\n");
        // The quote inside the item name is matched as plain text; no item has that name, so there
        // is no statement, but the run still exits 0.
        QTest::newRow("a typed quote is text")
            << QStringList {"--item", "水费' OR '1'='1"} << FilterCondition::byItem("水费' OR '1'='1")
            << QStringLiteral("没有符合条件的账单:没有名为“水费' OR '1'='1”的收费项目\n");
    }

    void sameBytesAsTheFeeQuery()
    {
        QFETCH(QStringList, options);
        QFETCH(FilterCondition, filter);
        QFETCH(QString, said);
        // These are captured before the run, and the tool must leave the bytes, the time and the
        // folder as they were.
        const QByteArray before = FileBytes::read(m_db->path());
        const QDateTime modified = QFileInfo(m_db->path()).lastModified();
        const QStringList folder = folderEntries(m_db->folder());

        const ToolRun run = runTool(QStringList {QStringLiteral("statements"), m_db->path()} + options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // A run with no matching bills still exits 0 and explains why on standard error only.
        QCOMPARE(run.err, said);

        // Points the in-process shared connection at the same file; releasing first makes the next
        // shared() open that file rather than reuse an earlier connection.
        clsCurrentDb::setLocator([this] { return m_db->path(); });
        clsCurrentDb::releaseShared();
        QCOMPARE(run.outBytes, BuildBillStatements(clsCurrentDb::shared(), filter).toUtf8());
        // Released again so this process's connection is closed before the file and folder checks.
        clsCurrentDb::releaseShared();

        // Read only: the file and its folder are as they were.
        QCOMPARE(FileBytes::read(m_db->path()), before);
        QCOMPARE(QFileInfo(m_db->path()).lastModified(), modified);
        QCOMPARE(folderEntries(m_db->folder()), folder);
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("file"); // what lies at FILE
        QTest::addColumn<QStringList>("args"); // FILE stands for its path
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");

        // FILE is replaced with the path in the temporary folder just before the run.
        const QStringList usual {"statements", "FILE"};
        QTest::newRow("missing file") << "none" << usual << 1 << "找不到数据库文件";
        QTest::newRow("a folder") << "folder" << usual << 1 << "是一个文件夹";
        QTest::newRow("a text file") << "text" << usual << 1 << "不是本系统的数据库";
        QTest::newRow("an old-format file") << "jet" << usual << 1 << "旧版程序的格式";
        QTest::newRow("an SQLite file of another program") << "foreign" << usual << 1 << "不是本系统的数据库";
        // Dropping only viewqry leaves a file accepted as ours that still cannot build statements.
        QTest::newRow("our tables without the stored queries") << "noviews" << usual << 1 << "生成账单失败";
        // Reading only, the tool cannot bring an older layout up to date, and says so.
        QTest::newRow("an older layout") << "older" << usual << 1 << "需要先用本程序打开一次";
        // Rows with status 2 are wrong use and must mention the usage text; some of them name a
        // real file, so the file is not what decides the refusal.
        QTest::newRow("no file named") << "none" << QStringList {"statements"} << 2 << "用法";
        QTest::newRow("an option for a file")
            << "none" << QStringList {"statements", "--item", "水费"} << 2 << "用法";
        QTest::newRow("item without a value")
            << "ours" << QStringList {"statements", "FILE", "--item"} << 2 << "用法";
        QTest::newRow("item twice") << "ours"
                                    << QStringList {"statements", "FILE", "--item", "水费", "--item", "电费"}
                                    << 2 << "用法";
        QTest::newRow("unknown option")
            << "ours" << QStringList {"statements", "FILE", "--all"} << 2 << "用法";
        QTest::newRow("a second file") << "ours" << QStringList {"statements", "FILE", "FILE"} << 2 << "用法";
        QTest::newRow("unknown command") << "ours" << QStringList {"statement", "FILE"} << 2 << "用法";
    }

    void refuses()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, says);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Data.mdb"));
        // Makes a folder where the database file would be.
        if (file == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (file == QLatin1String("text") || file == QLatin1String("jet")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (file == QLatin1String("jet"))
                f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2028, '\0'));
            else
                f.write("收费记录,请勿删除\n");
        } else if (file != QLatin1String("none")) {
            // Changing a copy needs a database file, so this case is skipped when the tests run
            // against a server.
            if (TestEngine::onServer())
                QSKIP("a copy of the database file, changed");
            QVERIFY(QFile::copy(m_db->path(), path));
            SqlConnection sql(path);
            if (file == QLatin1String("foreign")) {
                // For 'foreign', the system's tables and both views are dropped and user_version
                // goes back to 0, leaving only an unrelated table.
                for (const QString& name : QStringList {"tblUser", "tblCategory", "tblSubCategory",
                         "tblClass", "tblSubject", "tblMember", "tblAccount"})
                    sql.exec(QStringLiteral("DROP TABLE IF EXISTS ") + name);
                sql.exec(QStringLiteral("DROP VIEW qry"));
                sql.exec(QStringLiteral("DROP VIEW viewqry"));
                sql.exec(QStringLiteral("PRAGMA user_version = 0"));
                sql.exec(QStringLiteral("CREATE TABLE notes (body TEXT)"));
            } else if (file == QLatin1String("noviews")) {
                sql.exec(QStringLiteral("DROP VIEW viewqry"));
            } else if (file == QLatin1String("older")) {
                // user_version 1 stands for the older layout of that row.
                sql.exec(QStringLiteral("PRAGMA user_version = 1"));
            }
        }
        const QStringList before = folderEntries(dir.path());
        // Empty when no file is at the path (missing, or a folder), which skips the byte check
        // below.
        const QByteArray bytes = QFileInfo(path).isFile() ? FileBytes::read(path) : QByteArray();

        // Every FILE is replaced, so 'a second file' passes the same path twice.
        args.replaceInStrings(QStringLiteral("FILE"), path);
        const ToolRun run = runTool(args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        // A refusal prints nothing to standard output.
        QCOMPARE(run.outBytes, QByteArray());
        // Nothing is made where the file was missing or not ours, and nothing is changed.
        QCOMPARE(folderEntries(dir.path()), before);
        if (!bytes.isEmpty())
            QCOMPARE(FileBytes::read(path), bytes);
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_dbtool_statements, tst_DbToolStatements)
#include "tst_dbtool_statements.moc"
