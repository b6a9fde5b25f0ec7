#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Dates are stored as text "yyyy-MM-dd HH:mm:ss" in local time, the form SQLite's datetime()
// uses, so that they sort and compare as text. Every date goes in and out through here.
namespace DateText {

QString toText(const QDateTime& value);
QString toText(const QDate& value);
// An invalid QDateTime when the text is not in the stored form (a bare date is accepted).
QDateTime fromText(const QString& text);

// The value as it is bound to a statement: dates become their stored text, other values pass.
QVariant toStored(const QVariant& value);

// The month of a date as a half-open range of stored texts: [first day, first day of next month).
QString monthStart(const QDate& day);
QString nextMonthStart(const QDate& day);

} // namespace DateText
