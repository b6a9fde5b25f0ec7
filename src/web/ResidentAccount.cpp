/*
 * Builds the records behind the residents' pages from the office's own readers: a household's
 * arrears, its charges of recent months, its payments, and one receipt checked to be its own. Each
 * function fills in the household's names and the office details. It then copies, filters or
 * reverses what the readers return, without working out any figure itself.
 */
#include "ResidentAccount.h"

#include <Arrears.h>
#include <clsCurrentDb.h>

#include <algorithm>

namespace ResidentAccount {

Owed owed(clsCurrentDb& db, qint64 member, const QDate& today)
{
    const Arrears::Household h = Arrears::ofHousehold(db, member, today);
    Owed page;
    page.household = HouseholdNames::Names {h.building, h.room, h.number, h.name};
    page.office = AccessCode::office(db);
    for (const Arrears::Owed& o : h.charges)
        page.lines << OwedLine {o.item, o.day, o.cents};
    // As on the reminder the office prints: the balance settles the charges, not their late fees.
    page.total = h.due() + h.lateFee;
    // The breakdown rows appear only when there is a balance or a late fee. Otherwise the only sum
    // listed is 应缴合计.
    if (h.balance > 0 || h.lateFee > 0) {
        page.sums << Sum {QStringLiteral("欠费合计"), h.owed};
        if (h.balance > 0)
            page.sums << Sum {QStringLiteral("预存余额"), h.balance};
        if (h.lateFee > 0)
            page.sums << Sum {QStringLiteral("滞纳金"), h.lateFee};
    }
    page.sums << Sum {QStringLiteral("应缴合计"), page.total};
    return page;
}

Charges charges(clsCurrentDb& db, qint64 member, const QDate& today)
{
    Charges page;
    page.household = HouseholdNames::of(db, member);
    page.office = AccessCode::office(db);
    // Starts from the first day of this month and goes back kMonthsShown − 1 months. With 24
    // months, a day in month M gives the first of month M − 23, so 24 months are shown, this one
    // included.
    page.from = QDate(today.year(), today.month(), 1).addMonths(-(kMonthsShown - 1));
    for (const ChargeDue& c : ChargeLedger::ofMember(db, member)) {
        // Charges with no valid day are dropped, as are those before the first month shown.
        if (c.day.isValid() && c.day >= page.from)
            page.charges << c;
    }
    // The ledger's order is reversed to put the newest first.
    std::reverse(page.charges.begin(), page.charges.end());
    return page;
}

PaymentList payments(clsCurrentDb& db, qint64 member)
{
    PaymentList page;
    page.household = HouseholdNames::of(db, member);
    page.office = AccessCode::office(db);
    page.receipts = Payments::ofMember(db, member);
    std::reverse(page.receipts.begin(), page.receipts.end());
    return page;
}

std::optional<OwnReceipt> receipt(clsCurrentDb& db, qint64 member, const QString& number)
{
    // The number is matched together with the member. Another household's receipt number therefore
    // finds no row, just like a number nobody has.
    const QVariant id = db.firstValue(
        QStringLiteral("SELECT ID FROM tblPayment WHERE ReceiptNo = ? AND MemberID = ?"), {number, member});
    // Both "no row" and "a row with a NULL ID" give nothing.
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    std::optional<Payments::Receipt> r = Payments::receipt(db, id.toLongLong());
    if (!r)
        return std::nullopt;
    return OwnReceipt {std::move(*r), Payments::estateName(db)};
}

} // namespace ResidentAccount
