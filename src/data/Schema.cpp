#include "Schema.h"

#include "Connection.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Texts ignore letter case in comparisons. Numbers refuse text the engine cannot convert and
// amounts that are no finite number ("1e400" would otherwise be kept as infinity), and dates must
// be in the stored form, so that a wrong value fails instead of being kept as typed.
#define NUMBER_CHECK(col)                                                                                    \
    "CHECK (typeof(" col ") IN ('integer', 'null') OR (typeof(" col ") = 'real' AND abs(" col                \
    ") <= 1.7976931348623157e308))"
#define INTEGER_CHECK(col) "CHECK (typeof(" col ") IN ('integer', 'null'))"
#define DATE_CHECK(col)                                                                                      \
    "CHECK (" col " IS NULL OR " col " GLOB "                                                                \
    "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]')"

// 1 on the first reading of a new meter, which starts a new chain of readings; 0 on every other
// charge, those recorded before meters were changed included.
#define NEW_METER_COLUMN "NOT NULL DEFAULT 0 CHECK (NewMeter IN (0, 1))"

struct Table
{
    const char* name;
    const char* columns; // the body of CREATE TABLE, without the name
};

// tblUser has no key of its own (UserID holds the level); UserKey is the program's own, a number
// that never changes, so that a row is written back to the user it was read from even after the
// file has been compacted. It stands last and record sets do not show it.
const Table kTables[] = {
    {"tblUser", R"((
    UserID INTEGER )" INTEGER_CHECK("UserID") R"(,
    UserName TEXT COLLATE NOCASE,
    PassWord TEXT,
    UserLevel INTEGER )" INTEGER_CHECK("UserLevel") R"(,
    UserKey INTEGER PRIMARY KEY AUTOINCREMENT))"},

    {"tblCategory", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    CategoryName TEXT COLLATE NOCASE,
    DyNum TEXT COLLATE NOCASE,
    Mj TEXT COLLATE NOCASE,
    Note TEXT COLLATE NOCASE))"},

    {"tblSubCategory", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    CategoryID INTEGER )" INTEGER_CHECK("CategoryID") R"(,
    SubCategoryName TEXT COLLATE NOCASE,
    pp TEXT COLLATE NOCASE,
    BuyDay TEXT COLLATE NOCASE,
    Note TEXT COLLATE NOCASE))"},

    {"tblClass", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT COLLATE NOCASE))"},

    {"tblSubject", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    "科目" TEXT COLLATE NOCASE,
    "单价" REAL )" NUMBER_CHECK("\"单价\"") R"(,
    ClassID INTEGER )" INTEGER_CHECK("ClassID") R"())"},

    {"tblMember", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    "编号" TEXT COLLATE NOCASE,
    "名字" TEXT COLLATE NOCASE,
    "性别" TEXT COLLATE NOCASE,
    "年龄" INTEGER )" INTEGER_CHECK("\"年龄\"") R"(,
    "联系电话" TEXT COLLATE NOCASE,
    "备注" TEXT COLLATE NOCASE,
    "民族" TEXT COLLATE NOCASE,
    "入住日期" DATETIME )" DATE_CHECK("\"入住日期\"") R"(,
    "迁出日期" DATETIME )" DATE_CHECK("\"迁出日期\"") R"(,
    SubCategoryID INTEGER )" INTEGER_CHECK("SubCategoryID") R"())"},

    {"tblAccount", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MemberID INTEGER )" INTEGER_CHECK("MemberID") R"(,
    SubjectID INTEGER )" INTEGER_CHECK("SubjectID") R"(,
    isCount REAL )" NUMBER_CHECK("isCount") R"(,
    isDate DATETIME )" DATE_CHECK("isDate") R"(,
    "收款人" TEXT COLLATE NOCASE,
    "单价" REAL )" NUMBER_CHECK("\"单价\"") R"(,
    NewMeter INTEGER )" NEW_METER_COLUMN R"())"},

    // Payments: never edited or deleted, only voided. Money in whole cents. The household and each
    // line's item and month are kept as they stood when the receipt was written, so that a receipt
    // printed again years later says what the first one said.
    {"tblPayment", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ReceiptNo TEXT COLLATE NOCASE NOT NULL UNIQUE,
    MemberID INTEGER NOT NULL )" INTEGER_CHECK("MemberID") R"(,
    Building TEXT COLLATE NOCASE,
    Room TEXT COLLATE NOCASE,
    OwnerNo TEXT COLLATE NOCASE,
    OwnerName TEXT COLLATE NOCASE,
    PaidOn DATETIME NOT NULL )" DATE_CHECK("PaidOn") R"(,
    Amount INTEGER NOT NULL )" INTEGER_CHECK("Amount") R"(,
    Method TEXT COLLATE NOCASE,
    Collector TEXT COLLATE NOCASE,
    Note TEXT COLLATE NOCASE,
    RecordedAt DATETIME )" DATE_CHECK("RecordedAt") R"(,
    VoidedAt DATETIME )" DATE_CHECK("VoidedAt") R"(,
    VoidedBy TEXT COLLATE NOCASE,
    VoidReason TEXT COLLATE NOCASE,
    Printed INTEGER NOT NULL DEFAULT 0 )" INTEGER_CHECK("Printed") R"())"},

    {"tblPaymentLine", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    PaymentID INTEGER NOT NULL )" INTEGER_CHECK("PaymentID") R"(,
    AccountID INTEGER NOT NULL )" INTEGER_CHECK("AccountID") R"(,
    ItemName TEXT COLLATE NOCASE,
    ChargeDate DATETIME )" DATE_CHECK("ChargeDate") R"(,
    Amount INTEGER NOT NULL )" INTEGER_CHECK("Amount") R"())"},

    // The last receipt number given in each year.
    {"tblReceiptCounter", R"((
    Year INTEGER PRIMARY KEY )" INTEGER_CHECK("Year") R"(,
    LastNo INTEGER NOT NULL )" INTEGER_CHECK("LastNo") R"())"},

    // How residents pay; the office adds a method by typing it when it takes a payment.
    {"tblPayMethod", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT COLLATE NOCASE NOT NULL UNIQUE))"},

    // The office's own settings, such as the estate's name on receipts and bills.
    {"tblSetting", R"((
    Name TEXT COLLATE NOCASE PRIMARY KEY,
    Value TEXT COLLATE NOCASE))"},

    // Each household's code for reading its own bills on the residents' web page: only its hash is
    // kept, as with passwords, so a code is shown once when it is made and never again. A new code
    // replaces the one before; who made it and when stay with it.
    {"tblAccessCode", R"((
    MemberID INTEGER PRIMARY KEY )" INTEGER_CHECK("MemberID") R"(,
    CodeHash TEXT NOT NULL,
    RenewedAt DATETIME NOT NULL )" DATE_CHECK("RenewedAt") R"(,
    RenewedBy TEXT COLLATE NOCASE))"},
};

