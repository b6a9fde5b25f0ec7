/*
 * Paints a one-page voucher on half an A4 sheet turned across, from a Voucher record of labels and
 * values. Three factories fill that record, for a balance refund, a deposit receipt and a deposit
 * refund. paintPage only reads the record, so its labels decide what the page says. Each part is
 * placed at a fixed offset below the one before: heading, number and date, household, a one-row
 * item table, the amount in capital numerals and in figures, remarks, footer, an optional reason,
 * and the lines to sign on.
 */
#include "VoucherDocument.h"

#include "ReceiptDocument.h"

#include <Numbers.h>

#include <QPainter>

VoucherDocument::VoucherDocument(Voucher voucher, QString estate)
    : m_voucher(std::move(voucher))
    , m_estate(std::move(estate))
{
}

VoucherDocument VoucherDocument::refund(const Balances::Move& move, qint64 balanceAfter,
    const HouseholdNames::Names& household, const QString& estate)
{
    Voucher v;
    v.heading = QStringLiteral("退款凭证");
    v.numberLabel = QStringLiteral("凭证号");
    v.number = move.voucher;
    v.on = move.on;
    v.household = household;
    v.item = QStringLiteral("退预存款");
    // The move's amount is printed negated: a move recorded as -20000 prints as 20000.
    v.amount = -move.amount;
    v.methodLabel = QStringLiteral("退款方式");
    v.method = move.method;
    v.byLabel = QStringLiteral("办理人");
    v.by = move.by;
    v.reasonLabel = QStringLiteral("退款原因");
    v.reason = move.reason;
    // The balance left after the refund is shown as a remark line.
    v.remarks << QStringLiteral("预存余额 ") + Numbers::money(balanceAfter);
    v.payer = QStringLiteral("领款人");
    return VoucherDocument(v, estate);
}

VoucherDocument VoucherDocument::deposit(
    const Deposits::Deposit& deposit, const HouseholdNames::Names& household, const QString& estate)
{
    Voucher v;
    v.heading = QStringLiteral("押金收据");
    v.numberLabel = QStringLiteral("收据号");
    v.number = deposit.number;
    v.on = deposit.receivedOn;
    v.household = household;
    v.item = deposit.purpose;
    v.amount = deposit.amount;
    v.methodLabel = QStringLiteral("付款方式");
    v.method = deposit.method;
    v.byLabel = QStringLiteral("收款人");
    v.by = deposit.collector;
    v.reasonLabel = QStringLiteral("备注");
    v.reason = deposit.note;
    // A deposit is held apart from the charges: the household must not take it as paid ahead.
    v.remarks << QStringLiteral("押金不抵扣物业费等费用;退还时请出示本收据。");
    v.payer = QStringLiteral("交款人");
    return VoucherDocument(v, estate);
}

VoucherDocument VoucherDocument::depositRefund(
    const Deposits::Deposit& deposit, const HouseholdNames::Names& household, const QString& estate)
{
    Voucher v;
    v.heading = QStringLiteral("退款凭证");
    v.numberLabel = QStringLiteral("凭证号");
    v.number = deposit.refundNo;
    v.on = deposit.closedOn;
    v.household = household;
    v.item = QStringLiteral("退还%1(押金收据 %2,押金 %3 元)")
                 .arg(deposit.purpose, deposit.number, Numbers::money(deposit.amount));
    // The amount printed is what was refunded; the deposit's full amount appears in the item text.
    // No method label is set here, so the footer leaves the method out.
    v.amount = deposit.refunded;
    v.byLabel = QStringLiteral("办理人");
    v.by = deposit.closedBy;
    v.reasonLabel = QStringLiteral("原因");
    v.reason = deposit.reason;
    // The remark about the sum converted to the balance appears only when that sum is positive.
    if (deposit.converted > 0)
        v.remarks << QStringLiteral("其余 %1 元转为预存款").arg(Numbers::money(deposit.converted));
    v.payer = QStringLiteral("领款人");
    return VoucherDocument(v, estate);
}

