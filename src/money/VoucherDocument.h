#pragma once

#include "Balances.h"
#include "Deposits.h"
#include "HouseholdNames.h"
#include "PageDocument.h"

#include <QDate>
#include <QString>

// The slip of money that is not a payment for charges, half an A4 sheet across like a receipt: a
// refund of a household's balance (退款凭证, TK…), a deposit received (押金收据, YJ…) and a deposit
// paid back (退款凭证, YT…). Each names the estate, its number and date, the household, what it is
// for, the amount in figures and in capital numerals, the way of paying, the reason or note, and
// lines for the signatures of who handled it and who paid or received the money.
class VoucherDocument : public PageDocument
{
public:
    struct Voucher
    {
        QString heading; // "退款凭证", "押金收据"
        QString numberLabel; // "凭证号", "收据号"
        QString number;
        QDate on;
        HouseholdNames::Names household;
        QString item; // what the money is for, the table's one line
        qint64 amount = 0;
        QString methodLabel; // "退款方式", "付款方式"
        QString method;
        QString by; // who handled it
        QString byLabel; // "经办人" printed beside the name, "收款人"
        QString reasonLabel; // "原因", "备注"
        QString reason;
        QStringList remarks; // further lines below the amount: the balance after, what was turned into it
        QString payer; // the signature of who paid or received: "领款人", "交款人"
    };

    VoucherDocument(Voucher voucher, QString estate);

    // A refund of the balance, as its move was written; `balanceAfter` is what the balance came to.
    static VoucherDocument refund(const Balances::Move& move, qint64 balanceAfter,
        const HouseholdNames::Names& household, const QString& estate);
    // A deposit as it was received.
    static VoucherDocument deposit(
        const Deposits::Deposit& deposit, const HouseholdNames::Names& household, const QString& estate);
    // A deposit closed with part or all of it paid back.
    static VoucherDocument depositRefund(
        const Deposits::Deposit& deposit, const HouseholdNames::Names& household, const QString& estate);

    const Voucher& voucher() const { return m_voucher; }

    QString title() const override;
    QPageLayout layout() const override;
    int pageCount() const override { return 1; }
    void paintPage(QPainter& painter, int page) const override;

private:
    Voucher m_voucher;
    QString m_estate;
};
