#include "Schema.h"

#include "Connection.h"
#include "DbError.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Texts ignore letter case in comparisons. Numbers refuse text the engine cannot convert and
// amounts that are no finite number ("1e400" would otherwise be kept as infinity), and dates must
// be in the stored form, so that a wrong value fails instead of being kept as typed.
#define NUMBER_CHECK(col)                                                                                    \
    "CHECK (typeof(" col ") IN ('integer', 'null') OR (typeof(" col ") = 'real' AND abs(" col                \
    ") <= 1.7976931348623157e308))"
#define INTEGER_CHECK(col) "CHECK (typeof(" col ") IN ('integer', 'null'))"
#define DATE_CHECK(col)                                                                                      \
    "CHECK (" col " IS NULL OR " col " GLOB "                                                                \
    "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]')"

// 1 on the first reading of a new meter, which starts a new chain of readings; 0 on every other
// charge, those recorded before meters were changed included.
#define NEW_METER_COLUMN "NOT NULL DEFAULT 0 CHECK (NewMeter IN (0, 1))"

struct Table
{
    const char* name;
    const char* columns; // the body of CREATE TABLE, without the name
};

// tblUser has no key of its own (UserID holds the level); UserKey is the program's own, a number
// that never changes, so that a row is written back to the user it was read from even after the
// file has been compacted. It stands last and record sets do not show it.
const Table kTables[] = {
    {"tblUser", R"((
    UserID INTEGER )" INTEGER_CHECK("UserID") R"(,
    UserName TEXT COLLATE NOCASE,
    PassWord TEXT,
    UserLevel INTEGER )" INTEGER_CHECK("UserLevel") R"(,
    UserKey INTEGER PRIMARY KEY AUTOINCREMENT))"},

    {"tblCategory", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    CategoryName TEXT COLLATE NOCASE,
    DyNum TEXT COLLATE NOCASE,
    Mj TEXT COLLATE NOCASE,
    Note TEXT COLLATE NOCASE))"},

    {"tblSubCategory", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    CategoryID INTEGER )" INTEGER_CHECK("CategoryID") R"(,
    SubCategoryName TEXT COLLATE NOCASE,
    pp TEXT COLLATE NOCASE,
    BuyDay TEXT COLLATE NOCASE,
    Note TEXT COLLATE NOCASE))"},

    {"tblClass", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT COLLATE NOCASE))"},

    {"tblSubject", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    "科目" TEXT COLLATE NOCASE,
    "单价" REAL )" NUMBER_CHECK("\"单价\"") R"(,
    ClassID INTEGER )" INTEGER_CHECK("ClassID") R"())"},

    {"tblMember", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    "编号" TEXT COLLATE NOCASE,
    "名字" TEXT COLLATE NOCASE,
    "性别" TEXT COLLATE NOCASE,
    "年龄" INTEGER )" INTEGER_CHECK("\"年龄\"") R"(,
    "联系电话" TEXT COLLATE NOCASE,
    "备注" TEXT COLLATE NOCASE,
    "民族" TEXT COLLATE NOCASE,
    "入住日期" DATETIME )" DATE_CHECK("\"入住日期\"") R"(,
    "迁出日期" DATETIME )" DATE_CHECK("\"迁出日期\"") R"(,
    SubCategoryID INTEGER )" INTEGER_CHECK("SubCategoryID") R"())"},

    {"tblAccount", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MemberID INTEGER )" INTEGER_CHECK("MemberID") R"(,
    SubjectID INTEGER )" INTEGER_CHECK("SubjectID") R"(,
    isCount REAL )" NUMBER_CHECK("isCount") R"(,
    isDate DATETIME )" DATE_CHECK("isDate") R"(,
    "收款人" TEXT COLLATE NOCASE,
    "单价" REAL )" NUMBER_CHECK("\"单价\"") R"(,
    NewMeter INTEGER )" NEW_METER_COLUMN R"())"},

    // Payments: never edited or deleted, only voided. Money in whole cents. The household and each
    // line's item and month are kept as they stood when the receipt was written, so that a receipt
    // printed again years later says what the first one said.
    {"tblPayment", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ReceiptNo TEXT COLLATE NOCASE NOT NULL UNIQUE,
    MemberID INTEGER NOT NULL )" INTEGER_CHECK("MemberID") R"(,
    Building TEXT COLLATE NOCASE,
    Room TEXT COLLATE NOCASE,
    OwnerNo TEXT COLLATE NOCASE,
    OwnerName TEXT COLLATE NOCASE,
    PaidOn DATETIME NOT NULL )" DATE_CHECK("PaidOn") R"(,
    Amount INTEGER NOT NULL )" INTEGER_CHECK("Amount") R"(,
    Method TEXT COLLATE NOCASE,
    Collector TEXT COLLATE NOCASE,
    Note TEXT COLLATE NOCASE,
    RecordedAt DATETIME )" DATE_CHECK("RecordedAt") R"(,
    VoidedAt DATETIME )" DATE_CHECK("VoidedAt") R"(,
    VoidedBy TEXT COLLATE NOCASE,
    VoidReason TEXT COLLATE NOCASE,
    Printed INTEGER NOT NULL DEFAULT 0 )" INTEGER_CHECK("Printed") R"())"},

    {"tblPaymentLine", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    PaymentID INTEGER NOT NULL )" INTEGER_CHECK("PaymentID") R"(,
    AccountID INTEGER NOT NULL )" INTEGER_CHECK("AccountID") R"(,
    ItemName TEXT COLLATE NOCASE,
    ChargeDate DATETIME )" DATE_CHECK("ChargeDate") R"(,
    Amount INTEGER NOT NULL )" INTEGER_CHECK("Amount") R"())"},

    // The last receipt number given in each year.
    {"tblReceiptCounter", R"((
    Year INTEGER PRIMARY KEY )" INTEGER_CHECK("Year") R"(,
    LastNo INTEGER NOT NULL )" INTEGER_CHECK("LastNo") R"())"},

    // How residents pay; the office adds a method by typing it when it takes a payment.
    {"tblPayMethod", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT COLLATE NOCASE NOT NULL UNIQUE))"},

    // The office's own settings, such as the estate's name on receipts and bills.
    {"tblSetting", R"((
    Name TEXT COLLATE NOCASE PRIMARY KEY,
    Value TEXT COLLATE NOCASE))"},

    // A household's balance (预存款): every move into it and out of it, in whole fen, signed as
    // the balance sees it. prepay: the part of a payment above what it paid (PaymentID); settle: a
    // charge settled from the balance (AccountID, negative); credit: a charge whose amount is below
    // nothing, which goes to the balance (AccountID); refund: money paid back to the household
    // under a voucher of its own series (VoucherNo, negative); deposit: a deposit turned into
    // balance (DepositID). Never edited or deleted: a move is voided once, its columns only.
    {"tblBalanceMove", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MemberID INTEGER NOT NULL )" INTEGER_CHECK("MemberID") R"(,
    Kind TEXT NOT NULL CHECK (Kind IN ('prepay', 'settle', 'credit', 'refund', 'deposit')),
    Amount INTEGER NOT NULL )" INTEGER_CHECK("Amount") R"(,
    AccountID INTEGER )" INTEGER_CHECK("AccountID") R"(,
    PaymentID INTEGER )" INTEGER_CHECK("PaymentID") R"(,
    DepositID INTEGER )" INTEGER_CHECK("DepositID") R"(,
    VoucherNo TEXT COLLATE NOCASE UNIQUE,
    MovedOn DATETIME NOT NULL )" DATE_CHECK("MovedOn") R"(,
    Method TEXT COLLATE NOCASE,
    Reason TEXT COLLATE NOCASE,
    RecordedAt DATETIME )" DATE_CHECK("RecordedAt") R"(,
    RecordedBy TEXT COLLATE NOCASE,
    VoidedAt DATETIME )" DATE_CHECK("VoidedAt") R"(,
    VoidedBy TEXT COLLATE NOCASE,
    VoidReason TEXT COLLATE NOCASE))"},

    // Deposits (押金): received under a number of their own series, closed once: paid back (part
    // or all, under a refund number of their own series) and whatever is not paid back turned
    // into the household's balance by a super administrator.
    {"tblDeposit", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    DepositNo TEXT COLLATE NOCASE NOT NULL UNIQUE,
    MemberID INTEGER NOT NULL )" INTEGER_CHECK("MemberID") R"(,
    Purpose TEXT COLLATE NOCASE,
    Amount INTEGER NOT NULL )" INTEGER_CHECK("Amount") R"(,
    ReceivedOn DATETIME NOT NULL )" DATE_CHECK("ReceivedOn") R"(,
    Method TEXT COLLATE NOCASE,
    Collector TEXT COLLATE NOCASE,
    Note TEXT COLLATE NOCASE,
    RecordedAt DATETIME )" DATE_CHECK("RecordedAt") R"(,
    RecordedBy TEXT COLLATE NOCASE,
    ClosedOn DATETIME )" DATE_CHECK("ClosedOn") R"(,
    ClosedAt DATETIME )" DATE_CHECK("ClosedAt") R"(,
    ClosedBy TEXT COLLATE NOCASE,
    RefundNo TEXT COLLATE NOCASE UNIQUE,
    RefundAmount INTEGER )" INTEGER_CHECK("RefundAmount") R"(,
    ConvertedAmount INTEGER )" INTEGER_CHECK("ConvertedAmount") R"(,
    CloseReason TEXT COLLATE NOCASE))"},

    // The last number given in each year of the other series: balance refunds, deposits and
    // deposit refunds.
    {"tblVoucherCounter", R"((
    Series TEXT COLLATE NOCASE NOT NULL,
    Year INTEGER NOT NULL )" INTEGER_CHECK("Year") R"(,
    LastNo INTEGER NOT NULL )" INTEGER_CHECK("LastNo") R"(,
    PRIMARY KEY (Series, Year)))"},

    // Each printing of a receipt after the first, by whom and when: the payment itself is never
    // edited.
    {"tblReceiptPrint", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    PaymentID INTEGER NOT NULL )" INTEGER_CHECK("PaymentID") R"(,
    PrintedAt DATETIME )" DATE_CHECK("PrintedAt") R"(,
    PrintedBy TEXT COLLATE NOCASE))"},

    // The closing of a month (月结, Closed 1) and its reopening (Closed 0), in the order they were
    // done: the last row of a month says whether it is closed.
    {"tblMonthClose", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Month TEXT NOT NULL CHECK (Month GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]'),
    Closed INTEGER NOT NULL CHECK (Closed IN (0, 1)),
    DoneAt DATETIME )" DATE_CHECK("DoneAt") R"(,
    DoneBy TEXT COLLATE NOCASE,
    Reason TEXT COLLATE NOCASE))"},

    // A collector's day closed (日结): what the day held when it was closed.
    {"tblDayClose", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Day DATETIME NOT NULL )" DATE_CHECK("Day") R"(,
    Collector TEXT COLLATE NOCASE,
    ClosedAt DATETIME )" DATE_CHECK("ClosedAt") R"(,
    ClosedBy TEXT COLLATE NOCASE,
    Receipts INTEGER )" INTEGER_CHECK("Receipts") R"(,
    Voided INTEGER )" INTEGER_CHECK("Voided") R"(,
    Total INTEGER )" INTEGER_CHECK("Total") R"(,
    FirstNo TEXT COLLATE NOCASE,
    LastNo TEXT COLLATE NOCASE))"},

    // Every change of the money record and of what it rests on, written by the database itself:
    // who (the program's user, or the database's own user for a statement from outside the
    // program), on which workstation, when, to which row, and the values before and after.
    {"tblTrail", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    DoneAt DATETIME )" DATE_CHECK("DoneAt") R"(,
    UserName TEXT COLLATE NOCASE,
    Workstation TEXT COLLATE NOCASE,
    Outside INTEGER NOT NULL DEFAULT 0,
    TableName TEXT COLLATE NOCASE NOT NULL,
    RowKey INTEGER,
    Action TEXT NOT NULL,
    MemberID INTEGER,
    ReceiptNo TEXT COLLATE NOCASE,
    OldValues TEXT,
    NewValues TEXT))"},

    // Each household's code for reading its own bills on the residents' web page: only its hash is
    // kept, as with passwords, so a code is shown once when it is made and never again. A new code
    // replaces the one before; who made it and when stay with it, and the trail keeps each renewal.
    {"tblAccessCode", R"((
    MemberID INTEGER PRIMARY KEY )" INTEGER_CHECK("MemberID") R"(,
    CodeHash TEXT NOT NULL,
    RenewedAt DATETIME NOT NULL )" DATE_CHECK("RenewedAt") R"(,
    RenewedBy TEXT COLLATE NOCASE))"},

    // Late fees, waivers and discounts (see kLateFeeTables).
    {"tblFeeRule", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    SubjectID INTEGER NOT NULL )" INTEGER_CHECK("SubjectID") R"(,
    EffectiveFrom DATETIME NOT NULL )" DATE_CHECK("EffectiveFrom") R"(,
    DueDays INTEGER )" INTEGER_CHECK("DueDays") R"(,
    DueDay INTEGER )" INTEGER_CHECK("DueDay") R"(,
    GraceDays INTEGER NOT NULL DEFAULT 0 )" INTEGER_CHECK("GraceDays") R"(,
    DailyRate INTEGER NOT NULL DEFAULT 0 )" INTEGER_CHECK("DailyRate") R"(,
    CapShare INTEGER )" INTEGER_CHECK("CapShare") R"(,
    RoundUnit INTEGER NOT NULL DEFAULT 1 CHECK (RoundUnit IN (1, 10, 100)),
    RoundMode TEXT NOT NULL DEFAULT 'half' CHECK (RoundMode IN ('half', 'up', 'down')),
    DiscountMonths INTEGER )" INTEGER_CHECK("DiscountMonths") R"(,
    DiscountShare INTEGER )" INTEGER_CHECK("DiscountShare") R"(,
    RecordedAt DATETIME )" DATE_CHECK("RecordedAt") R"(,
    RecordedBy TEXT COLLATE NOCASE))"},

    {"tblWaiver", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MemberID INTEGER NOT NULL )" INTEGER_CHECK("MemberID") R"(,
    AccountID INTEGER NOT NULL )" INTEGER_CHECK("AccountID") R"(,
    Kind TEXT NOT NULL CHECK (Kind IN ('charge', 'latefee')),
    Amount INTEGER NOT NULL )" INTEGER_CHECK("Amount") R"( CHECK (Amount > 0),
    WaivedOn DATETIME NOT NULL )" DATE_CHECK("WaivedOn") R"(,
    Reason TEXT COLLATE NOCASE NOT NULL,
    RecordedAt DATETIME )" DATE_CHECK("RecordedAt") R"(,
    RecordedBy TEXT COLLATE NOCASE))"},

    {"tblLateFeeLine", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    PaymentID INTEGER NOT NULL )" INTEGER_CHECK("PaymentID") R"(,
    AccountID INTEGER NOT NULL )" INTEGER_CHECK("AccountID") R"(,
    ItemName TEXT COLLATE NOCASE,
    ChargeDate DATETIME )" DATE_CHECK("ChargeDate") R"(,
    Amount INTEGER NOT NULL )" INTEGER_CHECK("Amount") R"())"},

    // Shared meters (公摊表): a meter no household's meter measures (corridor lights, a lift, a
    // pump), serving one building (CategoryID) or the whole estate (none), read along with the
    // households' own meters of an item (ReadItemID), billed to the households as another item
    // (SubjectID) at its own price, split by area, equally or by fixed shares; with MinusOwn, the
    // households' own use of the read item is taken off first (a master meter with sub-meters).
    {"tblSharedMeter", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT COLLATE NOCASE NOT NULL,
    CategoryID INTEGER )" INTEGER_CHECK("CategoryID") R"(,
    ReadItemID INTEGER )" INTEGER_CHECK("ReadItemID") R"(,
    SubjectID INTEGER NOT NULL )" INTEGER_CHECK("SubjectID") R"(,
    Price REAL )" NUMBER_CHECK("Price") R"(,
    Unit TEXT COLLATE NOCASE,
    Basis TEXT NOT NULL CHECK (Basis IN ('area', 'equal', 'shares')),
    MinusOwn INTEGER NOT NULL DEFAULT 0 CHECK (MinusOwn IN (0, 1)),
    Note TEXT COLLATE NOCASE))"},

    // The fixed shares of a meter split by shares, room by room.
    {"tblSharedShare", R"((
    MeterID INTEGER NOT NULL )" INTEGER_CHECK("MeterID") R"(,
    SubCategoryID INTEGER NOT NULL )" INTEGER_CHECK("SubCategoryID") R"(,
    Shares REAL NOT NULL )" NUMBER_CHECK("Shares") R"(,
    PRIMARY KEY (MeterID, SubCategoryID)))"},

    // A shared meter's readings, one a month; NewMeter as on a household's charge.
    {"tblSharedReading", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MeterID INTEGER NOT NULL )" INTEGER_CHECK("MeterID") R"(,
    ReadOn DATETIME NOT NULL )" DATE_CHECK("ReadOn") R"(,
    Reading REAL NOT NULL )" NUMBER_CHECK("Reading") R"(,
    NewMeter INTEGER )" NEW_METER_COLUMN R"(,
    RecordedBy TEXT COLLATE NOCASE))"},

    // A month's split of a shared meter as it was recorded: what the meter measured and how it was
    // divided, kept as they stood so that a bill printed later says what the first said. A meter's
    // month is split once (the unique key holds against two workstations at once); undoing it
    // removes it with its charges.
    {"tblSharedSplit", R"((
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MeterID INTEGER NOT NULL )" INTEGER_CHECK("MeterID") R"(,
    Month TEXT NOT NULL CHECK (Month GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]'),
    ReadOn DATETIME NOT NULL )" DATE_CHECK("ReadOn") R"(,
    MeterName TEXT COLLATE NOCASE,
    Place TEXT COLLATE NOCASE,
    Unit TEXT COLLATE NOCASE,
    Used TEXT,
    Price TEXT,
    Basis TEXT,
    BasisTotal TEXT,
    Total INTEGER NOT NULL )" INTEGER_CHECK("Total") R"(,
    RecordedAt DATETIME )" DATE_CHECK("RecordedAt") R"(,
    RecordedBy TEXT COLLATE NOCASE,
    UNIQUE (MeterID, Month)))"},

    // Each household's charge of a split, with its basis (area or shares) and its share in fen.
    {"tblSharedCharge", R"((
    AccountID INTEGER PRIMARY KEY )" INTEGER_CHECK("AccountID") R"(,
    SplitID INTEGER NOT NULL )" INTEGER_CHECK("SplitID") R"(,
    MemberID INTEGER NOT NULL )" INTEGER_CHECK("MemberID") R"(,
    Basis TEXT,
    Amount INTEGER NOT NULL )" INTEGER_CHECK("Amount") R"())"},
};

