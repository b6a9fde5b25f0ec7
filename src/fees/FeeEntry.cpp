/*
 * Checks fee entries and writes them as monthly charges. The look-up helpers turn a building, room
 * and name into database IDs. Checker::check applies the entry's checks in a fixed order and
 * builds a Charge. writeAll stores a batch of charges in one transaction: it reads and checks
 * everything first, and writes only once all of it holds. recordAll and record call writeAll in a
 * loop, asking the user between attempts until the answer settles. remove and markNewMeter change
 * a single stored charge under the same paid-charge and closed-month rules.
 */
#include "FeeEntry.h"

#include <Balances.h>
#include <Cursor.h>
#include <DateText.h>
#include <DbError.h>
#include <DeleteRules.h>
#include <Lookup.h>
#include <MonthClosing.h>
#include <PaidCharges.h>
#include <Recordset.h>
#include <clsCurrentDb.h>

#include <QHash>
#include <QSet>

namespace FeeEntry {

namespace {

// Each helper and public call here reaches the database through this one shared gateway, so the
// transactions opened below and the plain look-ups share a connection.
clsCurrentDb& db()
{
    return clsCurrentDb::shared();
}

// The charges of one resident and item within one calendar month: from the first day of the
// month (inclusive) to the first day of the next (exclusive), on the stored date text, so that a
// charge dated the 31st at any hour falls in its month and no two months of any years meet.
const QString kMonthCharges = QStringLiteral(
    "SELECT ID FROM tblAccount WHERE MemberID = ? AND SubjectID = ? AND isDate >= ? AND isDate < ?");

// The four values bind the placeholders of kMonthCharges in their order: resident, item, then the
// month's first day and the next month's first day as DateText gives them.
QVariantList monthValues(const Charge& charge)
{
    return {charge.memberId, charge.subjectId, DateText::monthStart(charge.date),
        DateText::nextMonthStart(charge.date)};
}

// An empty building key ends the search without a query, so an unknown building reads as an
// unknown room. The room's value is whatever Lookup::value returns for that name within the
// building.
QString roomIn(const QString& buildingKey, const QString& room)
{
    if (buildingKey.isEmpty())
        return {};
    return Lookup::value(db(), QStringLiteral("tblSubCategory"), QStringLiteral("ID"),
        QStringLiteral("SubCategoryName = ? AND CategoryID = ?"), {room, buildingKey.toLongLong()});
}

// Rows come back in ID order. Checker::check takes the first resident whose name matches, so the
// earlier registration wins when two residents share a name.
QList<Resident> residentsOfRoom(const QString& roomKey, const QDate& day)
{
    // Moved out on the day itself still counts: the resident lived there that day.
    RecordsetPtr rs = db().OpenRecordset(
        QStringLiteral("SELECT ID, 名字 FROM tblMember WHERE SubCategoryID = ? AND (迁出日期 IS NULL OR "
                       "迁出日期 >= ?) ORDER BY ID"),
        {roomKey.toLongLong(), DateText::toText(day)});
    // The result is empty, not absent, when the room exists but nobody lives there on the day.
    // Callers tell that case from a missing room themselves.
    QList<Resident> residents;
    for (; !rs->isEOF(); rs->MoveNext())
        residents << Resident {rs->value(0).toLongLong(), Lookup::text(rs->value(1))};
    rs->Close();
    return residents;
}

} // namespace

// Only the ID string is returned. An empty result is how roomNames, roomIn and Checker::check
// recognise a building that does not exist.
QString buildingId(const QString& building)
{
    return Lookup::value(db(), QStringLiteral("tblCategory"), QStringLiteral("ID"),
        QStringLiteral("CategoryName = ?"), {building});
}

std::optional<QStringList> roomNames(const QString& building)
{
    // An unknown building gives nullopt, while a known building without rooms gives an empty list,
    // so callers can tell the two apart.
    const QString id = buildingId(building);
    if (id.isEmpty())
        return std::nullopt;
    RecordsetPtr rs = db().OpenRecordset(
        QStringLiteral("SELECT SubCategoryName FROM tblSubCategory WHERE CategoryID = ?"), {id.toLongLong()});
    QStringList names;
    for (; !rs->isEOF(); rs->MoveNext())
        names << Lookup::text(rs->value(0));
    rs->Close();
    return names;
}

QString roomId(const QString& building, const QString& room)
{
    return roomIn(buildingId(building), room);
}

std::optional<QList<Resident>> residentsOn(const QString& building, const QString& room, const QDate& day)
{
    // A building or room that is not found both give an empty key and hence nullopt. An empty list
    // from residentsOfRoom means the room exists but has no resident on the day.
    const QString roomKey = roomId(building, room);
    if (roomKey.isEmpty())
        return std::nullopt;
    return residentsOfRoom(roomKey, day);
}

Numbers::Field countField()
{
    return Numbers::Field::count(QStringLiteral("数量/读数"));
}

// With the box unticked, the default Count comes back: no problem, no value, and stored -1, which
// Charge reads as "recorded without a count".
Count readCount(bool byCount, const QString& countText)
{
    Count count;
    if (!byCount)
        return count;
    const Numbers::Read read = Numbers::read(countText, countField());
    // An empty box is reported as CountEmpty rather than as a general refusal, so the window can
    // show its own sentence for it.
    if (read.refusal == Numbers::Refusal::Empty) {
        count.problem = Problem::CountEmpty;
        return count;
    }
    if (!read.ok()) {
        count.problem = Problem::CountRefused;
        count.refusal = read.refusal;
        return count;
    }
    count.value = read.value;
    // The decimal that was read is kept in value. The charge itself stores only its double form.
    count.stored = read.value->toDouble();
    return count;
}

// Checks run in this order, room, residents, resident, item, count, and the first failure returns
// at once. For example, an unknown item with an empty count box reports NoItem, never CountEmpty.
Checked Checker::check(const Form& form)
{
    Checked result;
    QString room;
    // A caller that already knows the room skips both the building lookup and the ambiguity check.
    if (form.roomId) {
        room = QString::number(form.roomId);
    } else {
        auto building = m_buildings.constFind(form.building);
        if (building == m_buildings.constEnd())
            building = m_buildings.insert(form.building, buildingId(form.building));
        if (!building->isEmpty()) {
            // Rooms are searched by the building's name, not by the cached ID. The cached ID only
            // tells whether the building exists at all.
            const QList<qlonglong> rooms = roomsNamed(form.building, form.room);
            // Two rooms with the same number are never guessed between. The detail names the
            // residents of each room so the user can rename one.
            if (rooms.size() > 1) {
                result.problem = Problem::AmbiguousRoom;
                result.detail = ambiguousRoomText(form.building, form.room, rooms);
                return result;
            }
            if (!rooms.isEmpty())
                room = QString::number(rooms.first());
        }
    }
    if (room.isEmpty()) {
        result.problem = Problem::NoRoom;
        return result;
    }
    const QList<Resident> residents = residentsOfRoom(room, form.date);
    if (residents.isEmpty()) {
        result.problem = Problem::NoResident;
        return result;
    }
    // The charge goes to the resident named, who must live in that room on that day; with no name
    // given, to the room's only resident.
    std::optional<qlonglong> member;
    const QString named = form.member.trimmed();
    // The loop stops at the first match. A nonzero memberId matches by ID alone. An empty name
    // matches only when the room has exactly one resident: with two residents and no name, nothing
    // matches and NotResidentOfRoom follows.
    for (const Resident& r : residents) {
        if (member)
            break;
        if (form.memberId ? r.id == form.memberId
                          : (named.isEmpty() ? residents.size() == 1 : r.name.trimmed() == named))
            member = r.id;
    }
    if (!member) {
        result.problem = Problem::NotResidentOfRoom;
        return result;
    }
    auto subject = m_items.constFind(form.item);
    if (subject == m_items.constEnd()) {
        // Item IDs are cached by name, empty results included, just as buildings are.
        subject = m_items.insert(form.item,
            Lookup::value(db(), QStringLiteral("tblSubject"), QStringLiteral("ID"),
                QStringLiteral("\"科目\" = ?"), {form.item}));
    }
    if (subject->isEmpty()) {
        result.problem = Problem::NoItem;
        return result;
    }
    // The count is checked before anything is written or asked: a count the column cannot hold
    // must never cost the month's charge already recorded.
    const Count count = readCount(form.byCount, form.countText);
    // The count's problem and refusal are copied even when they are None. This way an entry that
    // passes carries no stale reason.
    result.problem = count.problem;
    result.countRefusal = count.refusal;
    if (result.problem != Problem::None)
        return result;
    result.charge.memberId = *member;
    result.charge.subjectId = subject->toLongLong();
    // This is -1 when the box was unticked, so an entry billed without a count is stored with that
    // marker.
    result.charge.count = count.stored;
    result.charge.date = form.date;
    result.charge.collector = form.collector;
    return result;
}

// A fresh Checker is used per call, so nothing is cached from one entry to the next.
Checked check(const Form& form)
{
    Checker checker;
    return checker.check(form);
}

QString message(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::NoRoom:
        return QStringLiteral("您输入的房间号不存在,请先添加房间");
    case Problem::AmbiguousRoom:
        return QStringLiteral("这栋楼有不止一个这个房间号的房间,无法确定是哪一间。请先在房间信息中给其中一间改名。");
    case Problem::NoResident:
        return QStringLiteral("您输入的用户不存在,请先添加用户");
    case Problem::NotResidentOfRoom:
        return QStringLiteral("您输入的住户不住在这个房间,请从住户名称的列表中选择这个房间的住户!");
    case Problem::NoItem:
        return QStringLiteral("您输入的收费科目不存在,请先添加收费");
    case Problem::CountEmpty:
        return QStringLiteral("按读表或面积计费时,数量/读数不允许为空!");
    case Problem::CountRefused:
        return QStringLiteral("数量/读数必须是不小于零的数字,例如 120 或 85.5,请重新输入!");
    }
    return {};
}

