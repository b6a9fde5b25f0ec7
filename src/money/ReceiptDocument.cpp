#include "ReceiptDocument.h"

#include "MoneyText.h"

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

ReceiptDocument::ReceiptDocument(Payments::Receipt receipt, QString estate, bool reprint)
    : m_receipt(std::move(receipt))
    , m_estate(std::move(estate))
    , m_reprint(reprint)
{
}

QString ReceiptDocument::title() const
{
    return QStringLiteral("收据_") + m_receipt.number;
}

QPageLayout ReceiptDocument::layout() const
{
    return QPageLayout(
        QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(10, 8, 10, 8), QPageLayout::Millimeter);
}

int ReceiptDocument::pageCount() const
{
    return qMax(1, int((m_receipt.lines.size() + kLinesPerPage - 1) / kLinesPerPage));
}

void ReceiptDocument::paintPage(QPainter& painter, int page) const
{
    Sheet s(painter);
    const double w = s.width();
    const Payments::Receipt& r = m_receipt;
    s.text(0, 0, w, 10, m_estate + QStringLiteral(" 收款收据"), Qt::AlignCenter, Sheet::font(16, true));
    if (m_reprint)
        s.mark(w - 22, 0, 22, 9, QStringLiteral("补打"), 12);
    const QFont normal = Sheet::font(10);
    s.text(0, 13, w / 2, 6, QStringLiteral("收据号:") + r.number, Qt::AlignLeft | Qt::AlignVCenter, normal);
    s.text(w / 2, 13, w / 2, 6, QStringLiteral("收款日期:") + PrintedDate::day(r.paidOn),
        Qt::AlignRight | Qt::AlignVCenter, normal);
    QString household = QStringLiteral("住户:");
    if (!r.building.isEmpty() || !r.room.isEmpty())
        household += r.building + QLatin1Char(' ') + r.room + QStringLiteral(" 室    ");
    household += QStringLiteral("业主编号:") + r.ownerNo + QStringLiteral("    业主:") + r.ownerName;
    s.text(0, 19, w, 6, household, Qt::AlignLeft | Qt::AlignVCenter, normal);

    const QVector<double> widths {w * 0.5, w * 0.25, w * 0.25};
    const QVector<int> aligns {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignRight};
    double y = 26;
    s.row(0, y, 6.5, widths,
        {QStringLiteral("收费项目"), QStringLiteral("所属月份"), QStringLiteral("金额(元)")},
        {Qt::AlignCenter, Qt::AlignCenter, Qt::AlignCenter}, Sheet::font(10, true), true);
    y += 6.5;
    const int from = page * kLinesPerPage;
    for (int i = from; i < qMin(int(r.lines.size()), from + kLinesPerPage); ++i) {
        const Payments::Line& line = r.lines[i];
        s.row(0, y, 5.5, widths,
            {line.item, PrintedDate::month(line.chargeDay), MoneyText::figures(line.amount)}, aligns, normal);
        y += 5.5;
    }
    const bool last = page == pageCount() - 1;
    if (last) {
        s.row(0, y, 6, widths, {QStringLiteral("合计"), QString(), MoneyText::figures(r.amount)}, aligns,
            Sheet::font(10, true));
        y += 8;
        s.text(0, y, w, 6, QStringLiteral("合计金额(大写):人民币 ") + MoneyText::capital(r.amount),
            Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(11, true));
        s.text(0, y + 6, w, 6, QStringLiteral("合计金额(小写):¥") + MoneyText::figures(r.amount),
            Qt::AlignLeft | Qt::AlignVCenter, normal);
        y += 13;
        QString footer = QStringLiteral("付款方式:") + r.method + QStringLiteral("    收款人:") + r.collector;
        if (!r.note.isEmpty())
            footer += QStringLiteral("    备注:") + r.note;
        s.text(0, y, w, 6, footer, Qt::AlignLeft | Qt::AlignVCenter, normal);
    } else {
        s.text(0, y + 2, w, 6, QStringLiteral("(续下页)"), Qt::AlignLeft | Qt::AlignVCenter, normal);
    }
    if (pageCount() > 1) {
        s.text(0, s.height() - 6, w, 6, QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pageCount()),
            Qt::AlignRight | Qt::AlignVCenter, Sheet::font(9));
    }
    if (r.voided) {
        s.stamp(QStringLiteral("作废"));
        s.text(0, s.height() - 6, w * 0.7, 6,
            QStringLiteral("已作废:") + r.voidReason + QStringLiteral("(") + r.voidedBy + QStringLiteral(")"),
            Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(9));
    }
}