// The tables that came with payments and receipts; their indexes and first rows.
const char* const kMoneyTables[] = {"tblPayment", "tblPaymentLine", "tblReceiptCounter", "tblPayMethod",
    "tblSetting", "tblBalanceMove", "tblDeposit", "tblVoucherCounter", "tblReceiptPrint", "tblMonthClose",
    "tblDayClose", "tblTrail", "tblAccessCode", "tblFeeRule", "tblWaiver", "tblLateFeeLine"};
const char* const kMoneyIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idxPaymentMember ON tblPayment (MemberID)",
    "CREATE INDEX IF NOT EXISTS idxPaymentPaidOn ON tblPayment (PaidOn)",
    "CREATE INDEX IF NOT EXISTS idxPaymentLineAccount ON tblPaymentLine (AccountID)",
    "CREATE INDEX IF NOT EXISTS idxPaymentLinePayment ON tblPaymentLine (PaymentID)",
    "CREATE INDEX IF NOT EXISTS idxBalanceMoveMember ON tblBalanceMove (MemberID)",
    "CREATE INDEX IF NOT EXISTS idxBalanceMoveAccount ON tblBalanceMove (AccountID)",
    "CREATE INDEX IF NOT EXISTS idxDepositMember ON tblDeposit (MemberID)",
    "CREATE INDEX IF NOT EXISTS idxReceiptPrintPayment ON tblReceiptPrint (PaymentID)",
    "CREATE INDEX IF NOT EXISTS idxMonthClose ON tblMonthClose (Month, ID)",
    // The trail is read by household and by receipt; by time it is read in the order it was written.
    "CREATE INDEX IF NOT EXISTS idxTrailMember ON tblTrail (MemberID)",
    "CREATE INDEX IF NOT EXISTS idxTrailReceipt ON tblTrail (ReceiptNo) WHERE ReceiptNo IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS idxFeeRuleSubject ON tblFeeRule (SubjectID, EffectiveFrom)",
    "CREATE INDEX IF NOT EXISTS idxWaiverAccount ON tblWaiver (AccountID)",
    "CREATE INDEX IF NOT EXISTS idxWaiverMember ON tblWaiver (MemberID)",
    "CREATE INDEX IF NOT EXISTS idxLateFeeLinePayment ON tblLateFeeLine (PaymentID)",
    "CREATE INDEX IF NOT EXISTS idxLateFeeLineAccount ON tblLateFeeLine (AccountID)",
};
const char* const kMoneySeeds[] = {
    "INSERT INTO tblPayMethod (Name) SELECT '现金' WHERE NOT EXISTS (SELECT 1 FROM tblPayMethod WHERE Name = "
    "'现金')",
    "INSERT INTO tblPayMethod (Name) SELECT '银行转账' WHERE NOT EXISTS (SELECT 1 FROM tblPayMethod WHERE "
    "Name = '银行转账')",
    "INSERT INTO tblPayMethod (Name) SELECT '微信' WHERE NOT EXISTS (SELECT 1 FROM tblPayMethod WHERE Name = "
    "'微信')",
    "INSERT INTO tblPayMethod (Name) SELECT '支付宝' WHERE NOT EXISTS (SELECT 1 FROM tblPayMethod WHERE Name "
    "= '支付宝')",
    "INSERT INTO tblSetting (Name, Value) SELECT '小区名称', '翠湖苑小区' WHERE NOT EXISTS (SELECT 1 FROM "
    "tblSetting WHERE Name = '小区名称')",
};

