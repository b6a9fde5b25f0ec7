#pragma once

#include "Payments.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

class clsCurrentDb;

// A collector's day (日结): every receipt the collector wrote that day in number order, the voided
// ones with their reasons, what was taken per way of paying and per item, what went to balances
// as prepayments, the balances paid back and the deposits received and paid back that day, and the
// range of receipt numbers with every number in it explained. Closing the day records it; a void
// of a receipt of a closed day is a super administrator's (as every void is).
namespace DayClosing {

struct Summary
{
    QDate day;
    QString collector;
    QVector<Payments::Receipt> receipts; // the collector's, in number order, with their lines
    qint64 total = 0; // of the receipts that stand
    int voided = 0;
    QMap<QString, qint64> byMethod; // receipts that stand
    QMap<QString, qint64> byItem; // their lines; what went to balances as "预存款"
    qint64 prepaid = 0;
    // The office's other money of the day: balances paid back and deposits, one line each.
    QStringList otherMoney;
    QString firstNo;
    QString lastNo;
    // Numbers within the range that are not the collector's: whose they are, or "缺号" when no
    // receipt has them.
    QStringList others;
    bool unexplainedGap = false;
    bool closed = false;
    QDateTime closedAt;
    QString closedBy;
};

Summary summary(clsCurrentDb& db, const QDate& day, const QString& collector);
// The collectors who wrote receipts on the day, in name order.
QStringList collectorsOn(clsCurrentDb& db, const QDate& day);
// Records the day as closed with what it held; false when it was closed already.
bool close(clsCurrentDb& db, const QDate& day, const QString& collector, const QDateTime& now);
bool isClosed(clsCurrentDb& db, const QDate& day, const QString& collector);

} // namespace DayClosing
