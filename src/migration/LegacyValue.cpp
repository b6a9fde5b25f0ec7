/*
 * Turns each value read from the old file into the value a column of the new database stores, or
 * into a refusal with its reason. convert picks one of four converters by the column's Target, and
 * each converter then switches on the value's kind. Numbers that reach text go through shortest,
 * and stored dates go through dateText, so both come out in the same form in every column. The
 * only shared state is the constant day that old dates count from.
 */
#include "LegacyValue.h"

#include <Numbers.h>

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <charconv>
#include <cmath>
#include <limits>

namespace LegacyValue {

namespace {

// Day 0 of the old file's dates, so that 1.5 is 1899-12-31 12:00:00.
const QDate kJetEpoch(1899, 12, 30);

// A Converted with ok set; a null QVariant here makes the row store NULL.
Converted accepted(const QVariant& value)
{
    return {true, value, {}};
}

Converted refused(const QString& reason)
{
    return {false, {}, reason};
}

// Puts a refused value in quotes so that blanks at its ends show in the reason.
QString quoted(const QString& text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// 3.0 gives 3, while 2.5, NaN and infinities are refused. The message shows the value as the old
// program showed it, which the caller passes as shown.
Converted wholeNumberFromDouble(double value, const QString& shown)
{
    // 2^63 itself does not fit; every double below it in magnitude that is whole does.
    if (!std::isfinite(value) || value != std::trunc(value) || std::fabs(value) >= 9223372036854775808.0)
        return refused(quoted(shown) + QStringLiteral("不是整数"));
    // The checks above keep this cast within range, so it cannot overflow.
    return accepted(static_cast<qint64>(value));
}

Converted toInteger(const JetValue& v)
{
    switch (v.kind) {
    case JetValue::Integer:
        return accepted(v.integer);
    case JetValue::Double:
        return wholeNumberFromDouble(v.number, shortest(v.number));
    case JetValue::Single:
        // The float's own shortest text is used, so a single-precision 0.56 is not reported as
        // 0.5600000262.
        return wholeNumberFromDouble(v.number, shortest(static_cast<float>(v.number)));
    case JetValue::Decimal:
    case JetValue::Text: {
        // Only a blank text counts as empty. A decimal value with blank digits goes on to
        // Numbers::read.
        if (v.kind == JetValue::Text && v.text.trimmed().isEmpty())
            return accepted(QVariant());
        // Read as any number typed into the program is read.
        const Numbers::Read n = Numbers::read(v.text, Numbers::Field::integer({}));
        if (!n.ok())
            return refused(quoted(v.text) + QStringLiteral("不是整数"));
        // value is only dereferenced after ok() has held.
        return accepted(*n.value->scaled(0));
    }
    case JetValue::DateTime:
        return refused(QStringLiteral("日期不能作为整数"));
    case JetValue::Unsupported:
        return refused(QStringLiteral("无法导入的数据类型(") + v.text + QLatin1Char(')'));
    case JetValue::Null:
        break;
    }
    return accepted(QVariant());
}

Converted toNumber(const JetValue& v)
{
    switch (v.kind) {
    case JetValue::Integer:
        return accepted(static_cast<double>(v.integer));
    case JetValue::Double:
        if (!std::isfinite(v.number))
            return refused(QStringLiteral("数值无效"));
        return accepted(v.number);
    case JetValue::Single: {
        // A single-precision 0.56 is 0.5600000262 as a double; the old program showed 0.56.
        if (!std::isfinite(v.number))
            return refused(QStringLiteral("数值无效"));
        // The text goes through the float's shortest form and back to double.
        return accepted(shortest(static_cast<float>(v.number)).toDouble());
    }
    case JetValue::Decimal:
    case JetValue::Text: {
        if (v.kind == JetValue::Text && v.text.trimmed().isEmpty())
            return accepted(QVariant());
        // Currency and decimal columns hold more digits than a double keeps; nothing is rounded
        // without a word, so such a value is a row the new database cannot hold.
        const Numbers::Read n = Numbers::read(v.text, Numbers::Field::decimal({}, {}));
        // Any refusal other than digits or size falls through to the general "not a number" reason
        // below.
        switch (n.refusal) {
        case Numbers::Refusal::None:
            return accepted(n.value->toDouble());
        case Numbers::Refusal::TooManyDigits:
        case Numbers::Refusal::TooLarge:
            return refused(
                quoted(v.text) + QStringLiteral("超过 %1 位有效数字,无法原样保存").arg(Numbers::kDigits));
        case Numbers::Refusal::TooSmall:
            return refused(quoted(v.text) + QStringLiteral("太小,保存后会变成 0"));
        default:
            break;
        }
        return refused(quoted(v.text) + QStringLiteral("不是数字"));
    }
    case JetValue::DateTime:
        return refused(QStringLiteral("日期不能作为数字"));
    case JetValue::Unsupported:
        return refused(QStringLiteral("无法导入的数据类型(") + v.text + QLatin1Char(')'));
    case JetValue::Null:
        break;
    }
    return accepted(QVariant());
}

Converted toText(const JetValue& v)
{
    switch (v.kind) {
    case JetValue::Text:
        // An empty text stays an empty text; a null QString would be stored as NULL.
        return accepted(v.text.isNull() ? QStringLiteral("") : v.text);
    case JetValue::Integer:
        return accepted(QString::number(v.integer));
    case JetValue::Double:
        if (!std::isfinite(v.number))
            return refused(QStringLiteral("数值无效"));
        return accepted(shortest(v.number));
    case JetValue::Single:
        if (!std::isfinite(v.number))
            return refused(QStringLiteral("数值无效"));
        return accepted(shortest(static_cast<float>(v.number)));
    case JetValue::Decimal: {
        // A decimal column's value into a text column, written plainly.
        const std::optional<Numbers::Decimal> d = Numbers::storedText(v.text);
        // A nullopt from storedText means the digits could not be read, and the value is refused.
        return d ? accepted(d->text()) : refused(quoted(v.text) + QStringLiteral("不是数字"));
    }
    case JetValue::DateTime: {
        const QString date = dateText(v.number);
        return date.isEmpty() ? refused(QStringLiteral("日期超出范围")) : accepted(date);
    }
    case JetValue::Unsupported:
        return refused(QStringLiteral("无法导入的数据类型(") + v.text + QLatin1Char(')'));
    case JetValue::Null:
        break;
    }
    return accepted(QVariant());
}

// A date typed into a text column: the stored form, or a bare date. Date and time are read apart,
// never through the local time zone, which would move a time that a clock change skipped.
QString dateFromText(const QString& text)
{
    const QString t = text.trimmed();
    // Only "yyyy-MM-dd" (10 characters) or "yyyy-MM-dd HH:mm:ss" (19 characters) are taken, so
    // "2003-04-05T10:00:00" is refused because it has no space at index 10.
    if (t.size() != 10 && t.size() != 19)
        return {};
    const QDate day = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return {};
    if (t.size() == 10)
        return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    if (t.at(10) != QLatin1Char(' '))
        return {};
    const QTime time = QTime::fromString(t.mid(11), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        return {};
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + time.toString(QStringLiteral("HH:mm:ss"));
}

Converted toDate(const JetValue& v)
{
    switch (v.kind) {
    case JetValue::DateTime: {
        const QString date = dateText(v.number);
        return date.isEmpty() ? refused(QStringLiteral("日期超出范围")) : accepted(date);
    }
    case JetValue::Text: {
        if (v.text.trimmed().isEmpty())
            return accepted(QVariant());
        const QString date = dateFromText(v.text);
        return date.isEmpty() ? refused(quoted(v.text) + QStringLiteral("不是有效的日期")) : accepted(date);
    }
    case JetValue::Integer:
    case JetValue::Double:
    case JetValue::Single:
    case JetValue::Decimal:
        // Only the DateTime kind carries a date. A plain number in a date column is refused, not
        // read as a day count.
        return refused(QStringLiteral("数字不能作为日期"));
    case JetValue::Unsupported:
        return refused(QStringLiteral("无法导入的数据类型(") + v.text + QLatin1Char(')'));
    case JetValue::Null:
        break;
    }
    return accepted(QVariant());
}

template <typename T> QString shortestOf(T value)
{
    char buffer[64];
    // With no format given, to_chars writes the shortest text that reads back as the same value.
    // If the 64-byte buffer were too small, the result would be an empty string.
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return r.ec == std::errc() ? QString::fromLatin1(buffer, int(r.ptr - buffer)) : QString();
}

} // namespace

Converted convert(const JetValue& value, Target target)
{
    // Null is settled here for every target, so the converters' Null cases only matter when they
    // are called directly.
    if (value.kind == JetValue::Null)
        return accepted(QVariant());
    switch (target) {
    case Target::Integer:
        return toInteger(value);
    case Target::Number:
        return toNumber(value);
    case Target::Text:
        return toText(value);
    case Target::Date:
        return toDate(value);
    }
    // Reached only for a Target value outside the four that are named.
    return refused(QStringLiteral("未知的列类型"));
}

Target targetFor(const QString& declaredType)
{
    // The checks run in order, so the first match decides. "DATETIME" gives Date, "BIGINT" gives
    // Integer, "DECIMAL(10,2)" and "DOUBLE PRECISION" give Number, and "VARCHAR" or an empty type
    // gives Text.
    const QString type = declaredType.trimmed().toUpper();
    if (type.startsWith(QLatin1String("DATE")))
        return Target::Date;
    if (type.contains(QLatin1String("INT")))
        return Target::Integer;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA"))
        || type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("NUM"))
        || type.contains(QLatin1String("DEC")))
        return Target::Number;
    return Target::Text;
}

QString dateText(double days)
{
    // Whole days count from 1899-12-30, before it backwards; the fraction is always the time of
    // day, also for dates before that day (-1.25 is 1899-12-29 06:00).
    if (!std::isfinite(days) || std::fabs(days) > 3000000.0)
        return {};
    const double whole = std::trunc(days);
    // The fraction is measured from the truncated whole day in both directions, which is why it is
    // taken with fabs.
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    QDate day = kJetEpoch.addDays(static_cast<qint64>(whole));
    // Rounding can reach a full day. For example, 2.9999999 rounds to 86400 seconds, which carries
    // to 1900-01-01 00:00:00 instead of producing an invalid time.
    if (seconds >= 86400) {
        seconds -= 86400;
        day = day.addDays(1);
    }
    if (!day.isValid() || day.year() < 100 || day.year() > 9999)
        return {};
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + time.toString(QStringLiteral("HH:mm:ss"));
}

QString shortest(double value)
{
    return shortestOf(value);
}

QString shortest(float value)
{
    return shortestOf(value);
}

} // namespace LegacyValue
