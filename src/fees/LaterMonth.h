#pragma once

#include <QDate>
#include <QString>

// A charge dated in a calendar month after today's: a date picker turned one month too far, or a
// year mistyped. The fee entry asks once before it records such a charge.
namespace LaterMonth {

bool isLater(const QDate& date, const QDate& today);

// The question: the charge's date and today's, both as yyyy-MM-dd.
QString question(const QDate& date, const QDate& today);

} // namespace LaterMonth
