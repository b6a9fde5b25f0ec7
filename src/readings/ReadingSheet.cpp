/*
 * Builds a month's reading sheet for one charge item, checks each row, and saves the rows that are
 * ready. A sheet comes either from a building's rooms (forBuilding) or from lines matched to
 * households (forPlaces). Both read a Directory once and then call loadHistory, which chains each
 * resident's earlier charges so that the previous reading and a six-month use total are known.
 * check derives a row's state from its place, entry and confirmation each time it is asked. note,
 * counts and save all call check rather than keeping its result. save runs ready household rows
 * through FeeEntry's checker as one batch, then records shared meters one by one.
 */
#include "ReadingSheet.h"

#include <DateText.h>
#include <DbError.h>
#include <Lookup.h>
#include <Recordset.h>
#include <SharedMeters.h>
#include <clsCurrentDb.h>

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>

namespace {

using ChargeAmount::Fixed;

// Names are compared as the database compares its text columns: letter case aside.
QString nameKey(const QString& name)
{
    // Only ASCII letters are lowered and every other character is kept, so "A栋" becomes "a栋".
    QString key = name;
    for (QChar& c : key) {
        if (c.unicode() < 128)
            c = c.toLower();
    }
    return key;
}

QString fixedText(Fixed value)
{
    QString out;
    ChargeAmount::appendFixed(out, value);
    return out;
}

QString periodText(const QString& storedDate)
{
    // A stored date that does not read as a valid day gives empty text rather than a bogus period.
    const QDate day = DateText::fromText(storedDate).date();
    if (!day.isValid())
        return {};
    return QStringLiteral("%1年 %2月").arg(day.year()).arg(day.month());
}

struct Resident
{
    qlonglong id = 0;
    QString name;
    QString number;
};

struct Room
{
    qlonglong id = 0;
    qlonglong building = 0;
    QString name;
    QString area;
    QList<Resident> residents; // on the charge date, in the order they were registered
};

// The estate's buildings and rooms and who lives where on the charge date, read once, so that a
// sheet of thousands of lines is matched without a statement per line.
class Directory
{
public:
    // Every building, or only the one with that key.
    Directory(const QDate& date, qlonglong onlyBuilding)
    {
        // Buildings, rooms and residents are read in that order. A resident is attached only to a
        // room already read, so one whose room lies outside the chosen building is dropped.
        clsCurrentDb& db = clsCurrentDb::shared();
        // A key of 0 selects every building, so no building with id 0 can be read alone.
        const QString where = onlyBuilding ? QStringLiteral(" WHERE ID = ?") : QString();
        const QVariantList key = onlyBuilding ? QVariantList {onlyBuilding} : QVariantList {};
        RecordsetPtr rs = db.OpenRecordset(
            QStringLiteral("SELECT ID, CategoryName FROM tblCategory") + where + " ORDER BY ID", key);
        for (; !rs->isEOF(); rs->MoveNext()) {
            const qlonglong id = rs->value(0).toLongLong();
            m_buildingNames.insert(id, Lookup::text(rs->value(1)));
            // Building names can repeat, so a name key maps to a list of ids.
            m_buildings[nameKey(Lookup::text(rs->value(1)))] << id;
        }
        const QString inBuilding = onlyBuilding ? QStringLiteral(" WHERE CategoryID = ?") : QString();
        rs = db.OpenRecordset(
            QStringLiteral("SELECT ID, CategoryID, SubCategoryName, BuyDay FROM tblSubCategory") + inBuilding
                + " ORDER BY ID",
            key);
        for (; !rs->isEOF(); rs->MoveNext()) {
            Room room;
            room.id = rs->value(0).toLongLong();
            room.building = rs->value(1).toLongLong();
            room.name = Lookup::text(rs->value(2));
            room.area = Lookup::text(rs->value(3)).trimmed();
            m_order << room.id;
            m_roomsByName[qMakePair(room.building, nameKey(room.name))] << room.id;
            m_rooms.insert(room.id, room);
        }
        // Moved out on the day itself still counts: the resident lived there that day.
        rs = db.OpenRecordset(
            QStringLiteral(
                "SELECT m.ID, m.\"名字\", m.\"编号\", m.SubCategoryID FROM tblMember m JOIN tblSubCategory r "
                "ON m.SubCategoryID = r.ID WHERE (m.\"迁出日期\" IS NULL OR m.\"迁出日期\" >= ?)")
                + (onlyBuilding ? QStringLiteral(" AND r.CategoryID = ?") : QString()) + " ORDER BY m.ID",
            QVariantList {DateText::toText(date)} + key);
        // Residents arrive in member id order, so each room's list keeps that order, and placeIn
        // takes the lowest id as the household.
        for (; !rs->isEOF(); rs->MoveNext()) {
            auto room = m_rooms.find(rs->value(3).toLongLong());
            if (room != m_rooms.end())
                room->residents << Resident {
                    rs->value(0).toLongLong(), Lookup::text(rs->value(1)), Lookup::text(rs->value(2))};
        }
    }