QString message(const Checked& checked)
{
    // A specific refusal from Numbers gives the more exact sentence for the count field. Otherwise
    // a stored detail, which only AmbiguousRoom sets here, takes precedence over the fixed
    // sentence.
    if (checked.problem == Problem::CountRefused && checked.countRefusal != Numbers::Refusal::None)
        return Numbers::refusalText(countField(), checked.countRefusal);
    return checked.detail.isEmpty() ? message(checked.problem) : checked.detail;
}

// The building is matched by name in the join. If two buildings share a name, rooms from both come
// back, and Checker::check then reports them as ambiguous.
QList<qlonglong> roomsNamed(const QString& building, const QString& room)
{
    RecordsetPtr rs = db().OpenRecordset(
        QStringLiteral("SELECT r.ID FROM tblSubCategory r JOIN tblCategory c ON c.ID = r.CategoryID WHERE "
                       "c.CategoryName = ? AND r.SubCategoryName = ? ORDER BY r.ID"),
        {building, room});
    QList<qlonglong> rooms;
    for (; !rs->isEOF(); rs->MoveNext())
        rooms << rs->value(0).toLongLong();
    rs->Close();
    return rooms;
}

QString ambiguousRoomText(const QString& building, const QString& room, const QList<qlonglong>& rooms, bool sheetLine)
{
    QStringList who;
    for (qlonglong id : rooms) {
        // All residents ever registered in the room are listed, not only those living there on the
        // charge date. Each is shown as number and name, trimmed.
        RecordsetPtr rs = db().OpenRecordset(
            QStringLiteral("SELECT 编号, 名字 FROM tblMember WHERE SubCategoryID = ? ORDER BY ID"), {id});
        QStringList names;
        for (; !rs->isEOF(); rs->MoveNext())
            names << (Lookup::text(rs->value(0)).trimmed() + QLatin1Char(' ') + Lookup::text(rs->value(1)).trimmed())
                         .trimmed();
        rs->Close();
        // A room with no residents at all is still counted and described, so the count in the
        // sentence matches the number of rooms.
        who << (names.isEmpty() ? QStringLiteral("一间没有住户") : QStringLiteral("住户 ") + names.join(QStringLiteral("、")));
    }
    return QStringLiteral("%1有 %2 个房间号为 %3 的房间(%4),无法确定是哪一间。请先在房间信息中给其中一间改名%5。")
        .arg(building.trimmed())
        .arg(rooms.size())
        .arg(room.trimmed(), who.join(QStringLiteral(";")),
            sheetLine ? QStringLiteral(",或在表中填写业主编号") : QString());
}

