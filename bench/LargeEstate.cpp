/*
 * Fills a new SQLite file inside one transaction: the schema, the four charge items and their
 * classes, buildings, one room and one resident per room, then four charges per resident and month
 * until the asked number of rows is written. When the layout asks for payments, addPayments reads
 * those charges back month by month, writes one payment per household with one line per charge,
 * and finishes with the last receipt number of each year. Each call works through its own named
 * connection, which it removes again before returning.
 */
#include "LargeEstate.h"

#include <DateText.h>
#include <Schema.h>

#include <QDate>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>
#include <tuple>

namespace LargeEstate {

namespace {

// One payment per household and month for that month's charges, at their amounts, with receipt
// numbers counted per year as the program counts them.
bool addPayments(QSqlDatabase& db, int residents, QString* error)
{
    QSqlQuery months(db);
    if (!months.exec(QStringLiteral("SELECT DISTINCT isDate FROM tblAccount ORDER BY isDate"))) {
        *error = months.lastError().text();
        return false;
    }
    QStringList dates;
    while (months.next())
        dates << months.value(0).toString();
    // Payments stop three months before the last charged month: with 72 months, months 0 to 68 are
    // paid, and with fewer than four months nothing is paid.
    const int paidMonths = int(dates.size()) - 3;
    QSqlQuery charges(db);
    charges.setForwardOnly(true);
    QSqlQuery payment(db);
    payment.prepare(
        QStringLiteral("INSERT INTO tblPayment (ReceiptNo, MemberID, PaidOn, Amount, Method, Collector, "
                       "RecordedAt) VALUES (?, ?, ?, ?, '现金', '张红', ?) RETURNING ID"));
    QSqlQuery line(db);
    line.prepare(QStringLiteral("INSERT INTO tblPaymentLine (PaymentID, AccountID, ItemName, ChargeDate, "
                                "Amount) VALUES (?, ?, ?, ?, ?)"));
    // The amounts as the bill statement gives them for this layout: 物业费 98.5 × 1.2, readings 13.5
    // a month apart at 2.5 and 0.56 (the first month billed in full), 卫生费 10.
    QMap<int, qint64> numbers;
    for (int m = 0; m < paidMonths; ++m) {
        const QDate day = QDate::fromString(dates[m].left(10), QStringLiteral("yyyy-MM-dd"));
        // Each month's charges are paid on the same day one month later, at midnight.
        const QString paidOn = day.addMonths(1).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        charges.prepare(
            QStringLiteral("SELECT ID, MemberID, SubjectID, isCount FROM tblAccount WHERE isDate = ? "
                           "ORDER BY MemberID, SubjectID"));
        charges.addBindValue(dates[m]);
        if (!charges.exec()) {
            *error = charges.lastError().text();
            return false;
        }
        QVector<std::tuple<qint64, int, int>> rows; // charge, member, subject
        while (charges.next())
            rows << std::make_tuple(
                charges.value(0).toLongLong(), charges.value(1).toInt(), charges.value(2).toInt());
        // finish() drops the month's result set before the inserts below run on the same
        // connection.
        charges.finish();
        // The rows come ordered by MemberID, so each household's charges form one run [i, end),
        // and the inner loop finds where that run ends.
        for (int i = 0; i < rows.size();) {
            const int member = std::get<1>(rows[i]);
            int end = i;
            while (end < rows.size() && std::get<1>(rows[end]) == member)
                ++end;
            // One household in ten stopped paying a year before the last payments.
            if (member % 10 == 0 && m >= paidMonths - 12) {
                i = end;
                continue;
            }
            // Amounts are in hundredths. 98.5 × 1.2 = 118.2 gives 11820. Water is 13.5 × 2.5 =
            // 33.75 (3375) and electricity is 13.5 × 0.56 = 7.56 (756). In month 0 the whole first
            // reading is billed, 102 × 2.5 and 103 × 0.56, because generate writes 100 + subject
            // there.
            auto amount = [m](int subject) -> qint64 {
                switch (subject) {
                case 1:
                    return 11820;
                case 2:
                    return m == 0 ? qint64((100 + 2) * 250) : qint64(3375);
                case 3:
                    return m == 0 ? qint64((100 + 3) * 56) : qint64(756);
                default:
                    return 1000;
                }
            };
            qint64 total = 0;
            for (int k = i; k < end; ++k)
                total += amount(std::get<2>(rows[k]));
            const int year = day.addMonths(1).year();
            // Receipts are counted by the year of the payment day and restart at 1 in each year,
            // so the seventh payment of year Y is numbered "Y-000007".
            const qint64 number = ++numbers[year];
            payment.addBindValue(QStringLiteral("%1-%2").arg(year).arg(number, 6, 10, QLatin1Char('0')));
            payment.addBindValue(member);
            payment.addBindValue(paidOn);
            payment.addBindValue(total);
            payment.addBindValue(paidOn);
            // RETURNING yields the new payment's ID as a one-row result, so next() must succeed
            // before the ID can be read.
            if (!payment.exec() || !payment.next()) {
                *error = payment.lastError().text();
                return false;
            }
            const qint64 id = payment.value(0).toLongLong();
            // finish() closes that result so the prepared insert can run again for the next
            // household.
            payment.finish();
            // Each charge gets its own line, at the same amount that went into the total.
            for (int k = i; k < end; ++k) {
                line.addBindValue(id);
                line.addBindValue(std::get<0>(rows[k]));
                line.addBindValue(QString());
                line.addBindValue(dates[m]);
                line.addBindValue(amount(std::get<2>(rows[k])));
                if (!line.exec()) {
                    *error = line.lastError().text();
                    return false;
                }
            }
            i = end;
        }
    }
    QSqlQuery counter(db);
    counter.prepare(QStringLiteral("INSERT INTO tblReceiptCounter (Year, LastNo) VALUES (?, ?)"));
    // Writes the highest receipt number handed out in each year, year by year in ascending order.
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        counter.addBindValue(it.key());
        counter.addBindValue(it.value());
        counter.exec();
    }
    Q_UNUSED(residents);
    return true;
}

} // namespace

