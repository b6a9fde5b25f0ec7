#pragma once

#include <QString>
#include <QStringView>

// Numbers as decimal text, the one rule for every number the program takes or shows. A number is
// kept as a double, which holds a decimal number to its last written digit only up to 15
// significant digits; a number with more, or one so small that it would be kept as zero, is
// refused rather than changed without a word. Shown, a number is written out in plain decimal,
// never with an exponent.
namespace DecimalText {

// Significant digits a double holds to the last one.
constexpr int kDigits = 15;

enum class Problem {
    None,
    NotPlain, // not a plain decimal: an exponent, a separator, a letter
    TooManyDigits, // more than 15 significant digits
    RoundsToZero, // not zero, but kept it would be zero
    OutOfRange, // beyond what a double holds
};

// A plain decimal text: an optional sign, digits with at most one point (".5" and "12." too).
// `value` gets the number when the text is one a double holds to its last digit.
Problem read(QStringView plain, double* value);

// The number in plain decimal, as lists and grids show it: at most 15 significant digits, no
// exponent, no trailing zeros after the point, no point for a whole number ("1e+20" is shown as
// 100000000000000000000, 0.00001 as 0.00001).
QString of(double value);

} // namespace DecimalText
