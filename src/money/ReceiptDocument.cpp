/*
 * Lays out and paints a payment receipt over one or more pages. The constructor fixes the mark and
 * the number of parts, and any count other than 3 becomes 1. layout, linesPerPage and pageCount
 * all follow from that part count. paintPage either paints a single part that fills the sheet, or
 * splits an A4 page into three bands and has paintPart draw each band at a scale of 0.78 with its
 * name. paintPart draws the header and this page's slice of table rows; only the last page gets
 * the totals, footer and signature lines. PrintedDate writes dates as day or month text and gives
 * an empty string for an invalid date.
 */
#include "ReceiptDocument.h"

#include <Numbers.h>

#include <QPainter>

namespace PrintedDate {

QString day(const QDate& date)
{
    return date.isValid() ? QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day())
                          : QString();
}

QString month(const QDate& date)
{
    return date.isValid() ? QStringLiteral("%1年%2月").arg(date.year()).arg(date.month()) : QString();
}

} // namespace PrintedDate

ReceiptDocument::ReceiptDocument(Payments::Receipt receipt, QString estate, bool reprint, int parts)
    : m_receipt(std::move(receipt))
    , m_estate(std::move(estate))
    , m_mark(reprint ? QStringLiteral("补打") : QString())
    , m_parts(parts == 3 ? 3 : 1)
{
}

ReceiptDocument ReceiptDocument::electronic(Payments::Receipt receipt, QString estate)
{
    ReceiptDocument document(std::move(receipt), std::move(estate), false, 1);
    // The constructor only knows 补打 or no mark, so the electronic mark replaces it afterwards; an
    // electronic copy always has one part.
    document.m_mark = QStringLiteral("电子回单");
    return document;
}

QStringList ReceiptDocument::partNames()
{
    return {QStringLiteral("第一联 存根"), QStringLiteral("第二联 记账"), QStringLiteral("第三联 交款人")};
}

QString ReceiptDocument::title() const
{
    return QStringLiteral("收据_") + m_receipt.number;
}

QPageLayout ReceiptDocument::layout() const
{
    // Three parts share an A4 portrait sheet; one part uses A5 landscape, which is half an A4
    // sheet turned across.
    if (m_parts == 3) {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 8, 10, 8),
            QPageLayout::Millimeter);
    }
    return QPageLayout(
        QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(10, 8, 10, 8), QPageLayout::Millimeter);
}

int ReceiptDocument::rowCount() const
{
    // Adds one row when something went to the balance: 4 charge lines with a positive prepaid
    // amount make 5 rows.
    return int(m_receipt.lines.size()) + (m_receipt.prepaid > 0 ? 1 : 0);
}

QStringList ReceiptDocument::rowCells(int row) const
{
    // Any row past the charge lines is the prepaid row; rowCount allows at most one of these.
    if (row < m_receipt.lines.size()) {
        const Payments::Line& line = m_receipt.lines[row];
        return {line.itemText(), PrintedDate::month(line.chargeDay), line.amountText()};
    }
    return {QStringLiteral("存入预存款"), QString(), Numbers::money(m_receipt.prepaid)};
}

int ReceiptDocument::pageCount() const
{
    // Ceiling division, with at least one page so an empty receipt still prints. Eleven rows at 10
    // a page give (11+9)/10 = 2 pages; 15 rows at 7 a part give (15+6)/7 = 3.
    return qMax(1, (rowCount() + linesPerPage() - 1) / linesPerPage());
}

void ReceiptDocument::paintPage(QPainter& painter, int page) const
{
    if (m_parts == 1) {
        Sheet s(painter);
        paintPart(s, page, QString(), 1.0);
        return;
    }
    // Three parts one under another, each a whole receipt, with a dashed line to cut along.
    const double pageHeight = Sheet(painter).height();
    const double band = pageHeight / 3;
    const QStringList names = partNames();
    for (int part = 0; part < 3; ++part) {
        // Each band starts at band*part and leaves 4 units free at its foot; the dashed cut line
        // at band-2 falls in the middle of that gap.
        Sheet s(painter, band * part, band - 4);
        paintPart(s, page, names[part], 0.78);
        if (part < 2)
            s.line(0, band - 2, s.width(), band - 2, 0.2, Qt::DashLine);
    }
}