// Only the two outcomes where something was deleted by another workstation carry a sentence. The
// others return empty text.
QString message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::ResidentGone:
        return QStringLiteral("这位住户刚被其他工作站删除,没有录入。");
    case Outcome::ItemGone:
        return QStringLiteral("这个收费项目刚被其他工作站删除,没有录入。");
    case Outcome::Recorded:
    case Outcome::Existing:
    case Outcome::Declined:
        break;
    }
    return {};
}

BatchWritten writeAll(const QList<Charge>& charges, const QList<qlonglong>& replacing, Charged charged)
{
    // The transaction holds every read and write below. Early returns and throws leave before
    // commit, so only a fully checked batch is committed.
    clsCurrentDb& gateway = db();
    clsCurrentDb::Transaction transaction(gateway);
    Connection& connection = gateway.connection();
    BatchWritten result;

    // First everything is read and checked again; nothing is written until all of it holds.
    QHash<qlonglong, QVariant> prices;
    QSet<QString> months;
    QList<QList<qlonglong>> present;
    present.reserve(charges.size());
    const QSet<qlonglong> agreed(replacing.cbegin(), replacing.cend());
    bool unagreed = false;
    for (int i = 0; i < charges.size(); ++i) {
        const Charge& charge = charges[i];
        // The key is resident/item/month start. Two charges in the batch with the same key refuse
        // the whole batch before any row is written.
        const QString key = QStringLiteral("%1/%2/%3")
                                .arg(charge.memberId)
                                .arg(charge.subjectId)
                                .arg(DateText::monthStart(charge.date));
        if (months.contains(key))
            throw DbError(DbError::Refused,
                QStringLiteral("同一位住户同一个收费项目在 %1 月有两条要录入的收费,没有录入任何一条。")
                    .arg(charge.date.month()),
                {}, gateway.databasePath());
        months.insert(key);
        // Checked before the entry began, but another workstation may have deleted either since.
        if (!connection.value(QStringLiteral("SELECT 1 FROM tblMember WHERE ID = ?"), {charge.memberId})
                 .isValid()) {
            result.outcome = Outcome::ResidentGone;
            result.gone = i;
            return result;
        }
        // Each item's price is read once per batch. That price is written into every new charge,
        // so a charge keeps the price that held at entry time.
        if (!prices.contains(charge.subjectId)) {
            const auto q
                = connection.openCursor(QStringLiteral("SELECT 单价 FROM tblSubject WHERE ID = ?"), {charge.subjectId});
            if (!q->next()) {
                result.outcome = Outcome::ItemGone;
                result.gone = i;
                return result;
            }
            prices.insert(charge.subjectId, q->value(0));
        }
        QList<qlonglong> ids;
        const auto q = connection.openCursor(kMonthCharges, monthValues(charge));
        while (q->next())
            ids << q->integer(0);
        // Every existing charge ID is collected. Any ID not in replacing marks the batch as
        // unagreed. charged counts batch entries that meet an already charged month, not the IDs
        // found.
        for (qlonglong id : ids) {
            unagreed = unagreed || !agreed.contains(id);
            result.existing << id;
        }
        if (!ids.isEmpty())
            ++result.charged;
        present << ids;
    }
    // In Keep mode this does not return. Months holding unagreed charges are instead left alone
    // below as KeptCharged.
    if (unagreed && charged == Charged::Ask) {
        // Charges the user has not agreed to replace: the month's question comes (again).
        result.outcome = Outcome::Existing;
        return result;
    }

    // A charge that money was taken for stays: the receipt refers to it. Checked for every charge
    // the batch replaces before anything is written, so that the batch is refused whole.
    QVariantList replaced;
    // A month is replaced only when every one of its existing charges was agreed to. If any one
    // was not, none of them is deleted.
    for (int i = 0; i < charges.size(); ++i) {
        bool allAgreed = true;
        for (qlonglong id : present[i])
            allAgreed = allAgreed && agreed.contains(id);
        if (allAgreed) {
            for (qlonglong id : present[i])
                replaced << id;
        }
    }
    DeleteRules::requireFree(connection, QStringLiteral("tblAccount"), replaced);

    // Nor may the batch move the amount of a later charge that money was taken for.
    QList<PaidCharges::Change> changes;
    for (int i = 0; i < charges.size(); ++i) {
        const Charge& charge = charges[i];
        bool allAgreed = true;
        for (qlonglong id : present[i])
            allAgreed = allAgreed && agreed.contains(id);
        if (!allAgreed)
            continue;
        using What = PaidCharges::Change::What;
        // An entry flagged as a new meter is reported as NewMeter even when it overwrites.
        // Otherwise an empty month is an Insert and a charged month an Overwrite.
        const What what = charge.newMeter ? What::NewMeter : present[i].isEmpty() ? What::Insert : What::Overwrite;
        changes << PaidCharges::Change {charge.memberId, charge.subjectId, charge.date, what};
    }
    // The guard is built from the changes before anything is written. guard.require() after the
    // inserts then checks that no paid charge's amount moved.
    const PaidCharges::Guard guard(connection, changes);
    // Nothing is written into a closed month, nor taken out of one.
    for (const PaidCharges::Change& change : changes)
        MonthClosing::require(connection, change.day);

    const QString insert
        = QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, \"收款人\", \"单价\", "
                         "NewMeter) VALUES (?, ?, ?, ?, ?, ?, ?)");
    result.rows.reserve(charges.size());
    for (int i = 0; i < charges.size(); ++i) {
        const Charge& charge = charges[i];
        RowOutcome row = RowOutcome::Recorded;
        // The same all-agreed test as above decides which entries are skipped, so the rows list
        // lines up with the charges one to one.
        if (!present[i].isEmpty()) {
            bool allAgreed = true;
            for (qlonglong id : present[i])
                allAgreed = allAgreed && agreed.contains(id);
            if (!allAgreed) {
                result.rows << RowOutcome::KeptCharged;
                continue;
            }
            for (qlonglong id : present[i]) {
                // The charge just read must be the one removed: a damaged index finding nothing to
                // delete would otherwise leave two charges in one month.
                if (connection.execute(QStringLiteral("DELETE FROM tblAccount WHERE ID = ?"), {id}) != 1)
                    throw DbError(DbError::Damaged, QStringLiteral("a charge just read could not be deleted"),
                        {}, gateway.databasePath());
            }
            row = RowOutcome::Overwritten;
        }
        // The new-meter flag is stored as 1 or 0, and the price comes from the cache filled in the
        // first pass.
        connection.execute(insert, {charge.memberId, charge.subjectId, charge.count, DateText::toText(charge.date),
            charge.collector, prices.value(charge.subjectId), charge.newMeter ? 1 : 0});
        result.rows << row;
    }
    guard.require();
    // The charges written are settled from the households' balances, their credits taken.
    QList<Balances::Written> written;
    for (const PaidCharges::Change& change : changes)
        written << Balances::Written {change.member, change.subject, change.day};
    // Balances are settled for every resident, item and month that was written or replaced, using
    // today's date, before the commit.
    Balances::afterCharges(gateway, written, QDate::currentDate());
    transaction.commit();
    result.outcome = Outcome::Recorded;
    return result;
}

