#include "FeeEntry.h"

#include <DateText.h>
#include <DbError.h>
#include <DeleteRules.h>
#include <Recordset.h>
#include <TypedNumber.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

namespace FeeEntry {

namespace {

// The charges of one resident and item within one calendar month: from the first day of the
// month (inclusive) to the first day of the next (exclusive), on the stored date text, so that a
// charge dated the 31st at any hour falls in its month and no two months of any years meet.
const QString kSameMonth = QStringLiteral("MemberID = ? AND SubjectID = ? AND isDate >= ? AND isDate < ?");

QVariantList monthValues(const Charge& charge)
{
    return {charge.memberId, charge.subjectId, DateText::monthStart(charge.date),
        DateText::nextMonthStart(charge.date)};
}

QList<qlonglong> chargesOfMonth(const Charge& charge)
{
    RecordsetPtr rs = modFunction::Db().OpenRecordset(
        QStringLiteral("SELECT ID FROM tblAccount WHERE ") + kSameMonth, monthValues(charge));
    QList<qlonglong> ids;
    for (; !rs->isEOF(); rs->MoveNext())
        ids << rs->value(0).toLongLong();
    rs->Close();
    return ids;
}

} // namespace

QString buildingId(const QString& building)
{
    return modFunction::LookupValue(
        QStringLiteral("tblCategory"), QStringLiteral("ID"), QStringLiteral("CategoryName = ?"), {building});
}

std::optional<QStringList> roomNames(const QString& building)
{
    const QString id = buildingId(building);
    if (id.isEmpty())
        return std::nullopt;
    RecordsetPtr rs = modFunction::Db().OpenRecordset(
        QStringLiteral("SELECT SubCategoryName FROM tblSubCategory WHERE CategoryID = ?"), {id.toLongLong()});
    QStringList names;
    for (; !rs->isEOF(); rs->MoveNext())
        names << modFunction::ValueText(rs->value(0));
    rs->Close();
    return names;
}

QString roomId(const QString& building, const QString& room)
{
    const QString buildingKey = buildingId(building);
    if (buildingKey.isEmpty())
        return {};
    return modFunction::LookupValue(QStringLiteral("tblSubCategory"), QStringLiteral("ID"),
        QStringLiteral("SubCategoryName = ? AND CategoryID = ?"), {room, buildingKey.toLongLong()});
}

std::optional<QList<Resident>> residentsOn(const QString& building, const QString& room, const QDate& day)
{
    const QString roomKey = roomId(building, room);
    if (roomKey.isEmpty())
        return std::nullopt;
    // Moved out on the day itself still counts: the resident lived there that day.
    RecordsetPtr rs = modFunction::Db().OpenRecordset(
        QStringLiteral("SELECT ID, 名字 FROM tblMember WHERE SubCategoryID = ? AND (迁出日期 IS NULL OR "
                       "迁出日期 >= ?) ORDER BY ID"),
        {roomKey.toLongLong(), DateText::toText(day)});
    QList<Resident> residents;
    for (; !rs->isEOF(); rs->MoveNext())
        residents << Resident {rs->value(0).toLongLong(), modFunction::ValueText(rs->value(1))};
    rs->Close();
    return residents;
}

std::optional<double> parseCount(const QString& text)
{
    return TypedNumber::decimal(text);
}

Checked check(const Form& form)
{
    Checked result;
    const QString room = roomId(form.building, form.room);
    if (room.isEmpty()) {
        result.problem = Problem::NoRoom;
        return result;
    }
    const std::optional<QList<Resident>> residents = residentsOn(form.building, form.room, form.date);
    if (!residents || residents->isEmpty()) {
        result.problem = Problem::NoResident;
        return result;
    }
    // The charge goes to the resident named, who must live in that room on that day; with no name
    // given, to the room's only resident.
    std::optional<qlonglong> member;
    const QString named = form.member.trimmed();
    for (const Resident& r : *residents) {
        if (!member && (named.isEmpty() ? residents->size() == 1 : r.name.trimmed() == named))
            member = r.id;
    }
    if (!member) {
        result.problem = Problem::NotResidentOfRoom;
        return result;
    }
    const QString subject = modFunction::LookupValue(
        QStringLiteral("tblSubject"), QStringLiteral("ID"), QStringLiteral("\"科目\" = ?"), {form.item});
    if (subject.isEmpty()) {
        result.problem = Problem::NoItem;
        return result;
    }
    // The count is checked before anything is written or asked: a count the column cannot hold
    // must never cost the month's charge already recorded.
    double count = -1;
    if (form.byCount) {
        if (form.countText.trimmed().isEmpty()) {
            result.problem = Problem::CountEmpty;
            return result;
        }
        const TypedNumber::Reading parsed = TypedNumber::readDecimal(form.countText);
        switch (parsed.refusal) {
        case TypedNumber::Refusal::None:
            break;
        case TypedNumber::Refusal::TooManyDigits:
            result.problem = Problem::CountTooManyDigits;
            return result;
        case TypedNumber::Refusal::RoundsToZero:
            result.problem = Problem::CountRoundsToZero;
            return result;
        case TypedNumber::Refusal::TooLarge:
            result.problem = Problem::CountTooLarge;
            return result;
        default:
            result.problem = Problem::CountNotANumber;
            return result;
        }
        count = *parsed.value;
        if (count < 0) {
            // -1 is the stored mark of "no count": a negative reading would be billed as a fixed fee.
            result.problem = Problem::CountNegative;
            return result;
        }
    }
    result.charge.memberId = *member;
    result.charge.subjectId = subject.toLongLong();
    result.charge.count = count;
    result.charge.date = form.date;
    result.charge.collector = form.collector;
    return result;
}

QString message(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::NoRoom:
        return QStringLiteral("您输入的房间号不存在,请先添加房间");
    case Problem::NoResident:
        return QStringLiteral("您输入的用户不存在,请先添加用户");
    case Problem::NotResidentOfRoom:
        return QStringLiteral("您输入的住户不住在这个房间,请从住户名称的列表中选择这个房间的住户!");
    case Problem::NoItem:
        return QStringLiteral("您输入的收费科目不存在,请先添加收费");
    case Problem::CountEmpty:
        return QStringLiteral("按读表或面积计费时,数量/读数不允许为空!");
    case Problem::CountTooManyDigits:
        return TypedNumber::refusalText(QStringLiteral("数量/读数"), TypedNumber::Refusal::TooManyDigits, {});
    case Problem::CountRoundsToZero:
        return TypedNumber::refusalText(QStringLiteral("数量/读数"), TypedNumber::Refusal::RoundsToZero, {});
    case Problem::CountTooLarge:
        return TypedNumber::refusalText(QStringLiteral("数量/读数"), TypedNumber::Refusal::TooLarge, {});
    case Problem::CountNotANumber:
        return QStringLiteral("数量/读数必须是数字,例如 120 或 85.5,请重新输入!");
    case Problem::CountNegative:
        return QStringLiteral("读数或面积不能小于零,请重新输入!");
    }
    return {};
}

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

