#include "DecimalText.h"

#include <cmath>
#include <cstdio>

namespace DecimalText {

Problem read(QStringView plain, double* value)
{
    const QStringView t = plain.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    bool point = false;
    int digits = 0; // all digits written
    int significant = 0; // from the first non-zero digit to the last non-zero one
    int pendingZeros = 0; // zeros after the last non-zero digit
    bool nonZero = false;
    bool integerZero = true; // no digit but 0 before the point
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return Problem::NotPlain;
        ++digits;
        if (!point && c != u'0')
            integerZero = false;
        if (c == u'0') {
            if (nonZero)
                ++pendingZeros;
            continue;
        }
        significant += nonZero ? pendingZeros + 1 : 1;
        pendingZeros = 0;
        nonZero = true;
    }
    if (digits == 0)
        return Problem::NotPlain;
    if (significant > kDigits)
        return Problem::TooManyDigits;
    bool ok = false;
    const double number = t.toString().toDouble(&ok);
    // The engine reads a number too small for a double as a failure, like one too large.
    if ((!ok || number == 0) && nonZero && integerZero)
        return Problem::RoundsToZero;
    if (!ok || !std::isfinite(number))
        return Problem::OutOfRange;
    if (value)
        *value = number;
    return Problem::None;
}

QString of(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    // Written out: the digits of the mantissa moved by the exponent.
    const int exponent = text.mid(e + 1).toInt();
    QString mantissa = text.left(e);
    const bool negative = mantissa.startsWith(u'-');
    if (negative)
        mantissa.remove(0, 1);
    QString digits = mantissa;
    digits.remove(u'.');
    const int pointAt = int(mantissa.indexOf(u'.') < 0 ? mantissa.size() : mantissa.indexOf(u'.')) + exponent;
    QString out;
    if (pointAt <= 0)
        out = QStringLiteral("0.") + QString(-pointAt, u'0') + digits;
    else if (pointAt >= digits.size())
        out = digits + QString(pointAt - digits.size(), u'0');
    else
        out = digits.left(pointAt) + u'.' + digits.mid(pointAt);
    if (out.contains(u'.')) {
        while (out.endsWith(u'0'))
            out.chop(1);
        if (out.endsWith(u'.'))
            out.chop(1);
    }
    return negative ? u'-' + out : out;
}

} // namespace DecimalText