BatchWritten recordAll(const QList<Charge>& charges, const std::function<Answer(int charged)>& question)
{
    QList<qlonglong> replacing;
    Charged charged = Charged::Ask;
    // Each pass is a new transaction. After Replace, the IDs just seen are agreed to; if another
    // workstation added a charge meanwhile, Existing comes back and the question is asked again.
    for (;;) {
        BatchWritten written = writeAll(charges, replacing, charged);
        if (written.outcome != Outcome::Existing)
            return written;
        switch (question(written.charged)) {
        case Answer::Replace:
            replacing = written.existing;
            break;
        // Keep clears the agreed IDs and switches to Charged::Keep. The next pass then writes only
        // the months that were not charged and cannot return Existing.
        case Answer::Keep:
            replacing.clear();
            charged = Charged::Keep;
            break;
        case Answer::Cancel:
            written.outcome = Outcome::Declined;
            return written;
        }
    }
}

Written write(const Charge& charge, const QList<qlonglong>& replacing)
{
    // A single charge is written in Ask mode. The existing IDs are handed back only when the
    // outcome is Existing, so the caller can pass them back as replacing.
    const BatchWritten batch = writeAll({charge}, replacing);
    Written result;
    result.outcome = batch.outcome;
    if (batch.outcome == Outcome::Existing)
        result.existing = batch.existing;
    return result;
}