    const QList<qlonglong>& roomOrder() const { return m_order; }
    // The pointer points into m_rooms and is valid only while the Directory lives.
    const Room* room(qlonglong id) const
    {
        auto it = m_rooms.constFind(id);
        return it == m_rooms.constEnd() ? nullptr : &*it;
    }
    // Every room of that number in the building(s) of that number: old data can hold two.
    QList<qlonglong> rooms(const QString& building, const QString& name) const
    {
        QList<qlonglong> found;
        for (qlonglong b : m_buildings.value(nameKey(building)))
            found << m_roomsByName.value(qMakePair(b, nameKey(name)));
        return found;
    }
    QString buildingName(qlonglong id) const { return m_buildingNames.value(id); }

private:
    QHash<QString, QList<qlonglong>> m_buildings;
    QHash<qlonglong, QString> m_buildingNames;
    QHash<qlonglong, Room> m_rooms;
    QHash<QPair<qlonglong, QString>, QList<qlonglong>> m_roomsByName;
    QList<qlonglong> m_order;
};

// The registered owners by number. A number names one resident; old data can hold two of one
// number, which are never guessed between.
struct Owner
{
    qlonglong id = 0;
    qlonglong room = 0;
    QString name;
    QString movedOut;
};

// Every member with a number is read, moved out or not; the caller judges the moving-out date. The
// key is the trimmed, ASCII-lowered number, so "a01" and "A01 " fall together.
QHash<QString, QList<Owner>> ownersByNumber()
{
    QHash<QString, QList<Owner>> owners;
    RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(
        QStringLiteral("SELECT ID, \"编号\", SubCategoryID, \"迁出日期\", \"名字\" FROM tblMember WHERE \"编号\" IS "
                       "NOT NULL ORDER BY ID"));
    for (; !rs->isEOF(); rs->MoveNext()) {
        owners[nameKey(Lookup::text(rs->value(1)).trimmed())] << Owner {rs->value(0).toLongLong(),
            rs->value(2).toLongLong(), Lookup::text(rs->value(4)), Lookup::text(rs->value(3))};
    }
    return owners;
}

void placeIn(ReadingRow& row, const Room& room, const Directory& directory)
{
    // An empty room is Vacant and gets no member. Otherwise the room's first resident becomes the
    // row's household, and residents records how many there were so that note can mention the
    // others.
    row.roomId = room.id;
    row.buildingId = room.building;
    row.building = directory.buildingName(room.building);
    row.room = room.name;
    row.area = room.area;
    row.residents = int(room.residents.size());
    if (room.residents.isEmpty()) {
        row.place = ReadingPlace::Vacant;
        return;
    }
    row.place = ReadingPlace::Found;
    row.memberId = room.residents.first().id;
    row.memberName = room.residents.first().name;
    row.ownerNumber = room.residents.first().number;
}

} // namespace

ReadingSheet::ReadingSheet(const ReadingItem& item, const QDate& date)
    : m_item(item)
    , m_date(date)
{
}

std::optional<ReadingSheet> ReadingSheet::forBuilding(
    const ReadingItem& item, const QDate& date, const QString& building)
{
    // An empty key from FeeEntry::buildingId gives no sheet at all.
    const QString key = FeeEntry::buildingId(building);
    if (key.isEmpty())
        return std::nullopt;
    ReadingSheet sheet(item, date);
    const Directory directory(date, key.toLongLong());
    for (qlonglong id : directory.roomOrder()) {
        ReadingRow row;
        placeIn(row, *directory.room(id), directory);
        // The room's area is the month's quantity of an area item, until the clerk types another.
        if (item.kind == ReadingItem::Kind::Area && FeeEntry::readCount(true, row.area).value)
            row.entry = row.area;
        sheet.m_rows << row;
    }
    // Shared meter rows are added after the history is loaded. They carry no member, so
    // loadHistory would skip them anyway; their earlier readings come from SharedMeters instead.
    sheet.loadHistory();
    if (item.kind == ReadingItem::Kind::Metered)
        sheet.addSharedMeters(key.toLongLong());
    return sheet;
}