// The tables that came with payments and receipts; their indexes and first rows.
const char* const kMoneyTables[]
    = {"tblPayment", "tblPaymentLine", "tblReceiptCounter", "tblPayMethod", "tblSetting", "tblAccessCode"};
const char* const kMoneyIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idxPaymentMember ON tblPayment (MemberID)",
    "CREATE INDEX IF NOT EXISTS idxPaymentPaidOn ON tblPayment (PaidOn)",
    "CREATE INDEX IF NOT EXISTS idxPaymentLineAccount ON tblPaymentLine (AccountID)",
    "CREATE INDEX IF NOT EXISTS idxPaymentLinePayment ON tblPaymentLine (PaymentID)",
};
const char* const kMoneySeeds[] = {
    "INSERT INTO tblPayMethod (Name) SELECT '现金' WHERE NOT EXISTS (SELECT 1 FROM tblPayMethod WHERE Name = "
    "'现金')",
    "INSERT INTO tblPayMethod (Name) SELECT '银行转账' WHERE NOT EXISTS (SELECT 1 FROM tblPayMethod WHERE "
    "Name = '银行转账')",
    "INSERT INTO tblPayMethod (Name) SELECT '微信' WHERE NOT EXISTS (SELECT 1 FROM tblPayMethod WHERE Name = "
    "'微信')",
    "INSERT INTO tblPayMethod (Name) SELECT '支付宝' WHERE NOT EXISTS (SELECT 1 FROM tblPayMethod WHERE Name "
    "= '支付宝')",
    "INSERT INTO tblSetting (Name, Value) SELECT '小区名称', '翠湖苑小区' WHERE NOT EXISTS (SELECT 1 FROM "
    "tblSetting WHERE Name = '小区名称')",
};

