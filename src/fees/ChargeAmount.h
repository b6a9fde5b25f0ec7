#pragma once

#include <Numbers.h>

#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

// The amount of a charge, by the rules of the bill statement, and the exact decimal numbers it is
// worked out in. A charge is a fixed amount when its quantity's text contains "值" (the fee is the
// unit price), an area when its charge type contains "面积" (area × unit price), and otherwise a
// meter reading ((reading − previous reading) × unit price, chained month to month within one
// resident's item). The statements, the arrears and the receipts all take a charge's amount from
// here, so that they can never disagree.
//
// Areas, readings and their differences are fixed-point numbers with four decimal places, halves
// rounded away from zero; an amount is the exact product rounded to 15 significant digits, never
// to cents. Money owed is that amount rounded to whole cents.
namespace ChargeAmount {

// Ten-thousandths of a unit: areas, readings and differences of readings.
using Fixed = __int128;

using Decimal = Numbers::Decimal;

// A unit price as the database delivers it.
std::optional<Decimal> priceOf(const QVariant& value);

enum class Quantity { Ok, Empty, NotNumber, OutOfRange };
// An area or reading in ten-thousandths, within what 64 bits of ten-thousandths hold.
Quantity fixedOf(const QVariant& value, qint64* out);
void appendFixed(QString& out, Fixed value);
// The quantity times the price, exact, rounded to 15 significant digits.
Decimal amountOf(Fixed quantity, const Decimal& price);

enum class Kind { FixedAmount, Area, Metered };
Kind kindOf(const QVariant& quantity, const QVariant& chargeType);

// One charge worked out.
struct Charge
{
    Kind kind = Kind::Metered;
    Quantity quantity = Quantity::Ok; // the area or reading; always Ok for a fixed amount
    Fixed measure = 0; // the area, or the reading's difference from the previous one
    std::optional<Decimal> price;
    // None when the charge cannot be billed: no usable quantity, or no price.
    std::optional<Decimal> amount;
    // A metered charge whose reading the next one is billed from; the first of its chain is
    // billed from 0.
    bool movesChain = false;
    bool firstOfChain = false;
};

// The charges of one resident's item, in date order, as the statement delivers them: each reading
// is billed from the last usable reading before it. A reading that cannot be read leaves the chain
// where it was; fixed and area charges between readings do not break it. The first reading of a
// new meter starts the chain again, billed as the first reading of a chain is, so that changing a
// meter never gives a negative amount.
class Chain
{
public:
    // A new resident or item: the next reading is the first of its chain.
    void restart() { m_previous.reset(); }
    // The chain as it stands after the charges before a month: the last reading that moved it, or
    // none after a new meter's first reading that could not be read, or at the start. That reading
    // alone decides how the charges from the month on are billed.
    void seed(std::optional<qint64> previous) { m_previous = previous; }
    // newMeter: the charge is the first reading of a new meter (a metered charge only).
    Charge add(
        const QVariant& quantity, const QVariant& chargeType, const QVariant& price, bool newMeter = false);
    // The reading the next one is billed from, in ten-thousandths; none at the start of a chain.
    std::optional<qint64> previous() const { return m_previous; }

private:
    std::optional<qint64> m_previous;
};

// A charge worked out in its chain, with the readings behind it.
struct Worked
{
    Charge charge;
    // A reading that moved the chain, and the one it is billed from (none for the first of its
    // chain), in ten-thousandths.
    std::optional<qint64> reading;
    std::optional<qint64> previousReading;
};

// The statement's sections over viewqry's rows, in the order viewqry delivers them: another
// resident, or an item whose name differs once its outer blanks are gone, starts a new section
// and a new chain; a row without an item name stays in the section before. Everything that works
// out the amounts of stored charges walks them through here.
class Sections
{
public:
    Worked add(qint64 member, const QVariant& item, const QVariant& quantity, const QVariant& chargeType,
        const QVariant& price, bool newMeter);
    // The item name of the current section, its outer blanks gone.
    const QString& item() const { return m_item; }

private:
    Chain m_chain;
    bool m_first = true;
    qint64 m_member = 0;
    QString m_item;
};

// A charge's quantity as stored (tblAccount.isCount) in the form the statement reads it: a charge
// recorded without a count (-1) is the fixed amount "固定值", as viewqry delivers it.
QVariant storedQuantity(const QVariant& isCount);
// Whether a stored mark of a new meter (viewqry's NewMeter) is set.
bool isNewMeter(const QVariant& mark);

} // namespace ChargeAmount
