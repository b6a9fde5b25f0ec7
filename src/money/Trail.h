#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class clsCurrentDb;

// The trail of changes (操作记录) the database writes by itself: every insert, change and removal of
// charges, payments and their lines, balance moves, deposits, prices, residents' rooms and move
// dates, users' levels and passwords (that a password changed, never its hash), closings and codes,
// with who made it — the program's user and workstation, or the database's own user for a
// statement from outside the program — when, and the values before and after.
namespace Trail {

struct Filter
{
    QDate from; // invalid: from the first
    QDate to; // invalid: to the last, both days included
    QString user; // the program's user or the database's, as recorded
    qint64 member = 0; // the household (resident's record)
    QString ownerNumber; // the household by its owner number (编号)
    QString receipt; // a receipt, refund or deposit number
    QString table; // tblAccount, tblPayment …
};

struct Entry
{
    qint64 id = 0;
    QDateTime at;
    QString user;
    QString workstation;
    bool outside = false;
    QString table;
    qint64 row = 0;
    QString action; // insert, update, delete
    qint64 member = 0;
    QString receipt;
    QString oldValues; // the row's columns as recorded, a JSON object; empty for an insert
    QString newValues;

    // "新增", "修改", "删除".
    QString actionText() const;
    // "收费记录", "收款", … for the table.
    QString tableText() const;
    // What changed, one "列: 旧 → 新" a column for a change, the values for an insert or removal.
    QString changes() const;
};

// The entries under the filter, oldest first; at most `limit` of the latest. Database failures are
// thrown as DbError.
QVector<Entry> find(clsCurrentDb& db, const Filter& filter, int limit = 100000);

// The tables the trail records, with their names for a list.
QStringList tables();
QString tableText(const QString& table);

} // namespace Trail
