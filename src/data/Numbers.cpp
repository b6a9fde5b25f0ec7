/*
 * Reads numbers typed by users or stored in the database into an exact Decimal, a string of digits
 * times a power of ten, and writes amounts back as plain text, scaled integers and capital
 * numerals. read maps full-width characters to ASCII, scans the text into a Scan, turns it into a
 * normalised Decimal with decimalOf and judges it against a Field, returning the first Refusal
 * found, which refusalText words for the user. storedText and stored read database values,
 * allowing exponents but no currency sign or commas; storedFixed turns them into 64-bit integers,
 * and money and capital write cents.
 */
#include "Numbers.h"

#include <QVarLengthArray>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace Numbers {

namespace {

using u128 = unsigned __int128;

// Beyond a few hundred places a "number" is a typing accident, and written out whole it would
// fill pages.
constexpr int kExponentLimit = 400;


// Magnitude of the leading digit as a power of ten: 120 is 2, 0.05 is -2.
int magnitude(const Decimal& d)
{
    return d.exponent + int(d.digits.size()) - 1;
}

// a compared with b by magnitude alone: -1, 0, 1.
int compareMagnitude(const Decimal& a, const Decimal& b)
{
    // Zero sorts below every other value; signs are ignored throughout, so -500 and 500 compare
    // equal.
    if (a.isZero() || b.isZero())
        return a.isZero() == b.isZero() ? 0 : (a.isZero() ? -1 : 1);
    const int ma = magnitude(a);
    const int mb = magnitude(b);
    if (ma != mb)
        return ma < mb ? -1 : 1;
    // Same leading magnitude: digits are compared from the left, a shorter string counting as
    // ending in zeros, so 1.2 against 1.25 compares 120 with 125 and gives -1. Both must be
    // normalised, with no leading zeros.
    const std::size_t n = std::max(a.digits.size(), b.digits.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char ca = i < a.digits.size() ? a.digits[i] : '0';
        const char cb = i < b.digits.size() ? b.digits[i] : '0';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

// The parts of a number written as text, before they are judged: what the scan found.
struct Scan
{
    // Set for a written plus as well as a minus, so a field without signs refuses +5 too.
    bool sign = false;
    bool negative = false;
    bool currency = false;
    bool separator = false; // a comma between digits
    bool exponent = false; // an exponent after the digits
    long long exponentValue = 0;
    bool point = false;
    std::string digits; // every digit written, in order
    int fraction = 0; // of them after the point
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Scans text already normalised and trimmed. False when it is no number in any form.
bool scan(QStringView t, bool currencyAllowed, bool separatorsSeen, Scan* s)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    const auto blanks = [&] {
        while (i < n && t[i] == u' ')
            ++i;
    };
    // A currency sign may stand before the sign, with blanks after it, as in ¥ -5, or right after
    // the sign, as in -¥5.
    if (currencyAllowed && i < n && t[i] == QChar(0xA5)) {
        s->currency = true;
        ++i;
        blanks();
    }
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        s->sign = true;
        s->negative = t[i] == u'-';
        ++i;
    }
    if (currencyAllowed && !s->currency && i < n && t[i] == QChar(0xA5)) {
        s->currency = true;
        ++i;
    }
    // Commas are noted, never kept: 1,234 scans as the digits 1234 with separator set, while a
    // comma first, last, after the point or before a non-digit ends the digits and leaves text
    // unread, so the scan fails.
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (isDigit(c)) {
            s->digits += char(c.unicode());
            if (s->point)
                ++s->fraction;
        } else if (c == u'.' && !s->point) {
            s->point = true;
        } else if (separatorsSeen && c == u',' && !s->point && !s->digits.empty() && i + 1 < n && isDigit(t[i + 1])) {
            s->separator = true;
        } else {
            break;
        }
    }
    // A point or a currency sign alone holds no digit, while .5 and 5. both pass.
    if (s->digits.empty())
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) {
            negativeExponent = t[i] == u'-';
            ++i;
        }
        // An e must be followed by at least one digit; the running value stops past 100000000,
        // long before long long could overflow.
        const qsizetype start = i;
        for (; i < n && isDigit(t[i]); ++i) {
            s->exponentValue = s->exponentValue * 10 + (t[i].unicode() - u'0');
            if (s->exponentValue > 100000000)
                return false;
        }
        if (i == start)
            return false;
        if (negativeExponent)
            s->exponentValue = -s->exponentValue;
        s->exponent = true;
    }
    // Anything left unread, such as a unit after the number or a space inside it, makes the text
    // no number.
    return i == n;
}

