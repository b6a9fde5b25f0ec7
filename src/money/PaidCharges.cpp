/*
 * Guards edits to metered charges so that none of them changes the amount of a charge already paid
 * by a payment that is not voided. Guard's constructor runs before the edits are written. For each
 * changed resident and item, it finds the paid charges dated from the earliest changed month
 * onwards and stores their amounts as amountsOf works them out. firstMoved runs after the edits on
 * the same connection, works the amounts out again and reports the earliest paid charge whose
 * amount differs or that is gone. require and requireUnpaid turn that result into a DbError InUse
 * carrying refusal()'s sentence. wouldMove gives the same verdict without writing anything: it
 * inserts a planned row into the resident's viewqry rows and compares the amounts
 * ChargeAmount::Sections works out before and after.
 */
#include "PaidCharges.h"

#include "ChargeAmount.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <DbError.h>

#include <QSet>
#include <algorithm>

namespace PaidCharges {

namespace {

// Residents per statement: a building's worth of households at most, well within what either
// engine binds.
constexpr int kMembersPerStatement = 400;

// Parses the stored date text with DateText and keeps only the calendar day, dropping any time of
// day.
QDate dayOfStored(const QVariant& stored)
{
    return DateText::fromText(stored.toString()).date();
}

// For example, 3 November 2025 gives "2025年11月" with the year and "11月" without it; refusal asks
// for the year only when the change and the paid charge fall in different years.
QString monthOf(const QDate& day, bool withYear)
{
    return withYear ? QStringLiteral("%1年%2月").arg(day.year()).arg(day.month())
                    : QStringLiteral("%1月").arg(day.month());
}

// Phrases the change that caused the refusal, in the same year style as the paid charge's month,
// so that the clerk can compare the two.
QString changeText(const Change& change, bool withYear)
{
    const QString month = monthOf(change.day, withYear);
    switch (change.what) {
    case Change::What::Overwrite:
        return QStringLiteral("修改%1读数").arg(month);
    case Change::What::Insert:
        return QStringLiteral("补录%1读数").arg(month);
    case Change::What::Delete:
        return QStringLiteral("删除%1的收费").arg(month);
    case Change::What::NewMeter:
        return QStringLiteral("把%1读数标为换表").arg(month);
    }
    return {};
}

// One row of viewqry as the statement reads it.
struct ViewRow
{
    QVariant item;
    QVariant chargeType;
    QVariant quantity;
    QVariant date;
    QVariant price;
    // member and charge are the view's keys; wouldMove sets charge to -1 on its planned row, and
    // no stored charge uses that key.
    qint64 member = 0;
    qint64 charge = 0;
    bool newMeter = false;
};

// No ORDER BY is given: the rows come in viewqry's own order, which is the order Sections needs to
// chain each reading onto the one before it.
QVector<ViewRow> viewRowsOf(Connection& connection, qint64 member)
{
    QVector<ViewRow> rows;
    const auto q = connection.openCursor(
        QStringLiteral("SELECT 科目, 收费类型, 数量或面积, 收费日期, 单价, MemberKey, ChargeKey, NewMeter FROM viewqry "
                       "WHERE MemberKey = ?"),
        {member});
    while (q->next()) {
        rows << ViewRow {q->value(0), q->value(1), q->value(2), q->value(3), q->value(4), q->value(5).toLongLong(),
            q->value(6).toLongLong(), ChargeAmount::isNewMeter(q->value(7))};
    }
    return rows;
}

// Feeds every row, in order, to one Sections, so each metered amount depends on the item's rows
// before it. The result maps each charge key to its cents, or to nullopt when the row cannot be
// billed; the planned row's -1 key is included too.
QHash<qint64, std::optional<qint64>> centsOf(const QVector<ViewRow>& rows)
{
    QHash<qint64, std::optional<qint64>> cents;
    ChargeAmount::Sections sections;
    for (const ViewRow& r : rows) {
        const ChargeAmount::Worked w = sections.add(r.member, r.item, r.quantity, r.chargeType, r.price, r.newMeter);
        cents.insert(r.charge, w.charge.amount ? w.charge.amount->cents() : std::nullopt);
    }
    return cents;
}

} // namespace

std::optional<Moved> wouldMove(Connection& connection, const Change& change, const QVariant& quantity)
{
    // The first day of the changed month: only charges from this day on can be reached by the
    // change.
    const QDate month(change.day.year(), change.day.month(), 1);
    QHash<qint64, Moved> paid;
    {
        // Each receipt that paid a charge gives its own row; the rows merge under the charge's
        // key, and ReceiptNo in the ORDER BY keeps each charge's receipts in number order.
        const auto q = connection.openCursor(
            QStringLiteral("SELECT a.ID, a.isDate, p.ReceiptNo, s.科目 FROM tblAccount a JOIN tblPaymentLine l ON "
                           "l.AccountID = a.ID JOIN tblPayment p ON p.ID = l.PaymentID JOIN tblSubject s ON s.ID = "
                           "a.SubjectID WHERE p.VoidedAt IS NULL AND a.MemberID = ? AND a.SubjectID = ? AND a.isDate >= ? "
                           "ORDER BY a.isDate, a.ID, p.ReceiptNo"),
            {change.member, change.subject, DateText::toText(month)});
        while (q->next()) {
            Moved& m = paid[q->value(0).toLongLong()];
            m.charge = q->value(0).toLongLong();
            m.member = change.member;
            m.day = dayOfStored(q->value(1));
            m.item = q->value(3).toString().trimmed();
            const QString receipt = q->value(2).toString();
            if (!m.receipts.contains(receipt))
                m.receipts << receipt;
            // For a dry run, the cause is always the planned change itself.
            m.cause = change;
        }
    }
    // With nothing paid in reach, nothing can move, so the view is never read.
    if (paid.isEmpty())
        return std::nullopt;
    // The month's charges as they are, and the item's charge type and price of a new one.
    QSet<qint64> replaced;
    {
        // These are the month's current charges. They leave the chain, whether the change replaces
        // them or deletes them.
        const auto q = connection.openCursor(
            QStringLiteral("SELECT ID FROM tblAccount WHERE MemberID = ? AND SubjectID = ? AND isDate >= ? AND isDate < ?"),
            {change.member, change.subject, DateText::monthStart(change.day), DateText::nextMonthStart(change.day)});
        while (q->next())
            replaced.insert(q->value(0).toLongLong());
    }
    ViewRow added;
    {
        const auto q = connection.openCursor(
            QStringLiteral("SELECT s.科目, k.Name, s.单价 FROM tblSubject s LEFT JOIN tblClass k ON k.ID = s.ClassID "
                           "WHERE s.ID = ?"),
            {change.subject});
        // The subject no longer exists, so no charge can be built for it and nothing is reported.
        if (!q->next())
            return std::nullopt;
        added.item = q->value(0);
        added.chargeType = q->value(1);
        added.price = q->value(2);
    }
    added.quantity = ChargeAmount::storedQuantity(quantity);
    added.date = DateText::toText(change.day);
    added.member = change.member;
    // A key of -1 never matches a paid charge, so the planned row cannot be taken for one.
    added.charge = -1;
    added.newMeter = change.what == Change::What::NewMeter;

    const QVector<ViewRow> before = viewRowsOf(connection, change.member);
    // The same rows with the change made: the month's charges out, the new one among the item's
    // rows by its date, after any of the same day.
    QVector<ViewRow> after;
    const QString item = added.item.toString().trimmed();
    // A delete adds no row, so it counts as placed from the start.
    bool placed = change.what == Change::What::Delete;
    for (const ViewRow& r : before) {
        if (replaced.contains(r.charge))
            continue;
        // The planned row goes just before the first row of the same item (names compared trimmed)
        // whose date text is greater. Rows of the same day therefore stay ahead of it. For
        // example, with rows for October and December, a November row lands between them.
        if (!placed && !r.item.isNull() && r.item.toString().trimmed() == item && r.date.toString() > added.date.toString()) {
            after << added;
            placed = true;
        }
        after << r;
    }
    // No later row of the item was found, so the planned row goes last.
    if (!placed)
        after << added;
    const QHash<qint64, std::optional<qint64>> was = centsOf(before);
    const QHash<qint64, std::optional<qint64>> now = centsOf(after);
    QList<qint64> ids = paid.keys();
    // Sorts by day, then by key, so that the charge reported is the earliest one moved, which is
    // the one nearest the change.
    std::sort(ids.begin(), ids.end(), [&paid](qint64 a, qint64 b) {
        return paid[a].day != paid[b].day ? paid[a].day < paid[b].day : a < b;
    });
    for (qint64 id : ids) {
        // A paid charge missing from the new amounts was replaced or deleted, and it counts as
        // moved just as a changed amount does.
        if (!now.contains(id) || now.value(id) != was.value(id))
            return paid.value(id);
    }
    return std::nullopt;
}

namespace {

// The household a resident's charges belong to: "1号楼 101 张三".
QString householdOf(Connection& connection, qint64 member)
{
    // Builds the household label from the building, room and name. Blank parts are dropped, and
    // the result is empty when the resident has no row.
    const auto q = connection.openCursor(
        QStringLiteral("SELECT c.CategoryName, r.SubCategoryName, m.名字 FROM tblMember m LEFT JOIN tblSubCategory r ON "
                       "r.ID = m.SubCategoryID LEFT JOIN tblCategory c ON c.ID = r.CategoryID WHERE m.ID = ?"),
        {member});
    if (!q->next())
        return {};
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        const QString part = q->value(i).toString().trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

QHash<qint64, Worked> amountsOf(Connection& connection, const QList<qint64>& members)
{
    QHash<qint64, Worked> amounts;
    // The members go in batches of kMembersPerStatement. For example, 950 residents make batches
    // of 400, 400 and 150, each read with a statement of its own.
    for (int from = 0; from < members.size(); from += kMembersPerStatement) {
        const QList<qint64> part = members.mid(from, kMembersPerStatement);
        QVariantList params;
        QStringList marks;
        for (qint64 m : part) {
            params << m;
            marks << QStringLiteral("?");
        }
        // viewqry delivers a resident's rows together, an item's together, those in date order: the
        // order the statement chains readings in.
        const auto q = connection.openCursor(
            QStringLiteral("SELECT 科目, 收费类型, 数量或面积, 收费日期, 单价, MemberKey, ChargeKey, NewMeter "
                           "FROM viewqry WHERE MemberKey IN (%1)")
                .arg(marks.join(QLatin1Char(','))),
            params);
        // Each batch gets a fresh Sections. Batches split only between residents, so no resident's
        // chain of readings is cut in two.
        ChargeAmount::Sections sections;
        while (q->next()) {
            const qint64 member = q->value(5).toLongLong();
            const ChargeAmount::Worked worked = sections.add(member, q->value(0), q->value(2), q->value(1),
                q->value(4), ChargeAmount::isNewMeter(q->value(7)));
            Worked w;
            w.cents = worked.charge.amount ? worked.charge.amount->cents() : std::nullopt;
            w.member = member;
            // The item is taken from sections.item(), as Sections holds it for the row just added,
            // not from the raw column.
            w.item = sections.item();
            w.day = dayOfStored(q->value(3));
            amounts.insert(q->value(6).toLongLong(), w);
        }
    }
    return amounts;
}

Guard::Guard(Connection& connection, const QList<Change>& changes)
    : m_connection(connection)
    , m_changes(changes)
{
    // The earliest month changed per item, and per resident and item.
    QHash<qint64, QDate> earliestOfItem;
    // Keyed by resident and subject, so that one resident's early change does not widen the reach
    // for another resident.
    QHash<QPair<qint64, qint64>, QDate> earliest;
    for (const Change& c : changes) {
        const QDate month(c.day.year(), c.day.month(), 1);
        QDate& item = earliestOfItem[c.subject];
        if (!item.isValid() || month < item)
            item = month;
        QDate& own = earliest[qMakePair(c.member, c.subject)];
        if (!own.isValid() || month < own)
            own = month;
    }
    // Paid by payments that stand, dated in or after the first month changed: a change reaches
    // only the charges after it in its chain, and the one it replaces.
    QSet<qint64> members;
    // Runs one query per item, starting from the earliest month any resident changed. Each row is
    // then held to its own resident's earliest month. For example, if A changed March and B
    // changed May, B's paid April charge is skipped, and so is any resident with no change to the
    // item.
    for (auto item = earliestOfItem.cbegin(); item != earliestOfItem.cend(); ++item) {
        const auto q = m_connection.openCursor(
            QStringLiteral("SELECT a.ID, a.MemberID, a.isDate, p.ReceiptNo FROM tblAccount a JOIN tblPaymentLine l "
                           "ON l.AccountID = a.ID JOIN tblPayment p ON p.ID = l.PaymentID WHERE p.VoidedAt IS NULL "
                           "AND a.SubjectID = ? AND a.isDate >= ?"),
            {item.key(), DateText::toText(item.value())});
        while (q->next()) {
            const qint64 member = q->value(1).toLongLong();
            const QDate day = dayOfStored(q->value(2));
            const auto own = earliest.constFind(qMakePair(member, item.key()));
            if (own == earliest.constEnd() || day < *own)
                continue;
            // Rows for the same charge from several receipts merge into one entry.
            Paid& paid = m_paid[q->value(0).toLongLong()];
            paid.member = member;
            paid.subject = item.key();
            paid.day = day;
            const QString receipt = q->value(3).toString();
            if (!paid.receipts.contains(receipt))
                paid.receipts << receipt;
            members.insert(member);
        }
    }
    QSet<qint64> changed;
    for (const Change& c : changes)
        changed.insert(c.member);
    // Counts every resident named in the changes, paid or not; movedOf names the household only
    // when there is more than one.
    m_members = int(changed.size());
    // With nothing paid, m_before stays empty and firstMoved reports nothing.
    if (m_paid.isEmpty())
        return;
    QList<qint64> list(members.cbegin(), members.cend());
    std::sort(list.begin(), list.end());
    // These amounts are worked out before any change is written; firstMoved compares against them.
    const QHash<qint64, Worked> amounts = amountsOf(m_connection, list);
    for (auto p = m_paid.begin(); p != m_paid.end(); ++p) {
        std::sort(p->receipts.begin(), p->receipts.end());
        // A paid charge that amountsOf did not return gets a default Worked, which means no cents
        // and an empty item.
        const Worked before = amounts.value(p.key());
        p->item = before.item;
        m_before.insert(p.key(), before.cents);
    }
}

std::optional<Moved> Guard::firstMoved() const
{
    if (m_paid.isEmpty())
        return std::nullopt;
    QSet<qint64> members;
    for (const Paid& p : m_paid)
        members.insert(p.member);
    QList<qint64> list(members.cbegin(), members.cend());
    std::sort(list.begin(), list.end());
    // Reads the same residents again, now with the changes written into the transaction.
    const QHash<qint64, Worked> after = amountsOf(m_connection, list);

    // The earliest moved charge first, so that the clerk hears of the one nearest the change.
    QList<qint64> paid = m_paid.keys();
    std::sort(paid.begin(), paid.end(), [this](qint64 a, qint64 b) {
        const QDate da = m_paid.value(a).day;
        const QDate db = m_paid.value(b).day;
        return da != db ? da < db : a < b;
    });
    for (qint64 charge : paid) {
        const auto now = after.constFind(charge);
        // The charge passes only when it is still present with equal cents. Two nullopt values
        // count as equal, so a charge that could not be billed before or after does not count as
        // moved.
        if (now != after.constEnd() && now->cents == m_before.value(charge))
            continue;
        return movedOf(charge);
    }
    return std::nullopt;
}

Moved Guard::movedOf(qint64 charge) const
{
    const Paid& p = m_paid[charge];
    Moved moved;
    moved.charge = charge;
    moved.member = p.member;
    moved.day = p.day;
    moved.receipts = p.receipts;
    moved.item = p.item;
    // The latest change of the resident's item before the charge caused it.
    for (const Change& c : m_changes) {
        if (c.member != p.member || c.subject != p.subject || c.day > p.day)
            continue;
        if (!moved.cause || moved.cause->day < c.day)
            moved.cause = c;
    }
    // With a single household, the clerk already knows whose charge it is, so the label is left
    // out.
    if (m_members > 1)
        moved.household = householdOf(m_connection, p.member);
    return moved;
}

void Guard::requireUnpaid(qint64 charge) const
{
    // Looks only at the paid charges within reach that the constructor found. A charge outside
    // them passes here.
    if (m_paid.contains(charge))
        throw DbError(DbError::InUse, refusal(movedOf(charge)), {}, m_connection.location());
}

void Guard::require() const
{
    if (const std::optional<Moved> moved = firstMoved())
        throw DbError(DbError::InUse, refusal(*moved), {}, m_connection.location());
}

QString refusal(const Moved& moved)
{
    // For example, a cause in December 2025 and a charge in January 2026 write both months with
    // their year.
    const bool withYear = moved.cause && moved.cause->day.year() != moved.day.year();
    const QString receipts = moved.receipts.join(QStringLiteral("、"));
    const QString which = moved.receipts.size() > 1 ? QStringLiteral("这些收据") : QStringLiteral("该收据");
    // The household prefix appears only when movedOf filled it in, which happens only when several
    // households were changed.
    const QString whose = moved.household.isEmpty() ? QString() : moved.household + QStringLiteral("的");
    const QString paid
        = QStringLiteral("%1%2%3已由收据 %4 收款").arg(whose, monthOf(moved.day, withYear), moved.item, receipts);
    const QString change = moved.cause ? changeText(*moved.cause, withYear) : QStringLiteral("这次修改");
    return QStringLiteral("%1,%2会改变它的金额,请先作废%3。").arg(paid, change, which);
}

} // namespace PaidCharges
