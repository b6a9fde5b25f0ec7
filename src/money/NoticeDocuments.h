#pragma once

#include "AccessCode.h"
#include "Arrears.h"
#include "BillNotices.h"
#include "HouseholdNames.h"
#include "PageDocument.h"

#include <QDate>
#include <QHash>

// What a printed page tells a household about the residents' web page: with a new code, the code
// and a QR code of the page's address; without one, where to ask for a code. Nothing at all when
// the office has no such page (no address set).
struct WebAccess
{
    AccessCode::Office office;
    QHash<qint64, QString> codes; // by the resident's record: the codes made for this printing

    // The address a household's QR code leads to: the sign-in with its building and room filled in.
    static QString signInAddress(const QString& address, const QString& building, const QString& room);
};

// A month's bills (缴费通知单), one A4 page for each household.
class BillDocument : public PageDocument
{
public:
    BillDocument(
        QVector<BillNotices::Notice> notices, QString estate, QDate printedOn, WebAccess access = {});

    QString title() const override;
    QPageLayout layout() const override;
    int pageCount() const override { return int(m_notices.size()); }
    void paintPage(QPainter& painter, int page) const override;

private:
    QVector<BillNotices::Notice> m_notices;
    QString m_estate;
    QDate m_printedOn;
    WebAccess m_access;
};

// A household's new code on a page of its own (half an A4 sheet), to hand over or post: who it is
// for, the code, the QR code of the web page's address and the office's telephone.
class AccessSlipDocument : public PageDocument
{
public:
    AccessSlipDocument(HouseholdNames::Names household, qint64 member, QString code,
        AccessCode::Office office, QDate printedOn);

    QString title() const override;
    QPageLayout layout() const override;
    int pageCount() const override { return 1; }
    void paintPage(QPainter& painter, int page) const override;

private:
    HouseholdNames::Names m_household;
    qint64 m_member;
    QString m_code;
    AccessCode::Office m_office;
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