const char* const kIndexes[] = {
    "CREATE INDEX idxSubCategoryCategory ON tblSubCategory (CategoryID)",
    "CREATE INDEX idxMemberRoom ON tblMember (SubCategoryID)",
    "CREATE INDEX idxMemberNumber ON tblMember (\"编号\")",
    "CREATE INDEX idxAccountMonth ON tblAccount (MemberID, SubjectID, isDate)",
    "CREATE INDEX idxAccountSubject ON tblAccount (SubjectID)",
};

// The quantity as text in plain decimal notation: whole numbers without a point, no exponent
// for very small or very large amounts, at most 15 significant digits; an entry without a count
// as "固定值". Below 1e-4, where printf's %g turns to an exponent, as many decimals are written as
// 15 significant digits need, and the zeros at the end are cut.
QString plainDecimal(const QString& x)
{
    QString sql
        = QStringLiteral("CASE WHEN %1 = 0 OR (abs(%1) >= 1e-4 AND abs(%1) < 1e15) THEN printf('%.15g', %1) "
                         "WHEN abs(%1) >= 1e15 THEN printf('%.0f', %1) ")
              .arg(x);
    for (int exponent = 5; exponent <= 15; ++exponent) {
        sql += QStringLiteral("WHEN abs(%1) >= 1e-%2 THEN rtrim(rtrim(printf('%.%3f', %1), '0'), '.') ")
                   .arg(x)
                   .arg(exponent)
                   .arg(exponent + 14);
    }
    return sql + QStringLiteral("ELSE rtrim(rtrim(printf('%.30f', %1), '0'), '.') END").arg(x);
}

QString quantityText()
{
    return QStringLiteral("CASE WHEN a.isCount = -1 THEN '固定值' WHEN a.isCount IS NULL THEN NULL ELSE ")
        + plainDecimal(QStringLiteral("a.isCount")) + QStringLiteral(" END");
}

QStringList viewStatements()
{
    return {
        QStringLiteral(
            "CREATE VIEW qry AS SELECT m.\"编号\" AS \"编号\", m.\"名字\" AS \"名字\", c.CategoryName AS "
            "\"楼号\", r.SubCategoryName AS \"房间号\", s.\"科目\" AS \"科目\", %1 AS \"数量\", "
            "a.isDate AS \"收费日期\", a.\"收款人\" AS \"收款人\" "
            "FROM tblAccount a JOIN tblMember m ON a.MemberID = m.ID JOIN tblSubject s ON a.SubjectID = "
            "s.ID LEFT JOIN tblSubCategory r ON m.SubCategoryID = r.ID LEFT JOIN tblCategory c ON "
            "r.CategoryID = c.ID ORDER BY a.isDate, m.\"编号\", a.ID")
            .arg(quantityText()),
        // A resident's rows together, within them an item's rows together, those in date order:
        // the bill statement chains meter readings in this order, and tells residents apart by
        // their record (MemberKey, which no grid shows), not by their name. The arrears and the
        // receipts walk the same rows and match payments to them by the charge (ChargeKey). A charge is
        // billed at the price it was recorded with; one written without a price takes the item's.
        // NewMeter (not shown either) marks a new meter's first reading, where the chain starts again.
        QStringLiteral(
            "CREATE VIEW viewqry AS SELECT m.\"名字\" AS \"名字\", s.\"科目\" AS \"科目\", k.Name AS "
            "\"收费类型\", %1 AS \"数量或面积\", a.isDate AS \"收费日期\", "
            "coalesce(a.\"单价\", s.\"单价\") AS \"单价\", a.MemberID AS MemberKey, a.ID AS ChargeKey, "
            "a.NewMeter AS NewMeter "
            "FROM tblAccount a JOIN tblMember m ON a.MemberID = m.ID JOIN tblSubject s ON a.SubjectID = "
            "s.ID LEFT JOIN tblClass k ON s.ClassID = k.ID ORDER BY a.MemberID, a.SubjectID, a.isDate, a.ID")
            .arg(quantityText()),
    };
}