// The shared meters read with the item, after the rooms, with their readings before the month
// chained as a household's charges are.
void ReadingSheet::addSharedMeters(qlonglong building)
{
    clsCurrentDb& db = clsCurrentDb::shared();
    const QDate monthStart(m_date.year(), m_date.month(), 1);
    const QDate nextMonth = monthStart.addMonths(1);
    const QDate sixMonthsBefore = monthStart.addMonths(-6);
    // Month limits here are QDates, and the loop stops at the first reading on or after the next
    // month's start.
    for (const SharedMeters::Meter& meter : SharedMeters::ofBuilding(db, building, m_item.id)) {
        ReadingRow row;
        row.building = meter.buildingName;
        row.room = meter.name;
        row.memberName = QStringLiteral("公摊表");
        row.place = ReadingPlace::Found;
        row.buildingId = meter.building;
        row.sharedMeter = meter.id;
        row.sharedPrice = meter.price;
        for (const SharedMeters::Reading& r : SharedMeters::readingsOf(db, meter.id)) {
            const QString quantity = fixedText(r.value);
            if (r.on >= nextMonth)
                break;
            if (r.on >= monthStart) {
                // A reading within the month is not chained. Its id marks the row as already read
                // this month, and the last such quantity is kept for the messages in check and
                // note.
                row.monthCharges << r.id;
                row.monthQuantity = quantity;
                continue;
            }
            // Earlier readings build the chain at the meter's own price, and their new-meter mark
            // is passed along with each reading.
            const ChargeAmount::Charge charge
                = row.chain.add(quantity, m_item.chargeType, meter.price, r.newMeter);
            if (charge.movesChain)
                row.previousPeriod = QStringLiteral("%1年 %2月").arg(r.on.year()).arg(r.on.month());
            // Only accepted quantities from the last six months count toward the use total, and
            // the first of a chain is left out.
            if (r.on >= sixMonthsBefore && charge.quantity == ChargeAmount::Quantity::Ok
                && !charge.firstOfChain) {
                row.usedSum += charge.measure;
                ++row.usedMonths;
            }
        }
        m_rows << row;
    }
}

