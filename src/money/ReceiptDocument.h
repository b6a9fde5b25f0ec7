#pragma once

#include "PageDocument.h"
#include "Payments.h"

// The receipt of a payment (收款收据): the estate, the receipt number and date, the household, each
// item and month paid with its amount (a part of a charge says so), the total in figures and in
// capital numerals, the way of paying, the collector, and lines for the signatures of 经办人 and
// 交款人. What went to the household's balance is a line of its own (存入预存款), and the balance
// after the payment is shown beside the total. A receipt printed again is marked 补打, a voided one 作废.
// Printed in one part, half an A4 sheet across; or in three parts on an A4 sheet (第一联 存根, 第二联 记账,
// 第三联 交款人, each marked, with a line to cut along between them). Lines beyond one page go on to further
// pages.
class ReceiptDocument : public PageDocument
{
public:
    ReceiptDocument(Payments::Receipt receipt, QString estate, bool reprint, int parts = 1);
    // The receipt as a resident fetches it from the residents' web page: the page the office
    // prints, in one part, marked 电子回单 where a copy is marked 补打.
    static ReceiptDocument electronic(Payments::Receipt receipt, QString estate);

    QString title() const override;
    QPageLayout layout() const override;
    int pageCount() const override;
    void paintPage(QPainter& painter, int page) const override;

    static constexpr int kLinesPerPage = 10; // in one part
    static constexpr int kLinesPerPart = 7; // in three parts
    // The parts' names, as each part is marked.
    static QStringList partNames();

private:
    int linesPerPage() const { return m_parts == 3 ? kLinesPerPart : kLinesPerPage; }
    // The rows of the table: the charges paid, then what went to the balance.
    int rowCount() const;
    QStringList rowCells(int row) const;
    void paintPart(Sheet& s, int page, const QString& part, double scale) const;

    Payments::Receipt m_receipt;
    QString m_estate;
    QString m_mark; // 补打, 电子回单, or none
    int m_parts;
};

// Dates as printed pages write them.
namespace PrintedDate {
QString day(const QDate& date); // 2026年12月17日
QString month(const QDate& date); // 2026年3月
} // namespace PrintedDate
