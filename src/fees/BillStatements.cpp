#include "BillStatements.h"

#include <DateText.h>
#include <DbError.h>
#include <Recordset.h>
#include <clsCurrentDb.h>

#include <QDateTime>
#include <QVarLengthArray>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

using u128 = unsigned __int128;

constexpr int kFixedPlaces = 4; // areas and readings are kept in ten-thousandths
constexpr int kAmountDigits = 15;
// Beyond a few hundred places a "number" is a typing accident, and written out whole it would
// fill pages.
constexpr int kExponentLimit = 400;

const QStringView kLineEnd = u"\r\n";

bool isNull(const QVariant& v)
{
    return v.isNull();
}

// A decimal number as a run of digits and a power of ten: (-1)^negative × digits × 10^exponent.
// The digits carry no leading or trailing zeros; no digits at all is zero. Prices and amounts
// have at most 15 digits, which std::string keeps without allocating.
struct Decimal
{
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
};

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
void appendPlain(QString& out, const Decimal& d)
{
    if (d.isZero()) {
        out += u'0';
        return;
    }
    const int size = int(d.digits.size());
    QVarLengthArray<char, 64> text;
    if (d.negative)
        text.append('-');
    if (d.exponent >= 0) {
        text.append(d.digits.data(), size);
        for (int i = 0; i < d.exponent; ++i)
            text.append('0');
    } else {
        const int point = size + d.exponent;
        if (point > 0) {
            text.append(d.digits.data(), point);
            text.append('.');
            text.append(d.digits.data() + point, size - point);
        } else {
            text.append('0');
            text.append('.');
            for (int i = 0; i < -point; ++i)
                text.append('0');
            text.append(d.digits.data(), size);
        }
    }
    out += QLatin1String(text.constData(), text.size());
}

using i128 = __int128;

u128 magnitudeOf(i128 value)
{
    return value < 0 ? u128(-(value + 1)) + 1 : u128(value);
}

// A fixed-point number of ten-thousandths, written plainly.
void appendFixed(QString& out, i128 value)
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

enum class Quantity { Ok, Empty, NotNumber, OutOfRange };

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
Decimal amountOf(i128 quantity, const Decimal& price)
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

// The quantity as delivered, for the reading line and for a charge that cannot be billed: text
// as it stands unless it is a number in exponent form, which is written out plainly.
void appendDelivered(QString& out, const QVariant& value)
{
    if (isNull(value))
        return;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.contains(u'e') || text.contains(u'E')) {
            if (const std::optional<Decimal> d = parseDecimal(text)) {
                appendPlain(out, *d);
                return;
            }
        }
        out += text;
        return;
    }
    if (const std::optional<Decimal> d = numberOf(value))
        appendPlain(out, *d);
    else
        out += value.toString();
}

QStringView quantityNote(bool area, Quantity why)
{
    switch (why) {
    case Quantity::Empty:
        return area ? u"[面积为空,无法计费]" : u"[读数为空,无法计费]";
    case Quantity::OutOfRange:
        return area ? u"[面积超出范围,无法计费]" : u"[读数超出范围,无法计费]";
    case Quantity::NotNumber:
    case Quantity::Ok:
        break;
    }
    return area ? u"[面积不是数字,无法计费]" : u"[读数不是数字,无法计费]";
}

const QStringView kNoPrice = u"[单价为空,无法计费]";

// Year and month of a charge date: the stored text is read directly, other forms through Qt.
bool yearMonth(const QVariant& value, int* year, int* month)
{
    if (isNull(value))
        return false;
    QDate day;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        day = value.toDateTime().date();
        break;
    case QMetaType::QDate:
        day = value.toDate();
        break;
    default: {
        const QString text = value.toString();
        if (text.size() >= 7 && text[4] == u'-') {
            int y = 0;
            bool digits = true;
            for (int i = 0; i < 4 && digits; ++i) {
                digits = text[i].isDigit() && text[i].unicode() < 128;
                y = y * 10 + (text[i].unicode() - u'0');
            }
            if (digits && text[5].unicode() >= u'0' && text[5].unicode() <= u'9' && text[6].unicode() >= u'0'
                && text[6].unicode() <= u'9') {
                const int m = (text[5].unicode() - u'0') * 10 + (text[6].unicode() - u'0');
                if (m >= 1 && m <= 12 && (text.size() == 7 || text[7] == u'-')) {
                    *year = y;
                    *month = m;
                    return true;
                }
            }
        }
        day = DateText::fromText(text).date();
        break;
    }
    }
    if (!day.isValid())
        return false;
    *year = day.year();
    *month = day.month();
    return true;
}