// The tables that came with shared meters and their indexes.
const char* const kSharedTables[]
    = {"tblSharedMeter", "tblSharedShare", "tblSharedReading", "tblSharedSplit", "tblSharedCharge"};
const char* const kSharedIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idxSharedReadingMeter ON tblSharedReading (MeterID, ReadOn)",
    "CREATE INDEX IF NOT EXISTS idxSharedChargeSplit ON tblSharedCharge (SplitID)",
};

const char* const kIndexes[] = {
    "CREATE INDEX idxSubCategoryCategory ON tblSubCategory (CategoryID)",
    "CREATE INDEX idxMemberRoom ON tblMember (SubCategoryID)",
    "CREATE INDEX idxMemberNumber ON tblMember (\"编号\")",
    "CREATE INDEX idxAccountMonth ON tblAccount (MemberID, SubjectID, isDate)",
    // An item's charges from a month on: what a change to charges must look at before it is made.
    "CREATE INDEX idxAccountSubject ON tblAccount (SubjectID, isDate)",
};

// Rules the database keeps itself, whatever a workstation does and whatever a statement sent from
// outside the program does: each is a trigger on both engines that refuses the change of a row
// with the sentence given, written once here for both. The condition is SQL over NEW (insert,
// update) and OLD (update, delete) that both engines read, with three words of this list's own:
// CHANGED(col) (the column's value changed, nulls included), CLOSED(date) (the month of a stored
// date is closed) and NOW_MONTH (this month as "yyyy-MM").
struct Guard
{
    const char* name;
    const char* table;
    const char* event; // INSERT, UPDATE or DELETE
    const char* condition;
    const char* message;
};

// The highest receipt number given in the counter's year.
#define HIGHEST_RECEIPT(row)                                                                                 \
    "(SELECT coalesce(max(CAST(substr(ReceiptNo, 6) AS INTEGER)), 0) FROM tblPayment WHERE ReceiptNo >= "   \
    "CAST(" row ".Year AS TEXT) || '-' AND ReceiptNo < CAST(" row ".Year AS TEXT) || '.')"

#define CLOSED_MONTH_TEXT "这笔记录所在的月份已月结,不能再修改。"

// A payment that stands has a line for the charge.
#define PAID_BY_A_RECEIPT(row)                                                                               \
    "EXISTS (SELECT 1 FROM tblPaymentLine l JOIN tblPayment p ON p.ID = l.PaymentID WHERE l.AccountID = " row \
    ".ID AND p.VoidedAt IS NULL)"

#define PAID_CHARGE_TEXT "这笔收费已由收据收款,不能修改或删除,请先作废该收据。"

const Guard kGuards[] = {
    // A counter moved back would hand out numbers that are taken: every payment after it would be
    // refused as a duplicate until someone repaired it.
    {"trgReceiptCounterUpdate", "tblReceiptCounter", "UPDATE",
        "NEW.Year <> OLD.Year OR NEW.LastNo < OLD.LastNo OR NEW.LastNo < " HIGHEST_RECEIPT("NEW"),
        "收据号计数只能增加,不能小于当年已开出的最大收据号。"},
    {"trgReceiptCounterInsert", "tblReceiptCounter", "INSERT", "NEW.LastNo < " HIGHEST_RECEIPT("NEW"),
        "收据号计数不能小于当年已开出的最大收据号。"},
    {"trgReceiptCounterDelete", "tblReceiptCounter", "DELETE", "1 = 1", "收据号计数不能删除。"},
    {"trgVoucherCounterUpdate", "tblVoucherCounter", "UPDATE",
        "CHANGED(Series) OR CHANGED(Year) OR NEW.LastNo < OLD.LastNo", "凭证号计数只能增加。"},
    {"trgVoucherCounterDelete", "tblVoucherCounter", "DELETE", "1 = 1", "凭证号计数不能删除。"},

    // Money is written once. A payment is voided once, its void columns only; its lines, the prints
    // of its receipt, the closings and the trail are never changed.
    {"trgPaymentUpdate", "tblPayment", "UPDATE",
        "OLD.VoidedAt IS NOT NULL OR NEW.VoidedAt IS NULL OR CHANGED(ID) OR CHANGED(ReceiptNo) OR "
        "CHANGED(MemberID) OR CHANGED(Building) OR CHANGED(Room) OR CHANGED(OwnerNo) OR CHANGED(OwnerName) "
        "OR CHANGED(PaidOn) OR CHANGED(Amount) OR CHANGED(Method) OR CHANGED(Collector) OR CHANGED(Note) OR "
        "CHANGED(RecordedAt) OR CHANGED(Printed)",
        "收款记录不能修改,收款有误请作废收据(每张收据只能作废一次)。"},
    {"trgPaymentDelete", "tblPayment", "DELETE", "1 = 1", "收款记录不能删除,收款有误请作废收据。"},
    {"trgPaymentLineUpdate", "tblPaymentLine", "UPDATE", "1 = 1", "收款明细不能修改或删除。"},
    {"trgPaymentLineDelete", "tblPaymentLine", "DELETE", "1 = 1", "收款明细不能修改或删除。"},
    {"trgBalanceMoveUpdate", "tblBalanceMove", "UPDATE",
        "OLD.VoidedAt IS NOT NULL OR NEW.VoidedAt IS NULL OR CHANGED(ID) OR CHANGED(MemberID) OR CHANGED(Kind) "
        "OR CHANGED(Amount) OR CHANGED(AccountID) OR CHANGED(PaymentID) OR CHANGED(DepositID) OR "
        "CHANGED(VoucherNo) OR CHANGED(MovedOn) OR CHANGED(Method) OR CHANGED(Reason) OR CHANGED(RecordedAt) "
        "OR CHANGED(RecordedBy)",
        "预存款的记录不能修改,只能作废一次。"},
    {"trgBalanceMoveDelete", "tblBalanceMove", "DELETE", "1 = 1", "预存款的记录不能删除。"},
    {"trgDepositUpdate", "tblDeposit", "UPDATE",
        "OLD.ClosedAt IS NOT NULL OR NEW.ClosedAt IS NULL OR CHANGED(ID) OR CHANGED(DepositNo) OR "
        "CHANGED(MemberID) OR CHANGED(Purpose) OR CHANGED(Amount) OR CHANGED(ReceivedOn) OR CHANGED(Method) "
        "OR CHANGED(Collector) OR CHANGED(Note) OR CHANGED(RecordedAt) OR CHANGED(RecordedBy)",
        "押金的记录不能修改,只能退还或转为预存款一次。"},
    {"trgDepositDelete", "tblDeposit", "DELETE", "1 = 1", "押金的记录不能删除。"},
    {"trgReceiptPrintUpdate", "tblReceiptPrint", "UPDATE", "1 = 1", "补打收据的记录不能修改或删除。"},
    {"trgReceiptPrintDelete", "tblReceiptPrint", "DELETE", "1 = 1", "补打收据的记录不能修改或删除。"},
    {"trgMonthCloseUpdate", "tblMonthClose", "UPDATE", "1 = 1", "月结的记录不能修改或删除。"},
    {"trgMonthCloseDelete", "tblMonthClose", "DELETE", "1 = 1", "月结的记录不能修改或删除。"},
    {"trgDayCloseUpdate", "tblDayClose", "UPDATE", "1 = 1", "日结的记录不能修改或删除。"},
    {"trgDayCloseDelete", "tblDayClose", "DELETE", "1 = 1", "日结的记录不能修改或删除。"},
    {"trgTrailUpdate", "tblTrail", "UPDATE", "1 = 1", "操作记录不能修改或删除。"},
    {"trgTrailDelete", "tblTrail", "DELETE", "1 = 1", "操作记录不能修改或删除。"},

    // A charge a receipt that stands has paid keeps what it was paid as: the receipt is voided first.
    // (The program also refuses a change elsewhere that would move its amount, such as an earlier
    // reading; that takes the chain of readings, which only the program follows.)
    {"trgAccountPaidUpdate", "tblAccount", "UPDATE",
        "(CHANGED(ID) OR CHANGED(MemberID) OR CHANGED(SubjectID) OR CHANGED(isCount) OR CHANGED(isDate) OR "
        "CHANGED(\"单价\") OR CHANGED(NewMeter)) AND " PAID_BY_A_RECEIPT("OLD"),
        PAID_CHARGE_TEXT},
    {"trgAccountPaidDelete", "tblAccount", "DELETE", PAID_BY_A_RECEIPT("OLD"), PAID_CHARGE_TEXT},

    // Nothing dated in a closed month is added, changed or removed.
    {"trgAccountClosedInsert", "tblAccount", "INSERT", "CLOSED(NEW.isDate)", CLOSED_MONTH_TEXT},
    {"trgAccountClosedUpdate", "tblAccount", "UPDATE", "CLOSED(OLD.isDate) OR CLOSED(NEW.isDate)", CLOSED_MONTH_TEXT},
    {"trgAccountClosedDelete", "tblAccount", "DELETE", "CLOSED(OLD.isDate)", CLOSED_MONTH_TEXT},
    {"trgPaymentClosedInsert", "tblPayment", "INSERT", "CLOSED(NEW.PaidOn)", CLOSED_MONTH_TEXT},
    {"trgPaymentClosedVoid", "tblPayment", "UPDATE", "NEW.VoidedAt IS NOT NULL AND CLOSED(NEW.VoidedAt)",
        CLOSED_MONTH_TEXT},
    {"trgPaymentLineClosedInsert", "tblPaymentLine", "INSERT",
        "CLOSED((SELECT PaidOn FROM tblPayment WHERE ID = NEW.PaymentID))", CLOSED_MONTH_TEXT},
    {"trgBalanceMoveClosedInsert", "tblBalanceMove", "INSERT", "CLOSED(NEW.MovedOn)", CLOSED_MONTH_TEXT},
    {"trgBalanceMoveClosedVoid", "tblBalanceMove", "UPDATE", "NEW.VoidedAt IS NOT NULL AND CLOSED(NEW.VoidedAt)",
        CLOSED_MONTH_TEXT},
    {"trgDepositClosedInsert", "tblDeposit", "INSERT", "CLOSED(NEW.ReceivedOn)", CLOSED_MONTH_TEXT},
    {"trgDepositClosedClose", "tblDeposit", "UPDATE", "NEW.ClosedOn IS NOT NULL AND CLOSED(NEW.ClosedOn)",
        CLOSED_MONTH_TEXT},
    {"trgSubjectClosedPrice", "tblSubject", "UPDATE", "CHANGED(\"单价\") AND CLOSED(NOW_MONTH)",
        "本月已月结,不能再修改单价。"},

    // Late fees paid and waivers are money like payment lines: written once. A rule of an item is
    // never changed, only followed by a new one, which takes effect after the last closed month: so
    // the late fees and rounded amounts of a closed month never change.
    {"trgWaiverUpdate", "tblWaiver", "UPDATE", "1 = 1", "减免记录不能修改或删除。"},
    {"trgWaiverDelete", "tblWaiver", "DELETE", "1 = 1", "减免记录不能修改或删除。"},
    {"trgWaiverClosedInsert", "tblWaiver", "INSERT", "CLOSED(NEW.WaivedOn)", CLOSED_MONTH_TEXT},
    {"trgLateFeeLineUpdate", "tblLateFeeLine", "UPDATE", "1 = 1", "收款明细不能修改或删除。"},
    {"trgLateFeeLineDelete", "tblLateFeeLine", "DELETE", "1 = 1", "收款明细不能修改或删除。"},
    {"trgLateFeeLineClosedInsert", "tblLateFeeLine", "INSERT",
        "CLOSED((SELECT PaidOn FROM tblPayment WHERE ID = NEW.PaymentID))", CLOSED_MONTH_TEXT},
    {"trgFeeRuleUpdate", "tblFeeRule", "UPDATE", "1 = 1", "收费规则不能修改或删除,请设置一条新的规则。"},
    {"trgFeeRuleDelete", "tblFeeRule", "DELETE", "1 = 1", "收费规则不能修改或删除,请设置一条新的规则。"},
    {"trgFeeRuleClosedInsert", "tblFeeRule", "INSERT",
        "EXISTS (SELECT 1 FROM tblMonthClose m WHERE m.Month >= substr(NEW.EffectiveFrom, 1, 7) AND m.Closed = 1 "
        "AND m.ID = (SELECT max(x.ID) FROM tblMonthClose x WHERE x.Month = m.Month))",
        "收费规则的生效日期不能在已月结的月份或其之前。"},
};

