/*
 * Fills the test database with the small estate the header describes, then eleven charges in its
 * order. Each charge takes its item's price from tblSubject, so the items must be in place first.
 */
#include "SmallEstate.h"

#include <TestDatabase.h>

void seedSmallEstate(const TestDatabase& db)
{
    db.exec(QStringLiteral(
        "INSERT INTO tblClass (ID, Name) VALUES (1, '按读数'), (2, '固定收费'), (3, '按面积')"));
    db.exec(QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '水费', 2.5, 1), "
                           "(2, '卫生费', 10, 2), (3, '物业费', 1.2, 3)"));
    db.exec(QStringLiteral("INSERT INTO tblCategory (ID, CategoryName) VALUES (1, '1号楼'), (2, '2号楼')"));
    db.exec(QStringLiteral("INSERT INTO tblSubCategory (ID, CategoryID, SubCategoryName) VALUES "
                           "(1, 1, '101'), (2, 1, '102'), (3, 2, '101')"));
    // 赵六 has no room, so his SubCategoryID is NULL.
    db.exec(
        QStringLiteral("INSERT INTO tblMember (ID, 编号, 名字, SubCategoryID) VALUES (1, '0001', '张三', 1), "
                       "(2, '0002', '李四', 2), (3, '0003', '王五', 3), (4, '0004', '赵六', NULL)"));
    // The last placeholder repeats the subject ID for the price subquery.
    const QString charge
        = QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 收款人, 单价) "
                         "VALUES (?, ?, ?, ?, '李强', (SELECT 单价 FROM tblSubject WHERE ID = ?))");
    // Every charge is dated nine in the morning of its day and collected by the same name.
    const auto add = [&](int member, int subject, double count, const char* day) {
        db.exec(charge,
            {member, subject, count, QString::fromLatin1(day) + QStringLiteral(" 09:00:00"), subject});
    };
    // Water is billed on the rise in readings: 100 × 2.5 = 250.00, then (110 − 100) × 2.5 = 25.00,
    // then (125 − 110) × 2.5 = 37.50.
    add(1, 1, 100, "2026-01-05");
    add(1, 2, -1, "2026-01-05");
    // 85.5 × 1.2 = 102.60.
    add(1, 3, 85.5, "2026-01-05");
    add(1, 1, 110, "2026-02-05");
    add(1, 2, -1, "2026-02-05");
    add(1, 1, 125, "2026-03-05");
    add(1, 2, -1, "2026-03-05");
    add(2, 2, -1, "2026-02-06");
    add(2, 2, -1, "2026-03-06");
    add(3, 2, -1, "2026-03-07");
    add(4, 2, -1, "2026-01-08");
}
