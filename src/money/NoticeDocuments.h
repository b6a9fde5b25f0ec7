#pragma once

#include "Arrears.h"
#include "BillNotices.h"
#include "PageDocument.h"

#include <QDate>

// A month's bills (缴费通知单), one A4 page for each household.
class BillDocument : public PageDocument
{
public:
    BillDocument(QVector<BillNotices::Notice> notices, QString estate, QDate printedOn);

    QString title() const override;
    QPageLayout layout() const override;
    int pageCount() const override { return int(m_notices.size()); }
    void paintPage(QPainter& painter, int page) const override;

private:
    QVector<BillNotices::Notice> m_notices;
    QString m_estate;
    QDate m_printedOn;
};

// Reminders to pay (催缴通知单), one A4 page for each household that owes: what it owes for which
// months, since when, and in all. A household owing more charges than a page lists has them summed
// per item over its months.
class ReminderDocument : public PageDocument
{
public:
    ReminderDocument(QVector<Arrears::Household> households, QString estate, QDate today);

    QString title() const override;
    QPageLayout layout() const override;
    int pageCount() const override { return int(m_households.size()); }
    void paintPage(QPainter& painter, int page) const override;

    static constexpr int kLinesPerPage = 26;

private:
    QVector<Arrears::Household> m_households;
    QString m_estate;
    QDate m_today;
};
