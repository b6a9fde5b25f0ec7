/*
 * Decides whether a charge falls in a calendar month after today's, and words the confirmation
 * question.
 */
#include "LaterMonth.h"

namespace LaterMonth {

bool isLater(const QDate& date, const QDate& today)
{
    // Compares the year, then the month, so a later day in the current month is not later.
    return date.year() > today.year() || (date.year() == today.year() && date.month() > today.month());
}

QString question(const QDate& date, const QDate& today)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    return QStringLiteral("收费日期 %1 在本月之后(今天是 %2),确定要录入吗?")
        .arg(date.toString(format), today.toString(format));
}

} // namespace LaterMonth