ReadingSheet ReadingSheet::forPlaces(
    const ReadingItem& item, const QDate& date, const QList<ReadingRow>& rows)
{
    ReadingSheet sheet(item, date);
    const Directory directory(date, 0);
    QHash<QString, QList<Owner>> owners;
    bool ownersRead = false;
    QHash<qlonglong, int> firstOfRoom; // room → index of the first row naming it
    // Each row is a copy that is filled in and then appended, so the caller's rows are not
    // changed.
    for (ReadingRow row : rows) {
        // A row is matched by place when either the building or the room has any text.
        const bool byPlace = !row.building.trimmed().isEmpty() || !row.room.trimmed().isEmpty();
        const QString number = row.ownerNumber.trimmed();
        const Room* room = nullptr;
        const Room* claimed = nullptr; // the room the line names, for lines naming one room twice
        // The key a row gives finds exactly one household or none: an owner number names one
        // resident, a building and room one room; two of either are refused, never guessed.
        if (!number.isEmpty()) {
            // Owners are read only when some row gives a number, and then only once.
            if (!ownersRead) {
                owners = ownersByNumber();
                ownersRead = true;
            }
            const QList<Owner> named = owners.value(nameKey(number));
            if (named.isEmpty()) {
                row.place = ReadingPlace::NoOwner;
            } else if (named.size() > 1) {
                row.place = ReadingPlace::AmbiguousOwner;
                QStringList who;
                for (const Owner& o : named) {
                    const Room* at = directory.room(o.room);
                    who << (at ? directory.buildingName(at->building) + QLatin1Char(' ') + at->name + QLatin1Char(' ')
                               : QString())
                            + o.name.trimmed();
                }
                row.placeDetail = QStringLiteral("业主编号%1有 %2 位住户(%3),无法确定是哪一位。请先在住户信息中改正编号。")
                                      .arg(number)
                                      .arg(named.size())
                                      .arg(who.join(QStringLiteral(";")));
            } else if (!named.first().movedOut.isEmpty() && named.first().movedOut < DateText::toText(date)) {
                row.place = ReadingPlace::OwnerMovedOut;
            } else if (!(room = directory.room(named.first().room))) {
                row.place = ReadingPlace::OwnerWithoutRoom;
            } else if (byPlace
                && (nameKey(directory.buildingName(room->building).trimmed()) != nameKey(row.building.trimmed())
                    || nameKey(room->name.trimmed()) != nameKey(row.room.trimmed()))) {
                // The sheet names a room, and the owner lives in another: the room named is still
                // claimed by the line, so that another reading for it is not taken either.
                room = nullptr;
                row.place = ReadingPlace::OwnerElsewhere;
                const QList<qlonglong> found = directory.rooms(row.building.trimmed(), row.room.trimmed());
                if (found.size() == 1)
                    claimed = directory.room(found.first());
            }
            // placeIn would take the room's first resident, so the member is then set to the owner
            // the number named. The typed number is replaced by that resident's registered form,
            // so "a01" is saved as "A01" when that is how it is stored.
            if (room) {
                placeIn(row, *room, directory);
                row.memberId = named.first().id;
                row.memberName = named.first().name;
                row.ownerNumber = number;
                for (const Resident& r : room->residents) {
                    if (r.id == named.first().id)
                        row.ownerNumber = r.number;
                }
            }
        } else if (byPlace) {
            const QList<qlonglong> found = directory.rooms(row.building.trimmed(), row.room.trimmed());
            if (found.isEmpty()) {
                row.place = ReadingPlace::NoRoom;
            } else if (found.size() > 1) {
                row.place = ReadingPlace::AmbiguousRoom;
                row.placeDetail = FeeEntry::ambiguousRoomText(row.building, row.room, found, true);
            } else {
                room = directory.room(found.first());
                placeIn(row, *room, directory);
            }
        } else {
            row.place = ReadingPlace::NoPlace;
        }
        // A room found by number or by place is claimed. A line refused as OwnerElsewhere still
        // claims the room it names, as long as that name finds exactly one room.
        if (room)
            claimed = room;
        if (claimed) {
            // When three lines name one room, the first points to the second line, while the
            // second and third both point to the first. A rejected earlier line, such as
            // OwnerElsewhere, keeps its own reason instead of becoming Duplicate.
            const auto first = firstOfRoom.constFind(claimed->id);
            if (first != firstOfRoom.constEnd()) {
                // Two readings for one room: which is right is the clerk's to say, never ours.
                ReadingRow& earlier = sheet.m_rows[*first];
                if (earlier.place == ReadingPlace::Found || earlier.place == ReadingPlace::Vacant) {
                    earlier.place = ReadingPlace::Duplicate;
                    earlier.duplicateLine = row.line;
                }
                row.place = ReadingPlace::Duplicate;
                row.duplicateLine = earlier.line;
            } else {
                // The index stored is the one the row will take once it is appended below.
                firstOfRoom.insert(claimed->id, int(sheet.m_rows.size()));
            }
        }
        sheet.m_rows << row;
    }
    sheet.loadHistory();
    return sheet;
}

// Reads the item's charges of the rows' residents up to the end of the month, building by
// building, and chains them per resident in date order as the statement does.
void ReadingSheet::loadHistory()
{
    QHash<qlonglong, int> rowOfMember;
    QSet<qlonglong> buildings;
    // A row takes history only if it has a member and is Found or Duplicate. When two rows name
    // one member, the later row's index wins.
    for (int i = 0; i < m_rows.size(); ++i) {
        const ReadingRow& row = m_rows[i];
        if (row.memberId && (row.place == ReadingPlace::Found || row.place == ReadingPlace::Duplicate)) {
            rowOfMember.insert(row.memberId, i);
            buildings.insert(row.buildingId);
        }
    }
    const QString monthStart = DateText::monthStart(m_date);
    const QString sixMonthsBefore = DateText::monthStart(m_date.addMonths(-6));
    QList<qlonglong> ordered(buildings.cbegin(), buildings.cend());
    std::sort(ordered.begin(), ordered.end());
    // There is one statement per building, in ascending id order. Rows are ordered by member, date
    // and id, so each resident's chain grows in date order.
    for (qlonglong building : ordered) {
        RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(
            QStringLiteral("SELECT a.MemberID, a.ID, a.isCount, a.isDate, a.NewMeter FROM tblAccount a JOIN "
                           "tblMember m ON a.MemberID = m.ID JOIN tblSubCategory r ON m.SubCategoryID = r.ID "
                           "WHERE r.CategoryID = ? AND a.SubjectID = ? AND a.isDate < ? ORDER BY a.MemberID, "
                           "a.isDate, a.ID"),
            {building, m_item.id, DateText::nextMonthStart(m_date)});
        // The mark of a new meter is a column the program keeps for itself.
        const int newMeter = rs->internalColumn(QStringLiteral("NewMeter"));
        // Rows are read by their stored index, and the quantity passes through storedQuantity
        // before use.
        const int total = rs->RecordCount();
        for (int r = 0; r < total; ++r) {
            const auto found = rowOfMember.constFind(rs->storedValueAt(r, 0).toLongLong());
            if (found == rowOfMember.constEnd())
                continue;
            ReadingRow& row = m_rows[*found];
            const QString date = rs->storedValueAt(r, 3).toString();
            const QVariant quantity = ChargeAmount::storedQuantity(rs->storedValueAt(r, 2));
            // A charge from this month is not chained. Its id and quantity mark the row as already
            // charged, which check, note and save then act on.
            if (date >= monthStart) {
                row.monthCharges << rs->storedValueAt(r, 1).toLongLong();
                row.monthQuantity = Lookup::text(quantity);
                continue;
            }
            const ChargeAmount::Charge charge = row.chain.add(quantity, m_item.chargeType, m_item.price,
                ChargeAmount::isNewMeter(rs->internalValueAt(r, newMeter)));
            // When a charge does not move the chain and the chain is left with no previous
            // reading, the period is cleared so that no stale period sits beside an empty reading.
            if (charge.movesChain)
                row.previousPeriod = periodText(date);
            else if (!row.chain.previous())
                row.previousPeriod.clear();
            // Only metered charges from the last six months with an accepted quantity, and not the
            // first of a chain, feed the use total behind the outlier test.
            if (date >= sixMonthsBefore && charge.kind == ChargeAmount::Kind::Metered
                && charge.quantity == ChargeAmount::Quantity::Ok && !charge.firstOfChain) {
                row.usedSum += charge.measure;
                ++row.usedMonths;
            }
        }
    }
}