// The value is the digits times 10 to the power (exponent written minus digits after the point).
// 12.50: digits 1250, scale -2; normalised to 125 with exponent 1, then exponent -1, so 12.5. The
// magnitude is checked in long long before narrowing to int.
std::optional<Decimal> decimalOf(const Scan& s)
{
    Decimal d;
    d.negative = s.negative;
    d.digits = s.digits;
    const long long scale = s.exponentValue - s.fraction;
    d.normalise();
    if (d.isZero())
        return d;
    const long long m = scale + (long long)(d.exponent) + (long long)(d.digits.size()) - 1;
    if (m > kExponentLimit || m < -kExponentLimit)
        return std::nullopt;
    d.exponent = int(scale + d.exponent);
    return d;
}

// The value of a double as it was written into the database: at most 15 significant digits.
std::optional<Decimal> fromDouble(double value)
{
    // %.15g rounds to 15 significant digits and drops trailing zeros, so 0.1 + 0.2, held as
    // 0.30000000000000004, reads as 0.3; large values may come out as 1e+20, which storedText
    // accepts.
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[40];
    const int n = std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return storedText(QString::fromLatin1(buffer, n));
}

const QChar kCapitalDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
const QStringView kCapitalPlaces[] = {u"", u"拾", u"佰", u"仟"};
// Groups of four digits: ones, ten thousands, hundred millions, and ten thousand of those.
const QStringView kCapitalGroups[] = {u"", u"万", u"亿", u"万亿", u"亿亿"};

// Whole yuan in capital numerals, without the 元.
QString wholeYuan(quint64 yuan)
{
    QString out;
    bool written = false; // a digit other than zero is written
    bool zero = false; // zeros wait to be written as one 零 before the next digit
    // Groups of four digits from 10^16 down, places from 仟 to ones. Zeros after a written digit
    // set a flag that becomes one 零 before the next non-zero digit, and an all-zero group gets no
    // group sign: 10005 is 壹万零伍, 100000000 is 壹亿.
    for (int group = 4; group >= 0; --group) {
        quint64 scale = 1;
        for (int i = 0; i < group * 4; ++i)
            scale *= 10;
        const int value = int(yuan / scale % 10000);
        if (value == 0) {
            zero = zero || written;
            continue;
        }
        for (int place = 3; place >= 0; --place) {
            int power = 1;
            for (int i = 0; i < place; ++i)
                power *= 10;
            const int digit = value / power % 10;
            if (digit == 0) {
                zero = zero || written;
                continue;
            }
            if (zero)
                out += kCapitalDigits[0];
            zero = false;
            out += kCapitalDigits[digit];
            out += kCapitalPlaces[place];
            written = true;
        }
        out += kCapitalGroups[group];
    }
    return out;
}

} // namespace

void Decimal::normalise()
{
    // Leading zeros go without changing the value; trailing ones move into the exponent, so 1200
    // with exponent 0 becomes 12 with exponent 2. Zeros only become the default zero.
    const std::size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        *this = Decimal();
        return;
    }
    digits.erase(0, lead);
    const std::size_t last = digits.find_last_not_of('0');
    exponent += int(digits.size() - 1 - last);
    digits.resize(last + 1);
}

