/*
 * Works out charge amounts from viewqry rows and keeps a change to readings from altering charges
 * that payments already cover. The Guard constructor finds charges paid by payments that are not
 * voided and dated on or after the earliest changed month of their resident and item, and records
 * their amounts. firstMoved works the amounts out again and reports the earliest paid charge whose
 * amount differs. The constructor's amounts are the "before" and firstMoved's the "after", so the
 * changes have to be written between the two. require throws that finding as a DbError with the
 * text from refusal.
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

QDate dayOfStored(const QVariant& stored)
{
    return DateText::fromText(stored.toString()).date();
}

QString monthOf(const QDate& day, bool withYear)
{
    return withYear ? QStringLiteral("%1年%2月").arg(day.year()).arg(day.month())
                    : QStringLiteral("%1月").arg(day.month());
}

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

} // namespace

QHash<qint64, Worked> amountsOf(Connection& connection, const QList<qint64>& members)
{
    QHash<qint64, Worked> amounts;
    // Members go in batches of kMembersPerStatement: 950 residents give three statements of 400,
    // 400 and 150.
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
        // A fresh Sections per batch is enough, because the IN list brings all of a resident's
        // rows into the same batch.
        ChargeAmount::Sections sections;
        while (q->next()) {
            const qint64 member = q->value(5).toLongLong();
            const ChargeAmount::Worked worked = sections.add(member, q->value(0), q->value(2), q->value(1),
                q->value(4), ChargeAmount::isNewMeter(q->value(7)));
            Worked w;
            // cents stays nullopt when no amount could be worked out, and two such values compare
            // equal in firstMoved.
            w.cents = worked.charge.amount ? worked.charge.amount->cents() : std::nullopt;
            w.member = member;
            w.item = sections.item();
            w.day = dayOfStored(q->value(3));
            // Keyed by the charge's ID, which is the key that Guard's m_paid uses too.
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
    QHash<QPair<qint64, qint64>, QDate> earliest;
    for (const Change& c : changes) {
        // Changes count from the first of their month: a change on the 17th reaches charges from
        // the 1st of that month.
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
    // One statement per item, bounded by the earliest month any resident changed in it. Rows
    // before a resident's own earliest month are dropped below.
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
            // Skips residents with no change in this item, and charges dated before the resident's
            // own earliest changed month.
            if (own == earliest.constEnd() || day < *own)
                continue;
            // A charge paid through several payment lines appears once per line. It keeps a single
            // entry, with each receipt number listed once.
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
    // With nothing paid, no amounts are fetched, and firstMoved returns nullopt straight away.
    if (m_paid.isEmpty())
        return;
    QList<qint64> list(members.cbegin(), members.cend());
    std::sort(list.begin(), list.end());
    const QHash<qint64, Worked> amounts = amountsOf(m_connection, list);
    for (auto p = m_paid.begin(); p != m_paid.end(); ++p) {
        std::sort(p->receipts.begin(), p->receipts.end());
        // A charge missing from viewqry gets a default Worked here, with no cents and an empty
        // item.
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
    const QHash<qint64, Worked> after = amountsOf(m_connection, list);

    // The earliest moved charge first, so that the clerk hears of the one nearest the change.
    QList<qint64> paid = m_paid.keys();
    // Sorts by day, then by charge ID, so that the same data always reports the same charge.
    std::sort(paid.begin(), paid.end(), [this](qint64 a, qint64 b) {
        const QDate da = m_paid.value(a).day;
        const QDate db = m_paid.value(b).day;
        return da != db ? da < db : a < b;
    });
    for (qint64 charge : paid) {
        const auto now = after.constFind(charge);
        // A charge gone from viewqry counts as moved. One whose cents match the recorded value
        // counts as unchanged.
        if (now != after.constEnd() && now->cents == m_before.value(charge))
            continue;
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
        return moved;
    }
    return std::nullopt;
}

void Guard::require() const
{
    // Only the first moved charge is reported, even if several moved.
    if (const std::optional<Moved> moved = firstMoved())
        throw DbError(DbError::InUse, refusal(*moved), {}, m_connection.location());
}

QString refusal(const Moved& moved)
{
    // Years are shown only when the cause and the paid charge fall in different years.
    const bool withYear = moved.cause && moved.cause->day.year() != moved.day.year();
    const QString receipts = moved.receipts.join(QStringLiteral("、"));
    const QString which = moved.receipts.size() > 1 ? QStringLiteral("这些收据") : QStringLiteral("该收据");
    const QString paid = QStringLiteral("%1%2已由收据 %3 收款").arg(monthOf(moved.day, withYear), moved.item, receipts);
    const QString change = moved.cause ? changeText(*moved.cause, withYear) : QStringLiteral("这次修改");
    return QStringLiteral("%1,%2会改变它的金额,请先作废%3。").arg(paid, change, which);
}

} // namespace PaidCharges