void ReadingSheet::setEntry(int index, const QString& text)
{
    m_rows[index].entry = text;
}

void ReadingSheet::setConfirmed(int index, bool confirmed)
{
    m_rows[index].confirmed = confirmed;
}

QString ReadingSheet::previousReading(int index) const
{
    // When the chain holds no previous reading, the text is empty and the Previous column shows
    // nothing.
    const std::optional<qint64> previous = m_rows[index].chain.previous();
    return previous ? fixedText(*previous) : QString();
}

QString ReadingSheet::placeText(const ReadingRow& row)
{
    // Found gives empty text. The two ambiguous places return the detail written when the row was
    // matched, which names every candidate.
    switch (row.place) {
    case ReadingPlace::Found:
        return {};
    case ReadingPlace::Vacant:
        return QStringLiteral("房间没有住户");
    case ReadingPlace::NoPlace:
        return QStringLiteral("没有楼号和房间号,也没有业主编号");
    case ReadingPlace::NoRoom:
        return QStringLiteral("找不到%1的%2房间").arg(row.building.trimmed(), row.room.trimmed());
    case ReadingPlace::NoOwner:
        return QStringLiteral("找不到业主编号为%1的住户").arg(row.ownerNumber.trimmed());
    case ReadingPlace::OwnerWithoutRoom:
        return QStringLiteral("业主编号%1的住户没有登记房间").arg(row.ownerNumber.trimmed());
    case ReadingPlace::OwnerMovedOut:
        return QStringLiteral("业主编号%1的住户在收费日期前已迁出").arg(row.ownerNumber.trimmed());
    case ReadingPlace::OwnerElsewhere:
        return QStringLiteral("业主编号%1的住户不住在这个房间").arg(row.ownerNumber.trimmed());
    case ReadingPlace::Duplicate:
        return QStringLiteral("与第 %1 行是同一个房间,不知道哪个读数是对的").arg(row.duplicateLine);
    case ReadingPlace::AmbiguousRoom:
    case ReadingPlace::AmbiguousOwner:
        return row.placeDetail;
    }
    return {};
}

