#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

class Connection;
class clsCurrentDb;

// The closing of a month (月结): once a month is closed, nothing dated in it is added, changed or
// removed — no charge, payment, settlement, void, price or meter mark. The database itself refuses
// it; the program asks first, so that the clerk is told which month in the words of the office.
// Closing and reopening are a super administrator's; a reopening gives its reason. Both are
// recorded, in order, and the trail keeps them.
namespace MonthClosing {

bool isClosed(Connection& connection, const QDate& day);
// "2026年11月已月结,不能再修改。"
QString refusalText(const QDate& day);
// A DbError Refused with that sentence when the day's month is closed.
void require(Connection& connection, const QDate& day);

enum class Outcome {
    Done,
    AlreadyClosed,
    NotClosed, // a reopening of a month that is open
    NotEnded, // a month is closed once it is over
    NoReason, // a reopening without a reason
};
QString message(Outcome outcome, const QDate& month);

Outcome close(clsCurrentDb& db, const QDate& month, const QDateTime& now);
Outcome reopen(clsCurrentDb& db, const QDate& month, const QString& reason, const QDateTime& now);

// Every closing and reopening, the latest first.
struct Entry
{
    QString month; // "yyyy-MM"
    bool closed = false;
    QDateTime at;
    QString by;
    QString reason;
};
QVector<Entry> history(clsCurrentDb& db);
// The months closed now, "yyyy-MM", in order.
QStringList closedMonths(clsCurrentDb& db);
// The months a closing concerns: those holding charges or payments, and those closed or reopened
// before, "yyyy-MM", in order. Database failures are thrown as DbError.
QStringList months(clsCurrentDb& db);

} // namespace MonthClosing
