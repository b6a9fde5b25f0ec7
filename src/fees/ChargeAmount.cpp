#include "ChargeAmount.h"

#include <QVarLengthArray>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace ChargeAmount {

namespace {

using u128 = unsigned __int128;

constexpr int kFixedPlaces = 4; // areas and readings are kept in ten-thousandths
constexpr int kAmountDigits = 15;
// Beyond a few hundred places a "number" is a typing accident, and written out whole it would
// fill pages.
constexpr int kExponentLimit = 400;

bool isNull(const QVariant& v)
{
    return v.isNull();
}

void normalise(Decimal& d)
{
    const std::size_t lead = d.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        d = Decimal();
        return;
    }
    d.digits.erase(0, lead);
    const std::size_t last = d.digits.find_last_not_of('0');
    d.exponent += int(d.digits.size() - 1 - last);
    d.digits.resize(last + 1);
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

// The value of a double as the database hands it on: at most 15 significant digits.
std::optional<Decimal> fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[40];
    const int n = std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return parseDecimal(QString::fromLatin1(buffer, n));
}

} // namespace

// A decimal number as people and the database write it: optional blanks, an optional sign,
// digits with at most one point, and an optional exponent. Nothing else is a number here.
std::optional<Decimal> parseDecimal(QStringView text)
{
    text = text.trimmed();
    Decimal d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        d.negative = text[i] == u'-';
        ++i;
    }
    bool anyDigit = false;
    bool point = false;
    long long fraction = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            d.digits += char(c);
            if (point)
                ++fraction;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    long long exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        const qsizetype start = i;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            exponent = exponent * 10 + (text[i].unicode() - u'0');
            if (exponent > 100000000)
                return std::nullopt;
        }
        if (i == start)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    const bool negative = d.negative;
    normalise(d);
    if (d.isZero())
        return d;
    d.negative = negative;
    // The magnitude, as the power of ten of the leading digit, must stay within reason.
    const long long scale = d.exponent + exponent - fraction;
    const long long magnitude = scale + static_cast<long long>(d.digits.size()) - 1;
    if (magnitude > kExponentLimit || magnitude < -kExponentLimit)
        return std::nullopt;
    d.exponent = int(scale);
    return d;
}

// Plain decimal: no exponent, no trailing zeros after the point, no point for whole numbers,
// a minus sign in front of a negative number.
void Decimal::appendTo(QString& out) const
{
    if (isZero()) {
        out += u'0';
        return;
    }
    const int size = int(digits.size());
    QVarLengthArray<char, 64> text;
    if (negative)
        text.append('-');
    if (exponent >= 0) {
        text.append(digits.data(), size);
        for (int i = 0; i < exponent; ++i)
            text.append('0');
    } else {
        const int point = size + exponent;
        if (point > 0) {
            text.append(digits.data(), point);
            text.append('.');
            text.append(digits.data() + point, size - point);
        } else {
            text.append('0');
            text.append('.');
            for (int i = 0; i < -point; ++i)
                text.append('0');
            text.append(digits.data(), size);
        }
    }
    out += QLatin1String(text.constData(), text.size());
}

QString Decimal::text() const
{
    QString out;
    appendTo(out);
    return out;
}

std::optional<qint64> Decimal::cents() const
{
    if (isZero())
        return 0;
    // The digits up to the cents, the next one deciding the rounding.
    const int size = int(digits.size());
    const int kept = size + exponent + 2; // digits at or above 0.01
    if (kept > 18)
        return std::nullopt;
    qint64 value = 0;
    for (int i = 0; i < kept; ++i)
        value = value * 10 + (i < size ? digits[std::size_t(i)] - '0' : 0);
    if (kept >= 0 && kept < size && digits[std::size_t(kept)] >= '5')
        value += 1;
    return negative ? -value : value;
}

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

std::optional<Decimal> numberOf(const QVariant& value)
{
    if (isNull(value))
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return fromDouble(value.toDouble());
    default:
        return parseDecimal(value.toString());
    }
}

// The unit price; a price delivered as text is read as the number it holds. An item's rows come
// together, so the last price is usually the one asked for again.
std::optional<Decimal> priceOf(const QVariant& value)
{
    if (isNull(value))
        return std::nullopt;
    bool ok = false;
    const double price = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                              : value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    thread_local double lastPrice = 0;
    thread_local std::optional<Decimal> lastDecimal;
    if (!lastDecimal || std::memcmp(&price, &lastPrice, sizeof price) != 0) {
        lastDecimal = fromDouble(price);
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
    if (isNull(value))
        return Quantity::Empty;
    const QString text = value.toString();
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty())
        return Quantity::Empty;

    // The usual form, such as 120 or 85.5, read directly; at most 14 characters cannot overflow.
    if (value.typeId() == QMetaType::QString && t.size() <= 14) {
        const bool negative = t[0] == u'-';
        qint64 whole = 0;
        int places = 0;
        bool point = false;
        bool anyDigit = false;
        bool plain = true;
        for (qsizetype i = negative ? 1 : 0; i < t.size() && plain; ++i) {
            const char16_t c = t[i].unicode();
            if (c >= u'0' && c <= u'9' && places < kFixedPlaces) {
                anyDigit = true;
                whole = whole * 10 + (c - u'0');
                if (point)
                    ++places;
            } else if (c == u'.' && !point) {
                point = true;
            } else {
                plain = false;
            }
        }
        if (plain && anyDigit) {
            for (; places < kFixedPlaces; ++places)
                whole *= 10;
            *out = negative ? -whole : whole;
            return Quantity::Ok;
        }
    }

    const std::optional<Decimal> d = numberOf(value);
    if (!d)
        return Quantity::NotNumber;
    if (d->isZero()) {
        *out = 0;
        return Quantity::Ok;
    }
    const int shift = d->exponent + kFixedPlaces;
    const int size = int(d->digits.size());
    // Digits that stay; the first one dropped decides the rounding.
    const int kept = shift >= 0 ? size : size + shift;
    if (kept + (shift > 0 ? shift : 0) > 20)
        return Quantity::OutOfRange;
    u128 magnitude = 0;
    for (int i = 0; i < kept; ++i)
        magnitude = magnitude * 10 + u128(d->digits[i] - '0');
    for (int i = 0; i < shift; ++i)
        magnitude *= 10;
    if (kept >= 0 && kept < size && d->digits[kept] >= '5')
        magnitude += 1;
    if (magnitude > u128(std::numeric_limits<qint64>::max()))
        return Quantity::OutOfRange;
    *out = d->negative ? -qint64(magnitude) : qint64(magnitude);
    return Quantity::Ok;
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
    normalise(d);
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