// The changes the trail records, table by table: the household and the receipt each concerns (SQL
// over ROW, the row before or after), columns recorded only as "changed" (a password's hash is
// never recorded), and for a table whose other columns are not the money record's business, the
// columns whose change is recorded.
struct Trailed
{
    const char* table;
    const char* key; // the row's own key
    const char* member;
    const char* receipt;
    const char* hidden;
    const char* watched;
};

const Trailed kTrailed[] = {
    {"tblAccount", "ID", "ROW.MemberID", "NULL", "", ""},
    {"tblPayment", "ID", "ROW.MemberID", "ROW.ReceiptNo", "", ""},
    {"tblPaymentLine", "ID", "(SELECT MemberID FROM tblPayment WHERE ID = ROW.PaymentID)",
        "(SELECT ReceiptNo FROM tblPayment WHERE ID = ROW.PaymentID)", "", ""},
    {"tblBalanceMove", "ID", "ROW.MemberID",
        "coalesce(ROW.VoucherNo, (SELECT ReceiptNo FROM tblPayment WHERE ID = ROW.PaymentID))", "", ""},
    {"tblDeposit", "ID", "ROW.MemberID", "ROW.DepositNo", "", ""},
    {"tblReceiptPrint", "ID", "(SELECT MemberID FROM tblPayment WHERE ID = ROW.PaymentID)",
        "(SELECT ReceiptNo FROM tblPayment WHERE ID = ROW.PaymentID)", "", ""},
    {"tblMonthClose", "ID", "NULL", "NULL", "", ""},
    {"tblDayClose", "ID", "NULL", "NULL", "", ""},
    {"tblSubject", "ID", "NULL", "NULL", "", "\"单价\""},
    {"tblMember", "ID", "ROW.ID", "NULL", "", "SubCategoryID \"入住日期\" \"迁出日期\""},
    {"tblUser", "UserKey", "NULL", "NULL", "PassWord", "UserName UserID UserLevel PassWord"},
    {"tblAccessCode", "MemberID", "ROW.MemberID", "NULL", "CodeHash", ""},
    {"tblFeeRule", "ID", "NULL", "NULL", "", ""},
    {"tblWaiver", "ID", "ROW.MemberID", "NULL", "", ""},
    {"tblLateFeeLine", "ID", "(SELECT MemberID FROM tblPayment WHERE ID = ROW.PaymentID)",
        "(SELECT ReceiptNo FROM tblPayment WHERE ID = ROW.PaymentID)", "", ""},
};

// The rules and the trail of the shared meters' tables, made by their own version's step (the
// rules above are made by an earlier one, which must not name tables it does not have yet).
const Guard kSharedGuards[] = {
    {"trgSharedSplitUpdate", "tblSharedSplit", "UPDATE", "1 = 1", "公摊分摊的记录不能修改,只能整体撤销。"},
    {"trgSharedSplitClosedInsert", "tblSharedSplit", "INSERT", "CLOSED(NEW.ReadOn)", CLOSED_MONTH_TEXT},
    {"trgSharedSplitClosedDelete", "tblSharedSplit", "DELETE", "CLOSED(OLD.ReadOn)", CLOSED_MONTH_TEXT},
    {"trgSharedChargeUpdate", "tblSharedCharge", "UPDATE", "1 = 1", "公摊分摊的记录不能修改,只能整体撤销。"},
    {"trgSharedReadingClosed", "tblSharedReading", "UPDATE", "CLOSED(OLD.ReadOn) OR CLOSED(NEW.ReadOn)",
        CLOSED_MONTH_TEXT},
    {"trgSharedReadingClosedInsert", "tblSharedReading", "INSERT", "CLOSED(NEW.ReadOn)", CLOSED_MONTH_TEXT},
    {"trgSharedReadingClosedDelete", "tblSharedReading", "DELETE", "CLOSED(OLD.ReadOn)", CLOSED_MONTH_TEXT},
};
const Trailed kSharedTrailed[] = {
    {"tblSharedMeter", "ID", "NULL", "NULL", "", ""},
    {"tblSharedShare", "MeterID", "NULL", "NULL", "", ""},
    {"tblSharedReading", "ID", "NULL", "NULL", "", ""},
    {"tblSharedSplit", "ID", "NULL", "NULL", "", ""},
    {"tblSharedCharge", "AccountID", "ROW.MemberID", "NULL", "", ""},
};

template <typename T, std::size_t N> QList<T> listOf(const T (&items)[N])
{
    return QList<T>(std::begin(items), std::end(items));
}

enum class Engine { File, Server };

// A column as a statement names it on either engine: an ASCII name bare, any other quoted.
QString columnRef(const QString& column)
{
    for (const QChar c : column) {
        if (c.unicode() >= 128)
            return QLatin1Char('"') + column + QLatin1Char('"');
    }
    return column;
}

QString changedOn(Engine engine, const QString& column)
{
    const QString c = columnRef(column);
    return engine == Engine::File ? QStringLiteral("(NEW.%1 IS NOT OLD.%1)").arg(c)
                                  : QStringLiteral("(NEW.%1 IS DISTINCT FROM OLD.%1)").arg(c);
}

// The guard's words expanded for the engine.
QString conditionFor(Engine engine, QString condition)
{
    static const QRegularExpression changed(QStringLiteral("CHANGED\\((\"?[^)\"]+\"?)\\)"));
    QRegularExpressionMatch m;
    while ((m = changed.match(condition)).hasMatch()) {
        QString column = m.captured(1);
        column.remove(QLatin1Char('"'));
        condition.replace(m.capturedStart(), m.capturedLength(), changedOn(engine, column));
    }
    condition.replace(QStringLiteral("NOW_MONTH"),
        engine == Engine::File ? QStringLiteral("strftime('%Y-%m', 'now', 'localtime')")
                               : QStringLiteral("to_char(localtimestamp, 'YYYY-MM')"));
    // CLOSED(x): the last closing or reopening of x's month closed it.
    qsizetype at;
    while ((at = condition.indexOf(QStringLiteral("CLOSED("))) >= 0) {
        int depth = 0;
        qsizetype end = at + 6;
        for (; end < condition.size(); ++end) {
            if (condition[end] == u'(')
                ++depth;
            else if (condition[end] == u')' && --depth == 0)
                break;
        }
        const QString inner = condition.mid(at + 7, end - at - 7);
        condition.replace(at, end - at + 1,
            QStringLiteral("coalesce((SELECT Closed FROM tblMonthClose WHERE Month = substr(%1, 1, 7) ORDER BY ID "
                           "DESC LIMIT 1), 0) = 1")
                .arg(inner));
    }
    return condition;
}

