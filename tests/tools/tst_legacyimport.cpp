/*
 * Tests LegacyImport on the old database fixture and on tables built in memory, then reads the
 * SQLite file it writes through SqlConnection and the program's own modules. initTestCase imports
 * the fixture once into a temporary folder and keeps a connection that most tests query. Those
 * tests cover row counts and IDs, empty texts, dates, prices, the fee query, a statement, and
 * logins with the old passwords. Other tests import into their own folders, often from MemoryTable
 * sets made by tablesWith, to check bad rows, duplicate numbers, balances against statements,
 * missing tables, progress and cancelling. values checks LegacyValue::convert one value at a time.
 */
#include <Arrears.h>
#include <Balances.h>
#include <BillStatements.h>
#include <ChargeLedger.h>
#include <FeeFilter.h>
#include <FileBytes.h>
#include <LegacyImport.h>
#include <LegacyTable.h>
#include <LegacyValue.h>
#include <LoginCheck.h>
#include <MoneyCheck.h>
#include <PasswordHash.h>
#include <SqlConnection.h>
#include <TestPrograms.h>
#include <ToolRun.h>
#include <clsCurrentDb.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

// Rows of an old table made up in memory, for rows that the old database fixture does not hold.
class MemoryTable : public LegacyTable
{
public:
    // next() yields one JetValue per stored value, so a row's length is never checked against the
    // column names.
    MemoryTable(QStringList columns, QList<QVariantList> rows)
        : m_columns(std::move(columns))
        , m_rows(std::move(rows))
    {
    }
    QStringList columnNames() const override { return m_columns; }
    qint64 rowCount() const override { return m_rows.size(); }
    // Fills row with the row at m_next and moves on; returns false, leaving row untouched, once
    // every row has been read.
    bool next(QVector<JetValue>* row) override
    {
        if (m_next >= m_rows.size())
            return false;
        row->clear();
        for (const QVariant& v : m_rows[m_next]) {
            JetValue j;
            // Only four variant types are converted; any other, such as the empty QVariant the
            // tests use for a missing value, is appended as a default-constructed JetValue.
            if (v.typeId() == QMetaType::Int) {
                j.kind = JetValue::Integer;
                j.integer = v.toInt();
            } else if (v.typeId() == QMetaType::QString) {
                j.kind = JetValue::Text;
                j.text = v.toString();
            } else if (v.typeId() == QMetaType::Double) {
                j.kind = JetValue::Double;
                j.number = v.toDouble();
            } else if (v.typeId() == QMetaType::QDateTime) {
                // The old engine's date: days since 30 December 1899, the time of day as the fraction.
                const QDateTime t = v.toDateTime();
                j.kind = JetValue::DateTime;
                // For example, 5 January 2006 at 09:00 is 38722 days after the epoch plus 0.375
                // for the time, giving 38722.375.
                j.number = double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
            }
            row->append(j);
        }
        ++m_next;
        return true;
    }

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    // The index of the next row to return.
    int m_next = 0;
};

// The import of an old installation's database, called as the desktop program will call it, on
// the old database in tests/fixtures/legacy (its contents: EXPECTED.md beside it).
class tst_LegacyImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The path of the file initTestCase imports into; later tests copy it or point clsCurrentDb at
    // it.
    QString m_imported;
    // Opened only after the import has succeeded, and used by value().
    std::unique_ptr<SqlConnection> m_db;

    static QString fixture() { return QStringLiteral(LEGACY_FIXTURE); }

    QVariant value(const QString& sql, const QVariantList& params = {}) const
    {
        return m_db->value(sql, params);
    }

