#pragma once

#include "SharedCharges.h"

#include <Numbers.h>

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

class clsCurrentDb;

// Shared meters (公摊表): the register, their monthly readings and the split of a month's use
// among the households living there on the reading date, recorded as one charge per household of
// the meter's item and undone as a whole until the month is closed. No widgets; the windows and
// the database tool call these with the gateway. Database failures reach the caller as DbError; a
// rule that refuses (a closed month, a split already recorded, a paid charge) as DbError Refused or
// InUse, saying why.
namespace SharedMeters {

using SharedCharges::Basis;

struct Meter
{
    qint64 id = 0;
    QString name; // 公共照明
    qint64 building = 0; // 0: the whole estate
    QString buildingName; // as the register holds it; "全小区" for the whole estate
    qint64 readItem = 0; // the households' own meters it is read with (电费); 0 for none
    QString readItemName;
    qint64 item = 0; // the charge item it is billed as (公摊电费)
    QString itemName;
    QVariant price; // yuan a unit, as stored
    QString unit; // 度
    Basis basis = Basis::Area;
    bool minusOwn = false; // the households' own use of readItem is taken off first
    QString note;
};

// The words for the whole estate where a building would stand.
QString wholeEstate();

// Every meter, in the order they were registered.
QVector<Meter> all(clsCurrentDb& db);
// The meter of that name (letter case aside); nothing when there is none.
std::optional<Meter> find(clsCurrentDb& db, const QString& name);
// Those a building's month of readings of an item shows: the building's own and the whole
// estate's that are read with that item.
QVector<Meter> ofBuilding(clsCurrentDb& db, qint64 building, qint64 readItem);

// Why a meter cannot be registered as it stands; empty when it can.
QString refusal(clsCurrentDb& db, const Meter& meter);
// Adds (id 0) or changes a meter; the ID.
qint64 save(clsCurrentDb& db, const Meter& meter);
// Removes a meter that was never split (DbError InUse otherwise), with its readings and shares.
void remove(clsCurrentDb& db, qint64 meter);

// A meter's fixed shares, room by room, in ten-thousandths.
QHash<qint64, qint64> sharesOf(clsCurrentDb& db, qint64 meter);
// Sets them all at once; a room without a share takes no part.
void setShares(clsCurrentDb& db, qint64 meter, const QHash<qint64, qint64>& shares);

struct Reading
{
    qint64 id = 0;
    QDate on;
    qint64 value = 0; // ten-thousandths
    bool newMeter = false;
};
// The meter's readings, oldest first.
QVector<Reading> readingsOf(clsCurrentDb& db, qint64 meter);
// Records the month's reading, replacing one the month holds already. Refused when the month is
// split (undo the split first) or closed.
void recordReading(clsCurrentDb& db, qint64 meter, const QDate& on, qint64 value, bool newMeter);

// One household's part of a split.
struct Share
{
    qint64 member = 0;
    QString building;
    QString room;
    QString number; // 编号
    QString name;
    qint64 basis = 0; // ten-thousandths: the room's area, its shares, or 1 (10000) for equal
    qint64 amount = 0; // fen
};

// A month's split worked out, before or after it is recorded.
struct Preview
{
    Meter meter;
    QDate month; // the first day of the month
    QDate readOn; // the date of the month's reading
    std::optional<qint64> reading;
    std::optional<qint64> previous; // none for the first reading of a meter or of a new one
    qint64 used = 0; // what the meter measured, ten-thousandths
    qint64 own = 0; // with minusOwn: the households' own use of the read item
    qint64 net = 0; // what is split
    Numbers::Decimal price;
    qint64 total = 0; // fen
    qint64 basisTotal = 0;
    QVector<Share> shares;
    QString problem; // why the month cannot be split; empty when it can
    qint64 split = 0; // the split recorded for the month, 0 when none

    bool ok() const { return problem.isEmpty(); }
    // "公共照明 1号楼 2026年3月".
    QString title() const;
    // The lines the tool prints and the window shows, tab-separated: a head line, then a line a
    // household.
    QStringList lines() const;
};

// The meter's month that holds `day`, worked out.
Preview preview(clsCurrentDb& db, const Meter& meter, const QDate& day);

enum class Outcome { Recorded, AlreadySplit, Refused };
struct Recorded
{
    Outcome outcome = Outcome::Refused;
    Preview preview; // as recorded, or why not (problem)
};
// Works the month out again and records it in one transaction: one charge a household of the
// meter's item, dated on the reading's date, with its share as the amount; settled from the
// households' balances as every charge recorded is. A month split already (by another workstation
// too: the database's unique key decides) is not split again.
Recorded record(clsCurrentDb& db, const Meter& meter, const QDate& day, const QString& collector);

// Undoes the month's split as a whole: its charges and the record of it. False when the month was
// not split. Refused when the month is closed or a payment paid one of its charges.
bool undo(clsCurrentDb& db, const Meter& meter, const QDate& day);

// The months split, latest first, as "yyyy-MM".
QStringList splitMonths(clsCurrentDb& db, qint64 meter);

} // namespace SharedMeters
