#pragma once

#include <Numbers.h>

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// Recording one month's charge for one resident and one charge item, without the window: the
// look-ups behind the building, room and resident boxes, the checks of an entry in their order,
// and the write itself. The fee-entry window, the month's readings of a building or a sheet and the
// database tool all go through here, so that every charge is checked and written alike. No
// widgets; database failures reach the caller as DbError.
namespace FeeEntry {

// What the window holds when "录入" is pressed.
struct Form
{
    QString building;
    QString room;
    QString member; // the resident's name as the name box holds it
    QString item;
    bool byCount = false; // "按读表或面积计费" ticked
    QString countText;
    QDate date;
    QString collector;
    // The room and resident, when the caller found them already by a key of its own (a sheet's
    // owner number): the room is then not looked up by its number again, and the resident must
    // still live there on the date. 0: looked up from the building, room and name above.
    qlonglong roomId = 0;
    qlonglong memberId = 0;
};

// One charge ready to be written.
struct Charge
{
    qlonglong memberId = 0;
    qlonglong subjectId = 0;
    double count = -1; // -1: recorded without a count
    QDate date;
    QString collector;
    // The first reading of a new meter: the reading starts a new chain instead of being billed
    // against the old meter's last one.
    bool newMeter = false;
};

// The checks an entry runs after its required fields, in this order; the first that fails is
// the one reported.
enum class Problem {
    None,
    NoRoom, // no room of that name in the chosen building (or no such building)
    AmbiguousRoom, // two rooms of that name in the building (old data): never guessed
    NoResident, // the room has no resident at the charge date
    NotResidentOfRoom, // the name is none of the room's residents at the charge date
    NoItem, // no charge item of that name
    CountEmpty, // "按读表或面积计费" ticked and the count box empty
    CountRefused, // ticked and the count is not one a charge can be billed by (see countField)
};

struct Checked
{
    Problem problem = Problem::None;
    Charge charge; // complete when problem is None
    QString detail; // AmbiguousRoom: the sentence naming the rooms
    Numbers::Refusal countRefusal = Numbers::Refusal::None; // CountRefused: why
};

Checked check(const Form& form);

// The same checks for many entries in a row (a building's month, a sheet): what stays the same from
// one entry to the next, a building's ID and an item's, is looked up once for the checker's life.
class Checker
{
public:
    Checked check(const Form& form);

private:
    QHash<QString, QString> m_buildings;
    QHash<QString, QString> m_items;
};

// The count box as the one number rule reads it: a reading, an area or a count, never negative,
// at most four decimals and no larger than a bill can be worked out from exactly.
Numbers::Field countField();

// The count's own checks, the last of an entry's: with "按读表或面积计费" ticked the text must be a
// count (countField); unticked, the count is -1.
struct Count
{
    Problem problem = Problem::None;
    Numbers::Refusal refusal = Numbers::Refusal::None; // CountRefused: why
    std::optional<Numbers::Decimal> value; // the count when ticked and taken
    double stored = -1; // as the charge keeps it
};
Count readCount(bool byCount, const QString& countText);

// The sentence the window shows for a problem; empty for None.
QString message(Problem problem);
// The same for a checked entry, naming the rooms where a room number is not unique.
QString message(const Checked& checked);

// The rooms of that number in the building(s) of that number, in the order they were added.
QList<qlonglong> roomsNamed(const QString& building, const QString& room);
// Why a building and room cannot be told apart: "1号楼有 2 个房间号为 101 的房间(住户 0001 张三;
// 住户 9002 李明),无法确定是哪一间。请先在房间信息中给其中一间改名。" A sheet's line, which may
// name the owner instead, adds "或在表中填写业主编号".
QString ambiguousRoomText(
    const QString& building, const QString& room, const QList<qlonglong>& rooms, bool sheetLine = false);

// The ID of the first building with this number, empty when there is none.
QString buildingId(const QString& building);
// The room numbers of the building, in the order the database gives them; nothing when no
// building has that number.
std::optional<QStringList> roomNames(const QString& building);
// The ID of the room of this number within the named building, empty when either is not found.
// Rooms of the same number in other buildings are never taken.
QString roomId(const QString& building, const QString& room);
// A resident living in a room on a day: one who has not moved out, or moved out that day or later.
struct Resident
{
    qlonglong id = 0;
    QString name;
};
// The residents of the room on that day, in the order they were registered; nothing when no such
// room is found. Residents who moved out before the day are not among them, so that a new tenant
// is charged, never the one who left.
std::optional<QList<Resident>> residentsOn(const QString& building, const QString& room, const QDate& day);


// How a write ended.
enum class Outcome {
    Recorded,
    Existing, // the month holds charges the user has not agreed to replace (see Written::existing)
    Declined, // the user did not agree to replace them
    ResidentGone, // another workstation deleted the resident since the checks
    ItemGone, // another workstation deleted the charge item since the checks
};

// What the last write found: the IDs of the charges already recorded for that resident, item and
// calendar month, which the user has not yet agreed to replace.
struct Written
{
    Outcome outcome = Outcome::Existing;
    QList<qlonglong> existing;
};

// Writes the charge in one BEGIN IMMEDIATE transaction. Inside it, the resident and the item are
// checked again (another workstation may have deleted one since the entry was checked) and the
// charges already recorded for the resident, item and calendar month are read; when any of them
// is not among `replacing` (the ones the user agreed to replace), nothing is written and they are
// handed back. Otherwise the ones agreed to are deleted and the charge is inserted with the item's
// price of now, which it keeps. A charge that a payment paid is never replaced (DbError InUse,
// saying so). A failure rolls everything back, so a replaced charge stays as it was.
Written write(const Charge& charge, const QList<qlonglong>& replacing = {});

// Records the charge, once a month: when the month already holds a charge for that resident and
// item, `confirmOverwrite` is asked (the month's question) and the charge replaces it only on
// true. Should another workstation record the same month while the question is open, the
// question is asked again. Never returns Existing.
Outcome record(const Charge& charge, const std::function<bool()>& confirmOverwrite);

// Many charges written in one BEGIN IMMEDIATE transaction, all or none, with the same rules as
// write(): every resident and item is checked again, the charges already recorded for each
// resident, item and calendar month are read, and nothing at all is written until every charge has
// passed. A charge that a payment paid is never replaced: when the batch would replace one, nothing
// is written (DbError InUse, saying so). A batch never holds two charges of one resident, item and
// month.
enum class RowOutcome {
    Recorded,
    Overwritten, // the month's charge was replaced, as agreed
    KeptCharged, // the month was charged already and the user chose to keep it: nothing written
};

// What to do with a month already charged whose charges are not among those agreed to replace.
enum class Charged {
    Ask, // write nothing and hand them back (Outcome::Existing), so that the user can be asked
    Keep, // keep them and write the batch's other charges
};

struct BatchWritten
{
    // Recorded (the batch was written, see rows), Existing, ResidentGone or ItemGone (nothing
    // written), or Declined from recordAll().
    Outcome outcome = Outcome::Existing;
    QList<qlonglong> existing; // every charge already recorded for the batch's months
    int charged = 0; // how many charges of the batch meet a month already charged
    int gone = -1; // ResidentGone or ItemGone: the charge whose resident or item went
    QVector<RowOutcome> rows; // Recorded: one per charge, in order
};

BatchWritten writeAll(
    const QList<Charge>& charges, const QList<qlonglong>& replacing = {}, Charged charged = Charged::Ask);

// The month's question asked once for a whole batch: replace the charges already recorded, keep
// them and write the others, or write nothing.
enum class Answer { Replace, Keep, Cancel };

// Records the batch, once a month: when months are charged already, `question` is asked with the
// number of charges concerned; should another workstation record one of the months while it is
// open, it is asked again. Cancel gives Declined. Never returns Existing.
BatchWritten recordAll(const QList<Charge>& charges, const std::function<Answer(int charged)>& question);

// Removes a charge recorded in error, in one BEGIN IMMEDIATE transaction. A charge that a payment
// paid (voided ones too: the receipt refers to it) is never removed, nor one whose removal would
// move the amount of a later charge that is paid (DbError InUse, saying which). False when there
// is no such charge (any more).
bool remove(qlonglong charge);

// Marks a reading as a new meter's first (or takes the mark away): the chain of readings starts
// again there, so the month is billed as a first reading instead of against the old meter's last
// one. Refused like remove() when it would move the amount of a paid charge, this one included.
// False when there is no such charge.
bool markNewMeter(qlonglong charge, bool newMeter);

// The sentence the window shows when the resident or the item went while the entry was made.
QString message(Outcome outcome);

// The month's question: "3月的收费信息已经存在,是否覆盖?" for a date in March.
QString overwriteQuestion(const QDate& date);

} // namespace FeeEntry
