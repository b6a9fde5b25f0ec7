#pragma once

#include "Balances.h"
#include "Deposits.h"

#include <Recordset.h>

#include <QString>
#include <QVector>
#include <functional>

class QWidget;

// What 收费登记 does with a household's money beyond its charges: its balance (预存款) paid back,
// its deposits (押金) received and closed, and the lists of both. Each step asks with a small form
// (Forms), refuses what the rules refuse in one sentence and asks again with what was typed, writes
// through the money rules, tells the clerk the number given and prints the slip through the
// printing layer. Every failure is shown as the windows show failures; nothing escapes.
namespace BalanceDesk {

// The line beside 欠费合计: "预存余额:¥100.00    押金:¥2000.00(1 笔未退)".
QString summary(qint64 balance, const QVector<Deposits::Deposit>& deposits);
// What the household's deposits not closed yet hold.
qint64 held(const QVector<Deposits::Deposit>& deposits);

// The list 预存款明细: every move of the balance as it was made, with the balance after each one
// that stands.
RecordsetPtr movesTable(const QVector<Balances::Move>& moves);
// The list of the household's deposits, held and closed.
RecordsetPtr depositsTable(const QVector<Deposits::Deposit>& deposits);

// Each step below calls `written` as soon as its change is in the database, before the clerk is
// told and the slip printed, so that the window shows the household as it now stands.
using Written = std::function<void()>;
// 退预存款: a super administrator's; amount, way and reason, then the refund voucher.
void refund(QWidget* parent, qint64 member, const QString& household, const Written& written);
// 收押金: an administrator's; purpose, amount, way and a note, then the deposit's receipt.
void receiveDeposit(QWidget* parent, qint64 member, const QString& household, const Written& written);
// 退押金: a super administrator's; one of the deposits held, what is paid back (the rest goes to the
// balance) and the reason, then the refund voucher when anything was paid back. A deposit closed
// meanwhile by another workstation is said so, and counts as written.
void closeDeposit(QWidget* parent, qint64 member, const QString& household, const Written& written);

} // namespace BalanceDesk
