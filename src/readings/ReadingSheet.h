#pragma once

#include "ReadingItem.h"

#include <ChargeAmount.h>
#include <FeeEntry.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// What a row of the month's readings names in the register.
enum class ReadingPlace {
    Found, // a room and its resident on the charge date
    Vacant, // a room with no resident on the charge date
    NoPlace, // neither a building and room nor an owner number
    NoRoom, // no room of that number in that building, or no such building
    NoOwner, // no resident has that owner number
    OwnerWithoutRoom, // the owner number's resident has no room
    OwnerMovedOut, // the owner number's resident moved out before the charge date
    OwnerElsewhere, // the owner number names a resident who does not live in the room named
    Duplicate, // another row names the same room: neither reading is taken
    AmbiguousRoom, // the building has two rooms of that number (old data): never guessed
    AmbiguousOwner, // two residents have that owner number (old data): never guessed
};

// One room's line of a month's readings: where it is, who lives there, the resident's readings of
// the item before the month, and what was entered for the month.
struct ReadingRow
{
    int line = 0; // the line of the sheet it came from; 0 for a building's room
    QString building; // as the register holds them once found, else as named
    QString room;
    QString ownerNumber; // the resident's number once found, else as named
    ReadingPlace place = ReadingPlace::Found;
    int duplicateLine = 0; // Duplicate: the line of another row naming the same room
    QString placeDetail; // AmbiguousRoom, AmbiguousOwner: the sentence naming both
    qlonglong buildingId = 0;
    qlonglong roomId = 0;
    qlonglong memberId = 0; // 0 when no resident is charged
    QString memberName;
    int residents = 0; // residents of the room on the charge date
    QString area; // the room's usable area as recorded (使用面积)

    // The resident's charges of the item before the month, in date order, as the statement chains
    // them.
    ChargeAmount::Chain chain;
    QString previousPeriod; // the month of the last reading that moved the chain: "2026年 11月"
    ChargeAmount::Fixed usedSum = 0; // the six months before: the use billed, in ten-thousandths
    int usedMonths = 0; // and the number of readings it was billed for
    QList<qlonglong> monthCharges; // charges already recorded for the month
    QString monthQuantity; // what the last of them holds

    QString entry; // the reading or area as typed or read from the sheet
    bool confirmed = false; // the row's warnings accepted: a lower reading as a new meter

    // A shared meter's row (its ID; 0 for a household's): read with the building's rooms, checked
    // alike, its readings chained as a household's are, recorded as the meter's reading of the
    // month rather than as a charge. Its readings are billed at the meter's own price.
    qlonglong sharedMeter = 0;
    QVariant sharedPrice;
};

// What the checks say about a row before anything is saved. Never more than the row: a row that
// fails leaves the others as they are.
struct ReadingCheck
{
    enum class State {
        Ready, // will be recorded
        Skipped, // nothing to record: no entry, or no household
        Refused, // cannot be recorded as it stands
        Unconfirmed, // a warning the clerk has not confirmed: not recorded until confirmed
    };
    State state = State::Ready;
    QString reason; // why, for every state but Ready
    bool lower = false; // the reading is below the previous one
    bool outlier = false; // the use is more than three times the six months' average
    bool areaDiffers = false; // an area that is not the room's usable area as recorded (使用面积)
    bool charged = false; // the month is charged already: overwriting is asked at the save
    bool newMeter = false; // recorded as a new meter's first reading
    std::optional<ChargeAmount::Charge> charge; // worked out at the item's price of now

    // A warning that the row's 确认 accepts.
    bool needsConfirming() const { return lower || outlier || areaDiffers; }
};

// A month's readings of one charge item, for the rooms of a building or the rows of a sheet: the
// rows with their checks, and the save of all of them in one go through fee entry's own checks
// and write. Database failures are thrown as DbError.
class ReadingSheet
{
public:
    ReadingSheet() = default;

    // Every room of the building, in the order the register keeps them, with its resident on the
    // date (the first registered, when several live there) and, for an area item, its usable area
    // as the entry; for a metered item, the shared meters read with it (the building's and the
    // whole estate's) in rows of their own at the end. Nothing when no building has that number.
    static std::optional<ReadingSheet> forBuilding(
        const ReadingItem& item, const QDate& date, const QString& building);
    // The rows as named (a sheet's lines): each is looked up by building and room, or by owner
    // number, never guessed; two rows naming one room are both refused.
    static ReadingSheet forPlaces(const ReadingItem& item, const QDate& date, const QList<ReadingRow>& rows);

    const ReadingItem& item() const { return m_item; }
    QDate date() const { return m_date; }
    int size() const { return int(m_rows.size()); }
    const ReadingRow& row(int index) const { return m_rows[index]; }

    void setEntry(int index, const QString& text);
    void setConfirmed(int index, bool confirmed);

    ReadingCheck check(int index) const;
    // The reading the month's is billed from, in plain decimal; empty when there is none.
    QString previousReading(int index) const;
    // Everything the checks say about the row, in one line for the grid.
    QString note(int index) const;
    // Words for a place that is not found, for the grid and the tool alike.
    static QString placeText(const ReadingRow& row);

    struct Counts
    {
        int ready = 0;
        int skipped = 0;
        int refused = 0;
        int unconfirmed = 0;
        int charged = 0; // of the ready ones
    };
    Counts counts() const;

    struct SaveOptions
    {
        QString collector;
        // A row refused by the checks at the save (a resident who left meanwhile) means that
        // nothing at all is written, as the database tool promises.
        bool allOrNothing = false;
        // The month's question, asked once for every row whose month is charged already.
        std::function<FeeEntry::Answer(int charged)> question;
        // The same for the shared meters read this month already; the month's question when none.
        std::function<FeeEntry::Answer(int read)> meterQuestion;
    };

    enum class RowResult { Recorded, Overwritten, Skipped, Refused, Unconfirmed, KeptCharged };

    struct Saved
    {
        // Recorded (see rows), Declined, ResidentGone or ItemGone; nothing is written unless
        // Recorded, and not then either when refused is set.
        FeeEntry::Outcome outcome = FeeEntry::Outcome::Recorded;
        bool refused = false; // allOrNothing and a row refused: nothing written
        int gone = -1; // ResidentGone or ItemGone: the row
        int recorded = 0; // new charges
        int overwritten = 0; // charges that replaced the month's
        int skipped = 0; // rows not recorded, for whatever reason
        QVector<RowResult> rows;
        QStringList reasons; // per row: why it was not recorded

        bool written() const { return outcome == FeeEntry::Outcome::Recorded && !refused; }
        // "已录入 3 户,覆盖 1 户,跳过 2 户"
        QString summary() const;
    };

    // Checks every row again through fee entry's checks and writes the ready ones in one
    // transaction with fee entry's once-a-month rule; then the shared meters' readings, each
    // replacing the month's reading of its meter once the question agrees (refused, in its row,
    // when the month is split).
    Saved save(const SaveOptions& options) const;

private:
    ReadingSheet(const ReadingItem& item, const QDate& date);
    void loadHistory();
    void addSharedMeters(qlonglong building);

    ReadingItem m_item;
    QDate m_date;
    QVector<ReadingRow> m_rows;
};
