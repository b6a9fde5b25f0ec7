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

// A plain decimal number as typed ("120", "85.5", "-3", "+0.25", ".5", "１２０"), blanks around
// it allowed; nothing for anything else (an exponent, a thousands separator, text, a number beyond
// what a double holds).
std::optional<double> decimal(const QString& typed);
// A whole number as typed ("35", "３５", "-2"), blanks around it allowed; nothing for anything
// else.
std::optional<qlonglong> whole(const QString& typed);

} // namespace TypedNumber
