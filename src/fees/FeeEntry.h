#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Recording one month's charge for one resident and one charge item, without the window: the
// look-ups behind the building, room and resident boxes, the checks of an entry in their order,
// and the write itself. The fee-entry window and the sharing test's writer both go through here.
// Every look-up goes through the common module; database failures reach the caller as DbError.
namespace FeeEntry {

// What the window holds when "录入" is pressed.
struct Form
{
    QString building;
    QString room;
    QString item;
    bool byCount = false; // "按读表或面积计费" ticked
    QString countText;
    QDate date;
    QString collector;
};

// One charge ready to be written.
struct Charge
{
    qlonglong memberId = 0;
    qlonglong subjectId = 0;
    double count = -1; // -1: recorded without a count
    QDate date;
    QString collector;
};

// The checks an entry runs after its required fields, in this order; the first that fails is
// the one reported.
enum class Problem {
    None,
    NoRoom, // no room of that name in the chosen building (or no such building)
    NoResident, // the room has no resident
    NoItem, // no charge item of that name
    CountEmpty, // "按读表或面积计费" ticked and the count box empty
    CountNotANumber, // ticked and the count box holds no plain decimal number
};

struct Checked
{
    Problem problem = Problem::None;
    Charge charge; // complete when problem is None
};

Checked check(const Form& form);

// The sentence the window shows for a problem; empty for None.
QString message(Problem problem);

// The ID of the first building with this number, empty when there is none.
QString buildingId(const QString& building);
// The room numbers of the building, in the order the database gives them; nothing when no
// building has that number.
std::optional<QStringList> roomNames(const QString& building);
// The ID of the room of this number within the named building, empty when either is not found.
// Rooms of the same number in other buildings are never taken.
QString roomId(const QString& building, const QString& room);
// The name of the first resident of the room; nothing when no such room is found, an empty text
// when the room has no resident.
std::optional<QString> residentName(const QString& building, const QString& room);

// A count as typed: a plain decimal number ("120", "85.5", "-3", "+0.25", ".5"), blanks around it
// allowed; nothing for anything else (an exponent, a thousands separator, text, a number beyond
// what the column holds).
std::optional<double> parseCount(const QString& text);

// What the last write found: the IDs of the charges already recorded for that resident, item and
// calendar month, which the user has not yet agreed to replace.
struct Written
{
    bool recorded = false;
    QList<qlonglong> existing;
};

// Writes the charge in one BEGIN IMMEDIATE transaction. Inside it, the charges already recorded
// for the resident, item and calendar month are read; when any of them is not among `replacing`
// (the ones the user agreed to replace), nothing is written and they are handed back. Otherwise
// the ones agreed to are deleted and the charge is inserted. A failure rolls everything back, so
// a replaced charge stays as it was.
Written write(const Charge& charge, const QList<qlonglong>& replacing = {});

// Records the charge, once a month: when the month already holds a charge for that resident and
// item, `confirmOverwrite` is asked (the month's question) and the charge replaces it only on
// true. Should another workstation record the same month while the question is open, the
// question is asked again. Returns true when the charge was written, false when the user
// declined.
bool record(const Charge& charge, const std::function<bool()>& confirmOverwrite);

// The month's question: "3月的收费信息已经存在,是否覆盖?" for a date in March.
QString overwriteQuestion(const QDate& date);

} // namespace FeeEntry