Outcome record(const Charge& charge, const std::function<bool()>& confirmOverwrite)
{
    // The count of charged entries is ignored. Answering false maps to Cancel, which recordAll
    // turns into Declined.
    return recordAll({charge}, [&](int) {
        return confirmOverwrite() ? Answer::Replace : Answer::Cancel;
    }).outcome;
}

namespace {

// The resident, item and date of a stored charge; nothing when there is none.
std::optional<PaidCharges::Change> changeOf(Connection& connection, qlonglong charge, PaidCharges::Change::What what)
{
    // The date is read back through DateText::fromText, the counterpart of the text that writeAll
    // stores.
    const auto q = connection.openCursor(
        QStringLiteral("SELECT MemberID, SubjectID, isDate FROM tblAccount WHERE ID = ?"), {charge});
    if (!q->next())
        return std::nullopt;
    return PaidCharges::Change {q->value(0).toLongLong(), q->value(1).toLongLong(),
        DateText::fromText(q->value(2).toString()).date(), what};
}

} // namespace

// The order matters: first the charge must exist, then it must be unreferenced and its month open.
// Only after that is the guard built and the row deleted, with the guard checked once more before
// balances are reconciled and committed.
bool remove(qlonglong charge)
{
    clsCurrentDb& gateway = db();
    clsCurrentDb::Transaction transaction(gateway);
    Connection& connection = gateway.connection();
    const auto change = changeOf(connection, charge, PaidCharges::Change::What::Delete);
    if (!change)
        return false;
    DeleteRules::requireFree(connection, QStringLiteral("tblAccount"), {charge});
    MonthClosing::require(connection, change->day);
    const PaidCharges::Guard guard(connection, {*change});
    connection.execute(QStringLiteral("DELETE FROM tblAccount WHERE ID = ?"), {charge});
    guard.require();
    Balances::reconcile(gateway, change->member, QDate::currentDate(), true);
    transaction.commit();
    return true;
}

// Unlike remove, the row stays, so there is no reference check. Instead requireUnpaid refuses when
// this very charge was paid, and the guard covers later paid charges.
bool markNewMeter(qlonglong charge, bool newMeter)
{
    clsCurrentDb& gateway = db();
    clsCurrentDb::Transaction transaction(gateway);
    Connection& connection = gateway.connection();
    const auto change = changeOf(connection, charge, PaidCharges::Change::What::NewMeter);
    if (!change)
        return false;
    MonthClosing::require(connection, change->day);
    const PaidCharges::Guard guard(connection, {*change});
    guard.requireUnpaid(charge);
    connection.execute(QStringLiteral("UPDATE tblAccount SET NewMeter = ? WHERE ID = ?"), {newMeter ? 1 : 0, charge});
    guard.require();
    Balances::reconcile(gateway, change->member, QDate::currentDate(), true);
    transaction.commit();
    return true;
}

// Only the month number is shown, without the year, as in the header's example.
QString overwriteQuestion(const QDate& date)
{
    return QString::number(date.month()) + QStringLiteral("月的收费信息已经存在,是否覆盖?");
}

} // namespace FeeEntry
