/*
 * Keeps shared meters, their monthly readings and per-room shares, and turns a month's reading
 * into charges per household. preview measures the month's use from its reading and the one
 * before. It can subtract the households' own metered use, prices the result, and divides it over
 * the rooms lived in on the reading day. record runs preview again inside a transaction, then
 * writes a split row, a tblAccount charge and a tblSharedCharge row for each non-zero share, and
 * updates balances. undo removes all of these. While a month is split, its reading cannot be
 * recorded again, and a meter with any split cannot be removed.
 */
#include "SharedMeters.h"

#include <Balances.h>
#include <ChargeAmount.h>
#include <ChargeLedger.h>
#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <DbError.h>
#include <DeleteRules.h>
#include <Lookup.h>
#include <MonthClosing.h>
#include <clsCurrentDb.h>

#include <QDateTime>

namespace SharedMeters {

namespace {

// The column order is the index order meterOf reads, so a change to one needs the same change to
// the other.
const QString kMeterColumns = QStringLiteral(
    "SELECT m.ID, m.Name, m.CategoryID, c.CategoryName, m.ReadItemID, r.\"科目\", m.SubjectID, s.\"科目\", "
    "m.Price, "
    "m.Unit, m.Basis, m.MinusOwn, m.Note FROM tblSharedMeter m LEFT JOIN tblCategory c ON c.ID = "
    "m.CategoryID "
    "LEFT JOIN tblSubject r ON r.ID = m.ReadItemID LEFT JOIN tblSubject s ON s.ID = m.SubjectID");

Meter meterOf(const Cursor& q)
{
    Meter m;
    m.id = q.value(0).toLongLong();
    m.name = Lookup::text(q.value(1)).trimmed();
    m.building = q.value(2).toLongLong();
    // A CategoryID of 0 or NULL means the meter covers the whole estate, and its place reads as
    // wholeEstate().
    m.buildingName = m.building ? Lookup::text(q.value(3)).trimmed() : wholeEstate();
    m.readItem = q.value(4).toLongLong();
    m.readItemName = Lookup::text(q.value(5)).trimmed();
    m.item = q.value(6).toLongLong();
    m.itemName = Lookup::text(q.value(7)).trimmed();
    m.price = q.value(8);
    m.unit = Lookup::text(q.value(9)).trimmed();
    m.basis = SharedCharges::basisOf(Lookup::text(q.value(10)));
    m.minusOwn = q.value(11).toLongLong() != 0;
    m.note = Lookup::text(q.value(12));
    return m;
}

QVector<Meter> meters(clsCurrentDb& db, const QString& where, const QVariantList& params)
{
    QVector<Meter> out;
    const auto q
        = db.connection().openCursor(kMeterColumns + where + QStringLiteral(" ORDER BY m.ID"), params);
    while (q->next())
        out << meterOf(*q);
    return out;
}

// Amounts, readings and bases here are fixed-point with four decimals: storedFixed reads them with
// 4, and writes divide by 10000.0.
QString fixedText(qint64 value)
{
    QString out;
    ChargeAmount::appendFixed(out, value);
    return out;
}

QString monthText(const QDate& day)
{
    return QStringLiteral("%1年%2月").arg(day.year()).arg(day.month());
}

DbError refused(clsCurrentDb& db, const QString& why)
{
    return DbError(DbError::Refused, why, {}, db.databasePath());
}

// The month's split, if one is recorded.
qint64 splitOf(Connection& c, qint64 meter, const QDate& month)
{
    // With no split row, the invalid value's toLongLong gives 0, so 0 means "not split".
    return c
        .value(QStringLiteral("SELECT ID FROM tblSharedSplit WHERE MeterID = ? AND Month = ?"),
            {meter, ChargeLedger::monthKey(month)})
        .toLongLong();
}

// The households a split takes: for each room of the meter's building (or of the estate) that
// someone lives in on the day, the resident registered first among those living there, with the
// room's usable area. A room counts once, however many residents it has.
struct Household
{
    qint64 member = 0;
    qint64 room = 0;
    QString building;
    QString roomName;
    QString number;
    QString name;
    QVariant area;
};

QVector<Household> householdsOn(Connection& c, qint64 building, const QDate& day)
{
    // Moved out on the day itself still counts, as with every charge; moved in after it does not.
    QString sql = QStringLiteral(
        "SELECT m.ID, r.ID, b.CategoryName, r.SubCategoryName, m.\"编号\", m.\"名字\", r.BuyDay FROM "
        "tblMember m "
        "JOIN tblSubCategory r ON r.ID = m.SubCategoryID JOIN tblCategory b ON b.ID = r.CategoryID WHERE "
        "(m.\"迁出日期\" IS NULL OR m.\"迁出日期\" >= ?) AND (m.\"入住日期\" IS NULL OR m.\"入住日期\" < ?)");
    // Moved out on or after the day, and moved in before the following day, so both the move-out
    // day and the move-in day count.
    QVariantList params {DateText::toText(day), DateText::toText(day.addDays(1))};
    if (building) {
        sql += QStringLiteral(" AND r.CategoryID = ?");
        params << building;
    }
    sql += QStringLiteral(" ORDER BY b.ID, r.ID, m.ID");
    QVector<Household> out;
    const auto q = c.openCursor(sql, params);
    // Rows come by building, room, then member, so keeping the first row of each room keeps the
    // lowest member ID there.
    qint64 lastRoom = 0;
    while (q->next()) {
        const qint64 room = q->value(1).toLongLong();
        if (room == lastRoom)
            continue;
        lastRoom = room;
        out << Household {q->value(0).toLongLong(), room, Lookup::text(q->value(2)).trimmed(),
            Lookup::text(q->value(3)).trimmed(), Lookup::text(q->value(4)).trimmed(),
            Lookup::text(q->value(5)).trimmed(), q->value(6)};
    }
    return out;
}

// The households' own use of the item in the month, as their bills give it.
qint64 ownUse(clsCurrentDb& db, const Meter& meter, const QDate& month)
{
    // The building is matched by name for a building meter; an estate meter takes every building.
    const ChargeLedger::Scope scope
        = meter.building ? ChargeLedger::Scope::ofBuilding(meter.buildingName) : ChargeLedger::Scope::all();
    const QDate end = month.addMonths(1);
    qint64 sum = 0;
    ChargeLedger::walk(db, scope, [&](const ChargeDue& charge) {
        // Only charges inside the month, on the meter's read item, that are metered with a usable
        // quantity above 0 add to the sum.
        if (charge.day < month || charge.day >= end || charge.item.trimmed() != meter.readItemName)
            return;
        if (charge.charge.kind == ChargeAmount::Kind::Metered
            && charge.charge.quantity == ChargeAmount::Quantity::Ok && charge.charge.measure > 0)
            sum += qint64(charge.charge.measure);
    });
    return sum;
}

} // namespace

QString wholeEstate()
{
    return QStringLiteral("全小区");
}

QVector<Meter> all(clsCurrentDb& db)
{
    return meters(db, {}, {});
}

std::optional<Meter> find(clsCurrentDb& db, const QString& name)
{
    // The name is trimmed, as save stores it trimmed.
    const QVector<Meter> found = meters(db, QStringLiteral(" WHERE m.Name = ?"), {name.trimmed()});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QVector<Meter> ofBuilding(clsCurrentDb& db, qint64 building, qint64 readItem)
{
    // Returns the building's own meters together with estate-wide meters that read the given item.
    return meters(db,
        QStringLiteral(" WHERE (m.CategoryID = ? OR m.CategoryID IS NULL) AND m.ReadItemID = ?"),
        {building, readItem});
}

// Checks run in this order and the first failure's message comes back. An empty text means the
// meter may be saved.
QString refusal(clsCurrentDb& db, const Meter& meter)
{
    if (meter.name.trimmed().isEmpty())
        return QStringLiteral("请输入公摊表的名称!");
    if (!meter.item)
        return QStringLiteral("请选择公摊费用记入的收费项目!");
    if (!ChargeAmount::priceOf(meter.price))
        return QStringLiteral("请输入公摊表的单价!");
    if (meter.minusOwn && !meter.readItem)
        return QStringLiteral("要减去分户表用量,请选择分户表的收费项目!");
    if (meter.readItem && meter.readItem == meter.item)
        return QStringLiteral("公摊费用的收费项目不能与分户表的收费项目相同!");
    // Excludes the meter's own ID, so renaming a meter to its own name passes. A new meter has ID
    // 0.
    if (db.connection()
            .value(QStringLiteral("SELECT 1 FROM tblSharedMeter WHERE Name = ? AND ID <> ?"),
                {meter.name.trimmed(), meter.id})
            .isValid())
        return QStringLiteral("已经有名为“%1”的公摊表,请换一个名称!").arg(meter.name.trimmed());
    return {};
}

qint64 save(clsCurrentDb& db, const Meter& meter)
{
    clsCurrentDb::Transaction transaction(db);
    // The checks run inside the transaction, so the unique-name test and the write see the same
    // rows.
    const QString why = refusal(db, meter);
    if (!why.isEmpty())
        throw refused(db, why);
    const QVariantList values {meter.name.trimmed(), meter.building ? QVariant(meter.building) : QVariant(),
        meter.readItem ? QVariant(meter.readItem) : QVariant(), meter.item,
        ChargeAmount::priceOf(meter.price)->toDouble(), meter.unit.trimmed(),
        SharedCharges::storedBasis(meter.basis), meter.minusOwn ? 1 : 0, meter.note};
    qint64 id = meter.id;
    // ID 0 means a new meter, and the insert returns its new ID. An update that touches other than
    // one row means another workstation removed the meter.
    if (id == 0) {
        id = db.firstValue(
                   QStringLiteral(
                       "INSERT INTO tblSharedMeter (Name, CategoryID, ReadItemID, SubjectID, Price, "
                       "Unit, Basis, MinusOwn, Note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"),
                   values)
                 .toLongLong();
    } else if (db.connection().execute(
                   QStringLiteral(
                       "UPDATE tblSharedMeter SET Name = ?, CategoryID = ?, ReadItemID = ?, SubjectID = ?, "
                       "Price = ?, Unit = ?, Basis = ?, MinusOwn = ?, Note = ? WHERE ID = ?"),
                   values + QVariantList {id})
        != 1) {
        throw DbError(
            DbError::RowGone, QStringLiteral("这个公摊表刚被其他工作站删除。"), {}, db.databasePath());
    }
    transaction.commit();
    return id;
}

void remove(clsCurrentDb& db, qint64 meter)
{
    clsCurrentDb::Transaction transaction(db);
    Connection& c = db.connection();
    // A meter with any split stays. Otherwise its shares and readings go before the meter row.
    if (c.value(QStringLiteral("SELECT 1 FROM tblSharedSplit WHERE MeterID = ?"), {meter}).isValid())
        throw DbError(DbError::InUse, QStringLiteral("这个公摊表已经分摊过费用,不能删除。请先撤销它的分摊。"),
            {}, db.databasePath());
    c.execute(QStringLiteral("DELETE FROM tblSharedShare WHERE MeterID = ?"), {meter});
    c.execute(QStringLiteral("DELETE FROM tblSharedReading WHERE MeterID = ?"), {meter});
    c.execute(QStringLiteral("DELETE FROM tblSharedMeter WHERE ID = ?"), {meter});
    transaction.commit();
}

QHash<qint64, qint64> sharesOf(clsCurrentDb& db, qint64 meter)
{
    QHash<qint64, qint64> out;
    const auto q = db.connection().openCursor(
        QStringLiteral("SELECT SubCategoryID, Shares FROM tblSharedShare WHERE MeterID = ?"), {meter});
    while (q->next()) {
        qint64 value = 0;
        // Rows whose share does not read as a four-decimal fixed value are skipped.
        if (Numbers::storedFixed(q->value(1), 4, &value) == Numbers::Fixed::Ok)
            out.insert(q->value(0).toLongLong(), value);
    }
    return out;
}

void setShares(clsCurrentDb& db, qint64 meter, const QHash<qint64, qint64>& shares)
{
    clsCurrentDb::Transaction transaction(db);
    Connection& c = db.connection();
    // Replaces the meter's whole set of shares. Rooms left out, or given 0 or less, lose their
    // share. 12500 is stored as 1.25.
    c.execute(QStringLiteral("DELETE FROM tblSharedShare WHERE MeterID = ?"), {meter});
    for (auto it = shares.cbegin(); it != shares.cend(); ++it) {
        if (it.value() > 0)
            c.execute(QStringLiteral(
                          "INSERT INTO tblSharedShare (MeterID, SubCategoryID, Shares) VALUES (?, ?, ?)"),
                {meter, it.key(), double(it.value()) / 10000.0});
    }
    transaction.commit();
}

QVector<Reading> readingsOf(clsCurrentDb& db, qint64 meter)
{
    QVector<Reading> out;
    const auto q
        = db.connection().openCursor(QStringLiteral("SELECT ID, ReadOn, Reading, NewMeter FROM "
                                                    "tblSharedReading WHERE MeterID = ? ORDER BY ReadOn, ID"),
            {meter});
    while (q->next()) {
        Reading r;
        r.id = q->value(0).toLongLong();
        r.on = DateText::fromText(q->value(1).toString()).date();
        Numbers::storedFixed(q->value(2), 4, &r.value);
        r.newMeter = q->value(3).toLongLong() != 0;
        out << r;
    }
    return out;
}

void recordReading(clsCurrentDb& db, qint64 meter, const QDate& on, qint64 value, bool newMeter)
{
    clsCurrentDb::Transaction transaction(db);
    Connection& c = db.connection();
    // A closed month is refused first, then a removed meter, then a month already split.
    MonthClosing::require(c, on);
    if (!c.value(QStringLiteral("SELECT 1 FROM tblSharedMeter WHERE ID = ?"), {meter}).isValid())
        throw DbError(
            DbError::RowGone, QStringLiteral("这个公摊表刚被其他工作站删除。"), {}, db.databasePath());
    if (splitOf(c, meter, on))
        throw refused(db,
            QStringLiteral("%1的公摊费用已经分摊,不能再改读数。请先撤销这个月的分摊。").arg(monthText(on)));
    // One reading per month: any reading already in the month is deleted first, so recording again
    // replaces it.
    c.execute(QStringLiteral("DELETE FROM tblSharedReading WHERE MeterID = ? AND ReadOn >= ? AND ReadOn < ?"),
        {meter, DateText::monthStart(on), DateText::nextMonthStart(on)});
    c.execute(QStringLiteral(
                  "INSERT INTO tblSharedReading (MeterID, ReadOn, Reading, NewMeter, RecordedBy) VALUES (?, "
                  "?, ?, ?, ?)"),
        {meter, DateText::toText(on), double(value) / 10000.0, newMeter ? 1 : 0, c.workerName()});
    transaction.commit();
}

QString Preview::title() const
{
    return QStringLiteral("%1 %2 %3").arg(meter.name, meter.buildingName, monthText(month));
}

QStringList Preview::lines() const
{
    QStringList out;
    // The first line is the split's header as tab-separated fields, followed by one line per
    // share.
    out << QStringList {QStringLiteral("公摊表"), meter.name, meter.buildingName,
        ChargeLedger::monthKey(month), QStringLiteral("用量"), fixedText(net), meter.unit,
        QStringLiteral("单价"), price.text(), QStringLiteral("合计"), Numbers::money(total),
        SharedCharges::basisText(meter.basis), fixedText(basisTotal)}
               .join(u'\t');
    for (const Share& s : shares)
        out << QStringList {s.building, s.room, s.number, s.name, fixedText(s.basis),
            Numbers::money(s.amount)}
                   .join(u'\t');
    return out;
}

Preview preview(clsCurrentDb& db, const Meter& meter, const QDate& day)
{
    Connection& c = db.connection();
    Preview p;
    p.meter = meter;
    // Any day of the month selects that month, and the split is looked up by its first day.
    p.month = QDate(day.year(), day.month(), 1);
    p.split = splitOf(c, meter.id, p.month);
    // The title prefixes every problem text below.
    const QString where = p.title();

    // The month's reading, and the one before it that the use is measured from.
    const QVector<Reading> readings = readingsOf(db, meter.id);
    int at = -1;
    // Readings come sorted by date, so the last one inside the month is used.
    for (int i = 0; i < readings.size(); ++i) {
        if (readings[i].on >= p.month && readings[i].on < p.month.addMonths(1))
            at = i;
    }
    if (at < 0) {
        p.problem = QStringLiteral("%1没有读数,请先抄表。").arg(where);
        return p;
    }
    p.readOn = readings[at].on;
    p.reading = readings[at].value;
    // Use counts from the previous reading, unless this is the first reading or it is marked as a
    // new meter; then it counts from 0. A previous reading of 12000000 with this month's 13500000
    // gives a use of 1500000, that is 150 units.
    if (at > 0 && !readings[at].newMeter)
        p.previous = readings[at - 1].value;
    p.used = *p.reading - p.previous.value_or(0);
    if (p.used < 0) {
        p.problem = QStringLiteral("%1的读数 %2 低于上次读数 %3,如果换了新表请在抄表录入中确认。")
                        .arg(where, fixedText(*p.reading), fixedText(*p.previous));
        return p;
    }
    // Own use is subtracted only for meters set to subtract it. Otherwise own stays 0 and net
    // equals used.
    if (meter.minusOwn)
        p.own = ownUse(db, meter, p.month);
    p.net = p.used - p.own;
    if (p.net < 0) {
        p.problem
            = QStringLiteral("%1: 分户表用量合计 %2 %4 超过总表用量 %3 %4,剩余为负,不能分摊。请核对读数。")
                  .arg(where, fixedText(p.own), fixedText(p.used), meter.unit);
        return p;
    }
    const std::optional<Numbers::Decimal> price = ChargeAmount::priceOf(meter.price);
    if (!price) {
        p.problem = QStringLiteral("%1没有单价,不能分摊。").arg(where);
        return p;
    }
    p.price = *price;
    // The total is the net use priced. It comes back empty when the amount is out of range, which
    // stops the split.
    const std::optional<qint64> total = ChargeAmount::amountOf(ChargeAmount::Fixed(p.net), *price).cents();
    if (!total) {
        p.problem = QStringLiteral("%1的费用超出范围,不能分摊。").arg(where);
        return p;
    }
    p.total = *total;

    // Who shares it, and by what.
    const QHash<qint64, qint64> fixedShares
        = meter.basis == Basis::Shares ? sharesOf(db, meter.id) : QHash<qint64, qint64>();
    QVector<qint64> weights;
    // Households are taken on the reading day, not the first of the month.
    for (const Household& h : householdsOn(c, meter.building, p.readOn)) {
        Share s;
        s.member = h.member;
        s.building = h.building;
        s.room = h.roomName;
        s.number = h.number;
        s.name = h.name;
        switch (meter.basis) {
        case Basis::Area:
            // One room without a usable area stops the whole preview and leaves it with no shares.
            if (Numbers::storedFixed(h.area, 4, &s.basis) != Numbers::Fixed::Ok || s.basis <= 0) {
                p.problem = QStringLiteral("%1 %2没有登记使用面积,不能按面积分摊。请先在房间信息中填写。")
                                .arg(h.building, h.roomName);
                p.shares.clear();
                return p;
            }
            break;
        case Basis::Equal:
            // 10000 is one at four decimals, so every household weighs the same.
            s.basis = 10000;
            break;
        case Basis::Shares:
            s.basis = fixedShares.value(h.room);
            if (s.basis <= 0)
                continue; // a room without a share takes no part
            break;
        }
        p.basisTotal += s.basis;
        weights << s.basis;
        p.shares << s;
    }
    // Reached when nobody lives in scope, or when no room holds a share under the Shares basis.
    if (p.shares.isEmpty()) {
        p.problem = QStringLiteral("%1: 抄表日期 %2 没有可以分摊的住户。")
                        .arg(where, p.readOn.toString(QStringLiteral("yyyy-MM-dd")));
        return p;
    }
    // Amounts line up with p.shares by index. Their sum is exactly p.total.
    const QVector<qint64> amounts = SharedCharges::divide(p.total, weights);
    for (int i = 0; i < p.shares.size(); ++i)
        p.shares[i].amount = amounts.value(i);
    // The closed-month problem is set last, so the preview still carries every amount to show.
    if (MonthClosing::isClosed(c, p.readOn))
        p.problem = MonthClosing::refusalText(p.readOn);
    return p;
}

Recorded record(clsCurrentDb& db, const Meter& meter, const QDate& day, const QString& collector)
{
    Recorded result;
    clsCurrentDb::Transaction transaction(db);
    Connection& c = db.connection();
    // Worked out again inside the transaction: the readings and the households are as they are now.
    result.preview = preview(db, meter, day);
    const Preview& p = result.preview;
    if (p.split) {
        result.outcome = Outcome::AlreadySplit;
        return result;
    }
    if (!p.ok()) {
        result.outcome = Outcome::Refused;
        return result;
    }
    // A closed month throws here instead of returning an outcome.
    MonthClosing::require(c, p.readOn);
    const QString now = DateText::toText(QDateTime::currentDateTime());
    // Another workstation may have split the month since this one looked: the key lets the first
    // in and the second finds its row taken.
    const QVariant inserted = db.firstValue(
        QStringLiteral(
            "INSERT INTO tblSharedSplit (MeterID, Month, ReadOn, MeterName, Place, Unit, Used, Price, Basis, "
            "BasisTotal, Total, RecordedAt, RecordedBy) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (MeterID, Month) DO NOTHING RETURNING ID"),
        {meter.id, ChargeLedger::monthKey(p.month), DateText::toText(p.readOn), meter.name,
            meter.buildingName, meter.unit, fixedText(p.net), p.price.text(),
            SharedCharges::storedBasis(meter.basis),
            meter.basis == Basis::Equal ? QString::number(p.shares.size()) : fixedText(p.basisTotal), p.total,
            now, c.workerName()});
    if (!inserted.isValid() || inserted.isNull()) {
        result.outcome = Outcome::AlreadySplit;
        return result;
    }
    const qint64 split = inserted.toLongLong();
    QList<Balances::Written> written;
    for (const Share& s : p.shares) {
        // A share of zero fen gets neither a charge nor a tblSharedCharge row.
        if (s.amount == 0)
            continue; // nothing to bill
        // The share is the charge's fixed amount: the statement's "固定值" at that price.
        const qint64 charge
            = db.firstValue(QStringLiteral(
                                "INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, \"收款人\", "
                                "\"单价\", NewMeter) VALUES (?, ?, -1, ?, ?, ?, 0) RETURNING ID"),
                    {s.member, meter.item, DateText::toText(p.readOn), collector, double(s.amount) / 100.0})
                  .toLongLong();
        c.execute(QStringLiteral(
                      "INSERT INTO tblSharedCharge (AccountID, SplitID, MemberID, Basis, Amount) VALUES (?, "
                      "?, ?, ?, ?)"),
            {charge, split, s.member, meter.basis == Basis::Equal ? QStringLiteral("1") : fixedText(s.basis),
                s.amount});
        written << Balances::Written {s.member, meter.item, p.readOn};
    }
    // Balances are updated once, for all the charges written, after every row is in.
    Balances::afterCharges(db, written, QDate::currentDate());
    transaction.commit();
    // The new split's ID goes back to the caller on the returned preview.
    result.preview.split = split;
    result.outcome = Outcome::Recorded;
    return result;
}

bool undo(clsCurrentDb& db, const Meter& meter, const QDate& day)
{
    clsCurrentDb::Transaction transaction(db);
    Connection& c = db.connection();
    const QDate month(day.year(), day.month(), 1);
    const qint64 split = splitOf(c, meter.id, month);
    // Returns false when the month has no split, and nothing is changed.
    if (!split)
        return false;
    const QDate readOn = DateText::fromText(
        c.value(QStringLiteral("SELECT ReadOn FROM tblSharedSplit WHERE ID = ?"), {split}).toString())
                             .date();
    // The closed-month check uses the split's recorded reading day and runs before anything is
    // deleted.
    MonthClosing::require(c, readOn);
    QVariantList charges;
    QList<qint64> members;
    {
        const auto q = c.openCursor(
            QStringLiteral(
                "SELECT AccountID, MemberID FROM tblSharedCharge WHERE SplitID = ? ORDER BY AccountID"),
            {split});
        while (q->next()) {
            charges << q->value(0).toLongLong();
            // Members are collected once each, in charge order, for the balance pass below.
            if (!members.contains(q->value(1).toLongLong()))
                members << q->value(1).toLongLong();
        }
    }
    // The split lets go of its charges first, so that only what else holds on to them counts: a
    // charge money was taken for stays, and with it the whole split.
    c.execute(QStringLiteral("DELETE FROM tblSharedCharge WHERE SplitID = ?"), {split});
    DeleteRules::requireFree(c, QStringLiteral("tblAccount"), charges);
    for (const QVariant& charge : charges)
        c.execute(QStringLiteral("DELETE FROM tblAccount WHERE ID = ?"), {charge});
    c.execute(QStringLiteral("DELETE FROM tblSharedSplit WHERE ID = ?"), {split});
    // Each resident whose charges were removed has their balance reconciled as of today.
    for (qint64 member : members)
        Balances::reconcile(db, member, QDate::currentDate(), true);
    transaction.commit();
    return true;
}

QStringList splitMonths(clsCurrentDb& db, qint64 meter)
{
    QStringList out;
    const auto q = db.connection().openCursor(
        QStringLiteral("SELECT Month FROM tblSharedSplit WHERE MeterID = ? ORDER BY Month DESC"), {meter});
    while (q->next())
        out << q->value(0).toString();
    return out;
}

} // namespace SharedMeters