QString createTable(const QString& columns, const QString& name)
{
    return QStringLiteral("CREATE TABLE ") + name + QLatin1Char(' ') + columns;
}

bool run(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    q.finish();
    return true;
}

int userVersion(QSqlDatabase& db, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    const int version = q.value(0).toInt();
    q.finish();
    return version;
}

bool createViews(QSqlDatabase& db, QString* error)
{
    for (const QString& sql : viewStatements()) {
        if (!run(db, sql, error))
            return false;
    }
    return true;
}

// Builds a table anew in the current layout and carries its rows over with their keys; the next
// key the table gives stays what it was. `select` reads the old rows in the order of `columns`.
bool rebuild(
    QSqlDatabase& db, const char* name, const QString& columns, const QString& select, QString* error)
{
    const QString table = QString::fromLatin1(name);
    const QString building = table + QStringLiteral("_new");
    qint64 lastKey = -1;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(table))
            && q.next())
            lastKey = q.value(0).toLongLong();
    }
    if (!run(db, createTable(Schema::tableDefinition(name), building), error)
        || !run(db,
            QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY rowid")
                .arg(building, columns, select, table),
            error)
        || !run(db, QStringLiteral("DROP TABLE ") + table, error)
        || !run(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(building, table), error))
        return false;
    if (lastKey >= 0) {
        return run(db,
            QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, %1) WHERE name = '%2'")
                .arg(lastKey)
                .arg(table),
            error);
    }
    return true;
}

// An amount kept as infinity by an older build is no amount: it is carried over as empty.
#define FINITE(col) "CASE WHEN abs(" col ") > 1.7976931348623157e308 THEN NULL ELSE " col " END"

// Version 2: users get a key of their own; prices and counts refuse what is no finite number;
// the views write quantities in plain decimal notation.
bool upgradeTo2(QSqlDatabase& db, QString* error)
{
    const QString user = QStringLiteral("UserID, UserName, PassWord, UserLevel");
    const QString subject = QStringLiteral("ID, \"科目\", \"单价\", ClassID");
    const QString account = QStringLiteral("ID, MemberID, SubjectID, isCount, isDate, \"收款人\"");
    return run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error)
        && rebuild(db, "tblUser", user, user, error)
        && rebuild(
            db, "tblSubject", subject, QStringLiteral("ID, \"科目\", " FINITE("\"单价\"") ", ClassID"), error)
        && rebuild(db, "tblAccount", account,
            QStringLiteral("ID, MemberID, SubjectID, " FINITE("isCount") ", isDate, \"收款人\""), error)
        && run(db, QString::fromUtf8(kIndexes[3]), error) && run(db, QString::fromUtf8(kIndexes[4]), error);
}

// Whether the charges table has the column already: a file of version 1 gets every later column
// when version 2 rebuilds its charges in the current layout.
bool hasAccountColumn(QSqlDatabase& db, const QString& column, bool* present, QString* error)
{
    *present = false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(tblAccount)"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        *present = *present || q.value(1).toString() == column;
    return true;
}

// Version 3: each charge keeps the price it was recorded with, so that a new price changes only
// the charges recorded afterwards. Charges recorded before take their item's price of today.
bool upgradeTo3(QSqlDatabase& db, QString* error)
{
    bool present = false;
    return hasAccountColumn(db, QStringLiteral("单价"), &present, error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error)
        && (present
            || run(db,
                QStringLiteral("ALTER TABLE tblAccount ADD COLUMN \"单价\" REAL " NUMBER_CHECK("\"单价\"")),
                error))
        && Schema::fillAddedColumns(db, error);
}

// A file that holds them already (made by hand in the current layout) keeps them and their rows.
bool createMoneyTables(QSqlDatabase& db, QString* error)
{
    for (const char* name : kMoneyTables) {
        if (!run(db,
                QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QString::fromLatin1(name) + QLatin1Char(' ')
                    + Schema::tableDefinition(name),
                error))
            return false;
    }
    for (const char* sql : kMoneyIndexes) {
        if (!run(db, QString::fromUtf8(sql), error))
            return false;
    }
    for (const char* sql : kMoneySeeds) {
        if (!run(db, QString::fromUtf8(sql), error))
            return false;
    }
    return true;
}