private slots:
    void initTestCase()
    {
        // Dates are carried as the old file holds them, whatever the clock changes of the zone.
        qputenv("TZ", "Asia/Shanghai");
        // Called before the import converts the three stored passwords and before any verify in
        // this class.
        PasswordHash::useFastParametersForTests();
        QVERIFY(m_dir.isValid());
        m_imported = m_dir.filePath(QStringLiteral("new.mdb"));
        LegacyImport::Options options;
        options.oldPath = fixture();
        options.newPath = m_imported;
        const LegacyImport::Result result = LegacyImport::run(options);
        QVERIFY2(result.outcome == LegacyImport::Outcome::Imported, qPrintable(result.error));
        // The report for the fixture shows three passwords converted and seven tables, each
        // written in full with no row skipped.
        QCOMPARE(result.report.passwordsConverted, 3);
        QVERIFY(result.report.skipped.isEmpty());
        QCOMPARE(result.report.tables.size(), 7);
        for (const LegacyImport::TableCount& t : result.report.tables) {
            QCOMPARE(t.written, t.read);
            QCOMPARE(t.skipped, 0);
        }
        m_db = std::make_unique<SqlConnection>(m_imported);
    }

    void cleanupTestCase()
    {
        clsCurrentDb::releaseShared();
        clsCurrentDb::setLocator({});
        m_db.reset();
    }

    void rowCountsAndHighestIds_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("highest"); // 0: the table has no ID
        QTest::newRow("users") << "tblUser" << 3 << 0;
        QTest::newRow("buildings") << "tblCategory" << 3 << 3;
        QTest::newRow("rooms") << "tblSubCategory" << 12 << 12;
        QTest::newRow("count types") << "tblClass" << 3 << 3;
        QTest::newRow("charge items") << "tblSubject" << 4 << 4;
        // There are ten residents but the highest ID is 11, and 40 charges with highest ID 41, so
        // the imported IDs keep their gaps.
        QTest::newRow("residents") << "tblMember" << 10 << 11;
        QTest::newRow("charges") << "tblAccount" << 40 << 41;
    }

    void rowCountsAndHighestIds()
    {
        QFETCH(QString, table);
        QFETCH(int, rows);
        QFETCH(int, highest);
        QCOMPARE(m_db->count(table), rows);
        if (highest == 0)
            return;
        QCOMPARE(value(QStringLiteral("SELECT max(ID) FROM ") + table).toInt(), highest);
        // sqlite_sequence must equal the highest ID so that the next inserted row takes the number
        // after it, as idGapsAndNewRows checks.
        QCOMPARE(value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table}).toInt(),
            highest);
    }

    void residents()
    {
        // Quotes, a comma, a semicolon and single quotes, exactly.
        QCOMPARE(value(QStringLiteral("SELECT 备注 FROM tblMember WHERE ID = 5")).toString(),
            QStringLiteral("原住户\"老陈\"的儿子, 车位B-12; 钥匙在物业'备用'"));
        QCOMPARE(value(QStringLiteral("SELECT 名字 FROM tblMember WHERE ID = 5")).toString(),
            QStringLiteral("陈志强"));
        // The resident without a room, and the one who has not moved out.
        QCOMPARE(value(QStringLiteral("SELECT 名字 FROM tblMember WHERE SubCategoryID IS NULL")).toString(),
            QStringLiteral("周洋"));
        // Only resident 10 has no move-out date.
        QCOMPARE(
            value(QStringLiteral("SELECT group_concat(ID) FROM tblMember WHERE 迁出日期 IS NULL")).toString(),
            QStringLiteral("10"));
        // An owner number with leading zeros stays text.
        QCOMPARE(value(QStringLiteral("SELECT typeof(编号) || ':' || 编号 FROM tblMember WHERE ID = 1"))
                     .toString(),
            QStringLiteral("text:0001"));
        // Adding 0 turns the stored age into a number, 52 for resident 1.
        QCOMPARE(value(QStringLiteral("SELECT 年龄 + 0 FROM tblMember WHERE ID = 1")).toInt(), 52);
        // Two rooms of the same name in two buildings keep their own residents.
        QCOMPARE(value(QStringLiteral("SELECT c.CategoryName || '/' || r.SubCategoryName FROM tblMember m "
                                      "JOIN tblSubCategory r ON m.SubCategoryID = r.ID JOIN tblCategory c "
                                      "ON r.CategoryID = c.ID WHERE m.ID = 2"))
                     .toString(),
            QStringLiteral("2号楼/101"));
        // pp and BuyDay of rooms come back as text: one holds words around a number, the other a
        // number kept as text.
        QCOMPARE(value(QStringLiteral("SELECT pp FROM tblSubCategory WHERE ID = 7")).toString(),
            QStringLiteral("约60平米"));
        QCOMPARE(value(QStringLiteral("SELECT BuyDay FROM tblSubCategory WHERE ID = 1")).toString(),
            QStringLiteral("98.5"));
    }

    // mdbtools' own programs print an empty text like a missing one; the import keeps them apart.
    void emptyTextsStayEmpty_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // quote() shows '' for an empty text and NULL for a missing one, so the expected values
        // tell the two apart.
        QTest::newRow("building 3 remark") << "SELECT quote(Note) FROM tblCategory WHERE ID = 3"
                                           << "''";
        // Nine of the twelve rooms have an empty remark and none has a missing one.
        QTest::newRow("rooms with an empty remark")
            << "SELECT count(*) FROM tblSubCategory WHERE Note = '' AND Note IS NOT NULL"
            << "9";
        QTest::newRow("rooms without remark") << "SELECT count(*) FROM tblSubCategory WHERE Note IS NULL"
                                              << "0";
        QTest::newRow("residents with an empty remark") << "SELECT count(*) FROM tblMember WHERE 备注 = ''"
                                                        << "8";
        QTest::newRow("residents without remark") << "SELECT count(*) FROM tblMember WHERE 备注 IS NULL"
                                                  << "0";
        QTest::newRow("charge 41 collector") << "SELECT quote(收款人) FROM tblAccount WHERE ID = 41"
                                             << "''";
        // The old file kept no price with a charge: each takes its item's price at the import.
        QTest::newRow("every charge priced as its item")
            << "SELECT count(*) FROM tblAccount a JOIN tblSubject s ON s.ID = a.SubjectID WHERE a.单价 IS "
               "NOT s.单价"
            << "0";
        // A resident without a room has SubCategoryID NULL, not 0 or ''.
        QTest::newRow("missing room is NULL, not empty")
            << "SELECT quote(SubCategoryID) FROM tblMember WHERE ID = 8"
            << "NULL";
    }

    void emptyTextsStayEmpty()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(value(sql).toString(), expected);
    }

    void datesKeepTheirTime_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // Each date keeps its time of day to the second, in the form yyyy-MM-dd HH:mm:ss.
        QTest::newRow("move-in") << "SELECT 入住日期 FROM tblMember WHERE ID = 1"
                                 << "2003-05-18 09:12:40";
        QTest::newRow("move-out") << "SELECT 迁出日期 FROM tblMember WHERE ID = 9"
                                  << "2007-05-31 17:30:00";
        QTest::newRow("first charge") << "SELECT min(isDate) FROM tblAccount"
                                      << "2007-01-03 09:06:11";
        QTest::newRow("last charge") << "SELECT max(isDate) FROM tblAccount"
                                     << "2007-06-05 10:04:02";
        // Charge 18 is at midnight, and the last row of this table shows it is the only charge at
        // 00:00:00.
        QTest::newRow("midnight") << "SELECT isDate FROM tblAccount WHERE ID = 18"
                                  << "2007-02-10 00:00:00";
        // Charge 22's isCount prints as 63.0, so it is stored as a real.
        QTest::newRow("replacing charge") << "SELECT MemberID || ' ' || SubjectID || ' ' || isCount || ' ' "
                                             "|| isDate FROM tblAccount WHERE ID = 22"
                                          << "2 2 63.0 2007-03-05 15:47:33";
        // GLOB checks the shape of every charge date, one digit at a time.
        QTest::newRow("every date in the stored form")
            << "SELECT count(*) FROM tblAccount WHERE isDate NOT GLOB "
               "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'"
            << "0";
        QTest::newRow("every charge but one has a time of day")
            << "SELECT count(*) FROM tblAccount WHERE substr(isDate, 12) = '00:00:00'"
            << "1";
    }

    void datesKeepTheirTime()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(value(sql).toString(), expected);
    }

    void chargeItems_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price"); // the shortest text that reads back as the stored number
        QTest::addColumn<int>("classId");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("sum");
        QTest::newRow("物业费") << 1 << "物业费"
                                << "1.2" << 1 << 8 << 769.5;
        QTest::newRow("水费") << 2 << "水费"
                              << "2.5" << 2 << 12 << 1370.5;
        QTest::newRow("电费") << 3 << "电费"
                              << "0.56" << 2 << 11 << 9294.0;
        QTest::newRow("卫生费") << 4 << "卫生费"
                                << "10" << 3 << 9 << -9.0;
    }

    void chargeItems()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(int, classId);
        QFETCH(int, rows);
        QFETCH(double, sum);
        QCOMPARE(value(QStringLiteral("SELECT 科目 FROM tblSubject WHERE ID = ?"), {id}).toString(), name);
        // typeof must say real, so the price is a number in the new file and not text.
        const QVariant stored = value(QStringLiteral("SELECT 单价 FROM tblSubject WHERE ID = ?"), {id});
        QCOMPARE(value(QStringLiteral("SELECT typeof(单价) FROM tblSubject WHERE ID = ?"), {id}).toString(),
            QStringLiteral("real"));
        // Exactly the number written as the price, not a neighbour of it (QCOMPARE of doubles is fuzzy).
        QCOMPARE(LegacyValue::shortest(stored.toDouble()), price);
        QVERIFY(stored.toDouble() == price.toDouble());
        QCOMPARE(value(QStringLiteral("SELECT ClassID FROM tblSubject WHERE ID = ?"), {id}).toInt(), classId);
        QCOMPARE(m_db->count(QStringLiteral("tblAccount"), QStringLiteral("SubjectID = ?"), {id}), rows);
        // Exact == again, because the sum of each item's quantities must be the very double
        // expected.
        QVERIFY(
            value(QStringLiteral("SELECT sum(isCount) FROM tblAccount WHERE SubjectID = ?"), {id}).toDouble()
            == sum);
    }

    void chargesPerResident()
    {
        // Charges per resident, by MemberID: 17 + 11 + 2 + 2 + 3 + 5 = 40, which is every charge;
        // residents 6, 8, 10 and 11 have none.
        QCOMPARE(value(QStringLiteral("SELECT group_concat(MemberID || ':' || n, ' ') FROM (SELECT MemberID, "
                                      "count(*) AS n FROM tblAccount GROUP BY MemberID ORDER BY MemberID)"))
                     .toString(),
            QStringLiteral("1:17 2:11 3:2 4:2 5:3 9:5"));
        // Items 2 and 3 together give 1370.5 + 9294.0 = 10664.5, matching chargeItems.
        QVERIFY(
            value(QStringLiteral("SELECT sum(isCount) FROM tblAccount WHERE SubjectID IN (2, 3)")).toDouble()
            == 10664.5);
        // Nine charges hold -1 as their quantity.
        QCOMPARE(m_db->count(QStringLiteral("tblAccount"), QStringLiteral("isCount = -1")), 9);
    }

    // The fee query reads the imported charges in the order the bill statement chains them.
    void feeQueryOverImportedCharges()
    {
        // Both stored queries see all 40 charges.
        QCOMPARE(m_db->count(QStringLiteral("viewqry")), 40);
        QCOMPARE(m_db->count(QStringLiteral("qry")), 40);
        // Rows are picked by OFFSET in the view's own order, and the first and fortieth fix that
        // order at both ends.
        const QString row = QStringLiteral("SELECT 名字 || '|' || 科目 || '|' || 收费类型 || '|' || "
                                           "数量或面积 || '|' || 收费日期 || '|' || 单价 "
                                           "FROM viewqry LIMIT 1 OFFSET ?");
        QCOMPARE(
            value(row, {0}).toString(), QStringLiteral("张建国|物业费|按面积|98.5|2007-01-03 09:06:11|1.2"));
        QCOMPARE(
            value(row, {39}).toString(), QStringLiteral("吴海燕|电费|按读数|478|2007-05-06 14:25:00|0.56"));
    }

    // The statement of one owner from the imported file is the one the old file's charges give:
    // 物业费 by area in January and April, water and electricity read every month from January to
    // June, the cleaning fee fixed from January to March.
    void billOfOneOwnerFromTheImportedFile()
    {
        // The expected statement, built line by line: a separator, two blank lines, the owner,
        // then one block per item.
        QStringList lines {QStringLiteral("------------------"), QString(), QString(),
            QStringLiteral("业主名称:张建国"), QString(),
            QStringLiteral("项目名称为:物业费 -收费类型:按面积"),
            QStringLiteral("2007年 1月   面积为:98.5   费用为:118.2"),
            QStringLiteral("2007年 4月   面积为:98.5   费用为:118.2")};
        // Adds one metered item: for each month, its reading, then the period and the charge as
        // difference × price.
        const auto metered = [&lines](const QString& item, const QList<double>& readings,
                                 const QString& price, const QStringList& amounts) {
            lines << QString() << QStringLiteral("项目名称为:%1 -收费类型:按读数").arg(item);
            for (int m = 0; m < readings.size(); ++m) {
                lines << QStringLiteral("%1月  数量为 %2").arg(m + 1).arg(readings[m]);
                const QString period
                    = m == 0 ? QStringLiteral(" [暂无上次数据] ") : QStringLiteral("2007年 %1月").arg(m);
                // The first month has no earlier reading, so its difference is the reading itself:
                // water gives 120 × 2.5 = 300, then in February (135 − 120) × 2.5 = 37.5.
                const double difference = m == 0 ? readings[0] : readings[m] - readings[m - 1];
                lines << QStringLiteral("收费时间段为 %1-2007年 %2月  费用为:%3*%4为: %5")
                             .arg(period)
                             .arg(m + 1)
                             .arg(difference)
                             .arg(price, amounts[m]);
            }
        };
        metered(QStringLiteral("水费"), {120, 135, 149.5, 166, 180, 197}, QStringLiteral("2.5"),
            {QStringLiteral("300"), QStringLiteral("37.5"), QStringLiteral("36.25"), QStringLiteral("41.25"),
                QStringLiteral("35"), QStringLiteral("42.5")});
        metered(QStringLiteral("电费"), {1020, 1105, 1186, 1270, 1342, 1430}, QStringLiteral("0.56"),
            {QStringLiteral("571.2"), QStringLiteral("47.6"), QStringLiteral("45.36"),
                QStringLiteral("47.04"), QStringLiteral("40.32"), QStringLiteral("49.28")});
        lines << QString() << QStringLiteral("项目名称为:卫生费 -收费类型:固定收费");
        // The fixed fee has one line per month from January to March, at 10 each.
        for (int m = 1; m <= 3; ++m)
            lines << QStringLiteral("2007年 %1月      费用为:10").arg(m);

        // Releasing after setting the locator makes shared() open the imported file, and the later
        // release closes it again.
        clsCurrentDb::setLocator([this] { return m_imported; });
        clsCurrentDb::releaseShared();
        // Lines end in CRLF, including the last one.
        QCOMPARE(
            BuildBillStatements(clsCurrentDb::shared(), FilterCondition::byName(QStringLiteral("张建国"))),
            lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        clsCurrentDb::releaseShared();
    }

    // The gaps stay gaps, and a new row gets an ID above every imported one.
    void idGapsAndNewRows()
    {
        // The inserts go into a copy, so the file other tests read is not changed.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Data.mdb"));
        QVERIFY(QFile::copy(m_imported, path));
        SqlConnection db(path);
        // ID 7 of residents and ID 20 of charges were never in the old data, and they stay unused.
        QCOMPARE(db.count(QStringLiteral("tblMember"), QStringLiteral("ID = 7")), 0);
        QCOMPARE(db.count(QStringLiteral("tblAccount"), QStringLiteral("ID = 20")), 0);
        // The new resident takes 12, one above the highest imported ID of 11, not the free 7. In
        // the same way the charge takes 42 after 41, and the building takes 4 after 3.
        QCOMPARE(db.value(QStringLiteral(
                              "INSERT INTO tblMember (编号, 名字) VALUES ('0012', '新住户') RETURNING ID"))
                     .toInt(),
            12);
        QCOMPARE(db.value(QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate) "
                                         "VALUES (12, 1, 80, '2007-07-01 09:00:00') RETURNING ID"))
                     .toInt(),
            42);
        QCOMPARE(
            db.value(QStringLiteral("INSERT INTO tblCategory (CategoryName) VALUES ('4号楼') RETURNING ID"))
                .toInt(),
            4);
    }

    void usersLogInWithTheirOldPasswords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("level");
        QTest::newRow("super administrator") << "admin"
                                             << "Hy#2007adm" << 1;
        QTest::newRow("administrator") << "clerk"
                                       << "clerk888" << 2;
        // The name in capitals still finds its user, while the password must match exactly,
        // including case.
        QTest::newRow("ordinary user, name in other case") << "VIEWER"
                                                           << "kan123" << 3;
    }

    void usersLogInWithTheirOldPasswords()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, level);
        const QString stored
            = value(QStringLiteral("SELECT PassWord FROM tblUser WHERE UserName = ?"), {name}).toString();
        // The stored value must be in hash form and verify against the old password, and the old
        // password's UTF-8 bytes must appear nowhere in the file.
        QVERIFY2(PasswordHash::isHashForm(stored), qPrintable(stored));
        QVERIFY(PasswordHash::verify(stored, password));
        QFile file(m_imported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(password.toUtf8()));

        const QString path = m_imported;
        // LoginCheck takes no database argument, so the locator and release make
        // clsCurrentDb::shared() open the imported file before it runs.
        clsCurrentDb::setLocator([path] { return path; });
        clsCurrentDb::releaseShared();
        // The right password gives the user's level, while one extra character or an upper-case
        // password gives no level.
        QCOMPARE(LoginCheck::check(name, password), std::optional<int>(level));
        QCOMPARE(LoginCheck::check(name, password + QLatin1Char('x')), std::optional<int>());
        QCOMPARE(LoginCheck::check(name, password.toUpper()), std::optional<int>());
        clsCurrentDb::releaseShared();
        // The login found the hash form and had nothing to rewrite.
        QCOMPARE(value(QStringLiteral("SELECT PassWord FROM tblUser WHERE UserName = ?"), {name}).toString(),
            stored);
    }

    // A resident deleted in the old program may still be named by charges; a new resident must not
    // take over that ID and with it someone else's charges.
    void newRowsNeverTakeAReferencedId()
    {
        QTemporaryDir dir;
        // The fixture's bytes are changed in memory and written out as a new old file in a
        // temporary folder, and the fixture itself is left alone.
        QByteArray bytes = FileBytes::read(fixture());
        // Charge 41 (resident 1, item 3, 1430) is made a charge of resident 15, who is not there.
        QByteArray row;
        // The charge row's bytes are built as four-byte little-endian integers for ID, member and
        // item, followed by the quantity as a little-endian double; only the member changes, from
        // 1 to 15.
        row += FileBytes::le32(41) + FileBytes::le32(1) + FileBytes::le32(3) + FileBytes::leDouble(1430.0);
        QByteArray changed
            = FileBytes::le32(41) + FileBytes::le32(15) + FileBytes::le32(3) + FileBytes::leDouble(1430.0);
        // The pattern must occur exactly once, so the replacement touches only charge 41.
        QCOMPARE(bytes.count(row), 1);
        bytes.replace(row, changed);
        const QString old = dir.filePath(QStringLiteral("old.mdb"));
        FileBytes::write(old, bytes);
        LegacyImport::Options options;
        options.oldPath = old;
        options.newPath = dir.filePath(QStringLiteral("new.mdb"));
        const LegacyImport::Result result = LegacyImport::run(options);
        QVERIFY2(result.outcome == LegacyImport::Outcome::Imported, qPrintable(result.error));
        SqlConnection db(options.newPath);
        // The import keeps the charge on resident 15, who does not exist.
        QCOMPARE(db.value(QStringLiteral("SELECT MemberID FROM tblAccount WHERE ID = 41")).toInt(), 15);
        // The next resident gets 16, above the referenced 15, even though the highest resident ID
        // is 11.
        QCOMPARE(db.value(QStringLiteral(
                              "INSERT INTO tblMember (编号, 名字) VALUES ('0016', '新住户') RETURNING ID"))
                     .toInt(),
            16);
    }

    // Refusals the old database fixture has no row for, each named by table, row and column.
    void badRowsOfOtherKinds_data()
    {
        QTest::addColumn<QList<QVariantList>>("residents");
        QTest::addColumn<QStringList>("named"); // what the refusal names
        // An empty QVariant, which MemoryTable turns into a default JetValue.
        const QVariant none;
        // A whole resident row in tablesWith's tblMember column order: ID 3, the age 35 at index
        // 4, the move-in date as text at index 8, and room 3 last.
        const QVariantList good {3, "0003", "王磊", "男", 35, "", "", "汉", "2005-03-09 09:31:17", none, 3};
        // Copies good with one value replaced, keeping every other value valid.
        auto with = [&good](int column, const QVariant& value) {
            QVariantList row = good;
            row[column] = value;
            return row;
        };
        // with(0, 1) is a good resident with ID 1, and the second row, ID 3, gives words for its
        // age.
        QTest::newRow("text in a number column") << QList<QVariantList> {with(0, 1),
            with(4, QStringLiteral("五十"))} << QStringList {"tblMember ID 3 列 年龄", "“五十”不是整数"};
        // Month 13 makes the date invalid; here the bad row comes first.
        QTest::newRow("a broken date") << QList<QVariantList> {with(8, QStringLiteral("2005-13-09 09:31:17")),
            with(0, 4)} << QStringList {"tblMember ID 3 列 入住日期", "不是有效的日期"};
        // good and the third row both have ID 3, so the third row is the duplicate named; its
        // owner number is changed so that only the ID repeats.
        QTest::newRow("two rows with one ID") << QList<QVariantList> {good, with(0, 4),
            with(1, QStringLiteral("0099"))} << QStringList {"tblMember ID 3 列 ID", "重复"};
        // A row without an ID cannot be named by one, so the refusal names its position instead,
        // the second row.
        QTest::newRow("a row without ID") << QList<QVariantList> {with(0, 4), with(0, none)}
                                          << QStringList {"tblMember 第 2 行 列 ID", "没有 ID"};
    }

    void badRowsOfOtherKinds()
    {
        QFETCH(QList<QVariantList>, residents);
        QFETCH(QStringList, named);
        // Each case runs twice: without skipBadRows the import fails at the bad row, and with it
        // the row is left out and reported.
        for (const bool skip : {false, true}) {
            QTemporaryDir dir;
            LegacyImport::Options options;
            // runFromTables is given its tables directly; oldPath is a bare file name, and no such
            // file is made.
            options.oldPath = QStringLiteral("Data.mdb");
            options.newPath = dir.filePath(QStringLiteral("new.mdb"));
            options.skipBadRows = skip;
            const LegacyImport::Result result = LegacyImport::runFromTables(options, tablesWith(residents));
            if (!skip) {
                QCOMPARE(result.outcome, LegacyImport::Outcome::Failed);
                QVERIFY(result.stoppedAtBadRow);
                for (const QString& part : named)
                    QVERIFY2(result.error.contains(part), qPrintable(result.error));
                // A failed import leaves the folder empty, with no partial new.mdb.
                QCOMPARE(folderEntries(dir.path()), QStringList());
                continue;
            }
            QVERIFY2(result.outcome == LegacyImport::Outcome::Imported, qPrintable(result.error));
            QCOMPARE(result.report.skipped.size(), 1);
            for (const QString& part : named)
                QVERIFY2(result.report.skipped[0].text().contains(part),
                    qPrintable(result.report.skipped[0].text()));
            // The full report text includes the skipped row's text.
            QVERIFY(result.report.text().contains(result.report.skipped[0].text()));
            SqlConnection db(options.newPath);
            // Every row except the skipped one is written.
            QCOMPARE(db.count(QStringLiteral("tblMember")), residents.size() - 1);
        }
    }

    // Old data can hold a room number twice in a building or an owner number twice: the report
    // names them, so that the office renames them before readings are taken.
    void duplicateNumbersReported()
    {
        QTemporaryDir dir;
        LegacyImport::Options options;
        options.oldPath = QStringLiteral("Data.mdb");
        options.newPath = dir.filePath(QStringLiteral("new.mdb"));
        const QVariant none;
        // Owner 0001 appears twice among three residents, each in a room of their own.
        LegacyImport::Tables tables = tablesWith({{1, "0001", "张三", none, none, none, none, none, none, none, 1},
            {2, "9002", "李明", none, none, none, none, none, none, none, 2},
            {3, "0001", "王五", none, none, none, none, none, none, none, 3}});
        tables[QStringLiteral("tblCategory")] = std::make_unique<MemoryTable>(
            QStringList {"ID", "CategoryName", "DyNum", "Mj", "Note"},
            QList<QVariantList> {{1, "1号楼", none, none, none}, {2, "2号楼", none, none, none}});
        // Rooms 1 and 2 are both 101 in building 1; room 3 is also 101, but in building 2, so it
        // is not a duplicate.
        tables[QStringLiteral("tblSubCategory")]
            = std::make_unique<MemoryTable>(QStringList {"ID", "CategoryID", "SubCategoryName", "pp", "BuyDay", "Note"},
                QList<QVariantList> {{1, 1, "101", none, none, none}, {2, 1, "101", none, none, none},
                    {3, 2, "101", none, none, none}});
        const LegacyImport::Result result = LegacyImport::runFromTables(options, std::move(tables));
        // Duplicates are reported, not refused, so the import still succeeds.
        QVERIFY2(result.outcome == LegacyImport::Outcome::Imported, qPrintable(result.error));
        // Each entry names the building and room, or the owner number, with how many rooms or
        // residents share it.
        QCOMPARE(result.report.duplicateRooms, QStringList {"1号楼 101(2 间)"});
        QCOMPARE(result.report.duplicateOwners, QStringList {"0001(2 位住户)"});
        QVERIFY(result.report.text().contains(QStringLiteral("同一栋楼里重复的房间号(抄表和收费时无法确定是哪一间,"
                                                             "请在房屋信息中改名):\n  1号楼 101(2 间)")));
    }

    // An office whose old records hold a water reading that falls (a meter changed, never marked):
    // once imported and its credits taken, what each household owes after its balance is what its
    // statements bill, charge by charge in whole fen, and the money record checks out.
    void oldOfficeAgreesWithItsStatements()
    {
        QTemporaryDir dir;
        LegacyImport::Options options;
        options.oldPath = QStringLiteral("Data.mdb");
        options.newPath = dir.filePath(QStringLiteral("new.mdb"));
        const QVariant none;
        LegacyImport::Tables tables = tablesWith({{1, "0001", "张三", none, none, none, none, none, none, none, 1},
            {2, "0002", "李四", none, none, none, none, none, none, none, 2}});
        tables[QStringLiteral("tblCategory")] = std::make_unique<MemoryTable>(
            QStringList {"ID", "CategoryName", "DyNum", "Mj", "Note"}, QList<QVariantList> {{1, "1号楼", none, none, none}});
        tables[QStringLiteral("tblSubCategory")]
            = std::make_unique<MemoryTable>(QStringList {"ID", "CategoryID", "SubCategoryName", "pp", "BuyDay", "Note"},
                QList<QVariantList> {{1, 1, "101", none, none, none}, {2, 1, "102", none, none, none}});
        tables[QStringLiteral("tblClass")] = std::make_unique<MemoryTable>(
            QStringList {"ID", "Name"}, QList<QVariantList> {{1, "按读数"}, {2, "固定收费"}});
        // Water is read by meter at 2.5 per unit, and cleaning is fixed at 10.
        tables[QStringLiteral("tblSubject")] = std::make_unique<MemoryTable>(QStringList {"ID", "科目", "单价", "ClassID"},
            QList<QVariantList> {{1, "水费", 2.5, 1}, {2, "卫生费", 10, 2}});
        // Every charge is dated the 5th of its month of 2006, at 09:00.
        const auto day = [](int month) { return QDateTime(QDate(2006, month, 5), QTime(9, 0)); };
        // Resident 1's water readings run 700 and 714.5, then fall to 6.5 and rise to 20, and
        // charge 5 is the cleaning fee with -1 as its quantity. Resident 2 reads 40, then 55.
        tables[QStringLiteral("tblAccount")]
            = std::make_unique<MemoryTable>(QStringList {"ID", "MemberID", "SubjectID", "isCount", "isDate", "收款人"},
                QList<QVariantList> {{1, 1, 1, 700.0, day(1), "李强"}, {2, 1, 1, 714.5, day(2), "李强"},
                    {3, 1, 1, 6.5, day(3), "李强"}, {4, 1, 1, 20.0, day(4), "李强"}, {5, 1, 2, -1.0, day(4), "李强"},
                    {6, 2, 1, 40.0, day(1), "李强"}, {7, 2, 1, 55.0, day(2), "李强"}});
        const LegacyImport::Result result = LegacyImport::runFromTables(options, std::move(tables));
        QVERIFY2(result.outcome == LegacyImport::Outcome::Imported, qPrintable(result.error));

        clsCurrentDb::setLocator([&] { return options.newPath; });
        clsCurrentDb& db = clsCurrentDb::shared();
        // Returns 1 on the first call and 0 when called again for the same date.
        QCOMPARE(Balances::takeCreditsOnce(db, QDate(2026, 12, 1)), 1);
        QCOMPARE(Balances::takeCreditsOnce(db, QDate(2026, 12, 1)), 0);
        // 张三: 1750.00 + 36.25 − 1770.00 + 33.75 + 10.00 = 60.00; 李四: 100.00 + 37.50 = 137.50.
        QHash<qint64, qint64> billed;
        // Amounts are in fen, and a charge without an amount counts as 0. The fall gives (6.5 −
        // 714.5) × 2.5 = −1770.00, and resident 2 gets 40 × 2.5 = 100.00 and (55 − 40) × 2.5 =
        // 37.50.
        ChargeLedger::walk(db, ChargeLedger::Scope::all(),
            [&billed](const ChargeDue& c) { billed[c.memberId] += c.amount.value_or(0); });
        QCOMPARE(billed.value(1), qint64(6000));
        QCOMPARE(billed.value(2), qint64(13750));
        // Arrears on the same date list both households, and each must owe exactly what the ledger
        // billed it.
        const std::optional<Arrears::List> arrears = Arrears::compute(db, {}, QDate(2026, 12, 1));
        QCOMPARE(arrears->households.size(), 2);
        for (const Arrears::Household& h : arrears->households)
            QCOMPARE(h.due(), billed.value(h.member));
        // 6000 + 13750 fen, that is 197.50 in all.
        QCOMPARE(arrears->total, qint64(6000 + 13750));
        const MoneyCheck::Report check = MoneyCheck::run(db);
        QVERIFY2(check.passed(), qPrintable(check.failures.join(u'\n')));
        // The falling reading passes the check, but a note records it with the 1770.00 it offsets.
        QVERIFY(check.notes.join(u'\n').contains(QStringLiteral("读数 6.5 低于上次 714.5(冲抵 1770.00 元)")));
        clsCurrentDb::releaseShared();
        clsCurrentDb::setLocator({});
    }

    void missingTableOrColumn()
    {
        QTemporaryDir dir;
        LegacyImport::Options options;
        options.oldPath = QStringLiteral("Data.mdb");
        options.newPath = dir.filePath(QStringLiteral("new.mdb"));
        // Empty tables with one table removed entirely; the import fails and names it.
        LegacyImport::Tables tables = tablesWith({});
        tables.erase(QStringLiteral("tblClass"));
        LegacyImport::Result result = LegacyImport::runFromTables(options, std::move(tables));
        QCOMPARE(result.outcome, LegacyImport::Outcome::Failed);
        QVERIFY2(result.error.contains(QStringLiteral("没有表 tblClass")), qPrintable(result.error));

        // tables was moved into the first run, so a new set is made, this time with tblSubject
        // lacking its price column.
        tables = tablesWith({});
        tables[QStringLiteral("tblSubject")] = std::make_unique<MemoryTable>(
            QStringList {QStringLiteral("ID"), QStringLiteral("科目"), QStringLiteral("ClassID")},
            QList<QVariantList> {});
        result = LegacyImport::runFromTables(options, std::move(tables));
        QCOMPARE(result.outcome, LegacyImport::Outcome::Failed);
        QVERIFY2(result.error.contains(QStringLiteral("tblSubject 中没有列 单价")), qPrintable(result.error));
        // Neither failure leaves a file in the folder.
        QCOMPARE(folderEntries(dir.path()), QStringList());
    }

    void progressAndCancel_data()
    {
        QTest::addColumn<int>("cancelAtCall"); // -1: never
        QTest::newRow("runs to the end") << -1;
        QTest::newRow("cancelled before reading") << 0;
        QTest::newRow("cancelled after a password") << 2;
        QTest::newRow("cancelled among the tables") << 6;
        // The start, one call per password converted (3) and one per table (7).
        QTest::newRow("cancelled after the last row") << 10;
    }

    void progressAndCancel()
    {
        QFETCH(int, cancelAtCall);
        QTemporaryDir dir;
        QList<QPair<qint64, qint64>> calls;
        LegacyImport::Options options;
        options.oldPath = fixture();
        options.newPath = dir.filePath(QStringLiteral("new.mdb"));
        // Records every call and returns false only on the call whose index equals cancelAtCall,
        // which asks the import to stop.
        options.progress = [&](qint64 done, qint64 total) {
            calls << qMakePair(done, total);
            return calls.size() - 1 != cancelAtCall;
        };
        const LegacyImport::Result result = LegacyImport::run(options);
        QVERIFY(!calls.isEmpty());
        for (int i = 0; i < calls.size(); ++i) {
            // 75 is the sum of the fixture's seven row counts: 3 + 3 + 12 + 3 + 4 + 10 + 40.
            QCOMPARE(calls[i].second, qint64(75));
            // done never goes back.
            QVERIFY(calls[i].first >= (i ? calls[i - 1].first : 0));
        }
        QCOMPARE(calls.first().first, qint64(0));
        if (cancelAtCall < 0) {
            QCOMPARE(result.outcome, LegacyImport::Outcome::Imported);
            QCOMPARE(calls.last().first, qint64(75));
            // Eleven calls in all: the start, three for passwords and seven for tables.
            QCOMPARE(calls.size(), 11);
            QCOMPARE(folderEntries(dir.path()), QStringList {QStringLiteral("new.mdb")});
            return;
        }
        // The cancelling call is the last one recorded, even at index 10, and nothing is left in
        // the folder.
        QCOMPARE(calls.size(), cancelAtCall + 1);
        QCOMPARE(result.outcome, LegacyImport::Outcome::Cancelled);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(folderEntries(dir.path()), QStringList());
    }

    void values_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>(
            "expected"); // "integer:…", "real:…" (shortest form), "text:…", "null", "refused:…"
        // Kinds and targets are stored as ints in the data columns and cast back in values().
        const int Int = int(LegacyValue::Target::Integer);
        const int Num = int(LegacyValue::Target::Number);
        const int Txt = int(LegacyValue::Target::Text);
        const int Date = int(LegacyValue::Target::Date);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Integer values carry their number in "number" here, converted to the integer field.
        QTest::newRow("single 0.56 as a price")
            << int(JetValue::Single) << double(0.56f) << "" << Num << "real:0.56";
        // For both single rows, the widened 0.56f is a slightly different double, yet it must come
        // out as 0.56 in shortest form.
        QTest::newRow("single 0.56 as text")
            << int(JetValue::Single) << double(0.56f) << "" << Txt << "text:0.56";
        QTest::newRow("double 0.56") << int(JetValue::Double) << 0.56 << "" << Num << "real:0.56";
        QTest::newRow("double area as text") << int(JetValue::Double) << 3120.5 << "" << Txt << "text:3120.5";
        QTest::newRow("double whole as age") << int(JetValue::Double) << 52.0 << "" << Int << "integer:52";
        // 52.5 is refused for an integer target rather than rounded.
        QTest::newRow("double half as age")
            << int(JetValue::Double) << 52.5 << "" << Int << "refused:不是整数";
        QTest::newRow("double not a number")
            << int(JetValue::Double) << nan << "" << Num << "refused:数值无效";
        QTest::newRow("double infinite as text")
            << int(JetValue::Double) << inf << "" << Txt << "refused:数值无效";
        // Currency arrives as decimal text, and its trailing zeros are dropped in both the number
        // and the text form.
        QTest::newRow("currency as price") << int(JetValue::Decimal) << 0.0 << "0.5600" << Num << "real:0.56";
        QTest::newRow("currency as text")
            << int(JetValue::Decimal) << 0.0 << "1234.5000" << Txt << "text:1234.5";
        QTest::newRow("currency whole as integer")
            << int(JetValue::Decimal) << 0.0 << "1234.0000" << Int << "integer:1234";
        QTest::newRow("currency with cents as integer")
            << int(JetValue::Decimal) << 0.0 << "12.5000" << Int << "refused:不是整数";
        // More digits than a double keeps: never rounded without a word.
        QTest::newRow("decimal beyond 15 digits as price")
            << int(JetValue::Decimal) << 0.0 << "123456789012345.6789" << Num << "refused:超过 15 位有效数字";
        QTest::newRow("integer as price") << int(JetValue::Integer) << 7.0 << "" << Num << "real:7";
        QTest::newRow("integer as text") << int(JetValue::Integer) << -7.0 << "" << Txt << "text:-7";
        // Spaces and leading zeros around digits are accepted for an integer, so ' 052 ' gives 52.
        QTest::newRow("text digits as age") << int(JetValue::Text) << 0.0 << " 052 " << Int << "integer:52";
        QTest::newRow("text words as age")
            << int(JetValue::Text) << 0.0 << "五十" << Int << "refused:“五十”不是整数";
        // Blank text meant for a number becomes null, while empty text meant for a text target
        // stays empty.
        QTest::newRow("blank text as age") << int(JetValue::Text) << 0.0 << "  " << Int << "null";
        QTest::newRow("text price") << int(JetValue::Text) << 0.0 << "0.56" << Num << "real:0.56";
        // A comma used as the decimal mark is refused.
        QTest::newRow("text not a price") << int(JetValue::Text) << 0.0 << "1,5" << Num << "refused:不是数字";
        QTest::newRow("empty text stays empty") << int(JetValue::Text) << 0.0 << "" << Txt << "text:";
        QTest::newRow("missing text") << int(JetValue::Null) << 0.0 << "" << Txt << "null";
        QTest::newRow("missing date") << int(JetValue::Null) << 0.0 << "" << Date << "null";
        // 39085 days after 30 December 1899 is 3 January 2007, and 0.379293981481 × 86400 is 32771
        // seconds, which is 09:06:11.
        QTest::newRow("date with time")
            << int(JetValue::DateTime) << 39085.379293981481 << "" << Date << "text:2007-01-03 09:06:11";
        QTest::newRow("first day") << int(JetValue::DateTime) << 0.0 << "" << Date
                                   << "text:1899-12-30 00:00:00";
        // -1.25 reads as day −1 plus a quarter day after its midnight, giving 29 December at 06:00
        // rather than 28 December at 18:00.
        QTest::newRow("before the first day")
            << int(JetValue::DateTime) << -1.25 << "" << Date << "text:1899-12-29 06:00:00";
        // 0.999999999 of a day is less than a millisecond before midnight, so it rounds to the
        // next day.
        QTest::newRow("a second before midnight rounds up")
            << int(JetValue::DateTime) << 39123.999999999 << "" << Date << "text:2007-02-11 00:00:00";
        // Under the zone set in initTestCase, a clock change skipped 02:30 on that day, yet the
        // text keeps it unchanged.
        QTest::newRow("time skipped by a clock change")
            << int(JetValue::DateTime) << 33342.104166666664 << "" << Date << "text:1991-04-14 02:30:00";
        // 1e7 days lies past the year 9999.
        QTest::newRow("date far beyond year 9999")
            << int(JetValue::DateTime) << 1e7 << "" << Date << "refused:日期超出范围";
        // A date may become text but not a number, and a number may not become a date.
        QTest::newRow("date as text")
            << int(JetValue::DateTime) << 39123.0 << "" << Txt << "text:2007-02-10 00:00:00";
        QTest::newRow("date as number")
            << int(JetValue::DateTime) << 39123.0 << "" << Num << "refused:日期不能作为数字";
        QTest::newRow("text date") << int(JetValue::Text) << 0.0 << "2007-02-10" << Date
                                   << "text:2007-02-10 00:00:00";
        QTest::newRow("text date and time")
            << int(JetValue::Text) << 0.0 << "1991-04-14 02:30:00" << Date << "text:1991-04-14 02:30:00";
        QTest::newRow("text broken date")
            << int(JetValue::Text) << 0.0 << "2007-02-30" << Date << "refused:“2007-02-30”不是有效的日期";
        QTest::newRow("text broken time")
            << int(JetValue::Text) << 0.0 << "2007-02-10 25:00:00" << Date << "refused:不是有效的日期";
        QTest::newRow("number as date")
            << int(JetValue::Double) << 39123.0 << "" << Date << "refused:数字不能作为日期";
        // An unsupported kind is refused, with its own text given as the reason.
        QTest::newRow("binary") << int(JetValue::Unsupported) << 0.0 << "OLE 对象" << Txt
                                << "refused:OLE 对象";
    }

    void values()
    {
        QFETCH(int, kind);
        QFETCH(double, number);
        QFETCH(QString, text);
        QFETCH(int, target);
        QFETCH(QString, expected);
        JetValue v;
        // Kind and target are cast back from int, and an Integer kind takes its value from number.
        v.kind = JetValue::Kind(kind);
        v.number = number;
        if (v.kind == JetValue::Integer)
            v.integer = static_cast<qint64>(number);
        v.text = text;
        const LegacyValue::Converted c = LegacyValue::convert(v, LegacyValue::Target(target));
        QString got;
        // Maps the result to the prefixed form used by the expected column; any type other than
        // the four handled shows as 'unexpected type'.
        if (!c.ok)
            got = QStringLiteral("refused:") + c.reason;
        else if (c.value.isNull() || !c.value.isValid())
            got = QStringLiteral("null");
        else if (c.value.typeId() == QMetaType::LongLong)
            got = QStringLiteral("integer:") + QString::number(c.value.toLongLong());
        else if (c.value.typeId() == QMetaType::Double)
            got = QStringLiteral("real:") + LegacyValue::shortest(c.value.toDouble());
        else if (c.value.typeId() == QMetaType::QString)
            got = QStringLiteral("text:") + c.value.toString();
        else
            got = QStringLiteral("unexpected type ") + QString::fromLatin1(c.value.typeName());
        // A refusal need only contain the expected reason, the part after 'refused:'.
        if (expected.startsWith(QLatin1String("refused:")))
            QVERIFY2(
                got.startsWith(QLatin1String("refused:")) && got.contains(expected.mid(8)), qPrintable(got));
        else
            QCOMPARE(got, expected);
        // An empty text must reach the database as '' and not as NULL.
        if (expected == QLatin1String("text:"))
            QVERIFY(!c.value.toString().isNull());
    }

