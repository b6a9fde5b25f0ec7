#pragma once

#include "PageDocument.h"
#include "Payments.h"

// The receipt of a payment (收款收据), half an A4 sheet across: the estate, the receipt number and
// date, the household, each item and month paid with its amount, the total in figures and in
// capital numerals, the way of paying and the collector. A receipt printed again is marked 补打,
// a voided one 作废. Lines beyond one page go on to further pages.
class ReceiptDocument : public PageDocument
{
public:
    ReceiptDocument(Payments::Receipt receipt, QString estate, bool reprint);

    QString title() const override;
    QPageLayout layout() const override;
    int pageCount() const override;
    void paintPage(QPainter& painter, int page) const override;

    static constexpr int kLinesPerPage = 10;

private:
    Payments::Receipt m_receipt;
    QString m_estate;
    bool m_reprint;
};

// Dates as printed pages write them.
namespace PrintedDate {
QString day(const QDate& date); // 2026年12月17日
QString month(const QDate& date); // 2026年3月
} // namespace PrintedDate