ReadingCheck ReadingSheet::check(int index) const
{
    const ReadingRow& row = m_rows[index];
    ReadingCheck c;
    c.charged = !row.monthCharges.isEmpty();
    const bool fixed = m_item.kind == ReadingItem::Kind::Fixed;
    const QString entry = row.entry.trimmed();
    if (row.place != ReadingPlace::Found && row.place != ReadingPlace::Vacant) {
        c.state = ReadingCheck::State::Refused;
        c.reason = placeText(row);
        return c;
    }
    if (!fixed && entry.isEmpty()) {
        c.state = ReadingCheck::State::Skipped;
        const QString what
            = m_item.kind == ReadingItem::Kind::Area ? QStringLiteral("面积") : QStringLiteral("读数");
        // The reason for a skip is chosen in turn: an empty room's own text, then a note that the
        // month is already charged or read along with its quantity, then just that nothing was
        // typed.
        c.reason = row.place == ReadingPlace::Vacant ? placeText(row)
            : c.charged
            ? (row.sharedMeter ? QStringLiteral("本月已抄表(%1),没有输入新的读数").arg(row.monthQuantity)
                               : QStringLiteral("本月已收费(%1),没有输入新的").arg(row.monthQuantity) + what)
            : QStringLiteral("没有输入") + what;
        return c;
    }
    if (row.place == ReadingPlace::Vacant) {
        // A household is charged, never an empty room; a sheet's reading for one is a mistake.
        c.state = fixed ? ReadingCheck::State::Skipped : ReadingCheck::State::Refused;
        c.reason = placeText(row);
        return c;
    }
    ChargeAmount::Chain chain = row.chain;
    const QVariant price = row.sharedMeter ? row.sharedPrice : m_item.price;
    if (fixed) {
        // A fixed item is charged its price as "固定值" whatever the entry holds. When the month is
        // already charged, the row is skipped with that quantity in the reason.
        c.charge = chain.add(QStringLiteral("固定值"), m_item.chargeType, price);
        // A household charged its fixed amount this month already is not charged again: another
        // press charges only those still to charge, a new resident's say.
        if (c.charged) {
            c.state = ReadingCheck::State::Skipped;
            c.reason = QStringLiteral("本月已收费(%1)").arg(row.monthQuantity);
        }
        return c;
    }
    // A count that fails FeeEntry's reading is refused with fee entry's own message, so the sheet
    // and the fee form word the refusal the same way.
    const FeeEntry::Count count = FeeEntry::readCount(true, entry);
    if (count.problem != FeeEntry::Problem::None) {
        c.state = ReadingCheck::State::Refused;
        FeeEntry::Checked refused;
        refused.problem = count.problem;
        refused.countRefusal = count.refusal;
        c.reason = FeeEntry::message(refused);
        return c;
    }
    // The number the count check took, in the form the charge keeps it: a count is taken with at
    // most four decimals, so it is exact in ten-thousandths.
    const QString number = count.value->text();
    const bool metered = m_item.kind == ReadingItem::Kind::Metered;
    // The value is in ten-thousandths: "12.5" becomes 125000.
    const qint64 value = *count.value->scaled(4);
    // Only a metered item with a previous reading can be lower. For example, an entry of 120 after
    // a previous 150 compares 1200000 < 1500000.
    c.lower = metered && chain.previous() && value < *chain.previous();
    // The lower reading is charged as a new meter only once the clerk has ticked it.
    c.newMeter = c.lower && row.confirmed;
    c.charge = chain.add(number, m_item.chargeType, price, c.newMeter);
    // A lower reading is judged as the new meter's it would be, so that the clerk hears of both
    // before confirming.
    const Fixed used = c.lower ? Fixed(value) : c.charge->measure;
    if (metered && row.usedMonths > 0 && used > 0) {
        // More than three times the average of the months before: used > 3 × sum / n.
        c.outlier = used * row.usedMonths > 3 * row.usedSum;
    }
    // An area item bills whatever area is given: one that is not the area the room is registered
    // with is more likely a slip (a reading typed in the wrong column) than a new measurement.
    const std::optional<Numbers::Decimal> registered
        = m_item.kind == ReadingItem::Kind::Area ? FeeEntry::readCount(true, row.area).value : std::nullopt;
    // Both sides are compared in ten-thousandths, so "80.50" and "80.5" are not different.
    c.areaDiffers = registered && value != *registered->scaled(4);
    // Once the row is confirmed, no reason is written and the state stays as the check began. The
    // new-meter mark and the outlier flag remain for note to report.
    if (c.needsConfirming() && !row.confirmed) {
        c.state = ReadingCheck::State::Unconfirmed;
        QStringList why;
        if (c.areaDiffers)
            why << QStringLiteral("面积 %1 与房间的使用面积 %2 不同,请核对后确认").arg(number, row.area);
        if (c.lower)
            why << QStringLiteral("读数低于上次读数 %1,如果换了新表请确认").arg(previousReading(index));
        if (c.outlier && c.lower)
            why << QStringLiteral("按新表计算的用量也超过近六个月平均用量的三倍,请核对");
        else if (c.outlier)
            why << QStringLiteral("用量超过近六个月平均用量的三倍,请核对后确认");
        c.reason = why.join(QStringLiteral(";"));
    }
    return c;
}