// Version 4: payments with their receipts, the receipt counter of each year, the ways to pay and
// the office's settings; the bill query names each charge, so that payments can be matched to it.
bool upgradeTo4(QSqlDatabase& db, QString* error)
{
    return run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error) && createMoneyTables(db, error);
}

// Version 5: a charge can be the first reading of a new meter, which starts a new chain instead of
// being billed against the old meter's last reading. No charge recorded before is one.
bool upgradeTo5(QSqlDatabase& db, QString* error)
{
    bool present = false;
    return hasAccountColumn(db, QStringLiteral("NewMeter"), &present, error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error)
        && (present
            || run(db, QStringLiteral("ALTER TABLE tblAccount ADD COLUMN NewMeter INTEGER " NEW_METER_COLUMN),
                error));
}

// Version 6: the households' codes for the residents' web page. The views are made anew after the
// last step, as after every step.
bool upgradeTo6(QSqlDatabase& db, QString* error)
{
    return run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error)
        && run(db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS tblAccessCode ")
                + Schema::tableDefinition("tblAccessCode"),
            error);
}

// One step per version: step n brings a file of version n - 1 to version n. Version 1 is the
// first layout, which create() wrote whole. A step changes tables only and drops the views it
// outdates; the views of the current layout are made once, after the last step, since a view of
// the current layout names columns that a step before the last does not have yet.
using Upgrade = bool (*)(QSqlDatabase&, QString*);
const Upgrade kUpgrades[] = {nullptr, &upgradeTo2, &upgradeTo3, &upgradeTo4, &upgradeTo5, &upgradeTo6};

// The tables on a server, in the layout of kTables.
#define PG_NUMBER(col) "double precision CHECK (abs(" col ") < 'Infinity')"
const char* const kServerTables[] = {
    R"(CREATE TABLE tblUser (
    UserID bigint,
    UserName citext,
    PassWord text,
    UserLevel bigint,
    UserKey bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY))",
    R"(CREATE TABLE tblCategory (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    CategoryName citext,
    DyNum citext,
    Mj citext,
    Note citext))",
    R"(CREATE TABLE tblSubCategory (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    CategoryID bigint,
    SubCategoryName citext,
    pp citext,
    BuyDay citext,
    Note citext))",
    R"(CREATE TABLE tblClass (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    Name citext))",
    R"(CREATE TABLE tblSubject (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    "科目" citext,
    "单价" )" PG_NUMBER("\"单价\"") R"(,
    ClassID bigint))",
    R"(CREATE TABLE tblMember (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    "编号" citext,
    "名字" citext,
    "性别" citext,
    "年龄" bigint,
    "联系电话" citext,
    "备注" citext,
    "民族" citext,
    "入住日期" datetime,
    "迁出日期" datetime,
    SubCategoryID bigint))",
    R"(CREATE TABLE tblAccount (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    MemberID bigint,
    SubjectID bigint,
    isCount )" PG_NUMBER("isCount") R"(,
    isDate datetime,
    "收款人" citext,
    "单价" )" PG_NUMBER("\"单价\"") R"(,
    NewMeter bigint NOT NULL DEFAULT 0 CHECK (NewMeter IN (0, 1))))",
    R"(CREATE TABLE tblPayment (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    ReceiptNo citext NOT NULL UNIQUE,
    MemberID bigint NOT NULL,
    Building citext,
    Room citext,
    OwnerNo citext,
    OwnerName citext,
    PaidOn datetime NOT NULL,
    Amount bigint NOT NULL,
    Method citext,
    Collector citext,
    Note citext,
    RecordedAt datetime,
    VoidedAt datetime,
    VoidedBy citext,
    VoidReason citext,
    Printed bigint NOT NULL DEFAULT 0))",
    R"(CREATE TABLE tblPaymentLine (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    PaymentID bigint NOT NULL,
    AccountID bigint NOT NULL,
    ItemName citext,
    ChargeDate datetime,
    Amount bigint NOT NULL))",
    R"(CREATE TABLE tblReceiptCounter (
    Year bigint PRIMARY KEY,
    LastNo bigint NOT NULL))",
    R"(CREATE TABLE tblPayMethod (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    Name citext NOT NULL UNIQUE))",
    R"(CREATE TABLE tblSetting (
    Name citext PRIMARY KEY,
    Value citext))",
    R"(CREATE TABLE tblAccessCode (
    MemberID bigint PRIMARY KEY,
    CodeHash text NOT NULL,
    RenewedAt datetime NOT NULL,
    RenewedBy citext))",
};

