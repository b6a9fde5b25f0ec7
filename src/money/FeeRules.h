#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

class Connection;
class clsCurrentDb;

// Each charge item's rules for money owed (off by default): when a charge falls due, the late fee
// (滞纳金) after a grace, how its amounts are rounded, and the discount for paying months ahead. A
// rule takes effect on its date and governs the charges dated from then on; charges dated before
// keep the rule that was in force for them, so a rule changed mid-year leaves the first half of the
// year as it was. Rules are added, never edited: the latest of an item up to a charge's date is its
// rule. Database failures are thrown as DbError.
namespace FeeRules {

enum class Mode { HalfUp, Up, Down }; // 四舍五入, 进位, 舍去

struct Rule
{
    qint64 id = 0;
    qint64 subject = 0; // the charge item (tblSubject)
    QString item; // its name, as charges name it
    QDate from; // takes effect on this day
    // Due: N days after the charge's date, or day D of the month after; neither: on the charge's date.
    std::optional<int> dueDays;
    std::optional<int> dueDay;
    int graceDays = 0;
    qint64 dailyRate = 0; // in millionths a day: 500 is 0.0005 (万分之五); 0 is no late fee
    std::optional<qint64> capShare; // the late fee at most this share of the charge, in ten-thousandths
    int roundUnit = 1; // fen: 1 (分), 10 (角), 100 (元)
    Mode roundMode = Mode::HalfUp;
    int discountMonths = 0; // months paid ahead that earn the discount; 0: none
    qint64 discountShare = 0; // in ten-thousandths of what is paid ahead: 500 is 5%
    QDateTime recordedAt;
    QString recordedBy;

    QDate dueDate(const QDate& chargeDay) const;
    bool hasLateFee() const { return dailyRate > 0; }
    bool rounds() const { return roundUnit != 1; }
    // The amount of a charge rounded to the rule's unit by its mode; amounts below nothing as they are.
    qint64 round(qint64 cents) const;
    // "到期:收费日期后15天;宽限5天;滞纳金每日万分之五,最多为欠费的20%;取整到角(四舍五入)"
    QString text() const;
    // "取整到角(四舍五入)", empty when amounts are not rounded.
    QString roundingText() const;
    // "滞纳金每日万分之五,宽限5天,最多为欠费的20%", empty without a late fee.
    QString lateFeeText() const;
};

// Amounts in millionths of a fen rounded to whole units of `unit` fen by the mode: what late fees
// and rounded amounts are worked out with, never in floating point.
qint64 roundMicro(qint64 microFen, int unit, Mode mode);

QString modeText(Mode mode);
QString unitText(int unit);
// A daily rate in millionths as an office writes it: "万分之五", "千分之三", "0.00045".
QString rateText(qint64 millionths);
// A share in ten-thousandths as a percentage: "20%", "12.5%".
QString shareText(qint64 tenThousandths);

// Every rule of every item, found by item name and date.
class Book
{
public:
    void add(const Rule& rule);
    // The rule in force for a charge of the item dated `day`; none when the item has none then.
    const Rule* ruleFor(const QString& item, const QDate& day) const;
    bool isEmpty() const { return m_byItem.isEmpty(); }
    bool anyLateFee() const { return m_lateFee; }
    bool anyRounding() const { return m_rounding; }

private:
    QHash<QString, QVector<Rule>> m_byItem; // by the item's name in lower case, oldest first
    bool m_lateFee = false;
    bool m_rounding = false;
};

Book load(Connection& connection);
// The rules of one item, or of all (subject 0), the latest first.
QVector<Rule> history(clsCurrentDb& db, qint64 subject = 0);

enum class Outcome { Done, NoItem, BadDue, BadRate, BadCap, BadDiscount, ClosedMonth };
QString message(Outcome outcome);
// Adds a rule from its date on, recorded with who set it and when.
Outcome add(clsCurrentDb& db, const Rule& rule, const QDateTime& now);

} // namespace FeeRules
