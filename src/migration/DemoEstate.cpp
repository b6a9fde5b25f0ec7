/*
 * Fills a fresh database with a demo estate inside one immediate transaction: three buildings of
 * four rooms, three count types, four charge items, eight residents and six months of charges
 * each. Writer carries the first error. Once it is set, every later insert and statement is
 * skipped, and the COMMIT at the end is not run, which sends the fill to the rollback. IDs
 * returned by the inserts tie rooms to buildings, items to count types, and charges to residents
 * and items.
 */
#include "DemoEstate.h"

#include <DateText.h>
#include <Schema.h>

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

namespace DemoEstate {

namespace {

class Writer
{
public:
    explicit Writer(QSqlDatabase& db)
        : m_db(db)
    {
    }

    // Appends RETURNING ID and reads the single row back to get the new key. It returns 0 both
    // when skipped after an earlier error and when this insert fails; a 0 can then reach later
    // inserts, but the stored error makes them do nothing.
    qint64 insert(const QString& sql, const QVariantList& values)
    {
        if (!m_error.isEmpty())
            return 0;
        QSqlQuery q(m_db);
        if (!q.prepare(sql + QStringLiteral(" RETURNING ID"))) {
            m_error = q.lastError().text();
            return 0;
        }
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next()) {
            m_error = q.lastError().text();
            return 0;
        }
        const qint64 id = q.value(0).toLongLong();
        q.finish();
        return id;
    }

    // Runs one plain statement unless an error is already stored. The result says whether no error
    // is stored so far, not just whether this statement worked.
    bool run(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (m_error.isEmpty() && !q.exec(sql))
            m_error = q.lastError().text();
        return m_error.isEmpty();
    }

    QString error() const { return m_error; }
    void fail(const QString& error) { m_error = error; }

private:
    QSqlDatabase& m_db;
    QString m_error;
};

struct Resident
{
    const char* number;
    const char* name;
    const char* sex;
    int age;
    const char* phone;
    const char* nation;
    int building; // 0-based
    const char* room;
    double area;
};

const Resident kResidents[] = {
    {"0001", "张建国", "男", 52, "13905710001", "汉", 0, "101", 98.5},
    {"0002", "李秀英", "女", 47, "13905710002", "汉", 0, "102", 82},
    {"0003", "王伟", "男", 35, "13905710003", "回", 0, "201", 98.5},
    {"0004", "刘芳", "女", 29, "13905710004", "汉", 1, "101", 105.75},
    {"0005", "陈志强", "男", 61, "85561234", "汉", 1, "102", 88},
    {"0006", "杨丽", "女", 41, "13905710006", "满", 1, "201", 120},
    {"0007", "赵磊", "男", 38, "13905710007", "汉", 2, "101", 76.2},
    {"0008", "周洋", "男", 26, "13905710008", "汉", 2, "201", 64},
};

} // namespace

