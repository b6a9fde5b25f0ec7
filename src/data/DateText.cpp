/*
 * Converts between Qt dates and the stored text form, and turns values about to be bound into that
 * form. toText and fromText round-trip the full date-and-time form, and a bare date is read and
 * written as that day's midnight.
 */
#include "DateText.h"

namespace {
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
} // namespace

namespace DateText {

QString toText(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    // Converted to local time first, so a value held in UTC is stored as the local wall-clock text
    // that the stored form uses.
    return value.toLocalTime().toString(kDateTimeFormat);
}

QString toText(const QDate& value)
{
    // A date alone gets " 00:00:00", so it compares as text exactly like a date-time at midnight
    // of that day.
    return value.isValid() ? value.toString(kDateFormat) + QStringLiteral(" 00:00:00") : QString();
}

QDateTime fromText(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime value;
    // Only the two stored lengths are parsed, 19 characters for date and time and 10 for a bare
    // date; text of any other length stays invalid.
    if (t.size() == 19)
        value = QDateTime::fromString(t, kDateTimeFormat);
    else if (t.size() == 10)
        value = QDateTime(QDate::fromString(t, kDateFormat), QTime(0, 0));
    return value.isValid() ? value : QDateTime();
}

QVariant toStored(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        // A null date becomes a null string, so it is still bound as NULL, now with a text type.
        return value.isNull() ? QVariant(QMetaType::fromType<QString>())
                              : QVariant(toText(value.toDateTime()));
    case QMetaType::QDate:
        return value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(toText(value.toDate()));
    case QMetaType::Bool:
        // Bools are stored as 1 or 0; a null bool stays null.
        return value.isNull() ? value : QVariant(value.toBool() ? 1 : 0);
    default:
        return value;
    }
}

QString monthStart(const QDate& day)
{
    return toText(QDate(day.year(), day.month(), 1));
}

QString nextMonthStart(const QDate& day)
{
    // addMonths on the first of the month rolls the last month of a year into the first month of
    // the next year, keeping the half-open range correct.
    return toText(QDate(day.year(), day.month(), 1).addMonths(1));
}

} // namespace DateText
