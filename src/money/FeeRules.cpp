/*
 * Reads and writes the fee rules in tblFeeRule, joined to tblSubject for the item's name. ruleOf
 * turns a row into a Rule. Book groups the rules by the item's name in lower case, sorted by date,
 * so ruleFor can pick the latest rule in force on a charge's day. add checks a rule's ranges and
 * the month closings before inserting it. The rest turns rules into an office's wording and rounds
 * amounts held in millionths of a fen using whole-number arithmetic.
 */
#include "FeeRules.h"

#include "ChargeLedger.h"
#include "MonthClosing.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <DbError.h>
#include <clsCurrentDb.h>

#include <algorithm>

namespace FeeRules {

namespace {

// The column order fixes the indices used by ruleOf.
const char* const kColumns
    = "r.ID, r.SubjectID, s.\"科目\", r.EffectiveFrom, r.DueDays, r.DueDay, r.GraceDays, "
      "r.DailyRate, r.CapShare, r.RoundUnit, r.RoundMode, r.DiscountMonths, r.DiscountShare, "
      "r.RecordedAt, r.RecordedBy";

// Anything other than "up" or "down", including an empty value, reads as HalfUp, the mode that
// storedMode writes as "half".
Mode modeOf(const QString& stored)
{
    if (stored == QLatin1String("up"))
        return Mode::Up;
    if (stored == QLatin1String("down"))
        return Mode::Down;
    return Mode::HalfUp;
}

QString storedMode(Mode mode)
{
    switch (mode) {
    case Mode::Up:
        return QStringLiteral("up");
    case Mode::Down:
        return QStringLiteral("down");
    case Mode::HalfUp:
        break;
    }
    return QStringLiteral("half");
}

std::optional<int> optionalInt(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

Rule ruleOf(Cursor& q)
{
    Rule r;
    r.id = q.value(0).toLongLong();
    r.subject = q.value(1).toLongLong();
    r.item = q.value(2).toString();
    r.from = ChargeLedger::dayOf(q.value(3));
    r.dueDays = optionalInt(q.value(4));
    r.dueDay = optionalInt(q.value(5));
    r.graceDays = q.value(6).toInt();
    r.dailyRate = q.value(7).toLongLong();
    r.capShare = q.value(8).isNull() ? std::nullopt : std::optional<qint64>(q.value(8).toLongLong());
    r.roundUnit = q.value(9).toInt();
    r.roundMode = modeOf(q.value(10).toString());
    r.discountMonths = q.value(11).toInt();
    r.discountShare = q.value(12).toLongLong();
    r.recordedAt = DateText::fromText(q.value(13).toString());
    r.recordedBy = q.value(14).toString();
    return r;
}

// Index 0 is never used by rateText, which only looks up 1 to 9 for a positive rate.
const QString kDigits[] = {QString(), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
    QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("七"),
    QStringLiteral("八"), QStringLiteral("九")};

// A whole number over a power of ten in plain decimal: 125 over 10000 is "0.0125".
QString fraction(qint64 value, int places)
{
    // The number is padded to at least places + 1 digits so that a digit stands before the point.
    // Then trailing zeros and a bare point are dropped: 450 with 6 places gives "0000450", then
    // "0.000450", then "0.00045"; 2000 with 2 places gives "20.00", then "20".
    QString digits = QString::number(value).rightJustified(places + 1, QLatin1Char('0'));
    QString text = digits.left(digits.size() - places) + QLatin1Char('.') + digits.right(places);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

// The work is done on the magnitude, so halves and "up" round away from zero for credits as well,
// and the result is whole units times `unit`, back in fen. With unit 10 and 125,000,000 (125 fen),
// the step is 10,000,000 and the remainder 5,000,000, which is exactly half: HalfUp gives 130,
// Down gives 120 and Up gives 130.
qint64 roundMicro(qint64 microFen, int unit, Mode mode)
{
    const qint64 step = qint64(unit) * 1000000;
    const bool negative = microFen < 0;
    const qint64 size = negative ? -microFen : microFen;
    qint64 whole = size / step;
    const qint64 rest = size % step;
    // Halves and "up" away from nothing, as a receipt of a credit reads the same as of a charge.
    if ((mode == Mode::HalfUp && rest * 2 >= step) || (mode == Mode::Up && rest > 0))
        ++whole;
    return (negative ? -whole : whole) * unit;
}

// dueDays wins when both are set. Day D is clamped to the length of the next month: a charge on 31
// January with D = 31 takes 1 February plus min(31, 28) − 1 days, which is 28 February in a common
// year.
QDate Rule::dueDate(const QDate& chargeDay) const
{
    if (dueDays)
        return chargeDay.addDays(*dueDays);
    if (dueDay) {
        const QDate next = chargeDay.addMonths(1);
        const QDate first(next.year(), next.month(), 1);
        return first.addDays(qMin(*dueDay, first.daysInMonth()) - 1);
    }
    return chargeDay;
}

// Zero and negative amounts, and the unit of one fen, pass through unchanged; otherwise the fen
// are scaled to millionths for roundMicro, so 1234 fen to 角 by HalfUp gives 1230.
qint64 Rule::round(qint64 cents) const
{
    if (cents <= 0 || roundUnit == 1)
        return cents;
    return roundMicro(cents * 1000000, roundUnit, roundMode);
}

QString modeText(Mode mode)
{
    switch (mode) {
    case Mode::Up:
        return QStringLiteral("进位");
    case Mode::Down:
        return QStringLiteral("舍去");
    case Mode::HalfUp:
        break;
    }
    return QStringLiteral("四舍五入");
}

QString unitText(int unit)
{
    // Any unit other than 100 or 10 reads as 分.
    return unit == 100 ? QStringLiteral("元") : unit == 10 ? QStringLiteral("角") : QStringLiteral("分");
}

// Whole thousandths are tried first, so 1000 reads 千分之一 rather than 万分之十. 500 gives 万分之五, and
// rates that fit neither form, such as 450 or 12000, fall back to decimals.
QString rateText(qint64 millionths)
{
    if (millionths > 0 && millionths % 1000 == 0 && millionths / 1000 <= 9)
        return QStringLiteral("千分之") + kDigits[millionths / 1000];
    if (millionths > 0 && millionths % 100 == 0 && millionths / 100 <= 9)
        return QStringLiteral("万分之") + kDigits[millionths / 100];
    return fraction(millionths, 6);
}

QString shareText(qint64 tenThousandths)
{
    return fraction(tenThousandths, 2) + QLatin1Char('%');
}

QString Rule::roundingText() const
{
    return rounds() ? QStringLiteral("取整到%1(%2)").arg(unitText(roundUnit), modeText(roundMode))
                    : QString();
}

// The wording is built in a fixed order: rate, then grace when positive, then cap when set.
QString Rule::lateFeeText() const
{
    if (!hasLateFee())
        return {};
    QString text = QStringLiteral("滞纳金每日") + rateText(dailyRate);
    if (graceDays > 0)
        text += QStringLiteral(",宽限%1天").arg(graceDays);
    if (capShare)
        text += QStringLiteral(",最多为欠费的") + shareText(*capShare);
    return text;
}

QString Rule::text() const
{
    QStringList parts;
    if (dueDays)
        parts << QStringLiteral("收费日期后%1天到期").arg(*dueDays);
    else if (dueDay)
        parts << QStringLiteral("次月%1日到期").arg(*dueDay);
    else
        parts << QStringLiteral("收费日期当天到期");
    parts << (hasLateFee() ? lateFeeText() : QStringLiteral("不收滞纳金"));
    // The discount is mentioned only when both its months and its share are positive.
    if (rounds())
        parts << roundingText();
    if (discountMonths > 0 && discountShare > 0)
        parts << QStringLiteral("预交%1个月优惠%2").arg(discountMonths).arg(shareText(discountShare));
    return parts.join(QStringLiteral(";"));
}

// The item's list is sorted again after every addition, by effective day and then by ID. The two
// flags only ever turn on and record whether any rule added so far has a late fee or rounds.
void Book::add(const Rule& rule)
{
    QVector<Rule>& rules = m_byItem[rule.item.toLower()];
    rules << rule;
    std::stable_sort(rules.begin(), rules.end(),
        [](const Rule& a, const Rule& b) { return a.from != b.from ? a.from < b.from : a.id < b.id; });
    m_lateFee = m_lateFee || rule.hasLateFee();
    m_rounding = m_rounding || rule.rounds();
}

// The item name is matched without regard to case. The walk goes oldest first and stops at the
// first rule dated after the charge, so a rule that takes effect on the charge's own day applies,
// and of two rules on the same day the higher ID wins; a charge dated before the item's first rule
// gets null.
const Rule* Book::ruleFor(const QString& item, const QDate& day) const
{
    if (m_byItem.isEmpty())
        return nullptr;
    const auto found = m_byItem.constFind(item.toLower());
    if (found == m_byItem.cend())
        return nullptr;
    const Rule* rule = nullptr;
    for (const Rule& r : *found) {
        if (r.from > day)
            break;
        rule = &r;
    }
    return rule;
}

// The query already returns the rules in date order, but Book::add sorts each item's list itself
// anyway.
Book load(Connection& connection)
{
    Book book;
    auto q = connection.openCursor(
        QStringLiteral("SELECT %1 FROM tblFeeRule r JOIN tblSubject s ON s.ID = r.SubjectID "
                       "ORDER BY r.EffectiveFrom, r.ID")
            .arg(QString::fromUtf8(kColumns)),
        {});
    while (q->next())
        book.add(ruleOf(*q));
    return book;
}

QVector<Rule> history(clsCurrentDb& db, qint64 subject)
{
    // Subject 0 leaves out the WHERE clause and so lists the rules of every item.
    QString sql = QStringLiteral("SELECT %1 FROM tblFeeRule r JOIN tblSubject s ON s.ID = r.SubjectID")
                      .arg(QString::fromUtf8(kColumns));
    QVariantList params;
    if (subject != 0) {
        sql += QStringLiteral(" WHERE r.SubjectID = ?");
        params << subject;
    }
    sql += QStringLiteral(" ORDER BY r.EffectiveFrom DESC, r.ID DESC");
    QVector<Rule> rules;
    auto q = db.connection().openCursor(sql, params);
    while (q->next())
        rules << ruleOf(*q);
    return rules;
}

QString message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return {};
    case Outcome::NoItem:
        return QStringLiteral("请选择收费科目。");
    case Outcome::BadDue:
        return QStringLiteral("到期日设置不对:天数在0到366之间,次月几日在1到31之间。");
    case Outcome::BadRate:
        return QStringLiteral("滞纳金日利率应在0到千分之三之间,宽限天数在0到366之间。");
    case Outcome::BadCap:
        return QStringLiteral("滞纳金上限应在0%到100%之间。");
    case Outcome::BadDiscount:
        return QStringLiteral("预交优惠应为1到120个月,优惠比例在0%到100%之间。");
    case Outcome::ClosedMonth:
        return QStringLiteral("生效日期不能在已月结的月份或其之前,请选择以后的日期。");
    }
    return {};
}

Outcome add(clsCurrentDb& db, const Rule& rule, const QDateTime& now)
{
    // The ranges are checked before any transaction is opened: due days 0–366 or a due day of
    // 1–31, a rate of at most 3000 millionths and a grace of 0–366, cap and discount shares of at
    // most 10000, and a discount share only together with its months.
    if (rule.subject == 0)
        return Outcome::NoItem;
    if ((rule.dueDays && (*rule.dueDays < 0 || *rule.dueDays > 366))
        || (rule.dueDay && (*rule.dueDay < 1 || *rule.dueDay > 31)))
        return Outcome::BadDue;
    // Contracts set a daily rate between 万分之五 and 千分之三; more is no late fee an office may ask.
    if (rule.dailyRate < 0 || rule.dailyRate > 3000 || rule.graceDays < 0 || rule.graceDays > 366)
        return Outcome::BadRate;
    if (rule.capShare && (*rule.capShare < 0 || *rule.capShare > 10000))
        return Outcome::BadCap;
    if (rule.discountMonths < 0 || rule.discountMonths > 120 || rule.discountShare < 0
        || rule.discountShare > 10000 || (rule.discountShare > 0 && rule.discountMonths == 0))
        return Outcome::BadDiscount;
    clsCurrentDb::Transaction transaction(db);
    const QStringList closed = MonthClosing::closedMonths(db);
    // A rule is refused when its month key is not later than the last entry of closedMonths.
    if (!closed.isEmpty() && closed.last() >= ChargeLedger::monthKey(rule.from))
        return Outcome::ClosedMonth;
    // A due day is stored only when no day count is set, so at most one due setting is kept. Zero
    // discount months or share are stored as nulls, and the worker's name is recorded with the
    // time.
    db.ExeSql(QStringLiteral(
                  "INSERT INTO tblFeeRule (SubjectID, EffectiveFrom, DueDays, DueDay, GraceDays, DailyRate, "
                  "CapShare, RoundUnit, RoundMode, DiscountMonths, DiscountShare, RecordedAt, RecordedBy) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {rule.subject, DateText::toText(rule.from), rule.dueDays ? QVariant(*rule.dueDays) : QVariant(),
            rule.dueDay && !rule.dueDays ? QVariant(*rule.dueDay) : QVariant(), rule.graceDays,
            rule.dailyRate, rule.capShare ? QVariant(*rule.capShare) : QVariant(), rule.roundUnit,
            storedMode(rule.roundMode), rule.discountMonths > 0 ? QVariant(rule.discountMonths) : QVariant(),
            rule.discountShare > 0 ? QVariant(rule.discountShare) : QVariant(), DateText::toText(now),
            db.connection().workerName()});
    transaction.commit();
    return Outcome::Done;
}

} // namespace FeeRules
