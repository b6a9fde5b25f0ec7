#pragma once

#include "ChargeAmount.h"
#include "FeeFilter.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class clsCurrentDb;

// One recorded charge as the bill statement reads it from viewqry, values as the query delivers
// them (a null QVariant for an empty column).
struct BillRow
{
    QVariant name; // 名字
    QVariant item; // 科目
    QVariant chargeType; // 收费类型
    QVariant quantity; // 数量或面积: a count, reading or area, or a text such as "固定值"
    QVariant date; // 收费日期: a QDateTime, a QDate or the stored date text
    QVariant unitPrice; // 单价
    // The resident's record (viewqry's MemberKey): two residents of one name are two owners. Null
    // when the rows do not say, and then the name alone tells owners apart.
    QVariant member;
    // Set on the first reading of a new meter (viewqry's NewMeter): the chain starts again there.
    QVariant newMeter;
    // A household's share of a shared meter: what the split says of it (SharedCharges::text),
    // written in place of the plain fixed amount. Empty for every other charge.
    QString shared;
};

// Builds the bill statements from the rows of viewqry, fed one at a time in the order the query
// delivers them: a section per owner, within it a section per charge item, and one line per
// fixed-amount or area charge and two per meter reading, each reading chained to the one before
// it in its item section. Every line ends in CR LF. An owner is one resident's record, headed by
// the name: another resident starts a section even under the same name, so that nobody's reading
// is billed against a neighbour's meter. Names are compared without their outer blanks (spaces,
// full-width spaces and tabs alike); a null name or item never starts a section by itself.
//
// The kind of each row, in this order: a fixed amount when the quantity's text contains "值"
// (the fee is the unit price); an area when the charge type contains "面积" (area × unit price);
// otherwise a meter reading ((reading − previous reading) × unit price, the first reading of a
// section billed in full). The first reading of a new meter is billed as the first reading of a
// section is, " [暂无上次数据] " included: the old meter's readings are not its previous ones.
//
// Numbers are written in plain decimal (no exponent, no thousands separator, no trailing zeros,
// a leading minus sign): the unit price as delivered, at most 15 significant digits; the reading
// on a reading's first line as delivered (a number in exponent form written out); areas,
// readings and their differences as fixed-point numbers with four decimal places, halves rounded
// away from zero; amounts as the exact product rounded to 15 significant digits, never to cents.
//
// A charge that cannot be billed is written with a note in place of its amount, never with an
// invented one:
//  - an area or reading that is empty: "[面积为空,无法计费]" / "[读数为空,无法计费]";
//  - one that is not a number: "[面积不是数字,无法计费]" / "[读数不是数字,无法计费]";
//  - one beyond ±922337203685477.5807: "[面积超出范围,无法计费]" / "[读数超出范围,无法计费]";
//  - a unit price that is empty or not a number: "[单价为空,无法计费]";
//  - a charge without a date has "[无收费日期]" where its year and month would stand.
// An unusable reading leaves the chain as it was, so the next good reading of the item is billed
// for the whole period since the last good one. A reading billed without a unit price still
// moves the chain on.
class BillStatementBuilder
{
public:
    // Receives the text in pieces, in order; joined they are the whole statement.
    using Sink = std::function<void(const QString& piece)>;

    // Keeps the whole text; takeText() hands it over.
    BillStatementBuilder();
    // Hands the text to the sink whenever about chunkSize characters have gathered, and the rest
    // at finish(), so that a month of a large estate never has to be held whole.
    explicit BillStatementBuilder(Sink sink, int chunkSize = 1 << 16);

    void addRow(const BillRow& row);
    // With a sink: hands over what has gathered. Without one: does nothing.
    void finish();
    // The text gathered and not yet handed over; the builder keeps its running state.
    QString takeText();

    qint64 rowCount() const { return m_rows; }
    bool hasSink() const { return static_cast<bool>(m_sink); }
    // Room for this many characters of text, for a caller that knows roughly how much is coming.
    void reserve(qint64 characters);

private:
    struct Period
    {
        int year = 0;
        int month = 0; // 0 when the charge has no usable date
        QString full; // "2007年 3月"
        QString monthOnly; // "3月"
    };

    const Period& periodOf(const QVariant& date);
    void flushIfFull();

    QString m_text;
    Sink m_sink;
    int m_chunkSize = 0;
    qint64 m_rows = 0;

    QString m_owner;
    QVariant m_ownerRecord;
    QString m_item;
    ChargeAmount::Chain m_chain;
    QString m_previousPeriod;

    Period m_period;
    Period m_noDate;
};

// The statement for a list of rows, as one text.
QString BuildBillStatements(const QVector<BillRow>& rows);

// Reads the rows of viewqry under the filter afresh through the gateway and builds their
// statement; an empty text when no row matches. Database failures are thrown as DbError.
QString BuildBillStatements(clsCurrentDb& db, const FilterCondition& filter);

// Called now and then with the rows done and the rows in all; returning false stops the work.
using BillProgress = std::function<bool(qint64 done, qint64 total)>;

// As above, handing the text to the sink in pieces as it is built. Returns false when the
// progress callback stopped the work; the sink has then received only the first part.
bool WriteBillStatements(clsCurrentDb& db, const FilterCondition& filter,
    const BillStatementBuilder::Sink& sink, const BillProgress& progress = {});
