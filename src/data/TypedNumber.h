#pragma once

#include <QChar>
#include <QString>
#include <optional>

// Numbers as a clerk types them. A Chinese input method in full-width mode types "１２０" and
// "．" (and "。" for the point key in Chinese punctuation); those are the digits and the point
// they look like. Every field and check that takes a number reads the typed text through here,
// so that a rule about numbers is made in one place.
namespace TypedNumber {

// The character a number field takes it for: a full-width digit, point, plus or minus sign as
// its ASCII form, the ideographic full stop as the point and the ideographic space as a blank;
// any other character as it is.
QChar normalized(QChar c);
// The text with every character normalised; as long as the text, so positions stay.
QString normalized(const QString& text);

// Whether a typed character is a digit or the point, once normalised.
bool isDigitOrPoint(QChar c);

// Why a typed number is not taken.
enum class Refusal {
    None,
    NotANumber, // no plain decimal: a letter, an exponent, a thousands separator
    NotWhole, // a point where only a whole number will do ("12.", "1.5")
    Signed, // a sign where the number has none (an age)
    TooManyDigits, // more than a double holds to the last digit (15 significant digits)
    TooLarge, // beyond any number a double holds
    RoundsToZero, // not zero, but kept it would be zero
};

struct Reading
{
    std::optional<double> value;
    Refusal refusal = Refusal::None;
};

// A plain decimal number as typed ("120", "85.5", "-3", "+0.25", ".5", "１２０"), blanks around
// it allowed, kept to its last written digit; a sign only where `signAllowed`.
Reading readDecimal(const QString& typed, bool signAllowed = true);
// A whole number as typed ("35", "３５"), blanks around it allowed; a sign only where `signAllowed`.
Reading readWhole(const QString& typed, bool signAllowed = false);
// The refusal as the window says it, naming the field: "“年龄”必须是整数,例如 35,请重新输入!".
QString refusalText(const QString& field, Refusal why, const QString& example);

// The number of a plain decimal as typed, or nothing (see readDecimal).
std::optional<double> decimal(const QString& typed);
// The number of a whole number as typed, a sign allowed, or nothing (see readWhole).
std::optional<qlonglong> whole(const QString& typed);

} // namespace TypedNumber