// The quantity in plain decimal notation, as plainDecimal() writes it on a file: a double turned
// into numeric keeps 15 significant digits and is written without exponent and without zeros at
// the end; from 1e15 on, the whole number the double holds.
QString serverQuantityText()
{
    return QStringLiteral(
        "CASE WHEN a.isCount = -1 THEN '固定值' WHEN a.isCount IS NULL THEN NULL "
        "WHEN abs(a.isCount) >= 1e15 AND abs(a.isCount) < 9.2e18 THEN round(a.isCount)::bigint::text "
        "ELSE a.isCount::numeric::text END");
}

} // namespace

namespace Schema {

QStringList serverStatements()
{
    QStringList statements {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
        QStringLiteral("CREATE DOMAIN datetime AS text CHECK (VALUE ~ "
                       "'^[0-9]{4}-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$')")};
    for (const char* sql : kServerTables)
        statements << QString::fromUtf8(sql);
    statements << serverIndexStatements();
    for (const char* sql : kMoneySeeds)
        statements << QString::fromUtf8(sql);
    // The views as on a file, with the quantity written by the server's own means.
    for (QString view : viewStatements()) {
        const QString fileQuantity = quantityText();
        view.replace(fileQuantity, serverQuantityText());
        statements << view;
    }
    statements << QStringLiteral("COMMENT ON TABLE tblUser IS 'estate-office schema %1'").arg(kVersion);
    return statements;
}

QStringList serverIndexStatements()
{
    QStringList statements;
    for (const char* sql : kIndexes)
        statements << QString::fromUtf8(sql);
    for (const char* sql : kMoneyIndexes)
        statements << QString::fromUtf8(sql);
    return statements;
}

QString spelling(const QString& name)
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        const auto add = [&map](const QString& n) { map.insert(n.toLower(), n); };
        for (const Table& t : kTables) {
            add(QString::fromLatin1(t.name));
            for (const QString& line : QString::fromUtf8(t.columns).split(QLatin1Char('\n'))) {
                QString column = line.trimmed();
                if (column.startsWith(QLatin1Char('(')))
                    column = column.mid(1);
                column = column.section(QLatin1Char(' '), 0, 0);
                if (!column.isEmpty() && !column.startsWith(QLatin1Char('"')))
                    add(column);
            }
        }
        add(QStringLiteral("MemberKey"));
        add(QStringLiteral("ChargeKey"));
        return map;
    }();
    return names.value(name, name);
}

QStringList tableNames()
{
    return {QStringLiteral("tblUser"), QStringLiteral("tblCategory"), QStringLiteral("tblSubCategory"),
        QStringLiteral("tblClass"), QStringLiteral("tblSubject"), QStringLiteral("tblMember"),
        QStringLiteral("tblAccount")};
}

QStringList addedTableNames()
{
    QStringList names;
    for (const char* name : kMoneyTables)
        names << QString::fromLatin1(name);
    return names;
}

QStringList viewNames()
{
    return {QStringLiteral("qry"), QStringLiteral("viewqry")};
}

QString tableDefinition(const char* name)
{
    for (const Table& t : kTables) {
        if (qstrcmp(t.name, name) == 0)
            return QString::fromUtf8(t.columns);
    }
    return {};
}

bool isInternalColumn(const QString& table, const QString& column, const QString& resultName)
{
    if (resultName.compare(QLatin1String("MemberKey"), Qt::CaseInsensitive) == 0
        || resultName.compare(QLatin1String("ChargeKey"), Qt::CaseInsensitive) == 0
        || resultName.compare(QLatin1String("NewMeter"), Qt::CaseInsensitive) == 0)
        return true;
    const auto is = [](const QString& name, const char* expected) {
        return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
    };
    return (is(table, "tblUser") && is(column, "UserKey"))
        || (is(table, "tblAccount") && is(column, "NewMeter"));
}