private:
    // Every table of the old program, empty but for the residents given.
    static LegacyImport::Tables tablesWith(const QList<QVariantList>& residents)
    {
        // Column names of the seven old tables, in the order of names below; any tblMember rows
        // given must follow its list.
        const QStringList columns[] = {
            {"UserID", "UserName", "PassWord", "UserLevel"},
            {"ID", "CategoryName", "DyNum", "Mj", "Note"},
            {"ID", "CategoryID", "SubCategoryName", "pp", "BuyDay", "Note"},
            {"ID", "Name"},
            {"ID", "科目", "单价", "ClassID"},
            {"ID", "编号", "名字", "性别", "年龄", "联系电话", "备注", "民族", "入住日期", "迁出日期",
                "SubCategoryID"},
            {"ID", "MemberID", "SubjectID", "isCount", "isDate", "收款人"},
        };
        const QStringList names {
            "tblUser", "tblCategory", "tblSubCategory", "tblClass", "tblSubject", "tblMember", "tblAccount"};
        LegacyImport::Tables tables;
        for (int i = 0; i < names.size(); ++i) {
            // Only tblMember gets the given rows, and every other table is empty.
            tables[names[i]] = std::make_unique<MemoryTable>(
                columns[i], names[i] == QLatin1String("tblMember") ? residents : QList<QVariantList> {});
        }
        return tables;
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_legacyimport, tst_LegacyImport)
#include "tst_legacyimport.moc"
