#pragma once

#include <QString>
#include <optional>

// Sums of money as the office writes them. Money is kept in whole cents (fen).
namespace MoneyText {

// In figures with two decimals and no thousands separator: 1234.5 yuan is "1234.50", a negative
// sum has a leading minus sign.
QString figures(qint64 cents);

// A sum as typed: digits with at most two decimals, blanks and a leading "¥" allowed ("12",
// "12.5", "¥12.50"); nothing for anything else (a third decimal, a sign, letters).
std::optional<qint64> parse(const QString& typed);

// In Chinese capital numerals as a receipt writes the sum: "壹万贰仟叁佰肆拾伍元陆角柒分". A sum
// without cents ends in "整" (after 元 or 角), so that nothing can be added behind it; a 零 stands
// for the zeros inside the number, once for each run, and between 元 and a 角 or 分 that follows a
// zero. 10 yuan is "壹拾元整", nothing at all "零元整"; a negative sum begins with "负".
QString capital(qint64 cents);

} // namespace MoneyText
