/*
 * Closes and reopens months by adding rows to tblMonthClose and never changing them. The newest
 * row of a month decides whether it is closed, and all the rows together form its history. require
 * turns a closed month into a DbError. close and reopen check and write within one transaction,
 * and months and closedMonths list months for the window.
 */
#include "MonthClosing.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <DbError.h>
#include <clsCurrentDb.h>

#include <QSet>
#include <QStringList>

namespace MonthClosing {

namespace {

QString monthText(const QDate& day)
{
    // Month keys are "yyyy-MM", so sorting them as text puts them in date order.
    return day.toString(QStringLiteral("yyyy-MM"));
}

} // namespace

bool isClosed(Connection& connection, const QDate& day)
{
    // Only the month's newest row counts; a reopening's row with Closed 0 opens the month again.
    return connection
               .value(QStringLiteral("SELECT Closed FROM tblMonthClose WHERE Month = ? ORDER BY ID DESC LIMIT 1"),
                   {monthText(day)})
               .toInt()
        == 1;
}

QString refusalText(const QDate& day)
{
    return QStringLiteral("%1年%2月已月结,不能再修改。").arg(day.year()).arg(day.month());
}

void require(Connection& connection, const QDate& day)
{
    // An invalid day is let through, so a record without a date is never refused here.
    if (day.isValid() && isClosed(connection, day))
        throw DbError(DbError::Refused, refusalText(day), {}, connection.location());
}

QString message(Outcome outcome, const QDate& month)
{
    const QString name = QStringLiteral("%1年%2月").arg(month.year()).arg(month.month());
    switch (outcome) {
    case Outcome::Done:
        return {};
    case Outcome::AlreadyClosed:
        return name + QStringLiteral("已经月结了。");
    case Outcome::NotClosed:
        return name + QStringLiteral("没有月结,不需要重新开账。");
    case Outcome::NotEnded:
        return name + QStringLiteral("还没有过完,月结要等到这个月结束以后。");
    case Outcome::NoReason:
        return QStringLiteral("重新开账必须填写原因。");
    }
    return {};
}

Outcome close(clsCurrentDb& db, const QDate& month, const QDateTime& now)
{
    // The month must be over. For March 2026, 1 April must not be after today, so the close is
    // allowed from 1 April on.
    if (QDate(month.year(), month.month(), 1).addMonths(1) > now.date())
        return Outcome::NotEnded;
    clsCurrentDb::Transaction transaction(db);
    // The check runs inside the transaction, so the read and the insert go together.
    if (isClosed(db.connection(), month))
        return Outcome::AlreadyClosed;
    db.ExeSql(QStringLiteral("INSERT INTO tblMonthClose (Month, Closed, DoneAt, DoneBy) VALUES (?, 1, ?, ?)"),
        {monthText(month), DateText::toText(now), db.connection().workerName()});
    transaction.commit();
    return Outcome::Done;
}

Outcome reopen(clsCurrentDb& db, const QDate& month, const QString& reason, const QDateTime& now)
{
    // The reason is checked before any database work and is stored trimmed.
    if (reason.trimmed().isEmpty())
        return Outcome::NoReason;
    clsCurrentDb::Transaction transaction(db);
    if (!isClosed(db.connection(), month))
        return Outcome::NotClosed;
    db.ExeSql(QStringLiteral("INSERT INTO tblMonthClose (Month, Closed, DoneAt, DoneBy, Reason) VALUES (?, 0, ?, ?, ?)"),
        {monthText(month), DateText::toText(now), db.connection().workerName(), reason.trimmed()});
    transaction.commit();
    return Outcome::Done;
}

QVector<Entry> history(clsCurrentDb& db)
{
    QVector<Entry> out;
    const auto q = db.connection().openCursor(
        QStringLiteral("SELECT Month, Closed, DoneAt, DoneBy, Reason FROM tblMonthClose ORDER BY ID DESC"), {});
    while (q->next()) {
        out << Entry {q->value(0).toString(), q->value(1).toInt() == 1, DateText::fromText(q->value(2).toString()),
            q->value(3).toString(), q->value(4).toString()};
    }
    return out;
}

QStringList closedMonths(clsCurrentDb& db)
{
    QStringList seen;
    QStringList closed;
    // history comes latest first, so the first entry met for a month is its current state and
    // older entries are skipped.
    for (const Entry& e : history(db)) {
        if (seen.contains(e.month))
            continue;
        seen << e.month;
        if (e.closed)
            closed << e.month;
    }
    closed.sort();
    return closed;
}

QStringList months(clsCurrentDb& db)
{
    QSet<QString> found;
    Connection& c = db.connection();
    // Takes the months of dated charges, of payments by the day they were paid, and of the closing
    // log; the set drops months found more than once.
    for (const char* sql : {"SELECT DISTINCT substr(isDate, 1, 7) FROM tblAccount WHERE isDate IS NOT NULL",
             "SELECT DISTINCT substr(PaidOn, 1, 7) FROM tblPayment", "SELECT DISTINCT Month FROM tblMonthClose"}) {
        const auto q = c.openCursor(QString::fromLatin1(sql), {});
        while (q->next())
            found.insert(q->value(0).toString());
    }
    QStringList out(found.cbegin(), found.cend());
    out.sort();
    return out;
}

} // namespace MonthClosing
