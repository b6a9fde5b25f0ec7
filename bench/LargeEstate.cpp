#include "LargeEstate.h"

#include <DateText.h>
#include <Schema.h>

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace LargeEstate {

bool generate(const QString& path, int charges, QString* error)
{
    const QString name = QStringLiteral("large-estate");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            *error = db.lastError().text();
        } else if (Schema::create(db, error)) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("BEGIN"));
            // Four items a month for every resident: 1,000,000 charges are about 3,500 residents
            // over six years.
            const int residents = qMax(1, charges / (4 * 72));
            q.exec(QStringLiteral("INSERT INTO tblClass (Name) VALUES ('按面积'), ('按读数'), ('固定收费')"));
            q.exec(QStringLiteral(
                "INSERT INTO tblSubject (科目, 单价, ClassID) VALUES ('物业费', 1.2, 1), ('水费', 2.5, 2), "
                "('电费', 0.56, 2), ('卫生费', 10, 3)"));
            QSqlQuery room(db);
            room.prepare(QStringLiteral("INSERT INTO tblSubCategory (CategoryID, SubCategoryName, pp, "
                                        "BuyDay) VALUES (?, ?, '三室一厅', '98.5')"));
            QSqlQuery member(db);
            member.prepare(
                QStringLiteral("INSERT INTO tblMember (编号, 名字, 性别, 年龄, 联系电话, 备注, 民族, "
                               "入住日期, SubCategoryID) "
                               "VALUES (?, ?, '男', 40, '13905710001', '', '汉', '2001-05-18 09:12:40', ?)"));
            for (int b = 1; b <= (residents + 59) / 60; ++b)
                q.exec(QStringLiteral("INSERT INTO tblCategory (CategoryName, DyNum, Mj, Note) VALUES "
                                      "('%1号楼', '3', '4580', '')")
                           .arg(b));
            for (int r = 0; r < residents; ++r) {
                room.addBindValue(r / 60 + 1);
                room.addBindValue(QString::number(100 * (r % 60 / 4 + 1) + r % 4 + 1));
                room.exec();
                member.addBindValue(QStringLiteral("%1").arg(r + 1, 6, 10, QLatin1Char('0')));
                member.addBindValue(QStringLiteral("住户%1").arg(r + 1));
                member.addBindValue(r + 1);
                member.exec();
            }
            QSqlQuery account(db);
            account.prepare(QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, "
                                           "收款人) VALUES (?, ?, ?, ?, ?)"));
            const QDate first(2020, 1, 1);
            int written = 0;
            for (int month = 0; written < charges; ++month) {
                const QString when
                    = DateText::toText(QDateTime(first.addMonths(month).addDays(4), QTime(9, 30, 0)));
                for (int r = 0; r < residents && written < charges; ++r) {
                    for (int s = 1; s <= 4 && written < charges; ++s, ++written) {
                        account.addBindValue(r + 1);
                        account.addBindValue(s);
                        account.addBindValue(s == 4 ? -1.0 : s == 1 ? 98.5 : 100.0 + month * 13.5 + s);
                        account.addBindValue(when);
                        account.addBindValue(month % 2 ? QStringLiteral("张红") : QStringLiteral("李强"));
                        if (!account.exec()) {
                            *error = account.lastError().text();
                            return false;
                        }
                    }
                }
            }
            ok = q.exec(QStringLiteral("COMMIT"));
            if (!ok)
                *error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace LargeEstate
