/*
 * Handles desk actions on a household's prepaid balance and deposits, and formats the text and
 * tables that show them. refund, receiveDeposit and closeDeposit follow one pattern: check the
 * login level, read what they need under ErrorReport::guard, then show a Forms form and loop until
 * the input passes the checks here. Each then asks for confirmation, writes through Balances or
 * Deposits, calls the Written callback, and prints the voucher or receipt. A cancelled form, or a
 * confirmation answered with anything but 6, returns without writing. summary, movesTable and
 * depositsTable only format data already read.
 */
#include "BalanceDesk.h"

#include "Forms.h"
#include "HouseholdNames.h"
#include "MoneyGrid.h"
#include "Payments.h"
#include "Printing.h"
#include "ReceiptDocument.h"
#include "VoucherDocument.h"

#include <Connection.h>
#include <ErrorReport.h>
#include <LoginState.h>
#include <MenuCommands.h>
#include <Numbers.h>
#include <Seams.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <optional>

namespace BalanceDesk {

namespace {

// Field names for the three forms; form.value reads each answer by these names, so a field and its
// lookup must use the same constant.
const QString kRefundAmount = QStringLiteral("txtRefundAmount");
const QString kRefundMethod = QStringLiteral("comRefundMethod");
const QString kRefundReason = QStringLiteral("txtRefundReason");
const QString kDepositPurpose = QStringLiteral("comDepositPurpose");
const QString kDepositAmount = QStringLiteral("txtDepositAmount");
const QString kDepositMethod = QStringLiteral("comDepositMethod");
const QString kDepositNote = QStringLiteral("txtDepositNote");
const QString kHeldDeposit = QStringLiteral("comHeldDeposit");
const QString kDepositRefund = QStringLiteral("txtDepositRefund");
const QString kDepositReason = QStringLiteral("txtDepositReason");

QString yuan(qint64 cents)
{
    return QStringLiteral("¥") + Numbers::money(cents);
}

// A sum typed into a form, read by the one rule for money; the refusal is shown and nothing
// returned when it is not one.
std::optional<qint64> typedMoney(QWidget* parent, const QString& typed, const QString& fieldName)
{
    const Numbers::Field field = Numbers::Field::money(fieldName);
    const Numbers::Read read = Numbers::read(typed, field);
    // A read that is refused, or whose value gives no cents, yields nothing after the refusal text
    // is shown; callers then show the form again.
    const std::optional<qint64> cents = read.ok() ? read.value->cents() : std::nullopt;
    if (!cents)
        modFunction::ShowMessage(Numbers::refusalText(field, read.refusal), 64, parent);
    return cents;
}

QStringList methods(QWidget* parent)
{
    QStringList out;
    // When the read fails, guard reports it and the list stays empty, so the method fields start
    // with no choices and ways.value(0) gives an empty default.
    ErrorReport::guard(
        parent, QStringLiteral("读取付款方式"), [&] { out = Payments::methods(modFunction::Db()); });
    return out;
}

// Returns true when the action must stop, after showing the refusal, so callers write if
// (refused(...)) return.
bool refused(QWidget* parent, bool allowed)
{
    if (!allowed)
        modFunction::ShowMessage(MenuCommands::refusal(), 64, parent);
    return !allowed;
}

QString depositLabel(const Deposits::Deposit& d)
{
    return QStringLiteral("%1 %2 %3(%4 收)")
        .arg(d.number, d.purpose, yuan(d.amount), d.receivedOn.toString(QStringLiteral("yyyy-MM-dd")));
}

void printRefund(QWidget* parent, qint64 member, const QString& voucher)
{
    ErrorReport::guard(parent, QStringLiteral("打印退款凭证"), [&] {
        clsCurrentDb& db = modFunction::Db();
        // Prints every refund move carrying this voucher number, each with the balance after that
        // move; nothing is printed when none matches.
        for (const Balances::Move& move : Balances::movesOf(db, member)) {
            if (move.kind != QLatin1String("refund") || move.voucher != voucher)
                continue;
            const VoucherDocument document
                = VoucherDocument::refund(move, Balances::after(db.connection(), member, move.id),
                    HouseholdNames::of(db, member), Payments::estateName(db));
            Printing::output().preview(parent, document);
        }
    });
}

void printDeposit(QWidget* parent, qint64 member, qint64 deposit, bool refund)
{
    ErrorReport::guard(parent, refund ? QStringLiteral("打印退款凭证") : QStringLiteral("打印押金收据"), [&] {
        clsCurrentDb& db = modFunction::Db();
        // The deposit is looked up again among the member's deposits, so the print shows what was
        // written; an ID that is not found prints nothing.
        for (const Deposits::Deposit& d : Deposits::ofMember(db, member)) {
            if (d.id != deposit)
                continue;
            const HouseholdNames::Names names = HouseholdNames::of(db, member);
            const QString estate = Payments::estateName(db);
            if (refund)
                Printing::output().preview(parent, VoucherDocument::depositRefund(d, names, estate));
            else
                Printing::output().preview(parent, VoucherDocument::deposit(d, names, estate));
        }
    });
}

} // namespace

// Only open deposits count; closed ones, whether refunded or converted, add nothing.
qint64 held(const QVector<Deposits::Deposit>& deposits)
{
    qint64 sum = 0;
    for (const Deposits::Deposit& d : deposits) {
        if (!d.closed)
            sum += d.amount;
    }
    return sum;
}

QString summary(qint64 balance, const QVector<Deposits::Deposit>& deposits)
{
    int count = 0;
    for (const Deposits::Deposit& d : deposits)
        count += d.closed ? 0 : 1;
    QString text
        = QStringLiteral("预存余额:") + yuan(balance) + QStringLiteral("    押金:") + yuan(held(deposits));
    if (count > 0)
        text += QStringLiteral("(%1 笔未退)").arg(count);
    return text;
}

RecordsetPtr movesTable(const QVector<Balances::Move>& moves)
{
    QVector<QVariantList> rows;
    // Keeps a running balance over the moves in the order given; a voided move adds nothing and
    // shows no balance. For example, moves of +1000, a voided −200 and −300 show balances 1000,
    // empty and 700.
    qint64 balance = 0;
    for (const Balances::Move& m : moves) {
        QVariant after;
        if (!m.voided) {
            balance += m.amount;
            after = MoneyGrid::money(balance);
        }
        // A move tied to a charge (charge ID not 0) shows the charge's item and month; other moves
        // leave both columns empty.
        const bool onCharge = m.charge != 0;
        rows << QVariantList {m.on.toString(QStringLiteral("yyyy-MM-dd")), m.kindText(),
            onCharge ? m.chargeItem : QString(),
            onCharge ? m.chargeDay.toString(QStringLiteral("yyyy-MM")) : QString(),
            MoneyGrid::money(m.amount), after, m.voucher, m.method, m.reason, m.by,
            m.voided ? QStringLiteral("已作废:") + m.voidReason : QString()};
    }
    return Recordset::fromRows({QStringLiteral("日期"), QStringLiteral("类别"), QStringLiteral("收费项目"),
                                   QStringLiteral("所属月份"), QStringLiteral("金额"), QStringLiteral("余额"),
                                   QStringLiteral("收据/凭证号"), QStringLiteral("方式"),
                                   QStringLiteral("原因"), QStringLiteral("经办人"), QStringLiteral("状态")},
        rows);
}

RecordsetPtr depositsTable(const QVector<Deposits::Deposit>& deposits)
{
    QVector<QVariantList> rows;
    for (const Deposits::Deposit& d : deposits) {
        QString state = QStringLiteral("未退");
        if (d.closed) {
            // A closed deposit is labelled by how it ended: nothing converted means fully
            // refunded, nothing refunded means fully converted to the balance, and otherwise it
            // was split.
            state = d.converted == 0 ? QStringLiteral("已退还")
                : d.refunded == 0    ? QStringLiteral("已转预存款")
                                     : QStringLiteral("部分退还,其余转预存款");
        }
        // The closing columns are empty for an open deposit, and the last column shows its note
        // while open and the closing reason once closed.
        rows << QVariantList {d.number, d.purpose, MoneyGrid::money(d.amount),
            d.receivedOn.toString(QStringLiteral("yyyy-MM-dd")), d.method, d.collector, state,
            d.closed ? QVariant(d.closedOn.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(),
            d.closed ? MoneyGrid::money(d.refunded) : QVariant(),
            d.closed ? MoneyGrid::money(d.converted) : QVariant(), d.refundNo, d.closed ? d.reason : d.note};
    }
    return Recordset::fromRows(
        {QStringLiteral("押金收据号"), QStringLiteral("用途"), QStringLiteral("金额"),
            QStringLiteral("收取日期"), QStringLiteral("付款方式"), QStringLiteral("收款人"),
            QStringLiteral("状态"), QStringLiteral("退还日期"), QStringLiteral("退还金额"),
            QStringLiteral("转预存款"), QStringLiteral("退款凭证号"), QStringLiteral("备注/原因")},
        rows);
}

void refund(QWidget* parent, qint64 member, const QString& household, const Written& written)
{
    // Only login level 1 may refund a balance.
    if (refused(parent, LoginState::currentLevel() == 1))
        return;
    qint64 balance = 0;
    if (!ErrorReport::guard(parent, QStringLiteral("读取预存余额"),
            [&] { balance = Balances::of(modFunction::Db().connection(), member); }))
        return;
    // A balance of zero or less has nothing to refund, so no form is shown.
    if (balance <= 0) {
        modFunction::ShowMessage(QStringLiteral("%1 没有预存余额,无需退款。").arg(household), 64, parent);
        return;
    }
    const QStringList ways = methods(parent);
    Forms::Form form;
    form.name = QStringLiteral("frmRefund");
    form.title = QStringLiteral("退预存款");
    form.prompt = QStringLiteral("%1 的预存余额为 %2。退款后打印退款凭证,由领款人签字。")
                      .arg(household, yuan(balance));
    // The amount starts at the whole balance, and the method at the first known way, or empty when
    // none could be read.
    form.fields = {
        {kRefundAmount, QStringLiteral("退款金额(元)"), Forms::Field::Kind::Text, {},
            Numbers::money(balance)},
        {kRefundMethod, QStringLiteral("退款方式"), Forms::Field::Kind::EditableChoice, ways, ways.value(0)},
        {kRefundReason, QStringLiteral("退款原因"), Forms::Field::Kind::Text, {}, {}},
    };
    Balances::Refunded done;
    // Each refusal shows its message and brings the form back. Only a cancel, a declined
    // confirmation or a write that throws leaves the loop without writing.
    while (true) {
        if (!Forms::asker().ask(parent, form))
            return;
        const std::optional<qint64> amount
            = typedMoney(parent, form.value(kRefundAmount), QStringLiteral("退款金额"));
        if (!amount)
            continue;
        if (form.value(kRefundMethod).isEmpty()) {
            modFunction::ShowMessage(QStringLiteral("请选择或输入退款方式!"), 64, parent);
            continue;
        }
        // Checked before the question, as the rules check them again when the refund is written.
        const Balances::Refund seen = *amount <= 0 ? Balances::Refund::NotPositive
            : form.value(kRefundReason).isEmpty()  ? Balances::Refund::NoReason
            : *amount > balance                    ? Balances::Refund::MoreThanBalance
                                                   : Balances::Refund::Done;
        if (seen != Balances::Refund::Done) {
            modFunction::ShowMessage(Balances::message(seen), 64, parent);
            continue;
        }
        if (modFunction::ShowMessage(
                QStringLiteral("确定给 %1 退预存款 %2 吗?").arg(household, yuan(*amount)), 36, parent)
            != 6)
            return;
        // One clock reading gives both the day written and the time stamp, so the two cannot fall
        // on different days around midnight.
        const QDateTime now = Seams::clock().now();
        if (!ErrorReport::guard(parent, QStringLiteral("退预存款"), [&] {
                done = Balances::refund(modFunction::Db(), member, *amount, form.value(kRefundMethod),
                    form.value(kRefundReason), now.date(), now);
            }))
            return;
        // Balances::refund returns its own outcome; any outcome other than Done is shown and the
        // form comes back.
        if (done.outcome == Balances::Refund::Done)
            break;
        modFunction::ShowMessage(Balances::message(done.outcome), 64, parent);
    }
    // written runs only after a successful write, before the message and the printout.
    written();
    modFunction::ShowMessage(QStringLiteral("退款成功,退款凭证号:%1").arg(done.voucher), 64, parent);
    printRefund(parent, member, done.voucher);
}

void receiveDeposit(QWidget* parent, qint64 member, const QString& household, const Written& written)
{
    // Login levels 1 and 2 may receive a deposit.
    if (refused(parent, LoginState::currentLevel() == 1 || LoginState::currentLevel() == 2))
        return;
    const QStringList ways = methods(parent);
    Forms::Form form;
    form.name = QStringLiteral("frmDeposit");
    form.title = QStringLiteral("收押金");
    form.prompt
        = QStringLiteral("为 %1 收取押金。押金单独保管,不抵扣任何费用;退还时凭押金收据办理。").arg(household);
    // The purpose is an editable choice offering three common purposes; the amount starts empty
    // and must be typed.
    form.fields = {
        {kDepositPurpose, QStringLiteral("押金用途"), Forms::Field::Kind::EditableChoice,
            {QStringLiteral("装修押金"), QStringLiteral("门禁卡押金"), QStringLiteral("车位押金")},
            QStringLiteral("装修押金")},
        {kDepositAmount, QStringLiteral("押金金额(元)"), Forms::Field::Kind::Text, {}, {}},
        {kDepositMethod, QStringLiteral("付款方式"), Forms::Field::Kind::EditableChoice, ways, ways.value(0)},
        {kDepositNote, QStringLiteral("备注"), Forms::Field::Kind::Text, {}, {}},
    };
    Deposits::Received done;
    while (true) {
        if (!Forms::asker().ask(parent, form))
            return;
        const std::optional<qint64> amount
            = typedMoney(parent, form.value(kDepositAmount), QStringLiteral("押金金额"));
        if (!amount)
            continue;
        if (form.value(kDepositMethod).isEmpty()) {
            modFunction::ShowMessage(QStringLiteral("请选择或输入付款方式!"), 64, parent);
            continue;
        }
        const QDateTime now = Seams::clock().now();
        if (!ErrorReport::guard(parent, QStringLiteral("收押金"), [&] {
                done = Deposits::receive(modFunction::Db(), member, form.value(kDepositPurpose), *amount,
                    form.value(kDepositMethod), LoginState::CurrentUserName, form.value(kDepositNote),
                    now.date(), now);
            }))
            return;
        if (done.outcome == Deposits::Outcome::Done)
            break;
        modFunction::ShowMessage(Deposits::message(done.outcome), 64, parent);
    }
    written();
    modFunction::ShowMessage(QStringLiteral("押金已收取,押金收据号:%1").arg(done.number), 64, parent);
    // The receipt is printed from the deposit ID that the write returned.
    printDeposit(parent, member, done.id, false);
}

void closeDeposit(QWidget* parent, qint64 member, const QString& household, const Written& written)
{
    // Only login level 1 may close a deposit.
    if (refused(parent, LoginState::currentLevel() == 1))
        return;
    QVector<Deposits::Deposit> heldNow;
    // Only open deposits are offered; heldNow and labels below stay in the same order, which the
    // choice lookup relies on.
    if (!ErrorReport::guard(parent, QStringLiteral("读取押金"), [&] {
            for (const Deposits::Deposit& d : Deposits::ofMember(modFunction::Db(), member)) {
                if (!d.closed)
                    heldNow << d;
            }
        }))
        return;
    if (heldNow.isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("%1 没有未退的押金。").arg(household), 64, parent);
        return;
    }
    QStringList labels;
    for (const Deposits::Deposit& d : heldNow)
        labels << depositLabel(d);
    Forms::Form form;
    form.name = QStringLiteral("frmDepositRefund");
    form.title = QStringLiteral("退押金");
    form.prompt = QStringLiteral("退还的金额打印退款凭证;没有退还的部分转为 %1 的预存款,用于抵扣欠费。"
                                 "退还金额不填即全额退还。")
                      .arg(household);
    // labels has at least one entry here, because an empty heldNow returned earlier.
    form.fields = {
        {kHeldDeposit, QStringLiteral("押金"), Forms::Field::Kind::Choice, labels, labels.first()},
        {kDepositRefund, QStringLiteral("退还金额(元)"), Forms::Field::Kind::Text, {}, {}},
        {kDepositReason, QStringLiteral("原因"), Forms::Field::Kind::Text, {}, {}},
    };
    Deposits::Closed done;
    Deposits::Deposit chosen;
    qint64 refunded = 0;
    while (true) {
        if (!Forms::asker().ask(parent, form))
            return;
        // The chosen label is mapped back to its deposit by its position in labels; when two
        // deposits have the same label, indexOf picks the first.
        const int index = int(labels.indexOf(form.value(kHeldDeposit)));
        if (index < 0) {
            modFunction::ShowMessage(QStringLiteral("请选择要退还的押金!"), 64, parent);
            continue;
        }
        chosen = heldNow[index];
        // An empty refund field means the whole deposit is refunded.
        qint64 refund = chosen.amount;
        if (!form.value(kDepositRefund).isEmpty()) {
            const std::optional<qint64> typed
                = typedMoney(parent, form.value(kDepositRefund), QStringLiteral("退还金额"));
            if (!typed)
                continue;
            refund = *typed;
        }
        // A refund above the deposit's amount is refused here, before any confirmation is asked.
        if (refund > chosen.amount) {
            modFunction::ShowMessage(
                QStringLiteral("退还金额不能超过押金金额 %1!").arg(yuan(chosen.amount)), 64, parent);
            continue;
        }
        if (form.value(kDepositReason).isEmpty()) {
            modFunction::ShowMessage(Deposits::message(Deposits::Outcome::NoReason), 64, parent);
            continue;
        }
        // For example, a deposit of 2000.00 with 500.00 refunded converts 1500.00 into the
        // balance. A refund of 0 converts all of it, and refunding the whole converts 0.
        const qint64 convert = chosen.amount - refund;
        const QString what
            = QStringLiteral("押金 %1(%2 %3)").arg(chosen.number, chosen.purpose, yuan(chosen.amount));
        // The question names the case: all refunded, all converted, or split with both sums shown.
        const QString question = convert == 0 ? QStringLiteral("%1全部退还。确定吗?").arg(what)
            : refund == 0 ? QStringLiteral("%1不退还现金,全部转为预存款。确定吗?").arg(what)
                          : QStringLiteral("%1:退还 %2 元,其余 %3 元转为预存款。确定吗?")
                                .arg(what, Numbers::money(refund), Numbers::money(convert));
        if (modFunction::ShowMessage(question, 36, parent) != 6)
            return;
        // refunded keeps the amount for the closing message, which is shown after the loop ends.
        refunded = refund;
        const QDateTime now = Seams::clock().now();
        if (!ErrorReport::guard(parent, QStringLiteral("退押金"), [&] {
                done = Deposits::close(modFunction::Db(), chosen.id, refund, convert,
                    form.value(kDepositReason), now.date(), now);
            }))
            return;
        if (done.outcome == Deposits::Outcome::Done)
            break;
        // Closed or gone meanwhile on another workstation: nothing to ask again.
        if (done.outcome == Deposits::Outcome::NotFound || done.outcome == Deposits::Outcome::AlreadyClosed) {
            // written is still called here, since the deposits the caller shows no longer match
            // what the database holds.
            written();
            modFunction::ShowMessage(Deposits::message(done.outcome), 64, parent);
            return;
        }
        modFunction::ShowMessage(Deposits::message(done.outcome), 64, parent);
    }
    written();
    // No refund number means nothing was paid out, only converted, so there is no voucher to
    // print.
    if (done.refundNo.isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("押金 %1 已全部转为预存款。").arg(chosen.number), 64, parent);
        return;
    }
    QString told
        = QStringLiteral("押金已退还 %1 元,退款凭证号:%2").arg(Numbers::money(refunded), done.refundNo);
    // For a partial refund, the message adds the part that went into the balance.
    if (refunded < chosen.amount)
        told += QStringLiteral(";其余 %1 元已转为预存款").arg(Numbers::money(chosen.amount - refunded));
    modFunction::ShowMessage(told + QStringLiteral("。"), 64, parent);
    // Prints the refund voucher for the chosen deposit, with the refund flag set to true.
    printDeposit(parent, member, chosen.id, true);
}

} // namespace BalanceDesk