// The column names of a table of the file's layout, in order.
QStringList columnsOf(const char* table)
{
    QStringList columns;
    for (const Table& t : kTables) {
        if (qstrcmp(t.name, table) != 0)
            continue;
        for (const QString& line : QString::fromUtf8(t.columns).split(QLatin1Char('\n'))) {
            QString column = line.trimmed();
            if (column.startsWith(QLatin1Char('(')))
                column = column.mid(1);
            column = column.section(QLatin1Char(' '), 0, 0);
            if (column.isEmpty() || column == QLatin1String("PRIMARY") || column == QLatin1String("UNIQUE")
                || column == QLatin1String("CHECK"))
                continue;
            column.remove(QLatin1Char('"'));
            columns << column;
        }
    }
    return columns;
}

// The values of a row as the trail keeps them: a JSON object of its columns, hidden ones as a word.
QString rowJson(Engine engine, const Trailed& t, const QString& row, const QString& action)
{
    const QStringList hidden = QString::fromLatin1(t.hidden).split(u' ', Qt::SkipEmptyParts);
    QStringList parts;
    for (const QString& column : columnsOf(t.table)) {
        const QString ref = row + QLatin1Char('.') + columnRef(column);
        if (hidden.contains(column)) {
            if (row == QLatin1String("OLD"))
                continue;
            parts << QStringLiteral("'%1'").arg(column)
                    << (action == QLatin1String("insert")
                               ? QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE '已设置' END").arg(ref)
                               : QStringLiteral("CASE WHEN %1 THEN '已修改' ELSE NULL END").arg(changedOn(engine, column)));
            continue;
        }
        parts << QStringLiteral("'%1'").arg(column) << ref;
    }
    return engine == Engine::File ? QStringLiteral("json_object(%1)").arg(parts.join(QStringLiteral(", ")))
                                  : QStringLiteral("json_build_object(%1)::text").arg(parts.join(QStringLiteral(", ")));
}

struct TrailTrigger
{
    QString table;
    QString name;
    QString event;
    QString when; // empty: every row
    QString insert; // the INSERT INTO tblTrail statement
};

QList<TrailTrigger> trailTriggers(Engine engine, const QList<Trailed>& trailed)
{
    // When, who and where: on a file, from the row the program's connection wrote at the start of
    // its transaction (one moment for the whole transaction), read once per change; a statement
    // from outside the program finds none and is recorded as such ("程序外"), at its own time. On
    // a server, from the session's settings, or the database's own user.
    const QString now = engine == Engine::File
        ? QStringLiteral("coalesce(s.StartedAt, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))")
        : QStringLiteral("to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')");
    const QString who = engine == Engine::File
        ? QStringLiteral("coalesce(s.UserName, '程序外')")
        : QStringLiteral("coalesce(nullif(current_setting('estate.user', true), ''), session_user)");
    const QString where = engine == Engine::File
        ? QStringLiteral("s.Workstation")
        : QStringLiteral("coalesce(nullif(current_setting('estate.workstation', true), ''), "
                         "host(inet_client_addr()))");
    const QString outside = engine == Engine::File
        ? QStringLiteral("CASE WHEN s.ID IS NULL THEN 1 ELSE 0 END")
        : QStringLiteral("CASE WHEN coalesce(current_setting('estate.user', true), '') = '' THEN 1 ELSE 0 END");
    const QString from = engine == Engine::File ? QStringLiteral(" FROM (SELECT 1) AS one LEFT JOIN tblSession s ON s.ID = 1")
                                                : QString();
    QList<TrailTrigger> triggers;
    for (const Trailed& t : trailed) {
        const QString table = QString::fromLatin1(t.table);
        const QString base = QStringLiteral("trl") + table.mid(3);
        for (const QString& action : {QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete")}) {
            const QString row = action == QLatin1String("delete") ? QStringLiteral("OLD") : QStringLiteral("NEW");
            const QString member = QString::fromUtf8(t.member).replace(QStringLiteral("ROW."), row + u'.');
            const QString receipt = QString::fromUtf8(t.receipt).replace(QStringLiteral("ROW."), row + u'.');
            const QString oldValues = action == QLatin1String("insert") ? QStringLiteral("NULL") : rowJson(engine, t, QStringLiteral("OLD"), action);
            const QString newValues = action == QLatin1String("delete") ? QStringLiteral("NULL") : rowJson(engine, t, QStringLiteral("NEW"), action);
            TrailTrigger trigger;
            trigger.table = table;
            trigger.name = base + action.left(1).toUpper() + action.mid(1);
            trigger.event = action.toUpper();
            if (action == QLatin1String("update") && *t.watched) {
                QStringList changed;
                for (QString column : QString::fromUtf8(t.watched).split(u' ', Qt::SkipEmptyParts))
                    changed << changedOn(engine, column.remove(QLatin1Char('"')));
                trigger.when = changed.join(QStringLiteral(" OR "));
            }
            trigger.insert = QStringLiteral(
                "INSERT INTO tblTrail (DoneAt, UserName, Workstation, Outside, TableName, RowKey, Action, MemberID, "
                "ReceiptNo, OldValues, NewValues) SELECT %1, %2, %3, %4, '%5', %6.%7, '%8', %9, %10, %11, %12%13")
                                 .arg(now, who, where, outside, table, row, QString::fromLatin1(t.key), action,
                                     member, receipt, oldValues, newValues, from);
            triggers << trigger;
        }
    }
    return triggers;
}

QStringList fileRuleStatements(const QList<Guard>& guards, const QList<Trailed>& trailed)
{
    QStringList statements;
    for (const Guard& g : guards) {
        // Made anew, so that an upgrade leaves the rule as this version writes it.
        statements << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(g.name));
        statements << QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW WHEN %4 BEGIN SELECT "
                                     "RAISE(ABORT, '%5'); END")
                          .arg(QLatin1String(g.name), QLatin1String(g.event), QLatin1String(g.table),
                              conditionFor(Engine::File, QString::fromUtf8(g.condition)), QString::fromUtf8(g.message));
    }
    for (const TrailTrigger& t : trailTriggers(Engine::File, trailed)) {
        statements << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(t.name)
                   << QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW%4 BEGIN %5; END")
                          .arg(t.name, t.event, t.table, t.when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + t.when,
                              t.insert);
    }
    return statements;
}

QStringList serverRuleStatements(const QList<Guard>& guards, const QList<Trailed>& trailed)
{
    QStringList statements;
    for (const Guard& g : guards) {
        const QString function = QLatin1String(g.name) + QStringLiteral("Fn");
        const bool deleting = qstrcmp(g.event, "DELETE") == 0;
        statements << QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ "
                                     "BEGIN IF %2 THEN RAISE EXCEPTION USING MESSAGE = '%3'; END IF; RETURN %4; END "
                                     "$body$")
                          .arg(function, conditionFor(Engine::Server, QString::fromUtf8(g.condition)),
                              QString::fromUtf8(g.message), deleting ? QStringLiteral("OLD") : QStringLiteral("NEW"))
                   << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(QLatin1String(g.name), QLatin1String(g.table))
                   << QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %4()")
                          .arg(QLatin1String(g.name), QLatin1String(g.event), QLatin1String(g.table), function);
    }
    for (const TrailTrigger& t : trailTriggers(Engine::Server, trailed)) {
        const QString function = t.name + QStringLiteral("Fn");
        // The trail is written with the rights of the schema's owner, whoever made the change: no
        // role of the office needs, or gets, the right to write the trail itself.
        statements << QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                                     "SET search_path = public AS $body$ BEGIN %2; RETURN NULL; END $body$")
                          .arg(function, t.insert)
                   << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(t.name, t.table)
                   << QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW%4 EXECUTE FUNCTION %5()")
                          .arg(t.name, t.event, t.table, t.when.isEmpty() ? QString() : QStringLiteral(" WHEN (%1)").arg(t.when),
                              function);
    }
    return statements;
}

QStringList fileGuardStatements()
{
    return fileRuleStatements(listOf(kGuards), listOf(kTrailed));
}

QStringList serverGuardStatements()
{
    return serverRuleStatements(listOf(kGuards), listOf(kTrailed));
}

QStringList sharedFileRuleStatements()
{
    return fileRuleStatements(listOf(kSharedGuards), listOf(kSharedTrailed));
}

QStringList sharedServerRuleStatements()
{
    return serverRuleStatements(listOf(kSharedGuards), listOf(kSharedTrailed));
}

// The quantity as text in plain decimal notation: whole numbers without a point, no exponent
// for very small or very large amounts, at most 15 significant digits; an entry without a count
// as "固定值". Below 1e-4, where printf's %g turns to an exponent, as many decimals are written as
// 15 significant digits need, and the zeros at the end are cut.
QString plainDecimal(const QString& x)
{
    QString sql
        = QStringLiteral("CASE WHEN %1 = 0 OR (abs(%1) >= 1e-4 AND abs(%1) < 1e15) THEN printf('%.15g', %1) "
                         "WHEN abs(%1) >= 1e15 THEN printf('%.0f', %1) ")
              .arg(x);
    for (int exponent = 5; exponent <= 15; ++exponent) {
        sql += QStringLiteral("WHEN abs(%1) >= 1e-%2 THEN rtrim(rtrim(printf('%.%3f', %1), '0'), '.') ")
                   .arg(x)
                   .arg(exponent)
                   .arg(exponent + 14);
    }
    return sql + QStringLiteral("ELSE rtrim(rtrim(printf('%.30f', %1), '0'), '.') END").arg(x);
}

QString quantityText()
{
    return QStringLiteral("CASE WHEN a.isCount = -1 THEN '固定值' WHEN a.isCount IS NULL THEN NULL ELSE ")
        + plainDecimal(QStringLiteral("a.isCount")) + QStringLiteral(" END");
}

