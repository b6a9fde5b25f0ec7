/*
 * Seeds a small shared estate: two buildings, five rooms (one with BuyDay NULL), four members in
 * four of those rooms, and two charge items, one charged per reading at 0.5 and one fixed at 0. It
 * then records two monthly readings of the first item for each of the first two members. Every
 * reading has the same collector and the same 0.5 price, and the readings are a month apart, so
 * tests can compare consecutive readings.
 */
#include "SharedEstate.h"

#include <TestDatabase.h>

void seedSharedEstate(const TestDatabase& db)
{
    db.exec(QStringLiteral("INSERT INTO tblClass (ID, Name) VALUES (1, '按读数'), (2, '固定收费')"));
    db.exec(QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '电费', 0.5, 1), (2, "
                           "'公摊电费', 0, 2)"));
    db.exec(QStringLiteral("INSERT INTO tblCategory (ID, CategoryName) VALUES (1, '1号楼'), (2, '2号楼')"));
    db.exec(QStringLiteral(
        "INSERT INTO tblSubCategory (ID, CategoryID, SubCategoryName, BuyDay) VALUES "
        "(1, 1, '101', '73.5'), (2, 1, '102', '100'), (3, 1, '201', '60.25'), (4, 1, '202', NULL), "
        "(5, 2, '101', '80')"));
    db.exec(
        QStringLiteral("INSERT INTO tblMember (ID, 编号, 名字, SubCategoryID) VALUES (1, '0001', '张三', 1), "
                       "(2, '0002', '李四', 2), (3, '0003', '王五', 3), (4, '0004', '赵六', 5)"));
    // The single statement is reused with the member, reading and time bound for each row; subject
    // 1, the collector and the 0.5 price are fixed in the text.
    const QString charge
        = QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 收款人, 单价) "
                         "VALUES (?, 1, ?, ?, '李强', 0.5)");
    // The first member reads 500 and then 600, and the second reads 200 and then 240, giving rises
    // of 100 and 40 between the two months.
    db.exec(charge, {1, 500, QStringLiteral("2026-02-25 00:00:00")});
    db.exec(charge, {1, 600, QStringLiteral("2026-03-25 00:00:00")});
    db.exec(charge, {2, 200, QStringLiteral("2026-02-25 00:00:00")});
    db.exec(charge, {2, 240, QStringLiteral("2026-03-25 00:00:00")});
}
