#pragma once

#include "DayClosing.h"
#include "PageDocument.h"

#include <QDate>
#include <QVector>

// A collector's day on paper (收款日结单), A4 pages for the collector and whoever checks the cash to
// sign: every receipt in number order with the voided ones and their reasons, what was taken per way
// of paying and per item, the prepayments, the office's other money of the day, the range of
// numbers with whatever in it is not the collector's, and whether the day is closed. As many pages
// as the receipts need; a table that goes on to the next page repeats its heading there.
class DayClosingDocument : public PageDocument
{
public:
    DayClosingDocument(DayClosing::Summary summary, QString estate, QDate printedOn);

    QString title() const override;
    QPageLayout layout() const override;
    int pageCount() const override { return int(m_pages.size()); }
    void paintPage(QPainter& painter, int page) const override;

    // One line of the pages, laid out once so that the page count is known before painting.
    struct Line
    {
        enum class Kind { Section, Head, Row, Total, Text, Signatures };
        Kind kind = Kind::Text;
        int table = 0; // Head, Row and Total: 0 the receipts, 1 a list of sums
        QStringList cells;
        bool red = false; // a number nobody's receipt has
        double height() const;
    };

private:
    void layOut();

    DayClosing::Summary m_summary;
    QString m_estate;
    QDate m_printedOn;
    QVector<QVector<Line>> m_pages;
};