void ReceiptDocument::paintPart(Sheet& s, int page, const QString& part, double k) const
{
    const double w = s.width();
    const Payments::Receipt& r = m_receipt;
    s.text(
        0, 0, w, 10 * k, m_estate + QStringLiteral(" 收款收据"), Qt::AlignCenter, Sheet::font(16 * k, true));
    if (!part.isEmpty())
        s.text(0, 0, w * 0.3, 9 * k, part, Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(11 * k, true));
    if (!m_mark.isEmpty()) {
        // The mark's box grows with its character count. 补打 has 2 characters, so at k=1 it is 8+13
        // = 21 wide and sits against the right edge.
        const double markWidth = (8 + 6.5 * m_mark.size()) * k;
        s.mark(w - markWidth, 0, markWidth, 9 * k, m_mark, 12 * k);
    }
    const QFont normal = Sheet::font(10 * k);
    s.text(0, 13 * k, w / 2, 6 * k, QStringLiteral("收据号:") + r.number, Qt::AlignLeft | Qt::AlignVCenter,
        normal);
    s.text(w / 2, 13 * k, w / 2, 6 * k, QStringLiteral("收款日期:") + PrintedDate::day(r.paidOn),
        Qt::AlignRight | Qt::AlignVCenter, normal);
    QString household = QStringLiteral("住户:");
    if (!r.building.isEmpty() || !r.room.isEmpty())
        household += r.building + QLatin1Char(' ') + r.room + QStringLiteral(" 室    ");
    household += QStringLiteral("业主编号:") + r.ownerNo + QStringLiteral("    业主:") + r.ownerName;
    s.text(0, 19 * k, w, 6 * k, household, Qt::AlignLeft | Qt::AlignVCenter, normal);

    // The amount column is wide enough for a part of a charge: "部分缴纳 28.78 / 59.92".
    const QVector<double> widths {w * 0.42, w * 0.22, w * 0.36};
    const QVector<int> aligns {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignRight};
    double y = 26 * k;
    s.row(0, y, 6.5 * k, widths,
        {QStringLiteral("收费项目"), QStringLiteral("所属月份"), QStringLiteral("金额(元)")},
        {Qt::AlignCenter, Qt::AlignCenter, Qt::AlignCenter}, Sheet::font(10 * k, true), true);
    y += 6.5 * k;
    // This page shows rows from page*linesPerPage up to the next page's start or rowCount,
    // whichever comes first; in one part, page 1 covers rows 10 to 19.
    const int from = page * linesPerPage();
    for (int i = from; i < qMin(rowCount(), from + linesPerPage()); ++i) {
        s.row(0, y, 5.5 * k, widths, rowCells(i), aligns, normal);
        y += 5.5 * k;
    }
    // Only the last page carries the totals and the lines to sign on; earlier pages end with a
    // note that the receipt continues.
    const bool last = page == pageCount() - 1;
    if (last) {
        s.row(0, y, 6 * k, widths, {QStringLiteral("合计"), QString(), Numbers::money(r.amount)}, aligns,
            Sheet::font(10 * k, true));
        y += 8 * k;
        s.text(0, y, w, 6 * k, QStringLiteral("合计金额(大写):人民币 ") + Numbers::capital(r.amount),
            Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(11 * k, true));
        s.text(0, y + 6 * k, w, 6 * k, QStringLiteral("合计金额(小写):¥") + Numbers::money(r.amount),
            Qt::AlignLeft | Qt::AlignVCenter, normal);
        if (r.prepaid > 0) {
            s.text(w / 2, y + 6 * k, w / 2, 6 * k,
                QStringLiteral("预存余额 ") + Numbers::money(r.balanceAfter),
                Qt::AlignRight | Qt::AlignVCenter, normal);
        }
        y += 13 * k;
        QString footer = QStringLiteral("付款方式:") + r.method + QStringLiteral("    收款人:") + r.collector;
        if (!r.note.isEmpty())
            footer += QStringLiteral("    备注:") + r.note;
        s.text(0, y, w, 6 * k, footer, Qt::AlignLeft | Qt::AlignVCenter, normal);
        y += 8 * k;
        // Lines to sign on: who handled the payment, and who paid.
        s.text(0, y, w * 0.15, 6 * k, QStringLiteral("经办人:"), Qt::AlignLeft | Qt::AlignBottom, normal);
        s.line(w * 0.15, y + 6 * k, w * 0.42, y + 6 * k, 0.25);
        s.text(
            w * 0.52, y, w * 0.15, 6 * k, QStringLiteral("交款人:"), Qt::AlignLeft | Qt::AlignBottom, normal);
        s.line(w * 0.67, y + 6 * k, w * 0.94, y + 6 * k, 0.25);
    } else {
        s.text(0, y + 2 * k, w, 6 * k, QStringLiteral("(续下页)"), Qt::AlignLeft | Qt::AlignVCenter, normal);
    }
    // Page numbers are printed only when there is more than one page.
    if (pageCount() > 1) {
        s.text(0, s.height() - 6 * k, w, 6 * k,
            QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pageCount()),
            Qt::AlignRight | Qt::AlignVCenter, Sheet::font(9 * k));
    }
    // The void stamp and its reason go on every page and every part. The reason uses the left 70%
    // of the bottom line, beside the page number.
    if (r.voided) {
        s.stamp(QStringLiteral("作废"));
        s.text(0, s.height() - 6 * k, w * 0.7, 6 * k,
            QStringLiteral("已作废:") + r.voidReason + QStringLiteral("(") + r.voidedBy + QStringLiteral(")"),
            Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(9 * k));
    }
}
