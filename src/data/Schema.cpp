#include "Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Texts ignore letter case in comparisons. Numbers refuse text the engine cannot convert, and
// dates must be in the stored form, so that a wrong value fails instead of being kept as typed.
#define NUMBER_CHECK(col) "CHECK (typeof(" col ") IN ('integer', 'real', 'null'))"
#define INTEGER_CHECK(col) "CHECK (typeof(" col ") IN ('integer', 'null'))"
#define DATE_CHECK(col)                                                                                      \
    "CHECK (" col " IS NULL OR " col " GLOB "                                                                \
    "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]')"

const char* const kTables[] = {
    R"(CREATE TABLE tblUser (
    UserID INTEGER )" INTEGER_CHECK("UserID") R"(,
    UserName TEXT COLLATE NOCASE,
    PassWord TEXT,
    UserLevel INTEGER )" INTEGER_CHECK("UserLevel") R"())",

    R"(CREATE TABLE tblCategory (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    CategoryName TEXT COLLATE NOCASE,
    DyNum TEXT COLLATE NOCASE,
    Mj TEXT COLLATE NOCASE,
    Note TEXT COLLATE NOCASE))",

    R"(CREATE TABLE tblSubCategory (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    CategoryID INTEGER )" INTEGER_CHECK("CategoryID") R"(,
    SubCategoryName TEXT COLLATE NOCASE,
    pp TEXT COLLATE NOCASE,
    BuyDay TEXT COLLATE NOCASE,
    Note TEXT COLLATE NOCASE))",

    R"(CREATE TABLE tblClass (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT COLLATE NOCASE))",

    R"(CREATE TABLE tblSubject (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    "科目" TEXT COLLATE NOCASE,
    "单价" REAL )" NUMBER_CHECK("\"单价\"") R"(,
    ClassID INTEGER )" INTEGER_CHECK("ClassID") R"())",

    R"(CREATE TABLE tblMember (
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
    SubCategoryID INTEGER )" INTEGER_CHECK("SubCategoryID") R"())",

    R"(CREATE TABLE tblAccount (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MemberID INTEGER )" INTEGER_CHECK("MemberID") R"(,
    SubjectID INTEGER )" INTEGER_CHECK("SubjectID") R"(,
    isCount REAL )" NUMBER_CHECK("isCount") R"(,
    isDate DATETIME )" DATE_CHECK("isDate") R"(,
    "收款人" TEXT COLLATE NOCASE))",

    "CREATE INDEX idxSubCategoryCategory ON tblSubCategory (CategoryID)",
    "CREATE INDEX idxMemberRoom ON tblMember (SubCategoryID)",
    "CREATE INDEX idxMemberNumber ON tblMember (\"编号\")",
    "CREATE INDEX idxAccountMonth ON tblAccount (MemberID, SubjectID, isDate)",
    "CREATE INDEX idxAccountSubject ON tblAccount (SubjectID)",
};

// The quantity as text: whole numbers without a point, an entry without a count as "固定值".
#define QUANTITY_TEXT                                                                                        \
    "CASE WHEN a.isCount = -1 THEN '固定值' WHEN a.isCount IS NULL THEN NULL "                            \
    "ELSE printf('%.15g', a.isCount) END"

const char* const kViews[] = {
    "CREATE VIEW qry AS SELECT m.\"编号\" AS \"编号\", m.\"名字\" AS \"名字\", c.CategoryName AS \"楼号\", "
    "r.SubCategoryName AS \"房间号\", s.\"科目\" AS \"科目\", " QUANTITY_TEXT " AS \"数量\", "
    "a.isDate AS \"收费日期\", a.\"收款人\" AS \"收款人\" "
    "FROM tblAccount a JOIN tblMember m ON a.MemberID = m.ID JOIN tblSubject s ON a.SubjectID = s.ID "
    "LEFT JOIN tblSubCategory r ON m.SubCategoryID = r.ID LEFT JOIN tblCategory c ON r.CategoryID = c.ID "
    "ORDER BY a.isDate, m.\"编号\", a.ID",

    // A resident's rows together, within them an item's rows together, those in date order:
    // the bill statement chains meter readings in this order.
    "CREATE VIEW viewqry AS SELECT m.\"名字\" AS \"名字\", s.\"科目\" AS \"科目\", k.Name AS "
    "\"收费类型\", " QUANTITY_TEXT " AS \"数量或面积\", a.isDate AS \"收费日期\", s.\"单价\" AS \"单价\" "
    "FROM tblAccount a JOIN tblMember m ON a.MemberID = m.ID JOIN tblSubject s ON a.SubjectID = s.ID "
    "LEFT JOIN tblClass k ON s.ClassID = k.ID "
    "ORDER BY a.MemberID, a.SubjectID, a.isDate, a.ID",
};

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

// One step per version: step n brings a file of version n - 1 to version n. None yet beyond
// the first layout, which create() writes whole.
using Upgrade = bool (*)(QSqlDatabase&, QString*);
const Upgrade kUpgrades[] = {nullptr};

} // namespace

namespace Schema {

QStringList tableNames()
{
    return {QStringLiteral("tblUser"), QStringLiteral("tblCategory"), QStringLiteral("tblSubCategory"),
        QStringLiteral("tblClass"), QStringLiteral("tblSubject"), QStringLiteral("tblMember"),
        QStringLiteral("tblAccount")};
}

QStringList viewNames()
{
    return {QStringLiteral("qry"), QStringLiteral("viewqry")};
}

bool create(QSqlDatabase& db, QString* error)
{
    if (!run(db, QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    bool ok = true;
    for (const char* sql : kTables)
        ok = ok && run(db, QString::fromUtf8(sql), error);
    for (const char* sql : kViews)
        ok = ok && run(db, QString::fromUtf8(sql), error);
    ok = ok && run(db, QStringLiteral("PRAGMA user_version = %1").arg(kVersion), error);
    if (!ok) {
        run(db, QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    return run(db, QStringLiteral("COMMIT"), error);
}

bool checkAndUpgrade(QSqlDatabase& db, QString* error)
{
    // Reading the catalogue is the first real read: a damaged or foreign file fails here.
    if (!run(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), error))
        return false;
    const int version = userVersion(db, error);
    if (version < 0)
        return false;
    if (version > kVersion) {
        if (error)
            *error = QStringLiteral("数据库由较新版本的程序创建(版本 %1),请升级本程序").arg(version);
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
        if (error)
            *error = QStringLiteral("文件不是本系统的数据库");
        return false;
    }
    for (int v = version + 1; v <= kVersion; ++v) {
        const Upgrade step = kUpgrades[v - 1];
        if (!step)
            continue;
        if (!run(db, QStringLiteral("BEGIN IMMEDIATE"), error))
            return false;
        if (!step(db, error) || !run(db, QStringLiteral("PRAGMA user_version = %1").arg(v), error)) {
            run(db, QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
        if (!run(db, QStringLiteral("COMMIT"), error))
            return false;
    }
    return true;
}

} // namespace Schema