void Decimal::appendTo(QString& out) const
{
    if (isZero()) {
        out += u'0';
        return;
    }
    // Written out in full, never with an exponent: 12 with exponent 2 is 1200, 125 with exponent
    // -1 is 12.5, and 5 with exponent -3, whose point falls two places before the digits, is
    // 0.005.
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

// The value times 10^places as an integer, rounded half away from zero on the first dropped digit.
// 12.345 at 2 places: shift -1, four digits kept give 1234, the dropped 5 makes 1235. With nothing
// kept, 0.005 gives 1 and 0.00009 gives 0. Over 20 digits is refused before building, past qint64
// after.
std::optional<qint64> Decimal::scaled(int places) const
{
    if (isZero())
        return 0;
    const int size = int(digits.size());
    const int shift = exponent + places;
    // Digits that stay; the first one dropped decides the rounding.
    const int kept = shift >= 0 ? size : size + shift;
    if (kept + (shift > 0 ? shift : 0) > 20)
        return std::nullopt;
    u128 value = 0;
    for (int i = 0; i < kept; ++i)
        value = value * 10 + u128(digits[std::size_t(i)] - '0');
    for (int i = 0; i < shift; ++i)
        value *= 10;
    if (kept >= 0 && kept < size && digits[std::size_t(kept)] >= '5')
        value += 1;
    if (value > u128(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return negative ? -qint64(value) : qint64(value);
}

std::optional<qint64> Decimal::cents() const
{
    return scaled(2);
}

// One strtod over digits and exponent, such as 125e-1, lets the library round once; with no point
// in the text, the C locale's decimal separator plays no part.
double Decimal::toDouble() const
{
    if (isZero())
        return 0;
    QString t;
    t.reserve(int(digits.size()) + 8);
    if (negative)
        t += u'-';
    t += QLatin1String(digits.data(), qsizetype(digits.size()));
    t += QStringLiteral("e%1").arg(exponent);
    return std::strtod(t.toLatin1().constData(), nullptr);
}

Field Field::money(const QString& name)
{
    Field f;
    f.name = name;
    f.example = QStringLiteral("120.50");
    f.decimals = 2;
    f.largest = QStringLiteral("9999999999999.99");
    return f;
}

Field Field::count(const QString& name)
{
    Field f;
    f.name = name;
    f.example = QStringLiteral("120 或 85.5");
    f.decimals = 4;
    // A bill works readings and areas out in ten-thousandths held in 64 bits.
    f.largest = QStringLiteral("922337203685477.5807");
    return f;
}

Field Field::price(const QString& name)
{
    Field f;
    f.name = name;
    f.example = QStringLiteral("2.5");
    return f;
}

Field Field::whole(const QString& name, const QString& example, bool signAllowed)
{
    Field f;
    f.name = name;
    f.example = example;
    f.decimals = 0;
    f.signAllowed = signAllowed;
    f.largest = QStringLiteral("999999999999999");
    return f;
}

Field Field::integer(const QString& name)
{
    Field f;
    f.name = name;
    f.decimals = 0;
    f.signAllowed = true;
    f.digits = 19;
    // The largest value a qint64 holds, 2^63 − 1.
    f.largest = QStringLiteral("9223372036854775807");
    return f;
}

Field Field::decimal(const QString& name, const QString& example, bool signAllowed)
{
    Field f;
    f.name = name;
    f.example = example;
    f.signAllowed = signAllowed;
    return f;
}

// Checks run in a fixed order, form before size before the field's rules, so 1,234 is refused for
// its comma rather than as no number, 1e5 for its exponent, and a sign is judged only once the
// number is readable. A currency sign passes in every field.
Read read(const QString& typed, const Field& field)
{
    Read r;
    const QString t = normalized(typed).trimmed();
    if (t.isEmpty()) {
        r.refusal = Refusal::Empty;
        return r;
    }
    Scan s;
    if (!scan(t, true, true, &s)) {
        r.refusal = Refusal::NotANumber;
        return r;
    }
    if (s.separator) {
        r.refusal = Refusal::Separator;
        return r;
    }
    if (s.exponent) {
        r.refusal = Refusal::Exponent;
        return r;
    }
    const std::optional<Decimal> d = decimalOf(s);
    if (!d) {
        r.refusal = Refusal::TooLarge;
        return r;
    }
    if (s.sign && !field.signAllowed) {
        r.refusal = Refusal::Signed;
        return r;
    }
    // d is normalised, so zeros closing the fraction are gone before decimals and digits are
    // counted: 120.00 is judged as the value 120.
    if (field.decimals == 0 && d->decimals() > 0) {
        r.refusal = Refusal::NotWhole;
        return r;
    }
    if (field.decimals > 0 && d->decimals() > field.decimals) {
        r.refusal = Refusal::TooManyDecimals;
        return r;
    }
    if (d->significant() > field.digits) {
        r.refusal = Refusal::TooManyDigits;
        return r;
    }
    const std::optional<Decimal> largest
        = field.largest.isEmpty() ? std::optional<Decimal>() : storedText(field.largest);
    // A magnitude of 307 stays below 10^308, which a double holds; the largest is compared without
    // sign, so it bounds negative entries too. A value whose leading digit sits below 10^-307 is
    // refused as too small.
    if ((largest && compareMagnitude(*d, *largest) > 0) || magnitude(*d) > 307) {
        r.refusal = Refusal::TooLarge;
        return r;
    }
    if (!d->isZero() && magnitude(*d) < -307) {
        r.refusal = Refusal::TooSmall;
        return r;
    }
    r.value = d;
    return r;
}

QString refusalText(const Field& field, Refusal refusal, bool retype)
{
    const QString again = retype ? QStringLiteral(",请重新输入!") : QStringLiteral("。");
    const QString example
        = field.example.isEmpty() ? QString() : QStringLiteral(",例如 %1").arg(field.example);
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::Empty:
        return QStringLiteral("“%1”不允许为空").arg(field.name) + again;
    case Refusal::NotANumber:
        return QStringLiteral("“%1”必须是数字%2").arg(field.name, example) + again;
    case Refusal::Exponent:
        return QStringLiteral("“%1”不能用科学计数法(如 1e5),请写出全部数字%2").arg(field.name, example) + again;
    case Refusal::Separator:
        return QStringLiteral("“%1”不能带千位分隔符“,”%2").arg(field.name, example) + again;
    case Refusal::Signed:
        return QStringLiteral("“%1”不能带正负号%2").arg(field.name, example) + again;
    case Refusal::NotWhole:
        return QStringLiteral("“%1”必须是整数,不能有小数%2").arg(field.name, example) + again;
    case Refusal::TooManyDecimals:
        return QStringLiteral("“%1”最多只能有 %2 位小数%3").arg(field.name).arg(field.decimals).arg(example) + again;
    case Refusal::TooManyDigits:
        return QStringLiteral("“%1”最多只能有 %2 位有效数字,多出的数字无法原样保存").arg(field.name).arg(field.digits)
            + again;
    case Refusal::TooLarge:
        return (field.largest.isEmpty() ? QStringLiteral("“%1”太大,无法保存").arg(field.name)
                                        : QStringLiteral("“%1”太大,不能超过 %2").arg(field.name, field.largest))
            + again;
    case Refusal::TooSmall:
        return QStringLiteral("“%1”太小,保存后会变成 0").arg(field.name) + again;
    }
    return {};
}

// Takes no currency sign and no comma, yet allows an exponent, as in fromDouble's 1e+20.
std::optional<Decimal> storedText(QStringView text)
{
    Scan s;
    if (!scan(text.trimmed(), false, false, &s))
        return std::nullopt;
    return decimalOf(s);
}

std::optional<Decimal> stored(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    // Doubles go through fromDouble so binary noise is dropped; integers and every other type are
    // read from their text.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return storedText(value.toString());
    default:
        return storedText(value.toString());
    }
}

// The value scaled by 10^places as a 64-bit integer. Text of digits with at most one point, an
// optional leading minus and no more than places decimals is read in one pass: 85.5 at 4 places
// gives 855 with one decimal, then three more tens, 855000. A plus, an exponent or one decimal too
// many fall through to stored and scaled, which round.
Fixed storedFixed(const QVariant& value, int places, qint64* out)
{
    if (value.isNull() || !value.isValid())
        return Fixed::Empty;
    if (value.typeId() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(value.constData());
        const QStringView t = QStringView(text).trimmed();
        if (t.isEmpty())
            return Fixed::Empty;
        // The usual form, such as 120 or 85.5, read directly: at most 14 characters cannot
        // overflow, and no more decimals than kept need no rounding.
        if (t.size() <= 14) {
            const bool negative = t[0] == u'-';
            qint64 whole = 0;
            int decimals = 0;
            bool point = false;
            bool anyDigit = false;
            bool plain = true;
            for (qsizetype i = negative ? 1 : 0; i < t.size() && plain; ++i) {
                const char16_t c = t[i].unicode();
                if (c >= u'0' && c <= u'9' && decimals < places) {
                    anyDigit = true;
                    whole = whole * 10 + (c - u'0');
                    if (point)
                        ++decimals;
                } else if (c == u'.' && !point) {
                    point = true;
                } else {
                    plain = false;
                }
            }
            if (plain && anyDigit) {
                for (; decimals < places; ++decimals)
                    whole *= 10;
                *out = negative ? -whole : whole;
                return Fixed::Ok;
            }
        }
    }
    const std::optional<Decimal> d = stored(value);
    // Text that stored cannot read, such as a lone minus or 1e999 whose magnitude passes 400, is
    // not a number; blank text of a type other than a string counts as empty.
    if (!d)
        return value.toString().trimmed().isEmpty() ? Fixed::Empty : Fixed::NotANumber;
    const std::optional<qint64> scaled = d->scaled(places);
    if (!scaled)
        return Fixed::OutOfRange;
    *out = *scaled;
    return Fixed::Ok;
}

QChar normalized(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'\uFF10' && u <= u'\uFF19')
        return QChar(u'0' + (u - u'\uFF10'));
    switch (u) {
    case u'\uFF0E': // full-width point
    case u'\u3002': // ideographic full stop: the point key in Chinese punctuation
        return QLatin1Char('.');
    case u'\uFF0B':
        return QLatin1Char('+');
    case u'\uFF0D':
    case u'\u2212': // minus sign
        return QLatin1Char('-');
    case u'\uFF0C': // full-width comma
        return QLatin1Char(',');
    case u'\uFFE5': // full-width yen sign
        return QChar(0xA5);
    case u'\uFF45':
        return QLatin1Char('e');
    case u'\uFF25':
        return QLatin1Char('E');
    case u'\u3000': // ideographic space
        return QLatin1Char(' ');
    default:
        return c;
    }
}