QString ReadingSheet::note(int index) const
{
    const ReadingRow& row = m_rows[index];
    const ReadingCheck c = check(index);
    QStringList parts;
    // The reason is repeated only for a row that is not ready. A ready row instead reports what
    // its confirmation accepted.
    if (c.state != ReadingCheck::State::Ready && !c.reason.isEmpty())
        parts << c.reason;
    if (c.state == ReadingCheck::State::Ready && c.newMeter)
        parts << QStringLiteral("按换新表录入,从新表读数起算");
    if (c.state == ReadingCheck::State::Ready && c.outlier)
        parts << QStringLiteral("用量异常,已确认");
    // A shared meter speaks of a reading and always warns that save will ask. A household charged
    // this month says so, and adds that save will ask only when the row is ready.
    if (c.charged && c.state != ReadingCheck::State::Skipped && row.sharedMeter) {
        parts << QStringLiteral("本月已抄表(%1),保存时询问是否替换").arg(row.monthQuantity);
    } else if (c.charged && c.state != ReadingCheck::State::Skipped) {
        parts << QStringLiteral("本月已收费(%1)").arg(row.monthQuantity)
                + (c.state == ReadingCheck::State::Ready ? QStringLiteral(",保存时询问是否覆盖") : QString());
    }
    // When a room has several residents, the note says whose name the charge goes under.
    if (row.residents > 1)
        parts << QStringLiteral("房间有 %1 位住户,记在%2名下").arg(row.residents).arg(row.memberName);
    return parts.join(QStringLiteral(";"));
}

ReadingSheet::Counts ReadingSheet::counts() const
{
    Counts counts;
    for (int i = 0; i < m_rows.size(); ++i) {
        const ReadingCheck c = check(i);
        switch (c.state) {
        case ReadingCheck::State::Ready:
            ++counts.ready;
            // charged counts ready rows that already have a charge this month: the ones save will
            // ask about.
            if (c.charged)
                ++counts.charged;
            break;
        case ReadingCheck::State::Skipped:
            ++counts.skipped;
            break;
        case ReadingCheck::State::Refused:
            ++counts.refused;
            break;
        case ReadingCheck::State::Unconfirmed:
            ++counts.unconfirmed;
            break;
        }
    }
    return counts;
}