QStringList viewStatements()
{
    return {
        QStringLiteral(
            "CREATE VIEW qry AS SELECT m.\"编号\" AS \"编号\", m.\"名字\" AS \"名字\", c.CategoryName AS "
            "\"楼号\", r.SubCategoryName AS \"房间号\", s.\"科目\" AS \"科目\", %1 AS \"数量\", "
            "a.isDate AS \"收费日期\", a.\"收款人\" AS \"收款人\" "
            "FROM tblAccount a JOIN tblMember m ON a.MemberID = m.ID JOIN tblSubject s ON a.SubjectID = "
            "s.ID LEFT JOIN tblSubCategory r ON m.SubCategoryID = r.ID LEFT JOIN tblCategory c ON "
            "r.CategoryID = c.ID ORDER BY a.isDate, m.\"编号\", a.ID")
            .arg(quantityText()),
        // A resident's rows together, within them an item's rows together, those in date order:
        // the bill statement chains meter readings in this order, and tells residents apart by
        // their record (MemberKey, which no grid shows), not by their name. The arrears and the
        // receipts walk the same rows and match payments to them by the charge (ChargeKey). A charge is
        // billed at the price it was recorded with; one written without a price takes the item's.
        // NewMeter (not shown either) marks a new meter's first reading, where the chain starts again.
        QStringLiteral(
            "CREATE VIEW viewqry AS SELECT m.\"名字\" AS \"名字\", s.\"科目\" AS \"科目\", k.Name AS "
            "\"收费类型\", %1 AS \"数量或面积\", a.isDate AS \"收费日期\", "
            "coalesce(a.\"单价\", s.\"单价\") AS \"单价\", a.MemberID AS MemberKey, a.ID AS ChargeKey, "
            "a.NewMeter AS NewMeter "
            "FROM tblAccount a JOIN tblMember m ON a.MemberID = m.ID JOIN tblSubject s ON a.SubjectID = "
            "s.ID LEFT JOIN tblClass k ON s.ClassID = k.ID ORDER BY a.MemberID, a.SubjectID, a.isDate, a.ID")
            .arg(quantityText()),
    };
}

QString createTable(const QString& columns, const QString& name)
{
    return QStringLiteral("CREATE TABLE ") + name + QLatin1Char(' ') + columns;
}

bool run(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    q.finish();
    return true;
}

int userVersion(QSqlDatabase& db, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    const int version = q.value(0).toInt();
    q.finish();
    return version;
}

bool createViews(QSqlDatabase& db, QString* error)
{
    for (const QString& sql : viewStatements()) {
        if (!run(db, sql, error))
            return false;
    }
    return true;
}

// Builds a table anew in the current layout and carries its rows over with their keys; the next
// key the table gives stays what it was. `select` reads the old rows in the order of `columns`.
bool rebuild(
    QSqlDatabase& db, const char* name, const QString& columns, const QString& select, QString* error)
{
    const QString table = QString::fromLatin1(name);
    const QString building = table + QStringLiteral("_new");
    qint64 lastKey = -1;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(table))
            && q.next())
            lastKey = q.value(0).toLongLong();
    }
    if (!run(db, createTable(Schema::tableDefinition(name), building), error)
        || !run(db,
            QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY rowid")
                .arg(building, columns, select, table),
            error)
        || !run(db, QStringLiteral("DROP TABLE ") + table, error)
        || !run(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(building, table), error))
        return false;
    if (lastKey >= 0) {
        return run(db,
            QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, %1) WHERE name = '%2'")
                .arg(lastKey)
                .arg(table),
            error);
    }
    return true;
}

// An amount kept as infinity by an older build is no amount: it is carried over as empty.
#define FINITE(col) "CASE WHEN abs(" col ") > 1.7976931348623157e308 THEN NULL ELSE " col " END"

// Version 2: users get a key of their own; prices and counts refuse what is no finite number;
// the views write quantities in plain decimal notation.
bool upgradeTo2(QSqlDatabase& db, QString* error)
{
    const QString user = QStringLiteral("UserID, UserName, PassWord, UserLevel");
    const QString subject = QStringLiteral("ID, \"科目\", \"单价\", ClassID");
    const QString account = QStringLiteral("ID, MemberID, SubjectID, isCount, isDate, \"收款人\"");
    return run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error)
        && rebuild(db, "tblUser", user, user, error)
        && rebuild(
            db, "tblSubject", subject, QStringLiteral("ID, \"科目\", " FINITE("\"单价\"") ", ClassID"), error)
        && rebuild(db, "tblAccount", account,
            QStringLiteral("ID, MemberID, SubjectID, " FINITE("isCount") ", isDate, \"收款人\""), error)
        && run(db, QString::fromUtf8(kIndexes[3]), error) && run(db, QString::fromUtf8(kIndexes[4]), error);
}

// Whether the charges table has the column already: a file of version 1 gets every later column
// when version 2 rebuilds its charges in the current layout.
bool hasAccountColumn(QSqlDatabase& db, const QString& column, bool* present, QString* error)
{
    *present = false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(tblAccount)"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        *present = *present || q.value(1).toString() == column;
    return true;
}

// Version 3: each charge keeps the price it was recorded with, so that a new price changes only
// the charges recorded afterwards. Charges recorded before take their item's price of today.
bool upgradeTo3(QSqlDatabase& db, QString* error)
{
    bool present = false;
    return hasAccountColumn(db, QStringLiteral("单价"), &present, error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error)
        && (present
            || run(db,
                QStringLiteral("ALTER TABLE tblAccount ADD COLUMN \"单价\" REAL " NUMBER_CHECK("\"单价\"")),
                error))
        && Schema::fillAddedColumns(db, error);
}

// Tables of the current layout with their indexes; a file that holds them already (made by hand in
// the current layout) keeps them and their rows.
template <std::size_t Tables, std::size_t Indexes>
bool createTables(QSqlDatabase& db, const char* const (&tables)[Tables], const char* const (&indexes)[Indexes],
    QString* error)
{
    for (const char* name : tables) {
        if (!run(db,
                QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QString::fromLatin1(name) + QLatin1Char(' ')
                    + Schema::tableDefinition(name),
                error))
            return false;
    }
    for (const char* sql : indexes) {
        if (!run(db, QString::fromUtf8(sql), error))
            return false;
    }
    return true;
}

bool createMoneyTables(QSqlDatabase& db, QString* error)
{
    if (!createTables(db, kMoneyTables, kMoneyIndexes, error))
        return false;
    for (const char* sql : kMoneySeeds) {
        if (!run(db, QString::fromUtf8(sql), error))
            return false;
    }
    return true;
}

// Version 4: payments with their receipts, the receipt counter of each year, the ways to pay and
// the office's settings; the bill query names each charge, so that payments can be matched to it.
bool upgradeTo4(QSqlDatabase& db, QString* error)
{
    return run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error) && createMoneyTables(db, error);
}

// Version 5: a charge can be the first reading of a new meter, which starts a new chain instead of
// being billed against the old meter's last reading. No charge recorded before is one.
bool upgradeTo5(QSqlDatabase& db, QString* error)
{
    bool present = false;
    return hasAccountColumn(db, QStringLiteral("NewMeter"), &present, error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error)
        && (present
            || run(db, QStringLiteral("ALTER TABLE tblAccount ADD COLUMN NewMeter INTEGER " NEW_METER_COLUMN),
                error));
}

// Version 6: an item's charges are found by month, for the check that a change to charges leaves
// the amounts of paid ones alone.
bool upgradeTo6(QSqlDatabase& db, QString* error)
{
    // The rules themselves come with the last step, which makes them all in the current layout.
    return run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        && run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error)
        && run(db, QStringLiteral("DROP INDEX IF EXISTS idxAccountSubject"), error)
        && run(db, QString::fromUtf8(kIndexes[4]), error);
}

// Who works through a file's connection: the one row a program's connection writes at the start of
// each writing transaction and removes before it commits, so that the trail knows the program's
// user; a statement from outside the program finds no row.
const char* const kSessionTable = "CREATE TABLE IF NOT EXISTS tblSession (ID INTEGER PRIMARY KEY CHECK (ID = 1), "
                                  "UserName TEXT COLLATE NOCASE, Workstation TEXT COLLATE NOCASE, StartedAt DATETIME)";

// Version 7: household balances and deposits, the other voucher series, the prints of receipts,
// closed days and months, the households' codes for the residents' web page and the trail of every
// change, with the rules the database keeps (the receipt counter that never goes back among them).
bool upgradeTo7(QSqlDatabase& db, QString* error)
{
    if (!run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        || !run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error) || !createMoneyTables(db, error)
        || !run(db, QString::fromLatin1(kSessionTable), error))
        return false;
    for (const QString& sql : fileGuardStatements()) {
        if (!run(db, sql, error))
            return false;
    }
    return true;
}

// Version 8, late fees: each item's rules (due date, grace, daily rate and cap, rounding, prepayment
// discount) with the date they take effect, waivers (减免) of charges and late fees, and the late
// fees a payment paid; the rules the database keeps for them and their trail. Kept apart from the
// steps before it, since its number is the next free one and nothing else.
const char* const kLateFeeTables[] = {"tblFeeRule", "tblWaiver", "tblLateFeeLine"};
bool upgradeToLateFees(QSqlDatabase& db, QString* error)
{
    if (!run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        || !run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error) || !createMoneyTables(db, error))
        return false;
    for (const QString& sql : fileGuardStatements()) {
        if (!run(db, sql, error))
            return false;
    }
    return true;
}

bool createSharedTables(QSqlDatabase& db, QString* error)
{
    return createTables(db, kSharedTables, kSharedIndexes, error);
}

// ---- Shared meters' version: kept in one block so that its number can move. ----
// Shared meters (公摊表), their readings and fixed shares, and the splits of a month with the
// households' charges they made, with the rules and the trail of those tables.
bool upgradeToShared(QSqlDatabase& db, QString* error)
{
    if (!run(db, QStringLiteral("DROP VIEW IF EXISTS qry"), error)
        || !run(db, QStringLiteral("DROP VIEW IF EXISTS viewqry"), error) || !createSharedTables(db, error))
        return false;
    for (const QString& sql : sharedFileRuleStatements()) {
        if (!run(db, sql, error))
            return false;
    }
    return true;
}
// Its place in kUpgrades and the server's steps below.
constexpr int kSharedVersion = 9;
// ---- end of the shared meters' version ----

