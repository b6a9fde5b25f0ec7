/*
 * Seeds a TestDatabase with items, buildings, rooms, residents and six months of water charges in
 * one transaction, then points clsCurrentDb at that database's file; the destructor releases the
 * shared connection and clears the locator again. charges reads tblAccount back as one text per
 * charge, and stateName gives each check state the word the tests' tables use.
 */
#include "ReadingEstate.h"

#include <DateText.h>
#include <PgCluster.h>
#include <clsCurrentDb.h>

ReadingEstate::ReadingEstate()
    : db(std::make_unique<TestDatabase>())
{
    // Every seed insert runs in one transaction, committed before any shared connection is opened
    // on the file.
    db->exec(QStringLiteral("BEGIN"));
    db->exec(QStringLiteral(
        "INSERT INTO tblClass (ID, Name) VALUES (1, '按读数'), (2, '按面积'), (3, '固定收费')"));
    db->exec(QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '水费', 2.5, 1), "
                            "(2, '物业费', 1.2, 2), (3, '卫生费', 10, 3)"));
    db->exec(QStringLiteral(
        "INSERT INTO tblCategory (ID, CategoryName) VALUES (1, '1号楼'), (2, '2号楼'), (3, '3号楼')"));
    db->exec(QStringLiteral(
        "INSERT INTO tblSubCategory (ID, CategoryID, SubCategoryName, BuyDay) VALUES "
        "(1, 1, '101', '98.5'), (2, 1, '102', '82'), (3, 1, '103', NULL), (4, 1, '104', '120'), "
        "(5, 1, '105', '60'), (6, 1, '106', '75.5'), (7, 2, '101', '88')"));
    db->exec(QStringLiteral(
        "INSERT INTO tblMember (ID, 编号, 名字, SubCategoryID, 迁出日期) VALUES (1, '0001', '张一', 1, "
        "NULL), "
        "(2, '0002', '李二', 2, NULL), (3, '0003', '王三', 3, NULL), (4, '0004', '赵四', 4, NULL), "
        "(5, '0005', '孙五', 6, '2026-11-30 00:00:00'), (6, '0006', '周六', 6, NULL), (7, '0007', '钱七', 7, "
        "NULL), "
        "(8, '0008', '吴八', NULL, NULL)"));
    // One water series per member: the first reading and the rise each month; e.g. member 1 reads
    // 100, 110, … 150.
    const struct
    {
        int member;
        int first;
        int step;
    } water[] = {{1, 100, 10}, {2, 200, 12}, {3, 500, 5}, {4, 300, 20}, {5, 50, 5}, {7, 900, 10}};
    for (const auto& w : water) {
        // m runs 0..5, so there are six charges per member, on the 5th of months 6 to 11; with six
        // members that is 36 rows, 37 with member 1's charge below.
        for (int m = 0; m < 6; ++m) {
            db->exec(
                QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 收款人, 单价) "
                               "VALUES (?, 1, ?, ?, '李强', 2.5)"),
                {w.member, w.first + m * w.step, DateText::toText(QDate(2026, 6 + m, 5))});
        }
    }
    db->exec(
        QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 收款人, 单价) VALUES "
                       "(1, 1, 158, '2026-12-03 00:00:00', '张红', 2.5)"));
    db->exec(QStringLiteral("COMMIT"));
    // Any shared connection opened earlier is released before the locator changes, so the next one
    // is opened at this database's path.
    clsCurrentDb::releaseShared();
    const QString path = db->path();
    // The path is captured by value, so the locator keeps working without going back to this
    // object.
    clsCurrentDb::setLocator([path] { return path; });
}

ReadingEstate::~ReadingEstate()
{
    // Releases and unhooks in the same order as the constructor set them.
    clsCurrentDb::releaseShared();
    clsCurrentDb::setLocator({});
}

QStringList ReadingEstate::charges(int item, const QDate& month) const
{
    QStringList out;
    // Joins every line into one text with ';', taking the item's charges dated from the month's
    // start up to the next month's start, ordered by member ID and then by charge ID; a charge
    // with no collector ends in an empty field.
    const QString rows
        = db->exec(
                QStringLiteral("SELECT group_concat(line, ';') FROM (SELECT m.名字 || '/' || %1 || '/' || "
                               "a.NewMeter || "
                               "'/' || coalesce(a.收款人, '') AS line FROM tblAccount a JOIN tblMember m ON "
                               "a.MemberID = m.ID "
                               "WHERE a.SubjectID = ? AND a.isDate >= ? AND a.isDate < ? ORDER BY "
                               "a.MemberID, a.ID) AS lines")
                    .arg(TestEngine::realText(QStringLiteral("a.isCount"))),
                {item, DateText::monthStart(month), DateText::nextMonthStart(month)})
              .toString();
    // With no rows the query gives an empty text, which becomes an empty list rather than a list
    // holding one empty string.
    return rows.isEmpty() ? out : rows.split(u';');
}

QString ReadingEstate::stateName(ReadingCheck::State state)
{
    switch (state) {
    case ReadingCheck::State::Ready:
        return QStringLiteral("ready");
    case ReadingCheck::State::Skipped:
        return QStringLiteral("skipped");
    case ReadingCheck::State::Refused:
        return QStringLiteral("refused");
    case ReadingCheck::State::Unconfirmed:
        return QStringLiteral("unconfirmed");
    }
    // Reached only for a value outside the four listed states.
    return {};
}