QString normalized(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = normalized(c);
    return out;
}

bool isDigitOrPoint(QChar c)
{
    const QChar n = normalized(c);
    return isDigit(n) || n == QLatin1Char('.');
}

// Written from the 15-digit form and never with an exponent: 1e20 is 100000000000000000000.
// Infinity and NaN keep QString::number's form.
QString plain(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const std::optional<Decimal> d = fromDouble(value);
    return d ? d->text() : QString::number(value);
}

QString money(qint64 cents)
{
    const bool negative = cents < 0;
    // -(cents + 1) + 1 reaches the magnitude of the smallest qint64, 2^63, without overflowing;
    // 12050 gives 120.50 and -5 gives -0.05.
    const quint64 magnitude = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(int(magnitude % 100), 2, 10, QLatin1Char('0'));
}

// Splits the magnitude into yuan, jiao and fen; zero is 零元整 and an amount without jiao or fen ends
// in 整: 12.30 is 壹拾贰元叁角整, and 0.05 is 伍分 with no 元 and no leading 零.
QString capital(qint64 cents)
{
    const bool negative = cents < 0;
    const quint64 magnitude = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    const quint64 yuan = magnitude / 100;
    const int jiao = int(magnitude / 10 % 10);
    const int fen = int(magnitude % 10);
    QString out = negative ? QStringLiteral("负") : QString();
    if (yuan == 0 && jiao == 0 && fen == 0)
        return out + QStringLiteral("零元整");
    if (yuan > 0)
        out += wholeYuan(yuan) + u'元';
    if (jiao == 0 && fen == 0)
        return out + u'整';
    // 1680.32 is 壹仟陆佰捌拾元零叁角贰分 and 10.05 壹拾元零伍分: a zero before the 角 or the 分.
    if (yuan > 0 && (yuan % 10 == 0 || jiao == 0))
        out += kCapitalDigits[0];
    if (jiao > 0)
        out += kCapitalDigits[jiao] + QStringLiteral("角");
    if (fen > 0)
        out += kCapitalDigits[fen] + QStringLiteral("分");
    else
        out += u'整';
    return out;
}

} // namespace Numbers