// One step per version: step n brings a file of version n - 1 to version n. Version 1 is the
// first layout, which create() wrote whole. A step changes tables only and drops the views it
// outdates; the views of the current layout are made once, after the last step, since a view of
// the current layout names columns that a step before the last does not have yet.
using Upgrade = bool (*)(QSqlDatabase&, QString*);
// The version whose step is upgradeToLateFees().
constexpr int kLateFeeVersion = 8;
const Upgrade kUpgrades[] = {nullptr, &upgradeTo2, &upgradeTo3, &upgradeTo4, &upgradeTo5, &upgradeTo6, &upgradeTo7,
    &upgradeToLateFees, &upgradeToShared};

// The tables on a server, in the layout of kTables.
#define PG_NUMBER(col) "double precision CHECK (abs(" col ") < 'Infinity')"
const char* const kServerTables[] = {
    R"(CREATE TABLE tblUser (
    UserID bigint,
    UserName citext,
    PassWord text,
    UserLevel bigint,
    UserKey bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY))",
    R"(CREATE TABLE tblCategory (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    CategoryName citext,
    DyNum citext,
    Mj citext,
    Note citext))",
    R"(CREATE TABLE tblSubCategory (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    CategoryID bigint,
    SubCategoryName citext,
    pp citext,
    BuyDay citext,
    Note citext))",
    R"(CREATE TABLE tblClass (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    Name citext))",
    R"(CREATE TABLE tblSubject (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    "科目" citext,
    "单价" )" PG_NUMBER("\"单价\"") R"(,
    ClassID bigint))",
    R"(CREATE TABLE tblMember (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    "编号" citext,
    "名字" citext,
    "性别" citext,
    "年龄" bigint,
    "联系电话" citext,
    "备注" citext,
    "民族" citext,
    "入住日期" datetime,
    "迁出日期" datetime,
    SubCategoryID bigint))",
    R"(CREATE TABLE tblAccount (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    MemberID bigint,
    SubjectID bigint,
    isCount )" PG_NUMBER("isCount") R"(,
    isDate datetime,
    "收款人" citext,
    "单价" )" PG_NUMBER("\"单价\"") R"(,
    NewMeter bigint NOT NULL DEFAULT 0 CHECK (NewMeter IN (0, 1))))",
    R"(CREATE TABLE tblPayment (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    ReceiptNo citext NOT NULL UNIQUE,
    MemberID bigint NOT NULL,
    Building citext,
    Room citext,
    OwnerNo citext,
    OwnerName citext,
    PaidOn datetime NOT NULL,
    Amount bigint NOT NULL,
    Method citext,
    Collector citext,
    Note citext,
    RecordedAt datetime,
    VoidedAt datetime,
    VoidedBy citext,
    VoidReason citext,
    Printed bigint NOT NULL DEFAULT 0))",
    R"(CREATE TABLE tblPaymentLine (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    PaymentID bigint NOT NULL,
    AccountID bigint NOT NULL,
    ItemName citext,
    ChargeDate datetime,
    Amount bigint NOT NULL))",
    R"(CREATE TABLE tblReceiptCounter (
    Year bigint PRIMARY KEY,
    LastNo bigint NOT NULL))",
    R"(CREATE TABLE tblPayMethod (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    Name citext NOT NULL UNIQUE))",
    R"(CREATE TABLE tblSetting (
    Name citext PRIMARY KEY,
    Value citext))",
    R"(CREATE TABLE tblBalanceMove (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    MemberID bigint NOT NULL,
    Kind text NOT NULL CHECK (Kind IN ('prepay', 'settle', 'credit', 'refund', 'deposit')),
    Amount bigint NOT NULL,
    AccountID bigint,
    PaymentID bigint,
    DepositID bigint,
    VoucherNo citext UNIQUE,
    MovedOn datetime NOT NULL,
    Method citext,
    Reason citext,
    RecordedAt datetime,
    RecordedBy citext,
    VoidedAt datetime,
    VoidedBy citext,
    VoidReason citext))",
    R"(CREATE TABLE tblDeposit (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    DepositNo citext NOT NULL UNIQUE,
    MemberID bigint NOT NULL,
    Purpose citext,
    Amount bigint NOT NULL,
    ReceivedOn datetime NOT NULL,
    Method citext,
    Collector citext,
    Note citext,
    RecordedAt datetime,
    RecordedBy citext,
    ClosedOn datetime,
    ClosedAt datetime,
    ClosedBy citext,
    RefundNo citext UNIQUE,
    RefundAmount bigint,
    ConvertedAmount bigint,
    CloseReason citext))",
    R"(CREATE TABLE tblVoucherCounter (
    Series citext NOT NULL,
    Year bigint NOT NULL,
    LastNo bigint NOT NULL,
    PRIMARY KEY (Series, Year)))",
    R"(CREATE TABLE tblReceiptPrint (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    PaymentID bigint NOT NULL,
    PrintedAt datetime,
    PrintedBy citext))",
    R"(CREATE TABLE tblMonthClose (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    Month text NOT NULL CHECK (Month ~ '^[0-9]{4}-[0-1][0-9]$'),
    Closed bigint NOT NULL CHECK (Closed IN (0, 1)),
    DoneAt datetime,
    DoneBy citext,
    Reason citext))",
    R"(CREATE TABLE tblDayClose (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    Day datetime NOT NULL,
    Collector citext,
    ClosedAt datetime,
    ClosedBy citext,
    Receipts bigint,
    Voided bigint,
    Total bigint,
    FirstNo citext,
    LastNo citext))",
    R"(CREATE TABLE tblTrail (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    DoneAt datetime,
    UserName citext,
    Workstation citext,
    Outside bigint NOT NULL DEFAULT 0,
    TableName citext NOT NULL,
    RowKey bigint,
    Action text NOT NULL,
    MemberID bigint,
    ReceiptNo citext,
    OldValues text,
    NewValues text))",
    R"(CREATE TABLE tblAccessCode (
    MemberID bigint PRIMARY KEY,
    CodeHash text NOT NULL,
    RenewedAt datetime NOT NULL,
    RenewedBy citext))",
    R"(CREATE TABLE tblFeeRule (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    SubjectID bigint NOT NULL,
    EffectiveFrom datetime NOT NULL,
    DueDays bigint,
    DueDay bigint,
    GraceDays bigint NOT NULL DEFAULT 0,
    DailyRate bigint NOT NULL DEFAULT 0,
    CapShare bigint,
    RoundUnit bigint NOT NULL DEFAULT 1 CHECK (RoundUnit IN (1, 10, 100)),
    RoundMode text NOT NULL DEFAULT 'half' CHECK (RoundMode IN ('half', 'up', 'down')),
    DiscountMonths bigint,
    DiscountShare bigint,
    RecordedAt datetime,
    RecordedBy citext))",
    R"(CREATE TABLE tblWaiver (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    MemberID bigint NOT NULL,
    AccountID bigint NOT NULL,
    Kind text NOT NULL CHECK (Kind IN ('charge', 'latefee')),
    Amount bigint NOT NULL CHECK (Amount > 0),
    WaivedOn datetime NOT NULL,
    Reason citext NOT NULL,
    RecordedAt datetime,
    RecordedBy citext))",
    R"(CREATE TABLE tblLateFeeLine (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    PaymentID bigint NOT NULL,
    AccountID bigint NOT NULL,
    ItemName citext,
    ChargeDate datetime,
    Amount bigint NOT NULL))",
    R"(CREATE TABLE tblSharedMeter (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    Name citext NOT NULL,
    CategoryID bigint,
    ReadItemID bigint,
    SubjectID bigint NOT NULL,
    Price )" PG_NUMBER("Price") R"(,
    Unit citext,
    Basis text NOT NULL CHECK (Basis IN ('area', 'equal', 'shares')),
    MinusOwn bigint NOT NULL DEFAULT 0 CHECK (MinusOwn IN (0, 1)),
    Note citext))",
    R"(CREATE TABLE tblSharedShare (
    MeterID bigint NOT NULL,
    SubCategoryID bigint NOT NULL,
    Shares )" PG_NUMBER("Shares") R"( NOT NULL,
    PRIMARY KEY (MeterID, SubCategoryID)))",
    R"(CREATE TABLE tblSharedReading (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    MeterID bigint NOT NULL,
    ReadOn datetime NOT NULL,
    Reading )" PG_NUMBER("Reading") R"( NOT NULL,
    NewMeter bigint NOT NULL DEFAULT 0 CHECK (NewMeter IN (0, 1)),
    RecordedBy citext))",
    R"(CREATE TABLE tblSharedSplit (
    ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    MeterID bigint NOT NULL,
    Month text NOT NULL CHECK (Month ~ '^[0-9]{4}-[0-1][0-9]$'),
    ReadOn datetime NOT NULL,
    MeterName citext,
    Place citext,
    Unit citext,
    Used text,
    Price text,
    Basis text,
    BasisTotal text,
    Total bigint NOT NULL,
    RecordedAt datetime,
    RecordedBy citext,
    UNIQUE (MeterID, Month)))",
    R"(CREATE TABLE tblSharedCharge (
    AccountID bigint PRIMARY KEY,
    SplitID bigint NOT NULL,
    MemberID bigint NOT NULL,
    Basis text,
    Amount bigint NOT NULL))",
};

// The same steps for a database on a server, from version 5 on (the first layout made there);
// each runs in one transaction with the version recorded at its end.
// The statements of kServerTables that make the tables named.
template <std::size_t N> QStringList serverTablesNamed(const char* const (&names)[N])
{
    QStringList statements;
    for (const char* sql : kServerTables) {
        const QString table = QString::fromUtf8(sql);
        for (const char* name : names) {
            if (table.startsWith(QStringLiteral("CREATE TABLE %1 (").arg(QLatin1String(name))))
                statements << table;
        }
    }
    return statements;
}