bool containsText(const QVariant& value, QStringView part)
{
    return !isNull(value) && value.toString().contains(part);
}

void readRows(clsCurrentDb& db, const FilterCondition& filter, BillStatementBuilder& builder,
    const BillProgress& progress, bool* stopped)
{
    const QString statement = filter.statement();
    RecordsetPtr rs = db.OpenRecordset(statement, filter.parameters());
    const QString names[] = {QStringLiteral("名字"), QStringLiteral("科目"), QStringLiteral("收费类型"),
        QStringLiteral("数量或面积"), QStringLiteral("收费日期"), QStringLiteral("单价")};
    int column[6];
    for (int i = 0; i < 6; ++i) {
        column[i] = rs->fieldIndex(names[i]);
        if (column[i] < 0)
            throw DbError(
                DbError::NoSuchField, QStringLiteral("查询 viewqry 中没有字段 %1").arg(names[i]), statement);
    }
    const int memberColumn = rs->internalColumn(QStringLiteral("MemberKey"));
    const int total = rs->RecordCount();
    // A charge takes one or two lines of some forty characters; reserving them spares copying a
    // large statement over and over as it grows.
    if (!builder.hasSink())
        builder.reserve(qint64(total) * 48);
    BillRow row;
    for (int r = 0; r < total; ++r) {
        if (progress && r % 8192 == 0 && !progress(r, total)) {
            *stopped = true;
            return;
        }
        row.name = rs->storedValueAt(r, column[0]);
        row.item = rs->storedValueAt(r, column[1]);
        row.chargeType = rs->storedValueAt(r, column[2]);
        row.quantity = rs->storedValueAt(r, column[3]);
        row.date = rs->storedValueAt(r, column[4]);
        row.unitPrice = rs->storedValueAt(r, column[5]);
        row.member = rs->internalValueAt(r, memberColumn);
        builder.addRow(row);
    }
    rs.reset();
    builder.finish();
    if (progress)
        progress(total, total);
}

} // namespace

BillStatementBuilder::BillStatementBuilder()
{
    m_noDate.full = m_noDate.monthOnly = QStringLiteral("[无收费日期]");
}

BillStatementBuilder::BillStatementBuilder(Sink sink, int chunkSize)
    : BillStatementBuilder()
{
    m_sink = std::move(sink);
    m_chunkSize = qMax(1, chunkSize);
    m_text.reserve(m_chunkSize + 512);
}

const BillStatementBuilder::Period& BillStatementBuilder::periodOf(const QVariant& date)
{
    int year = 0;
    int month = 0;
    if (!yearMonth(date, &year, &month))
        return m_noDate;
    // Charges of one item come month after month; the labels of the last month serve again.
    if (year != m_period.year || month != m_period.month) {
        m_period.year = year;
        m_period.month = month;
        m_period.monthOnly = QString::number(month) + QStringLiteral("月");
        m_period.full = QString::number(year) + QStringLiteral("年 ") + m_period.monthOnly;
    }
    return m_period;
}