QString VoucherDocument::title() const
{
    // Heading and number joined by an underscore; savePdf offers this title, with ".pdf" added, as
    // the file name.
    return m_voucher.heading + u'_' + m_voucher.number;
}

QPageLayout VoucherDocument::layout() const
{
    return QPageLayout(
        QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(10, 8, 10, 8), QPageLayout::Millimeter);
}

// The page number is not used, so any page painted shows the same voucher.
void VoucherDocument::paintPage(QPainter& painter, int) const
{
    Sheet s(painter);
    const double w = s.width();
    const Voucher& v = m_voucher;
    s.text(0, 0, w, 10, m_estate + u' ' + v.heading, Qt::AlignCenter, Sheet::font(16, true));
    const QFont normal = Sheet::font(10);
    s.text(0, 13, w / 2, 6, v.numberLabel + QStringLiteral(":") + v.number, Qt::AlignLeft | Qt::AlignVCenter,
        normal);
    s.text(w / 2, 13, w / 2, 6, QStringLiteral("日期:") + PrintedDate::day(v.on),
        Qt::AlignRight | Qt::AlignVCenter, normal);
    QString household = QStringLiteral("住户:");
    if (!v.household.building.isEmpty() || !v.household.room.isEmpty())
        household += v.household.building + u' ' + v.household.room + QStringLiteral(" 室    ");
    household
        += QStringLiteral("业主编号:") + v.household.number + QStringLiteral("    业主:") + v.household.name;
    s.text(0, 19, w, 6, household, Qt::AlignLeft | Qt::AlignVCenter, normal);

    const QVector<double> widths {w * 0.7, w * 0.3};
    double y = 27;
    s.row(0, y, 6.5, widths, {QStringLiteral("项目"), QStringLiteral("金额(元)")},
        {Qt::AlignCenter, Qt::AlignCenter}, Sheet::font(10, true), true);
    y += 6.5;
    s.row(0, y, 6.5, widths, {v.item, Numbers::money(v.amount)}, {Qt::AlignLeft, Qt::AlignRight}, normal);
    y += 9;
    s.text(0, y, w, 6, QStringLiteral("金额(大写):人民币 ") + Numbers::capital(v.amount),
        Qt::AlignLeft | Qt::AlignVCenter, Sheet::font(11, true));
    s.text(0, y + 6, w, 6, QStringLiteral("金额(小写):¥") + Numbers::money(v.amount),
        Qt::AlignLeft | Qt::AlignVCenter, normal);
    y += 13;
    for (const QString& remark : v.remarks) {
        s.text(0, y, w, 6, remark, Qt::AlignLeft | Qt::AlignVCenter, normal);
        y += 6;
    }
    QStringList footer;
    // The method is left out when there is no label for it, as in a deposit refund.
    if (!v.methodLabel.isEmpty())
        footer << v.methodLabel + QStringLiteral(":") + v.method;
    footer << v.byLabel + QStringLiteral(":") + v.by;
    s.text(0, y, w, 6, footer.join(QStringLiteral("    ")), Qt::AlignLeft | Qt::AlignVCenter, normal);
    y += 6;
    if (!v.reason.isEmpty()) {
        // The reason gets a box twice as high as a normal line, and it wraps its words within that
        // box.
        s.text(0, y, w, 12, v.reasonLabel + QStringLiteral(":") + v.reason, Qt::AlignLeft | Qt::TextWordWrap,
            normal);
        y += 12;
    }
    // A small gap before the lines to sign on.
    y += 2;
    // Lines to sign on: who handled the money, and who paid or received it.
    s.text(0, y, w * 0.15, 6, QStringLiteral("经办人:"), Qt::AlignLeft | Qt::AlignBottom, normal);
    s.line(w * 0.15, y + 6, w * 0.42, y + 6, 0.25);
    s.text(w * 0.52, y, w * 0.15, 6, v.payer + QStringLiteral(":"), Qt::AlignLeft | Qt::AlignBottom, normal);
    s.line(w * 0.67, y + 6, w * 0.94, y + 6, 0.25);
}
