/*
 * Reads typed numbers by first mapping full-width and ideographic characters one for one onto
 * ASCII, then trimming, then matching a strict regular expression before Qt converts the text.
 * Normalising keeps the text's length, so positions stay valid.
 */
#include "TypedNumber.h"

#include <QRegularExpression>
#include <cmath>

namespace TypedNumber {

namespace {

constexpr char16_t kFullWidthZero = u'\uFF10';
constexpr char16_t kFullWidthNine = u'\uFF19';

// The typed text, normalised and trimmed, when it has the given form.
std::optional<QString> inForm(const QString& typed, const QRegularExpression& form)
{
    const QString t = normalized(typed).trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    return t;
}

} // namespace

QChar normalized(QChar c)
{
    const char16_t u = c.unicode();
    // Full-width digits are contiguous from U+FF10, so the offset gives the ASCII digit: U+FF15
    // minus U+FF10 is 5, which gives '5'.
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

std::optional<double> decimal(const QString& typed)
{
    // Accepts "5." and ".5" but not a lone ".", a lone sign, exponents or inner blanks.
    static const QRegularExpression plainDecimal(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const std::optional<QString> t = inForm(typed, plainDecimal);
    bool ok = false;
    const double value = t ? t->toDouble(&ok) : 0;
    // Rejects anything that failed the form or the conversion, and any infinite or NaN result.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qlonglong> whole(const QString& typed)
{
    static const QRegularExpression plainWhole(QStringLiteral("^[+-]?[0-9]+$"));
    const std::optional<QString> t = inForm(typed, plainWhole);
    bool ok = false;
    const qlonglong value = t ? t->toLongLong(&ok) : 0;
    // Also fails when the digits overflow qlonglong, for example "9223372036854775808".
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace TypedNumber