void BillStatementBuilder::addRow(const BillRow& row)
{
    ++m_rows;
    QString& out = m_text;

    // Owner: another resident's record, or a name that differs once its outer blanks are gone,
    // starts a section; a null name never differs by itself.
    bool newOwner = !isNull(row.member) && !isNull(m_ownerRecord) && row.member != m_ownerRecord;
    if (!isNull(row.member))
        m_ownerRecord = row.member;
    if (!isNull(row.name)) {
        const QString name = row.name.toString();
        const QStringView trimmed = QStringView(name).trimmed();
        if (newOwner || trimmed != m_owner) {
            m_owner = trimmed.toString();
            newOwner = true;
        }
    } else if (newOwner) {
        m_owner.clear();
    }
    if (newOwner) {
        out += u"------------------\r\n\r\n\r\n业主名称:";
        out += m_owner;
        out += kLineEnd;
    }

    // Item: likewise, and always anew under a new owner.
    bool newItem = newOwner;
    QString item;
    QStringView trimmedItem;
    if (!isNull(row.item)) {
        item = row.item.toString();
        trimmedItem = QStringView(item).trimmed();
        newItem = newItem || trimmedItem != m_item;
    }
    if (newItem) {
        m_previousReading.reset();
        m_previousPeriod.clear();
        m_item = trimmedItem.toString();
        out += u"\r\n项目名称为:";
        out += m_item;
        out += u" -收费类型:";
        if (!isNull(row.chargeType))
            out += row.chargeType.toString();
        out += kLineEnd;
    }

    const Period& period = periodOf(row.date);
    const std::optional<Decimal> price = priceOf(row.unitPrice);

    if (containsText(row.quantity, u"值")) {
        // A fixed amount: the unit price is the fee.
        out += period.full;
        out += u"      费用为:";
        if (price)
            appendPlain(out, *price);
        else
            out += kNoPrice;
        out += kLineEnd;
    } else if (containsText(row.chargeType, u"面积")) {
        qint64 area = 0;
        const Quantity q = fixedOf(row.quantity, &area);
        out += period.full;
        out += u"   面积为:";
        if (q == Quantity::Ok)
            appendFixed(out, area);
        else
            appendDelivered(out, row.quantity);
        out += u"   费用为:";
        if (q != Quantity::Ok)
            out += quantityNote(true, q);
        else if (!price)
            out += kNoPrice;
        else
            appendPlain(out, amountOf(area, *price));
        out += kLineEnd;
    } else {
        // A meter reading, billed from the previous reading of this item section.
        out += period.monthOnly;
        out += u"  数量为 ";
        appendDelivered(out, row.quantity);
        out += kLineEnd;

        qint64 reading = 0;
        const Quantity q = fixedOf(row.quantity, &reading);
        out += u"收费时间段为 ";
        if (m_previousPeriod.isEmpty())
            out += u" [暂无上次数据] ";
        else
            out += m_previousPeriod;
        out += u'-';
        out += period.full;
        out += u"  费用为:";
        if (q != Quantity::Ok) {
            out += quantityNote(false, q);
        } else {
            const i128 difference = i128(reading) - m_previousReading.value_or(0);
            if (!price) {
                out += kNoPrice;
            } else {
                appendFixed(out, difference);
                out += u'*';
                appendPlain(out, *price);
                out += u"为: ";
                appendPlain(out, amountOf(difference, *price));
            }
            m_previousPeriod = period.full;
            m_previousReading = reading;
        }
        out += kLineEnd;
    }
    flushIfFull();
}

void BillStatementBuilder::flushIfFull()
{
    if (m_sink && m_text.size() >= m_chunkSize) {
        m_sink(m_text);
        m_text.resize(0);
    }
}

void BillStatementBuilder::finish()
{
    if (m_sink && !m_text.isEmpty()) {
        m_sink(m_text);
        m_text.resize(0);
    }
}

void BillStatementBuilder::reserve(qint64 characters)
{
    // Beyond what a QString can hold the text simply grows as it goes.
    if (characters > 0 && characters < (qint64(1) << 30))
        m_text.reserve(qsizetype(characters));
}

QString BillStatementBuilder::takeText()
{
    QString text = m_text;
    m_text = QString();
    if (m_sink)
        m_text.reserve(m_chunkSize + 512);
    return text;
}

QString BuildBillStatements(const QVector<BillRow>& rows)
{
    BillStatementBuilder builder;
    for (const BillRow& row : rows)
        builder.addRow(row);
    return builder.takeText();
}

QString BuildBillStatements(clsCurrentDb& db, const FilterCondition& filter)
{
    BillStatementBuilder builder;
    bool stopped = false;
    readRows(db, filter, builder, {}, &stopped);
    return builder.takeText();
}

bool WriteBillStatements(clsCurrentDb& db, const FilterCondition& filter,
    const BillStatementBuilder::Sink& sink, const BillProgress& progress)
{
    BillStatementBuilder builder(sink);
    bool stopped = false;
    readRows(db, filter, builder, progress, &stopped);
    return !stopped;
}