ReadingSheet::Saved ReadingSheet::save(const SaveOptions& options) const
{
    Saved saved;
    // Every row starts as Skipped with no reason, and only the steps below raise it.
    saved.rows.fill(RowResult::Skipped, m_rows.size());
    saved.reasons.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        saved.reasons << QString();

    // Every row through fee entry's own checks, the resident of the day and the count included:
    // the register may have changed since the rows were read.
    FeeEntry::Checker checker;
    QList<FeeEntry::Charge> charges;
    QVector<int> rowOfCharge;
    QVector<int> sharedRows;
    const bool fixed = m_item.kind == ReadingItem::Kind::Fixed;
    for (int i = 0; i < m_rows.size(); ++i) {
        const ReadingRow& row = m_rows[i];
        // Each row is checked again here rather than trusting what the grid last showed.
        const ReadingCheck c = check(i);
        switch (c.state) {
        case ReadingCheck::State::Ready:
            break;
        case ReadingCheck::State::Skipped:
            saved.rows[i] = RowResult::Skipped;
            saved.reasons[i] = c.reason;
            continue;
        case ReadingCheck::State::Refused:
            saved.rows[i] = RowResult::Refused;
            saved.reasons[i] = c.reason;
            continue;
        case ReadingCheck::State::Unconfirmed:
            saved.rows[i] = RowResult::Unconfirmed;
            saved.reasons[i] = c.reason;
            continue;
        }
        // Shared meter rows are kept apart and recorded only after the household batch.
        if (row.sharedMeter) {
            sharedRows << i;
            continue;
        }
        FeeEntry::Form form;
        form.building = row.building;
        form.room = row.room;
        form.member = row.memberName;
        // The room and resident the row found by its own key, never looked up by number again.
        form.roomId = row.roomId;
        form.memberId = row.memberId;
        form.item = m_item.name;
        form.byCount = !fixed;
        form.countText = fixed ? QString() : row.entry.trimmed();
        form.date = m_date;
        form.collector = options.collector;
        // The checker may still refuse a row that check found ready.
        const FeeEntry::Checked checked = checker.check(form);
        if (checked.problem != FeeEntry::Problem::None) {
            saved.rows[i] = RowResult::Refused;
            saved.reasons[i] = FeeEntry::message(checked);
            continue;
        }
        FeeEntry::Charge charge = checked.charge;
        charge.newMeter = c.newMeter;
        charges << charge;
        rowOfCharge << i;
    }
    // The refusals counted here include those from check and those from the checker.
    const bool anyRefused = saved.rows.contains(RowResult::Refused);
    // Every row that was neither recorded nor overwritten counts as skipped, including kept,
    // refused and unconfirmed rows.
    const auto countSkipped = [&] {
        saved.skipped = 0;
        for (int i = 0; i < m_rows.size(); ++i) {
            if (saved.rows[i] != RowResult::Recorded && saved.rows[i] != RowResult::Overwritten)
                ++saved.skipped;
        }
    };
    // With all-or-nothing and any refusal, nothing is written, and the ready household and meter
    // rows fall back to Skipped.
    if (options.allOrNothing && anyRefused) {
        saved.refused = true;
        for (int i : rowOfCharge + sharedRows)
            saved.rows[i] = RowResult::Skipped;
        countSkipped();
        return saved;
    }
    if (!charges.isEmpty()) {
        // If the batch is not recorded, nothing is counted. The charge index of a vanished row
        // maps back to its sheet row through rowOfCharge, or to -1 when the batch names none.
        const FeeEntry::BatchWritten written = FeeEntry::recordAll(charges, options.question);
        saved.outcome = written.outcome;
        if (written.outcome != FeeEntry::Outcome::Recorded) {
            saved.gone = written.gone >= 0 ? rowOfCharge[written.gone] : -1;
            for (int i : rowOfCharge + sharedRows)
                saved.rows[i] = RowResult::Skipped;
            countSkipped();
            return saved;
        }
        // written.rows follows the order in which charges were appended, so position k is the row
        // rowOfCharge[k].
        for (int k = 0; k < rowOfCharge.size(); ++k) {
            const int i = rowOfCharge[k];
            switch (written.rows[k]) {
            case FeeEntry::RowOutcome::Recorded:
                saved.rows[i] = RowResult::Recorded;
                ++saved.recorded;
                break;
            case FeeEntry::RowOutcome::Overwritten:
                saved.rows[i] = RowResult::Overwritten;
                ++saved.overwritten;
                break;
            case FeeEntry::RowOutcome::KeptCharged:
                saved.rows[i] = RowResult::KeptCharged;
                saved.reasons[i] = QStringLiteral("本月已收费,保留原有的收费");
                break;
            }
        }
    }
    // A meter read this month already is read again only when the clerk agrees, as a household's
    // charge is replaced.
    QVector<int> sharedCharged;
    for (int i : sharedRows) {
        if (check(i).charged)
            sharedCharged << i;
    }
    // When no meter question is set, the household question is asked. When neither is set, meters
    // already read this month are replaced without asking.
    const auto& meterQuestion = options.meterQuestion ? options.meterQuestion : options.question;
    if (!sharedCharged.isEmpty() && meterQuestion) {
        switch (meterQuestion(int(sharedCharged.size()))) {
        case FeeEntry::Answer::Replace:
            break;
        case FeeEntry::Answer::Keep:
            for (int i : sharedCharged) {
                saved.rows[i] = RowResult::KeptCharged;
                saved.reasons[i] = QStringLiteral("本月已抄表,保留原有的读数");
                sharedRows.removeOne(i);
            }
            break;
        case FeeEntry::Answer::Cancel:
            // Cancel drops every shared row, including those not yet read this month, and they
            // stay Skipped.
            sharedRows.clear();
            break;
        }
    }
    // The shared meters' readings, each on its own: a month already split keeps its reading.
    for (int i : sharedRows) {
        const ReadingRow& row = m_rows[i];
        const ReadingCheck c = check(i);
        try {
            // A Ready row has already passed readCount in check, so its value is present here.
            SharedMeters::recordReading(clsCurrentDb::shared(), row.sharedMeter, m_date,
                *FeeEntry::readCount(true, row.entry.trimmed()).value->scaled(4), c.newMeter);
        } catch (const DbError& e) {
            // Only a refusal or a vanished row marks this row Refused and goes on to the next
            // meter. Any other database error propagates to the caller.
            if (e.kind() != DbError::Refused && e.kind() != DbError::RowGone)
                throw;
            saved.rows[i] = RowResult::Refused;
            saved.reasons[i] = e.userMessage();
            continue;
        }
        // A meter already read this month counts as overwritten, and any other as recorded.
        saved.rows[i] = c.charged ? RowResult::Overwritten : RowResult::Recorded;
        ++(c.charged ? saved.overwritten : saved.recorded);
    }
    countSkipped();
    return saved;
}

QString ReadingSheet::Saved::summary() const
{
    // skipped here is the total from countSkipped, so kept, refused and unconfirmed rows are
    // included in it.
    return QStringLiteral("已录入 %1 户,覆盖 %2 户,跳过 %3 户").arg(recorded).arg(overwritten).arg(skipped);
}
