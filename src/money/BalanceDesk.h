#pragma once

#include "Balances.h"
#include "Deposits.h"

#include <Recordset.h>

#include <QString>
#include <QVector>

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

// 退预存款: a super administrator's; amount, way and reason, then the refund voucher. True when
// money was paid back.
bool refund(QWidget* parent, qint64 member, const QString& household);
// 收押金: an administrator's; purpose, amount, way and a note, then the deposit's receipt.
bool receiveDeposit(QWidget* parent, qint64 member, const QString& household);
// 退押金: a super administrator's; one of the deposits held, what is paid back (the rest goes to the
// balance) and the reason, then the refund voucher when anything was paid back. True when a
// deposit was closed (by this workstation or, as the clerk is told, by another meanwhile).
bool closeDeposit(QWidget* parent, qint64 member, const QString& household);

} // namespace BalanceDesk