bool generate(const QString& path, int charges, QString* error)
{
    // The default Layout sizes the households from the charge count, puts 60 to a building and
    // writes no payments.
    return generate(path, charges, Layout(), error);
}

bool generate(const QString& path, int charges, const Layout& layout, QString* error)
{
    const QString name = QStringLiteral("large-estate");
    bool ok = false;
    {
        // The connection lives in this inner block so that it is destroyed before removeDatabase
        // runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            *error = db.lastError().text();
        } else if (Schema::create(db, error)) {
            QSqlQuery q(db);
            // One transaction holds every insert, and the COMMIT's result alone decides ok.
            q.exec(QStringLiteral("BEGIN"));
            // Four items a month for every resident: 1,000,000 charges are about 3,500 residents
            // over six years.
            const int residents = layout.households > 0 ? layout.households : qMax(1, charges / (4 * 72));
            // A perBuilding below 1 is raised to 1, so the divisions below never divide by zero.
            const int perBuilding = qMax(1, layout.perBuilding);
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
            // The building count rounds up: 3472 residents at 60 per building need 58 buildings.
            for (int b = 1; b <= (residents + perBuilding - 1) / perBuilding; ++b)
                q.exec(QStringLiteral("INSERT INTO tblCategory (CategoryName, DyNum, Mj, Note) VALUES "
                                      "('%1号楼', '3', '4580', '')")
                           .arg(b));
            for (int r = 0; r < residents; ++r) {
                room.addBindValue(r / perBuilding + 1);
                // Rooms are numbered four to a floor. r = 0 gives building 1, room 101; r = 5
                // gives room 202; r = 60 starts building 2 at room 101.
                room.addBindValue(QString::number(100 * (r % perBuilding / 4 + 1) + r % 4 + 1));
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
            // Months continue until the count is reached, so the last month may cover only some
            // residents or items, and a count of 0 writes no charges.
            for (int month = 0; written < charges; ++month) {
                const QString when
                    = DateText::toText(QDateTime(first.addMonths(month).addDays(4), QTime(9, 30, 0)));
                for (int r = 0; r < residents && written < charges; ++r) {
                    for (int s = 1; s <= 4 && written < charges; ++s, ++written) {
                        account.addBindValue(r + 1);
                        account.addBindValue(s);
                        // The fixed item gets -1 and the area item gets 98.5. A reading is 100 +
                        // 13.5 per month + subject, so water in month 2 is 129.
                        account.addBindValue(s == 4 ? -1.0 : s == 1 ? 98.5 : 100.0 + month * 13.5 + s);
                        account.addBindValue(when);
                        // The collector alternates from month to month.
                        account.addBindValue(month % 2 ? QStringLiteral("张红") : QStringLiteral("李强"));
                        if (!account.exec()) {
                            *error = account.lastError().text();
                            return false;
                        }
                    }
                }
            }
            // The payments read back these charges inside the still-open transaction.
            if (layout.payments && !addPayments(db, residents, error))
                return false;
            ok = q.exec(QStringLiteral("COMMIT"));
            if (!ok)
                *error = q.lastError().text();
        }
        db.close();
    }
    // This runs only after the block has ended, once no QSqlDatabase copy of the connection is
    // left.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace LargeEstate
