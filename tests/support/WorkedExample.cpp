/*
 * Records the worked example as the fee entry does, with raw inserts through the test's own
 * connection.
 */
#include "WorkedExample.h"

#include "TestDatabase.h"

void seedWorkedExample(const TestDatabase& db)
{
    db.exec(QStringLiteral(
        "INSERT INTO tblClass (ID, Name) VALUES (1, '按面积'), (2, '固定收费'), (3, '按读数')"));
    db.exec(QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '物业费', 1.2, 1), "
                           "(2, '卫生费', 10, 2), (3, '水费', 2.5, 3)"));
    db.exec(QStringLiteral(
        "INSERT INTO tblMember (ID, 编号, 名字) VALUES (1, '0001', '住户甲'), (2, '0002', '住户乙')"));
    // The one statement is reused for every charge, with member, item, quantity and date bound in
    // that order.
    const QString charge = QStringLiteral(
        "INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 收款人) VALUES (?, ?, ?, ?, '李强')");
    db.exec(charge, {1, 1, 85.5, QStringLiteral("2007-03-05 09:00:00")});
    // A quantity of -1 is how a fixed charge is recorded: the demo test counts fixed-charge rows
    // as those with isCount = -1.
    db.exec(charge, {1, 2, -1, QStringLiteral("2007-03-05 09:00:00")});
    db.exec(charge, {1, 3, 135, QStringLiteral("2007-04-06 10:00:00")});
    // Added after the April reading, so the table holds the two readings out of date order.
    db.exec(charge, {1, 3, 120, QStringLiteral("2007-03-05 09:00:00")});
    db.exec(charge, {2, 3, 40, QStringLiteral("2007-03-07 09:30:00")});
}
