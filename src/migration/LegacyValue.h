#pragma once

#include <QString>
#include <QVariant>

// One value of a row of an old installation's database, as the old file holds it.
struct JetValue
{
    enum Kind {
        Null,
        Integer, // yes/no, byte, integer and long integer columns
        Double,
        Single, // single-precision: number holds the float widened to double
        Decimal, // currency and decimal columns: text holds the exact digits
        Text, // text and memo columns
        DateTime, // number holds days since 1899-12-30, the time of day as the fraction
        Unsupported, // binary, OLE objects and the like: text names the kind
    };
    Kind kind = Null;
    qint64 integer = 0;
    double number = 0;
    QString text;
};

// How a value of the old file becomes a value of a column of the new database. Nothing is rounded
// or guessed: a value the column cannot hold exactly as the old program showed it is refused
// with the reason.
namespace LegacyValue {

enum class Target { Integer, Number, Text, Date };

struct Converted
{
    bool ok = false;
    QVariant value; // a null QVariant is stored as NULL
    QString reason; // why the value was refused, in the program's language
};

Converted convert(const JetValue& value, Target target);

// The column kind for a column declared with this type in the new database.
Target targetFor(const QString& declaredType);

// An old file's date and time (days since 1899-12-30) in the stored form "yyyy-MM-dd HH:mm:ss",
// to the nearest second; empty when it lies outside the years 100 to 9999.
QString dateText(double days);

// The shortest decimal text that reads back as the same number.
QString shortest(double value);
QString shortest(float value);

} // namespace LegacyValue
