#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>
#include <string>

// Numbers and money, the one rule for every number the program takes, keeps or shows.
//
// Typed, by a clerk in any field or as the text of a sheet's cell, a number is: blanks around it;
// an optional sign; an optional ¥ (or ￥); digits with at most one point, "5." being 5 and ".5"
// being 0.5. Digits, point, signs and blanks typed in full width by a Chinese input method, and
// the ideographic full stop, count as their ASCII forms. An exponent ("1e5") and a thousands
// separator ("1,234.50") are refused, each with its own words, as is anything else. What a field
// then takes (a sign, how many decimals, how large) is the field's own rule (Field).
//
// Kept, a number is exact: a decimal of digits and a power of ten, whole fen (cents) for money,
// ten-thousandths for readings and areas. A value delivered by the database or held in a sheet's
// number cell (a double, an integer, a text with an exponent) is read by stored().
//
// Shown, a number is written in plain decimal: no exponent, no thousands separator, no trailing
// zeros after the point; money always with two decimals ("1234.50").
namespace Numbers {

// A decimal number as a run of digits and a power of ten: (-1)^negative × digits × 10^exponent.
// The digits carry no leading or trailing zeros; no digits at all is zero.
struct Decimal
{
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
    // Plain decimal, as the program writes every number.
    void appendTo(QString& out) const;
    QString text() const;
    // Whole cents, halves away from zero; nothing beyond what 64 bits hold.
    std::optional<qint64> cents() const;
    // The number in units of 10^-places, halves away from zero; nothing beyond 64 bits.
    std::optional<qint64> scaled(int places) const;
    // Digits after the point, trailing zeros aside.
    int decimals() const { return exponent < 0 ? -exponent : 0; }
    // Significant digits, from the first to the last that is not zero.
    int significant() const { return int(digits.size()); }
    double toDouble() const;
    // Drops leading and trailing zeros of the digits into the exponent, as every Decimal keeps them.
    void normalise();
};

// A sum of money held whole in fen where a value of any kind is held (a grid's row, a sheet's
// cell): shown with two decimals, written to a sheet as a number of yuan.
struct Money
{
    qint64 cents = 0;
};

// Most significant digits a number kept as a double holds to its last digit.
constexpr int kDigits = 15;

// Why typed text is not taken.
enum class Refusal {
    None,
    Empty, // nothing typed
    NotANumber, // letters, a unit, two points
    Exponent, // "1e5"
    Separator, // "1,234.50"
    Signed, // a sign where the field takes none
    NotWhole, // decimals where the field takes a whole number
    TooManyDecimals, // more decimals than the field keeps
    TooManyDigits, // more significant digits than are kept
    TooLarge, // beyond what the field holds
    TooSmall, // so small it would be kept as zero
};

// What one field takes.
struct Field
{
    QString name; // as the window calls it, for the sentence of a refusal
    QString example; // a number the field takes, shown with a refusal
    bool signAllowed = false;
    int decimals = -1; // most decimals; 0 a whole number; -1 any within the significant digits
    // The largest magnitude, as plain decimal text; empty: what 15 significant digits write.
    QString largest;
    int digits = 15; // most significant digits: 15 for a number kept as a double

    // A whole number of 64 bits, such as a key.
    static Field integer(const QString& name);

    // A sum of money in yuan: two decimals, no sign.
    static Field money(const QString& name);
    // A reading, an area or a count a charge is billed by: four decimals (it is billed in
    // ten-thousandths), no sign, and no larger than a bill can be worked out exactly from.
    static Field count(const QString& name);
    // A unit price: no sign.
    static Field price(const QString& name);
    // A whole number.
    static Field whole(const QString& name, const QString& example, bool signAllowed = false);
    // Any decimal number.
    static Field decimal(const QString& name, const QString& example, bool signAllowed = true);
};

struct Read
{
    std::optional<Decimal> value;
    Refusal refusal = Refusal::None;

    bool ok() const { return refusal == Refusal::None; }
};

// Typed text as the field takes it.
Read read(const QString& typed, const Field& field);
// The sentence a window shows for a refusal, naming the field: "“收款金额”最多两位小数,例如
// 120.50,请重新输入!". The tool and sheets use the sentence without the last words (retype: false).
QString refusalText(const Field& field, Refusal refusal, bool retype = true);

// A value as the database delivers it or a sheet's number cell holds it: a double (at most 15
// significant digits, as it was written), an integer, or a text of a number with an optional
// exponent. Nothing for an empty value or one that is no number.
std::optional<Decimal> stored(const QVariant& value);
// The same for text: an optional sign, digits with at most one point, an optional exponent.
std::optional<Decimal> storedText(QStringView text);

// A value as the database delivers it in units of 10^-places (ten-thousandths of a reading),
// halves away from zero. The usual stored forms ("120", "85.5") are read without a detour.
enum class Fixed { Ok, Empty, NotANumber, OutOfRange };
Fixed storedFixed(const QVariant& value, int places, qint64* out);

// The typed character as a number field takes it: a full-width digit, point, comma, plus or minus
// sign or yen sign as its ASCII form, the ideographic full stop as the point and the ideographic
// space as a blank; any other character as it is.
QChar normalized(QChar c);
QString normalized(const QString& text);
// Whether a typed character is a digit or the point, once normalised.
bool isDigitOrPoint(QChar c);

// A double in plain decimal, at most 15 significant digits: 1e+20 as 100000000000000000000.
QString plain(double value);
// Whole fen as yuan with two decimals and no separator: "1234.50", "-0.05".
QString money(qint64 cents);
// Whole fen in Chinese capital numerals as a receipt writes them: "壹万贰仟叁佰肆拾伍元陆角柒分". A
// sum without fen ends in "整" (after 元 or 角); a 零 stands for the zeros inside the number, once
// for each run, and between 元 and a 角 or 分 that follows a zero. Nothing is "零元整"; a negative
// sum begins with "负".
QString capital(qint64 cents);

} // namespace Numbers

Q_DECLARE_METATYPE(Numbers::Money)