Written write(const Charge& charge, const QList<qlonglong>& replacing)
{
    clsCurrentDb& db = modFunction::Db();
    clsCurrentDb::Transaction transaction(db);
    Written result;
    // Checked before the entry began, but another workstation may have deleted either since.
    if (!db.firstValue(QStringLiteral("SELECT 1 FROM tblMember WHERE ID = ?"), {charge.memberId}).isValid()) {
        result.outcome = Outcome::ResidentGone;
        return result;
    }
    RecordsetPtr item
        = db.OpenRecordset(QStringLiteral("SELECT 单价 FROM tblSubject WHERE ID = ?"), {charge.subjectId});
    if (item->RecordCount() == 0) {
        result.outcome = Outcome::ItemGone;
        return result;
    }
    const QVariant price = item->value(0);
    item->Close();
    const QList<qlonglong> present = chargesOfMonth(charge);
    for (qlonglong id : present) {
        if (!replacing.contains(id))
            result.existing << id;
    }
    if (!result.existing.isEmpty()) {
        // A charge the user has not agreed to replace: the month's question comes (again).
        result.existing = present;
        return result;
    }
    // A charge that money was taken for stays: the receipt refers to it.
    QVariantList ids;
    for (qlonglong id : present)
        ids << id;
    DeleteRules::requireFree(db.connection(), QStringLiteral("tblAccount"), ids);
    for (qlonglong id : present) {
        // The charge just read must be the one removed: a damaged index finding nothing to delete
        // would otherwise leave two charges in one month.
        if (db.ExeSql(QStringLiteral("DELETE FROM tblAccount WHERE ID = ?"), {id}) != 1)
            throw DbError(DbError::Damaged, QStringLiteral("a charge just read could not be deleted"), {},
                db.databasePath());
    }
    db.ExeSql(
        QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, \"收款人\", \"单价\") "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        {charge.memberId, charge.subjectId, charge.count, DateText::toText(charge.date), charge.collector,
            price});
    transaction.commit();
    result.outcome = Outcome::Recorded;
    return result;
}

Outcome record(const Charge& charge, const std::function<bool()>& confirmOverwrite)
{
    QList<qlonglong> replacing;
    for (;;) {
        const Written written = write(charge, replacing);
        if (written.outcome != Outcome::Existing)
            return written.outcome;
        if (!confirmOverwrite())
            return Outcome::Declined;
        replacing = written.existing;
    }
}

QString overwriteQuestion(const QDate& date)
{
    return QString::number(date.month()) + QStringLiteral("月的收费信息已经存在,是否覆盖?");
}

} // namespace FeeEntry