bool isAddedColumn(const QString& table, const QString& column)
{
    return table.compare(QLatin1String("tblAccount"), Qt::CaseInsensitive) == 0
        && column == QStringLiteral("单价");
}

bool fillAddedColumns(QSqlDatabase& db, QString* error)
{
    return run(db,
        QStringLiteral("UPDATE tblAccount SET \"单价\" = (SELECT s.\"单价\" FROM tblSubject s WHERE s.ID = "
                       "tblAccount.SubjectID) WHERE \"单价\" IS NULL"),
        error);
}

bool create(QSqlDatabase& db, QString* error)
{
    if (!run(db, QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    bool ok = true;
    for (const Table& t : kTables) {
        if (!Schema::addedTableNames().contains(QLatin1String(t.name)))
            ok = ok && run(db, createTable(QString::fromUtf8(t.columns), QString::fromLatin1(t.name)), error);
    }
    for (const char* sql : kIndexes)
        ok = ok && run(db, QString::fromUtf8(sql), error);
    ok = ok && createMoneyTables(db, error);
    ok = ok && createViews(db, error);
    ok = ok && run(db, QStringLiteral("PRAGMA user_version = %1").arg(kVersion), error);
    if (!ok) {
        run(db, QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    return run(db, QStringLiteral("COMMIT"), error);
}

bool checkServer(Connection& connection, Problem* problem)
{
    const QVariant recorded = connection.value(QString::fromLatin1(kServerVersionQuery), {});
    if (recorded.isNull() || !recorded.isValid()) {
        problem->kind = Problem::NotOurs;
        problem->text = QStringLiteral("no schema version recorded on tblUser");
        return false;
    }
    const int version = recorded.toInt();
    if (version > kVersion) {
        problem->kind = Problem::Newer;
        problem->text = QStringLiteral("version %1").arg(version);
        return false;
    }
    return true;
}

bool checkAndUpgrade(QSqlDatabase& db, Problem* problem)
{
    const auto engine = [&](const QString& sql) {
        QSqlQuery q(db);
        if (q.exec(sql)) {
            q.finish();
            return true;
        }
        problem->kind = Problem::Engine;
        problem->engineError = q.lastError();
        problem->text = q.lastError().text();
        return false;
    };
    // Reading the catalogue is the first real read: a damaged or foreign file fails here, and a
    // file another workstation holds locked waits here like any statement.
    if (!engine(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return false;
    QString error;
    const int version = userVersion(db, &error);
    if (version < 0) {
        problem->kind = Problem::Engine;
        problem->text = error;
        return false;
    }
    if (version > kVersion) {
        problem->kind = Problem::Newer;
        problem->text = QStringLiteral("version %1").arg(version);
        return false;
    }
    if (version == kVersion)
        return true;
    if (version == 0) {
        // A file made by hand with our tables is used as it is; any other SQLite file is not ours.
        QSqlQuery q(db);
        if (q.exec(QStringLiteral(
                "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tblUser' COLLATE NOCASE"))
            && q.next())
            return true;
        problem->kind = Problem::NotOurs;
        problem->text = QStringLiteral("no table tblUser");
        return false;
    }
    for (int v = version + 1; v <= kVersion; ++v) {
        const Upgrade step = kUpgrades[v - 1];
        if (!step)
            continue;
        if (!engine(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        // Another workstation starting the same new version may have upgraded the file while this
        // one waited for the lock: the version read before the lock no longer counts.
        const int current = userVersion(db, &error);
        if (current >= v) {
            if (!engine(QStringLiteral("COMMIT")))
                return false;
            continue;
        }
        if (current < 0) {
            run(db, QStringLiteral("ROLLBACK"), nullptr);
            problem->kind = Problem::Engine;
            problem->text = error;
            return false;
        }
        if (!step(db, &error) || (v == kVersion && !createViews(db, &error))
            || !run(db, QStringLiteral("PRAGMA user_version = %1").arg(v), &error)) {
            run(db, QStringLiteral("ROLLBACK"), nullptr);
            problem->kind = Problem::Engine;
            problem->text = error;
            return false;
        }
        if (!engine(QStringLiteral("COMMIT")))
            return false;
    }
    return true;
}

} // namespace Schema