bool fill(QSqlDatabase& db, QString* error)
{
    Writer w(db);
    w.run(QStringLiteral("BEGIN IMMEDIATE"));

    const char* const buildings[][4] = {
        {"1号楼", "2", "3120.5", "六层砖混,2001年交付"},
        {"2号楼", "3", "4580", "临街,一层为商铺"},
        {"3号楼", "1", "1860.75", ""},
    };
    const char* const rooms[] = {"101", "102", "201", "202"};
    QList<qint64> buildingIds;
    QList<QList<qint64>> roomIds;
    for (const auto& b : buildings) {
        const qint64 id = w.insert(
            QStringLiteral("INSERT INTO tblCategory (CategoryName, DyNum, Mj, Note) VALUES (?, ?, ?, ?)"),
            {QString::fromUtf8(b[0]), QString::fromUtf8(b[1]), QString::fromUtf8(b[2]),
                QString::fromUtf8(b[3])});
        buildingIds << id;
        QList<qint64> ids;
        // Every building gets the same four rooms, so roomIds[b][k] is room rooms[k] of building
        // b.
        for (const char* r : rooms) {
            ids << w.insert(
                QStringLiteral("INSERT INTO tblSubCategory (CategoryID, SubCategoryName, pp, BuyDay, Note) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {id, QString::fromUtf8(r), QStringLiteral("三室一厅"), QStringLiteral("98.5"), QString()});
        }
        roomIds << ids;
    }

    const qint64 byArea
        = w.insert(QStringLiteral("INSERT INTO tblClass (Name) VALUES (?)"), {QStringLiteral("按面积")});
    const qint64 byReading
        = w.insert(QStringLiteral("INSERT INTO tblClass (Name) VALUES (?)"), {QStringLiteral("按读数")});
    const qint64 fixed
        = w.insert(QStringLiteral("INSERT INTO tblClass (Name) VALUES (?)"), {QStringLiteral("固定收费")});
    const QString subjectSql
        = QStringLiteral("INSERT INTO tblSubject (科目, 单价, ClassID) VALUES (?, ?, ?)");
    const qint64 property = w.insert(subjectSql, {QStringLiteral("物业费"), 1.2, byArea});
    const qint64 water = w.insert(subjectSql, {QStringLiteral("水费"), 2.5, byReading});
    const qint64 power = w.insert(subjectSql, {QStringLiteral("电费"), 0.56, byReading});
    const qint64 cleaning = w.insert(subjectSql, {QStringLiteral("卫生费"), 10, fixed});

    // The six whole months before this one, so that no charge lies in the future.
    const QDate thisMonth(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    const QDate firstMonth = thisMonth.addMonths(-6);
    const QString accountSql = QStringLiteral(
        "INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 收款人) VALUES (?, ?, ?, ?, ?)");
    int n = 0;
    for (const Resident& r : kResidents) {
        const QString roomName = QString::fromUtf8(r.room);
        // Only rooms 101, 102 and 201 hold residents: any name other than 101 or 102 maps to index
        // 2, which is room 201, so room 202 stays empty in every building.
        const qint64 roomId = roomIds[r.building][roomName == QLatin1String("101") ? 0
                : roomName == QLatin1String("102")                                 ? 1
                                                                                   : 2];
        // Move-in dates step 17 days per resident from three years before the first charge month;
        // resident n=2 moves in 34 days after that start, at 09:12:40.
        const QDateTime movedIn(firstMonth.addYears(-3).addDays(n * 17), QTime(9, 12, 40));
        const qint64 member = w.insert(
            QStringLiteral("INSERT INTO tblMember (编号, 名字, 性别, 年龄, 联系电话, 备注, 民族, "
                           "入住日期, 迁出日期, SubCategoryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {QString::fromUtf8(r.number), QString::fromUtf8(r.name), QString::fromUtf8(r.sex), r.age,
                QString::fromUtf8(r.phone), QString(), QString::fromUtf8(r.nation), DateText::toText(movedIn),
                QVariant(QMetaType::fromType<QString>()), roomId});
        // Readings only rise: each month water adds 11 to 19 and power adds 70 to 109. For n=1,
        // m=0, water goes from 113 to 131 and power from 1097 to 1178.
        double waterReading = 100 + n * 13;
        double powerReading = 1000 + n * 97;
        for (int m = 0; m < 6; ++m) {
            const QDate month = firstMonth.addMonths(m);
            // The day is the 3rd to the 7th by resident, the hour is 9 to 16 by resident, and the
            // minute is 6 plus 7 per month. For n=3, m=2 this gives the 6th at 12:20:11.
            const QString when
                = DateText::toText(QDateTime(month.addDays(2 + n % 5), QTime(9 + n % 8, 6 + m * 7, 11)));
            const QString collector = m % 2 == 0 ? QStringLiteral("李强") : QStringLiteral("张红");
            waterReading += 11 + (n * 7 + m * 3) % 9;
            powerReading += 70 + (n * 11 + m * 13) % 40;
            w.insert(accountSql, {member, water, waterReading, when, collector});
            w.insert(accountSql, {member, power, powerReading, when, collector});
            // The property fee falls only in months 0 and 3, with the room area as its count. The
            // cleaning fee, with count -1, goes only to residents n = 0, 2, 4 and 6.
            if (m % 3 == 0)
                w.insert(accountSql, {member, property, r.area, when, collector});
            if (n % 2 == 0)
                w.insert(accountSql, {member, cleaning, -1, when, collector});
        }
        ++n;
    }

    // Each charge at the price of its item, as fee entry records it.
    QString priceError;
    if (w.error().isEmpty() && !Schema::fillAddedColumns(db, &priceError))
        w.fail(priceError);
    // run skips the COMMIT when any error is stored and returns false, so every earlier failure
    // ends here; the explicit ROLLBACK then closes the open transaction.
    if (!w.run(QStringLiteral("COMMIT"))) {
        *error = w.error();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

} // namespace DemoEstate
