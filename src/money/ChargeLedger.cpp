/*
 * Walks every charge of a scope out of viewqry and works each amount through
 * ChargeAmount::Sections. Each charge is matched with what payments, balance moves and waivers put
 * toward it, plus any rounding from its FeeRules rule. The sums are read up front, one query each,
 * filtered by the same scope condition that membersOf builds, so the row loop does lookups only.
 * amountsFrom reworks one item's amounts from a given month on, seeding each resident's chain with
 * the last reading before that month. ofMember and openOf gather one resident's walk in date
 * order.
 */
#include "ChargeLedger.h"

#include "FeeRules.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <clsCurrentDb.h>

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

namespace ChargeLedger {

namespace {

// The residents a scope takes, as a condition on a resident's record.
QString membersOf(const Scope& scope, const QString& column, QVariantList* params)
{
    // A member takes precedence over a building. The returned condition and the values pushed into
    // params must be used together. An empty result means no filter, and callers then add no
    // WHERE.
    if (scope.member != 0) {
        *params << scope.member;
        return column + QStringLiteral(" = ?");
    }
    // Scope::all leaves building null, so it comes out through the unfiltered branch.
    if (!scope.building.isNull()) {
        *params << scope.building;
        return column
            + QStringLiteral(
                " IN (SELECT m.ID FROM tblMember m JOIN tblSubCategory r ON r.ID = m.SubCategoryID "
                "JOIN tblCategory c ON c.ID = r.CategoryID WHERE c.CategoryName = ?)");
    }
    return {};
}

// What the payments that stand have paid toward each charge. Charges are numbered densely, so a
// whole estate's sums sit in a plain array by charge number: a hash of a million entries costs more
// in cache misses than the arithmetic of the amounts themselves.
class PaidSums
{
public:
    // Zero-filled slots for ids 0 through highestCharge; any other id falls back to the hash.
    void makeDense(qint64 highestCharge) { m_dense.assign(std::size_t(highestCharge) + 1, 0); }
    void add(qint64 charge, qint64 cents)
    {
        // Negative ids, and ids above the dense range, still add up in the sparse hash.
        if (charge >= 0 && std::size_t(charge) < m_dense.size())
            m_dense[std::size_t(charge)] += cents;
        else
            m_sparse[charge] += cents;
    }
    qint64 of(qint64 charge) const
    {
        if (charge >= 0 && std::size_t(charge) < m_dense.size())
            return m_dense[std::size_t(charge)];
        // An id never added gives 0.
        return m_sparse.value(charge);
    }

private:
    std::vector<qint64> m_dense;
    QHash<qint64, qint64> m_sparse;
};

// What the household's balance did for each charge: settled it (预存抵扣) or took its credit.
struct MoveSums
{
    QHash<qint64, qint64> settled;
    QHash<qint64, qint64> credited;
};

MoveSums movesByCharge(Connection& c, const Scope& scope)
{
    MoveSums sums;
    QVariantList params;
    const QString members = membersOf(scope, QStringLiteral("MemberID"), &params);
    // Only moves that stand and are tied to a charge count.
    QString sql = QStringLiteral("SELECT AccountID, Kind, Amount FROM tblBalanceMove WHERE VoidedAt IS NULL AND "
                                 "AccountID IS NOT NULL");
    if (!members.isEmpty())
        sql += QStringLiteral(" AND ") + members;
    auto q = c.openCursor(sql, params);
    while (q->next()) {
        const qint64 charge = q->value(0).toLongLong();
        const QString kind = q->value(1).toString();
        const qint64 amount = q->value(2).toLongLong();
        // Settle amounts have their sign flipped: a stored -3000 adds 3000 to settled. Kinds other
        // than settle and credit are ignored.
        if (kind == QLatin1String("settle"))
            sums.settled[charge] -= amount;
        else if (kind == QLatin1String("credit"))
            sums.credited[charge] += amount;
    }
    return sums;
}

// What was waived (减免) of each charge itself, its late fee aside.
QHash<qint64, qint64> waivedByCharge(Connection& c, const Scope& scope)
{
    QHash<qint64, qint64> sums;
    QVariantList params;
    const QString members = membersOf(scope, QStringLiteral("MemberID"), &params);
    // Only waivers of kind 'charge' are summed.
    QString sql = QStringLiteral("SELECT AccountID, Amount FROM tblWaiver WHERE Kind = 'charge'");
    if (!members.isEmpty())
        sql += QStringLiteral(" AND ") + members;
    auto q = c.openCursor(sql, params);
    while (q->next())
        sums[q->value(0).toLongLong()] += q->value(1).toLongLong();
    return sums;
}

PaidSums paidByCharge(Connection& c, const Scope& scope)
{
    PaidSums paid;
    QVariantList params;
    // The scoped path joins tblAccount to filter by resident and leaves voided payments out in
    // SQL.
    const QString members = membersOf(scope, QStringLiteral("a.MemberID"), &params);
    if (!members.isEmpty()) {
        auto q = c.openCursor(
            QStringLiteral(
                "SELECT l.AccountID, l.Amount FROM tblPaymentLine l JOIN tblPayment p ON p.ID = "
                "l.PaymentID JOIN tblAccount a ON a.ID = l.AccountID WHERE p.VoidedAt IS NULL AND ")
                + members,
            params);
        while (q->next())
            paid.add(q->value(0).toLongLong(), q->value(1).toLongLong());
        q.reset();
        return paid;
    }
    // Every line of the estate, read in the order it is stored; the few voided payments are set
    // apart first instead of looked up for each line.
    auto size = c.openCursor( QStringLiteral("SELECT max(ID), count(*) FROM tblAccount"), {});
    // The dense array is used only when ids are not spread far beyond the row count. With 900000
    // rows and a highest id of 1000000, 1000000 <= 3665536 and the array is used. With 1000 rows
    // and a highest id of 10000000, the hash is used.
    if (size->next() && size->value(0).toLongLong() <= 4 * size->value(1).toLongLong() + 65536)
        paid.makeDense(size->value(0).toLongLong());
    size.reset();
    QSet<qint64> voided;
    auto v = c.openCursor( QStringLiteral("SELECT ID FROM tblPayment WHERE VoidedAt IS NOT NULL"), {});
    while (v->next())
        voided.insert(v->value(0).toLongLong());
    v.reset();
    auto q = c.openCursor( QStringLiteral("SELECT PaymentID, AccountID, Amount FROM tblPaymentLine"), {});
    while (q->next()) {
        // When nothing is voided, the per-line set lookup is skipped.
        if (voided.isEmpty() || !voided.contains(q->value(0).toLongLong()))
            paid.add(q->value(1).toLongLong(), q->value(2).toLongLong());
    }
    q.reset();
    return paid;
}

// Gives walk's total for progress reports. It counts tblAccount rows in scope, not viewqry rows.
qint64 chargeCount(Connection& c, const Scope& scope)
{
    QVariantList params;
    const QString members = membersOf(scope, QStringLiteral("MemberID"), &params);
    QString sql = QStringLiteral("SELECT count(*) FROM tblAccount");
    if (!members.isEmpty())
        sql += QStringLiteral(" WHERE ") + members;
    auto q = c.openCursor( sql, params);
    const qint64 n = q->next() ? q->value(0).toLongLong() : 0;
    q.reset();
    return n;
}

// Any non-digit gives -1. The caller must make sure text holds from + count characters.
int digits(const QString& text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QDate dayOf(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime().date();
    if (stored.typeId() == QMetaType::QDate)
        return stored.toDate();
    // The stored text read directly: making a date and time of each of a million charges would
    // consult the time zone every time.
    const QString text = stored.toString();
    // Fast path for text that begins "yyyy-MM-dd"; any time after it is ignored. A -1 for the
    // month or day makes the QDate invalid.
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-')
        return QDate(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    return DateText::fromText(text).date();
}

QString monthKey(const QDate& day)
{
    // Zero-padded: year 7, month 3 gives "0007-03". An invalid day gives a null string.
    return day.isValid() ? QStringLiteral("%1-%2")
                               .arg(day.year(), 4, 10, QLatin1Char('0'))
                               .arg(day.month(), 2, 10, QLatin1Char('0'))
                         : QString();
}

int monthsBetween(const QDate& from, const QDate& to)
{
    // Days are ignored, so December to the following January is 1. The result is negative when
    // `to` is earlier.
    return (to.year() * 12 + to.month()) - (from.year() * 12 + from.month());
}

bool walk(clsCurrentDb& db, const Scope& scope, const Visit& visit, const Progress& progress)
{
    Connection& c = db.connection();
    // Counted only when someone will be told the progress.
    const qint64 total = progress ? chargeCount(c, scope) : 0;
    const PaidSums paid = paidByCharge(c, scope);
    const MoveSums moves = movesByCharge(c, scope);
    const FeeRules::Book rules = FeeRules::load(c);
    const QHash<qint64, qint64> waived = waivedByCharge(c, scope);
    QVariantList params;
    const QString members = membersOf(scope, QStringLiteral("MemberKey"), &params);
    QString sql = QStringLiteral(
        "SELECT 科目, 收费类型, 数量或面积, 收费日期, 单价, MemberKey, ChargeKey, NewMeter FROM viewqry");
    if (!members.isEmpty())
        sql += QStringLiteral(" WHERE ") + members;
    auto q = c.openCursor( sql, params);

    // Kept across rows: reading chains carry from one row to the next, so amounts are right only
    // in viewqry's own order.
    ChargeAmount::Sections sections;
    // Reused for every row with each field reassigned. The reference passed to visit is
    // overwritten by the next row, so a visitor must copy what it keeps.
    ChargeDue due;
    qint64 done = 0;
    while (q->next()) {
        // Checked at rows 0, 8192, 16384 and so on, so the first call comes before any row is
        // visited. Returning false ends the walk.
        if (progress && done % 8192 == 0 && !progress(done, total)) {
            q.reset();
            return false;
        }
        ++done;
        const qint64 rowMember = q->value(5).toLongLong();
        const QVariant chargeType = q->value(1);
        ChargeAmount::Worked worked = sections.add(
            rowMember, q->value(0), q->value(2), chargeType, q->value(4), ChargeAmount::isNewMeter(q->value(7)));
        due.chargeId = q->value(6).toLongLong();
        due.memberId = rowMember;
        // Read after sections.add, which sets the current item.
        due.item = sections.item();
        due.chargeType = chargeType.toString();
        due.day = dayOf(q->value(3));
        due.charge = std::move(worked.charge);
        due.reading = worked.reading;
        due.previousReading = worked.previousReading;
        due.amount = due.charge.amount ? due.charge.amount->cents() : std::nullopt;
        due.paid = paid.of(due.chargeId);
        due.settled = moves.settled.isEmpty() ? 0 : moves.settled.value(due.chargeId);
        due.credited = moves.credited.isEmpty() ? 0 : moves.credited.value(due.chargeId);
        due.waived = waived.isEmpty() ? 0 : waived.value(due.chargeId);
        // Reset because `due` carries over from the previous row.
        due.rounding = 0;
        // Only positive amounts are rounded. If the rule turns 12345 into 12300, rounding is -45
        // and due() gives 12300.
        if (rules.anyRounding() && due.amount && *due.amount > 0) {
            if (const FeeRules::Rule* rule = rules.ruleFor(due.item, due.day))
                due.rounding = rule->round(*due.amount) - *due.amount;
        }
        visit(due);
    }
    q.reset();
    // Final report of total out of total; its return value is ignored.
    if (progress)
        progress(total, total);
    return true;
}

QHash<qint64, std::optional<qint64>> amountsFrom(
    Connection& c, const QList<qint64>& members, qint64 subject, const QDate& from)
{
    QHash<qint64, std::optional<qint64>> amounts;
    QVariant chargeType;
    QVariant itemPrice;
    {
        auto q = c.openCursor(
            QStringLiteral("SELECT k.Name, s.单价 FROM tblSubject s LEFT JOIN tblClass k ON k.ID = s.ClassID WHERE "
                           "s.ID = ?"),
            {subject});
        // An unknown subject gives an empty result.
        if (!q->next())
            return amounts;
        chargeType = q->value(0);
        itemPrice = q->value(1);
    }
    const QString month = DateText::monthStart(from);
    // Members go into the IN list at most 400 per statement.
    constexpr int kPerStatement = 400;
    for (int first = 0; first < members.size(); first += kPerStatement) {
        const QList<qint64> part = members.mid(first, kPerStatement);
        QVariantList keys;
        QStringList marks;
        for (qint64 m : part) {
            keys << m;
            marks << QStringLiteral("?");
        }
        const QString in = marks.join(QLatin1Char(','));
        // Where each chain stands before the month: the last charge that moved it (a reading that can
        // be read, or a new meter's first).
        QHash<qint64, std::optional<qint64>> before;
        {
            // For each member, the latest charge before the month whose count is neither null nor
            // -1, or that is a new meter's first. Ties on date go to the higher ID.
            auto q = c.openCursor(
                QStringLiteral("SELECT MemberID, isCount FROM (SELECT MemberID, isCount, row_number() OVER "
                               "(PARTITION BY MemberID ORDER BY isDate DESC, ID DESC) AS n FROM tblAccount WHERE "
                               "SubjectID = ? AND MemberID IN (%1) AND isDate < ? AND ((isCount IS NOT NULL AND "
                               "isCount <> -1) OR NewMeter = 1)) AS last WHERE n = 1")
                    .arg(in),
                QVariantList {subject} + keys + QVariantList {month});
            while (q->next()) {
                qint64 reading = 0;
                const QVariant count = q->value(1);
                // A new-meter row with no readable count seeds the chain with nothing.
                before.insert(q->value(0).toLongLong(),
                    !count.isNull() && ChargeAmount::fixedOf(count, &reading) == ChargeAmount::Quantity::Ok
                        ? std::optional<qint64>(reading)
                        : std::nullopt);
            }
        }
        // A charge with no price of its own takes the item's price. Rows come grouped by member,
        // in date then ID order, so each chain is built in sequence.
        auto q = c.openCursor(QStringLiteral("SELECT ID, MemberID, isCount, coalesce(单价, ?), NewMeter FROM tblAccount "
                                             "WHERE SubjectID = ? AND MemberID IN (%1) AND isDate >= ? ORDER BY "
                                             "MemberID, isDate, ID")
                                  .arg(in),
            QVariantList {itemPrice, subject} + keys + QVariantList {month});
        ChargeAmount::Chain chain;
        qint64 member = 0;
        bool started = false;
        while (q->next()) {
            const qint64 rowMember = q->value(1).toLongLong();
            if (!started || rowMember != member) {
                // A member with no earlier row gets an empty seed from the hash's default.
                chain.seed(before.value(rowMember));
                member = rowMember;
                started = true;
            }
            const ChargeAmount::Charge charge = chain.add(ChargeAmount::storedQuantity(q->value(2)), chargeType,
                q->value(3), ChargeAmount::isNewMeter(q->value(4)));
            amounts.insert(q->value(0).toLongLong(), charge.amount ? charge.amount->cents() : std::nullopt);
        }
    }
    return amounts;
}

QVector<ChargeDue> ofMember(clsCurrentDb& db, qint64 member)
{
    QVector<ChargeDue> charges;
    walk(db, Scope::ofMember(member), [&charges](const ChargeDue& c) { charges << c; });
    // Orders by day, then by charge ID.
    std::stable_sort(charges.begin(), charges.end(), [](const ChargeDue& a, const ChargeDue& b) {
        return a.day != b.day ? a.day < b.day : a.chargeId < b.chargeId;
    });
    return charges;
}

QVector<ChargeDue> openOf(clsCurrentDb& db, qint64 member)
{
    QVector<ChargeDue> open;
    for (const ChargeDue& c : ofMember(db, member)) {
        // Keeps only charges where due exceeds what covered them.
        if (c.owed() > 0)
            open << c;
    }
    return open;
}

} // namespace ChargeLedger
