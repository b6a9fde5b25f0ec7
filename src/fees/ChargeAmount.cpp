#include "ChargeAmount.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace ChargeAmount {

namespace {

using u128 = unsigned __int128;

constexpr int kFixedPlaces = 4; // areas and readings are kept in ten-thousandths
constexpr int kAmountDigits = 15;

bool isNull(const QVariant& v)
{
    return v.isNull();
}

u128 magnitudeOf(Fixed value)
{
    return value < 0 ? u128(-(value + 1)) + 1 : u128(value);
}

int digitCount(u128 value)
{
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

} // namespace

// A fixed-point number of ten-thousandths, written plainly.
void appendFixed(QString& out, Fixed value)
{
    char text[48];
    int n = 0;
    const bool negative = value < 0;
    u128 magnitude = magnitudeOf(value);
    int fraction = int(magnitude % 10000);
    magnitude /= 10000;
    char whole[40];
    int w = 0;
    do {
        whole[w++] = char('0' + int(magnitude % 10));
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative && (w > 1 || whole[0] != '0' || fraction != 0))
        text[n++] = '-';
    while (w > 0)
        text[n++] = whole[--w];
    if (fraction != 0) {
        int places = 4;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        text[n++] = '.';
        for (int i = places - 1, f = fraction; i >= 0; --i, f /= 10)
            text[n + i] = char('0' + f % 10);
        n += places;
    }
    out += QLatin1String(text, n);
}

// The unit price; a price delivered as text is read as the number it holds. An item's rows come
// together, so the last price is usually the one asked for again.
std::optional<Decimal> priceOf(const QVariant& value)
{
    if (isNull(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::Double)
        return Numbers::stored(value);
    const double price = value.toDouble();
    thread_local double lastPrice = 0;
    thread_local std::optional<Decimal> lastDecimal;
    if (!lastDecimal || std::memcmp(&price, &lastPrice, sizeof price) != 0) {
        lastDecimal = Numbers::stored(value);
        lastPrice = price;
        if (!lastDecimal)
            return std::nullopt;
    }
    return lastDecimal;
}

// An area or reading as a fixed-point number in ten-thousandths, halves rounded away from zero,
// within the range of a 64-bit count of ten-thousandths.
Quantity fixedOf(const QVariant& value, qint64* out)
{
    switch (Numbers::storedFixed(value, kFixedPlaces, out)) {
    case Numbers::Fixed::Ok:
        return Quantity::Ok;
    case Numbers::Fixed::Empty:
        return Quantity::Empty;
    case Numbers::Fixed::NotANumber:
        return Quantity::NotNumber;
    case Numbers::Fixed::OutOfRange:
        break;
    }
    return Quantity::OutOfRange;
}

// A fixed-point quantity (an area or a reading difference) times the unit price, exact, then
// rounded to 15 significant digits, halves away from zero: 14.5 × 0.56 is 8.12, not the binary
// 8.120000000000001.
Decimal amountOf(Fixed quantity, const Decimal& price)
{
    const u128 q = magnitudeOf(quantity);
    // The price has at most 15 significant digits and the quantity (a difference of two
    // readings) at most 20: the product fits.
    u128 p = 0;
    for (char c : price.digits)
        p = p * 10 + u128(c - '0');
    u128 product = q * p;
    int exponent = price.exponent - kFixedPlaces;
    if (product == 0)
        return Decimal();
    const int dropped = digitCount(product) - kAmountDigits;
    if (dropped > 0) {
        u128 scale = 1;
        for (int i = 0; i < dropped; ++i)
            scale *= 10;
        const u128 rest = product % scale;
        product /= scale;
        if (rest * 2 >= scale)
            product += 1;
        exponent += dropped;
    }
    Decimal d;
    char buffer[48];
    int n = 0;
    while (product > 0) {
        buffer[n++] = char('0' + int(product % 10));
        product /= 10;
    }
    d.digits.resize(n);
    for (int i = 0; i < n; ++i)
        d.digits[i] = buffer[n - 1 - i];
    d.exponent = exponent;
    d.normalise();
    d.negative = (quantity < 0) != price.negative;
    return d;
}

Kind kindOf(const QVariant& quantity, const QVariant& chargeType)
{
    if (!isNull(quantity) && quantity.toString().contains(u'值'))
        return Kind::FixedAmount;
    if (!isNull(chargeType) && chargeType.toString().contains(u"面积"))
        return Kind::Area;
    return Kind::Metered;
}

Charge Chain::add(const QVariant& quantity, const QVariant& chargeType, const QVariant& price, bool newMeter)
{
    Charge c;
    c.kind = kindOf(quantity, chargeType);
    c.price = priceOf(price);
    if (c.kind == Kind::FixedAmount) {
        c.amount = c.price;
        return c;
    }
    // A new meter's reading starts afresh even when it cannot be read: the old meter's last
    // reading is never the start of the new one's.
    if (newMeter && c.kind == Kind::Metered)
        m_previous.reset();
    qint64 value = 0;
    c.quantity = fixedOf(quantity, &value);
    if (c.quantity != Quantity::Ok)
        return c;
    if (c.kind == Kind::Area) {
        c.measure = value;
    } else {
        c.firstOfChain = !m_previous;
        c.measure = Fixed(value) - m_previous.value_or(0);
        // A reading billed without a price still moves the chain on.
        c.movesChain = true;
        m_previous = value;
    }
    if (c.price)
        c.amount = amountOf(c.measure, *c.price);
    return c;
}

Worked Sections::add(qint64 member, const QVariant& item, const QVariant& quantity, const QVariant& chargeType,
    const QVariant& price, bool newMeter)
{
    bool newSection = m_first || member != m_member;
    QString trimmed;
    if (!item.isNull()) {
        trimmed = item.toString().trimmed();
        newSection = newSection || trimmed != m_item;
    }
    if (newSection) {
        m_chain.restart();
        m_item = trimmed;
        m_member = member;
        m_first = false;
    }
    Worked worked;
    // The chain itself keeps the reading a charge is billed from, so that a new meter's first
    // reading starts afresh exactly as it does in the statement.
    const std::optional<qint64> before = m_chain.previous();
    worked.charge = m_chain.add(quantity, chargeType, price, newMeter);
    if (worked.charge.movesChain) {
        if (!worked.charge.firstOfChain)
            worked.previousReading = before;
        worked.reading = m_chain.previous();
    }
    return worked;
}

QVariant storedQuantity(const QVariant& isCount)
{
    if (!isNull(isCount) && isCount.toDouble() == -1)
        return QStringLiteral("固定值");
    return isCount;
}

bool isNewMeter(const QVariant& mark)
{
    return !isNull(mark) && mark.toLongLong() != 0;
}

} // namespace ChargeAmount
