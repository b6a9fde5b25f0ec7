/*
 * Reads numbers as a user types them, with full-width and ideographic characters first mapped to
 * their ASCII forms. readDecimal hands the normalised, trimmed text to DecimalText::read and turns
 * its verdict into a Refusal. readWhole adds the ban on a point, and decimal() and whole() keep
 * only the value. refusalText gives the message for a refusal.
 */
#include "TypedNumber.h"

#include "DecimalText.h"

#include <cmath>

namespace TypedNumber {

namespace {

constexpr char16_t kFullWidthZero = u'\uFF10';
constexpr char16_t kFullWidthNine = u'\uFF19';

} // namespace

QChar normalized(QChar c)
{
    const char16_t u = c.unicode();
    // Full-width digits are contiguous like ASCII ones, so the offset maps them: kFullWidthZero +
    // 3 becomes '0' + 3, that is '3'.
    if (u >= kFullWidthZero && u <= kFullWidthNine)
        return QChar(u'0' + (u - kFullWidthZero));
    switch (u) {
    case u'\uFF0E': // full-width point
    case u'\u3002': // ideographic full stop: the point key in Chinese punctuation
        return QLatin1Char('.');
    case u'\uFF0B':
        return QLatin1Char('+');
    case u'\uFF0D':
        return QLatin1Char('-');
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
    return (n >= QLatin1Char('0') && n <= QLatin1Char('9')) || n == QLatin1Char('.');
}

Reading readDecimal(const QString& typed, bool signAllowed)
{
    Reading r;
    // Normalised before trimming, so ideographic spaces around the number become ASCII blanks and
    // are trimmed too.
    const QString t = normalized(typed).trimmed();
    const bool sign = t.startsWith(u'+') || t.startsWith(u'-');
    double value = 0;
    switch (DecimalText::read(t, &value)) {
    case DecimalText::Problem::None:
        // The sign is judged only once the text reads as a number, so "-abc" is NotANumber, not
        // Signed.
        if (sign && !signAllowed) {
            r.refusal = Refusal::Signed;
            return r;
        }
        r.value = value;
        return r;
    case DecimalText::Problem::TooManyDigits:
        r.refusal = Refusal::TooManyDigits;
        return r;
    case DecimalText::Problem::OutOfRange:
        r.refusal = Refusal::TooLarge;
        return r;
    case DecimalText::Problem::RoundsToZero:
        r.refusal = Refusal::RoundsToZero;
        return r;
    case DecimalText::Problem::NotPlain:
        break;
    }
    // NotPlain leaves the switch and lands here as NotANumber.
    r.refusal = Refusal::NotANumber;
    return r;
}

Reading readWhole(const QString& typed, bool signAllowed)
{
    Reading r = readDecimal(typed, signAllowed);
    // The point is looked for in the normalised text, so "12.", "12.0", "１２．" and "12。" are all
    // NotWhole.
    if (r.refusal == Refusal::None && normalized(typed).contains(u'.')) {
        r.value.reset();
        r.refusal = Refusal::NotWhole;
    }
    return r;
}

QString refusalText(const QString& field, Refusal why, const QString& example)
{
    switch (why) {
    case Refusal::None:
        return {};
    case Refusal::NotANumber:
        return QStringLiteral("“%1”必须是数字,例如 %2,请重新输入!").arg(field, example);
    case Refusal::NotWhole:
        return QStringLiteral("“%1”必须是整数,不能有小数点,例如 %2,请重新输入!").arg(field, example);
    case Refusal::Signed:
        return QStringLiteral("“%1”不能带正负号,例如 %2,请重新输入!").arg(field, example);
    case Refusal::TooManyDigits:
        // This message names the digit limit from DecimalText, not the example.
        return QStringLiteral("“%1”最多只能有 %2 位有效数字,多出的数字无法原样保存,请重新输入!")
            .arg(field)
            .arg(DecimalText::kDigits);
    case Refusal::RoundsToZero:
        return QStringLiteral("“%1”太小,保存后会变成 0,请重新输入!").arg(field);
    case Refusal::TooLarge:
        return QStringLiteral("“%1”太大,无法保存,请重新输入!").arg(field);
    }
    return {};
}

std::optional<double> decimal(const QString& typed)
{
    return readDecimal(typed, true).value;
}

std::optional<qlonglong> whole(const QString& typed)
{
    const Reading r = readWhole(typed, true);
    // A double of magnitude 2^63 or more has no qlonglong equal to it, so it gives nothing rather
    // than an overflowing conversion.
    if (!r.value || std::fabs(*r.value) >= 9223372036854775808.0)
        return std::nullopt;
    return qlonglong(*r.value);
}

} // namespace TypedNumber