QStringList serverUpgrade(int version)
{
    switch (version) {
    case 6:
        return QStringList {QStringLiteral("DROP INDEX IF EXISTS idxAccountSubject"), QString::fromUtf8(kIndexes[4])};
    case 7: {
        // The tables this version adds, then every index and rule of the money record's current
        // layout. Those rules name the late fees' tables, so these come now too, as on a file.
        static const char* const added[] = {"tblBalanceMove", "tblDeposit", "tblVoucherCounter", "tblReceiptPrint",
            "tblMonthClose", "tblDayClose", "tblTrail", "tblAccessCode", "tblFeeRule", "tblWaiver", "tblLateFeeLine"};
        QStringList statements = serverTablesNamed(added);
        for (const char* sql : kMoneyIndexes)
            statements << QString::fromUtf8(sql);
        return statements + serverGuardStatements();
    }
    case kSharedVersion: {
        QStringList statements = serverTablesNamed(kSharedTables);
        for (const char* sql : kSharedIndexes)
            statements << QString::fromUtf8(sql);
        return statements + sharedServerRuleStatements();
    }
    default:
        if (version == kLateFeeVersion) {
            // The late fees' tables (made already by version 7's step on a database brought from
            // before it), then every index and rule of the money record's current layout.
            QStringList statements;
            for (const QString& table : serverTablesNamed(kLateFeeTables))
                statements << QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table.mid(int(qstrlen("CREATE TABLE ")));
            for (const char* sql : kMoneyIndexes)
                statements << QString::fromUtf8(sql);
            return statements + serverGuardStatements();
        }
        return {};
    }
}

// The quantity in plain decimal notation, as plainDecimal() writes it on a file: a double turned
// into numeric keeps 15 significant digits and is written without exponent and without zeros at
// the end; from 1e15 on, the whole number the double holds.
QString serverQuantityText()
{
    return QStringLiteral(
        "CASE WHEN a.isCount = -1 THEN '固定值' WHEN a.isCount IS NULL THEN NULL "
        "WHEN abs(a.isCount) >= 1e15 AND abs(a.isCount) < 9.2e18 THEN round(a.isCount)::bigint::text "
        "ELSE a.isCount::numeric::text END");
}

} // namespace

namespace Schema {

QStringList serverStatements()
{
    QStringList statements {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
        QStringLiteral("CREATE DOMAIN datetime AS text CHECK (VALUE ~ "
                       "'^[0-9]{4}-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$')")};
    for (const char* sql : kServerTables)
        statements << QString::fromUtf8(sql);
    statements << serverIndexStatements();
    for (const char* sql : kMoneySeeds)
        statements << QString::fromUtf8(sql);
    // The views as on a file, with the quantity written by the server's own means.
    for (QString view : viewStatements()) {
        const QString fileQuantity = quantityText();
        view.replace(fileQuantity, serverQuantityText());
        statements << view;
    }
    statements << QStringLiteral("COMMENT ON TABLE tblUser IS 'estate-office schema %1'").arg(kVersion);
    return statements;
}

QStringList serverIndexStatements()
{
    QStringList statements;
    for (const char* sql : kIndexes)
        statements << QString::fromUtf8(sql);
    for (const char* sql : kMoneyIndexes)
        statements << QString::fromUtf8(sql);
    for (const char* sql : kSharedIndexes)
        statements << QString::fromUtf8(sql);
    statements << serverGuardStatements() << sharedServerRuleStatements();
    return statements;
}

QString spelling(const QString& name)
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        const auto add = [&map](const QString& n) { map.insert(n.toLower(), n); };
        for (const Table& t : kTables) {
            add(QString::fromLatin1(t.name));
            for (const QString& line : QString::fromUtf8(t.columns).split(QLatin1Char('\n'))) {
                QString column = line.trimmed();
                if (column.startsWith(QLatin1Char('(')))
                    column = column.mid(1);
                column = column.section(QLatin1Char(' '), 0, 0);
                if (!column.isEmpty() && !column.startsWith(QLatin1Char('"')))
                    add(column);
            }
        }
        add(QStringLiteral("MemberKey"));
        add(QStringLiteral("ChargeKey"));
        return map;
    }();
    return names.value(name, name);
}

QStringList tableNames()
{
    return {QStringLiteral("tblUser"), QStringLiteral("tblCategory"), QStringLiteral("tblSubCategory"),
        QStringLiteral("tblClass"), QStringLiteral("tblSubject"), QStringLiteral("tblMember"),
        QStringLiteral("tblAccount")};
}

QStringList addedTableNames()
{
    QStringList names;
    for (const char* name : kMoneyTables)
        names << QString::fromLatin1(name);
    for (const char* name : kSharedTables)
        names << QString::fromLatin1(name);
    return names;
}

QStringList viewNames()
{
    return {QStringLiteral("qry"), QStringLiteral("viewqry")};
}

QString tableDefinition(const char* name)
{
    for (const Table& t : kTables) {
        if (qstrcmp(t.name, name) == 0)
            return QString::fromUtf8(t.columns);
    }
    return {};
}

bool isInternalColumn(const QString& table, const QString& column, const QString& resultName)
{
    if (resultName.compare(QLatin1String("MemberKey"), Qt::CaseInsensitive) == 0
        || resultName.compare(QLatin1String("ChargeKey"), Qt::CaseInsensitive) == 0
        || resultName.compare(QLatin1String("NewMeter"), Qt::CaseInsensitive) == 0)
        return true;
    const auto is = [](const QString& name, const char* expected) {
        return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
    };
    return (is(table, "tblUser") && is(column, "UserKey"))
        || (is(table, "tblAccount") && is(column, "NewMeter"));
}

bool isAddedColumn(const QString& table, const QString& column)
{
    return table.compare(QLatin1String("tblAccount"), Qt::CaseInsensitive) == 0
        && column == QStringLiteral("单价");
}

bool fillAddedColumns(QSqlDatabase& db, QString* error)
{
    return run(db,
        QStringLiteral("UPDATE tblAccount SET \"单价\" = (SELECT s.\"单价\" FROM tblSubject s WHERE s.ID = "
                       "tblAccount.SubjectID) WHERE \"单价\" IS NULL"),
        error);
}

bool makeGuards(QSqlDatabase& db, QString* error)
{
    for (const QString& sql : fileGuardStatements() + sharedFileRuleStatements()) {
        if (!run(db, sql, error))
            return false;
    }
    return true;
}

bool create(QSqlDatabase& db, QString* error, Guards guards)
{
    if (!run(db, QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    bool ok = run(db, QString::fromLatin1(kSessionTable), error);
    for (const Table& t : kTables) {
        if (!Schema::addedTableNames().contains(QLatin1String(t.name)))
            ok = ok && run(db, createTable(QString::fromUtf8(t.columns), QString::fromLatin1(t.name)), error);
    }
    for (const char* sql : kIndexes)
        ok = ok && run(db, QString::fromUtf8(sql), error);
    ok = ok && createMoneyTables(db, error);
    ok = ok && createSharedTables(db, error);
    ok = ok && createViews(db, error);
    if (guards == Guards::Now)
        ok = ok && makeGuards(db, error);
    ok = ok && run(db, QStringLiteral("PRAGMA user_version = %1").arg(kVersion), error);
    if (!ok) {
        run(db, QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    return run(db, QStringLiteral("COMMIT"), error);
}

bool checkServer(Connection& connection, Problem* problem)
{
    const QVariant recorded = connection.value(QString::fromLatin1(kServerVersionQuery), {});
    if (recorded.isNull() || !recorded.isValid()) {
        problem->kind = Problem::NotOurs;
        problem->text = QStringLiteral("no schema version recorded on tblUser");
        return false;
    }
    const int version = recorded.toInt();
    if (version > kVersion) {
        problem->kind = Problem::Newer;
        problem->text = QStringLiteral("version %1").arg(version);
        return false;
    }
    // An older layout is brought up to date step by step, each in one transaction, by a role that
    // may change the schema; the clerks' roles may not, and are told who must open it first.
    for (int v = version + 1; v <= kVersion; ++v) {
        try {
            Connection::Transaction transaction(connection);
            const QVariant now = connection.value(QString::fromLatin1(kServerVersionQuery), {});
            if (now.toInt() >= v) {
                transaction.commit();
                continue;
            }
            for (const QString& sql : serverUpgrade(v))
                connection.execute(sql, {});
            connection.execute(QStringLiteral("COMMENT ON TABLE tblUser IS 'estate-office schema %1'").arg(v), {});
            transaction.commit();
        } catch (const DbError& e) {
            problem->kind = Problem::NeedsUpgrade;
            problem->text = e.engineText();
            return false;
        }
    }
    return true;
}

bool checkAndUpgrade(QSqlDatabase& db, Problem* problem)
{
    const auto engine = [&](const QString& sql) {
        QSqlQuery q(db);
        if (q.exec(sql)) {
            q.finish();
            return true;
        }
        problem->kind = Problem::Engine;
        problem->engineError = q.lastError();
        problem->text = q.lastError().text();
        return false;
    };
    // Reading the catalogue is the first real read: a damaged or foreign file fails here, and a
    // file another workstation holds locked waits here like any statement.
    if (!engine(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return false;
    QString error;
    const int version = userVersion(db, &error);
    if (version < 0) {
        problem->kind = Problem::Engine;
        problem->text = error;
        return false;
    }
    if (version > kVersion) {
        problem->kind = Problem::Newer;
        problem->text = QStringLiteral("version %1").arg(version);
        return false;
    }
    if (version == kVersion)
        return true;
    if (version == 0) {
        // A file made by hand with our tables is used as it is; any other SQLite file is not ours.
        QSqlQuery q(db);
        if (q.exec(QStringLiteral(
                "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tblUser' COLLATE NOCASE"))
            && q.next())
            return true;
        problem->kind = Problem::NotOurs;
        problem->text = QStringLiteral("no table tblUser");
        return false;
    }
    for (int v = version + 1; v <= kVersion; ++v) {
        const Upgrade step = kUpgrades[v - 1];
        if (!step)
            continue;
        if (!engine(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        // Another workstation starting the same new version may have upgraded the file while this
        // one waited for the lock: the version read before the lock no longer counts.
        const int current = userVersion(db, &error);
        if (current >= v) {
            if (!engine(QStringLiteral("COMMIT")))
                return false;
            continue;
        }
        if (current < 0) {
            run(db, QStringLiteral("ROLLBACK"), nullptr);
            problem->kind = Problem::Engine;
            problem->text = error;
            return false;
        }
        if (!step(db, &error) || (v == kVersion && !createViews(db, &error))
            || !run(db, QStringLiteral("PRAGMA user_version = %1").arg(v), &error)) {
            run(db, QStringLiteral("ROLLBACK"), nullptr);
            problem->kind = Problem::Engine;
            problem->text = error;
            return false;
        }
        if (!engine(QStringLiteral("COMMIT")))
            return false;
    }
    return true;
}

} // namespace Schema
