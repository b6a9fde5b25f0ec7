#pragma once

#include "Deposits.h"
#include "HouseholdSearch.h"
#include "Payments.h"

#include <ChildForm.h>
#include <Recordset.h>

class OpenChargesModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class RecordsetModel;

// Payment entry (收费登记): a household found by building and room or by owner number or name,
// its charges with what they come to, what was paid and what is still owed, and the payment: the
// amount (at first what is owed), the date, the way of paying, the collector (who is logged in)
// and a note. Every payment gets a receipt, printed at once and again on request (补打); a
// super administrator voids a mistaken one. Administrators take payments; ordinary users only
// look. Money beyond what is owed, or all of it when the clerk says so, goes to the household's
// balance (预存款), shown beside what is owed with the deposits (押金) held; the balance's moves and
// the deposits are listed beside the receipts. Each charge shows its late fee to the payment's day
// and what was waived; a payment pays a charge's late fee with it, and a super administrator
// waives (减免) part or all of a charge or of its late fee, with a reason, listed under 减免. A super administrator pays a balance back; an
// administrator takes a deposit, a super administrator closes one (BalanceDesk).
class frmPayment : public ChildForm
{
    Q_OBJECT
public:
    explicit frmPayment(QWidget* parent = nullptr);
    ~frmPayment() override;

    bool Form_Load() override;
    // An amount typed and not taken.
    bool hasUnsavedWork() const override;

    QComboBox* comCategory() const { return m_category; }
    QComboBox* comSubCategory() const { return m_room; }
    QLineEdit* txtFind() const { return m_find; }
    QPushButton* findButton() const { return m_findButton; }
    QComboBox* comMember() const { return m_member; }
    QCheckBox* owedOnly() const { return m_owedOnly; }
    QTableView* dgCharges() const { return m_chargeGrid; }
    OpenChargesModel* charges() const { return m_charges; }
    QLabel* lblTotal() const { return m_total; }
    // 预存余额 and 押金 held, beside what is owed.
    QLabel* lblBalance() const { return m_balance; }
    // 仅预存(不抵扣欠费): the whole amount goes to the balance.
    QCheckBox* chkPrepayOnly() const { return m_prepayOnly; }
    QPushButton* refundButton() const { return m_refund; }
    QPushButton* depositButton() const { return m_depositIn; }
    QPushButton* depositRefundButton() const { return m_depositOut; }
    // 减免 and 减免滞纳金 of the charge chosen in the list: a super administrator's, with a reason.
    QPushButton* waiveButton() const { return m_waive; }
    QPushButton* waiveLateFeeButton() const { return m_waiveFee; }
    QTableView* dgWaivers() const { return m_waiverGrid; }
    // 收据, 预存款明细 and 押金.
    QTabWidget* tabRecords() const { return m_records; }
    QTableView* dgBalanceMoves() const { return m_moveGrid; }
    QTableView* dgDeposits() const { return m_depositGrid; }
    // The household shown.
    QLabel* lblHousehold() const { return m_household; }
    QLineEdit* txtAmount() const { return m_amount; }
    QDateEdit* DTPicker1() const { return m_paidOn; }
    QComboBox* comMethod() const { return m_method; }
    QLineEdit* txtCollector() const { return m_collector; }
    QLineEdit* txtNote() const { return m_note; }
    QPushButton* payButton() const { return m_pay; }
    QTableView* dgReceipts() const { return m_receiptGrid; }
    QPushButton* reprintButton() const { return m_reprint; }
    QPushButton* voidButton() const { return m_void; }
    // 重置查询码: a new code for the household's residents' web page, shown once; a super
    // administrator's only.
    QPushButton* accessCodeButton() const { return m_accessCode; }
    // 收据联数: one part or three on a sheet; a super administrator's choice.
    QComboBox* comReceiptParts() const { return m_receiptParts; }
    // Why the fields are greyed for a user who only looks; hidden for the others.
    QLabel* lblReadOnly() const { return m_readOnly; }
    qint64 member() const { return m_memberId; }

protected:
    bool saveUnsavedWork() override;
    QString unsavedWorkQuestion() const override;

private:
    void buildControls();
    void buildingChanged();
    void roomChanged();
    void findOwner();
    void showFound(const QList<HouseholdSearch::Found>& found);
    void memberChanged();
    void showHousehold();
    void tickedChanged();
    void prepayOnlyToggled(bool on);
    // 欠费合计, what was ticked, and where the amount typed goes.
    void showTotal();
    // The amount typed, in fen, when it can be read as a sum of money.
    std::optional<qint64> typedAmount() const;
    void refundBalance();
    void receiveDeposit();
    void closeDeposit();
    void waive(bool lateFee);
    // True when the payment was taken.
    bool takePayment();
    void showHouseholdPlace();
    void receiptPartsChosen();
    void printReceipt(qint64 payment, bool reprint);
    void reprintReceipt();
    void voidReceipt();
    void renewAccessCode();
    const Payments::Receipt* chosenReceipt() const;

    QComboBox* m_category;
    QComboBox* m_room;
    QLineEdit* m_find;
    QPushButton* m_findButton;
    QComboBox* m_member;
    QLabel* m_household;
    QCheckBox* m_owedOnly;
    QTableView* m_chargeGrid;
    OpenChargesModel* m_charges;
    QLabel* m_total;
    QLabel* m_balance;
    QCheckBox* m_prepayOnly;
    QPushButton* m_refund;
    QPushButton* m_depositIn;
    QPushButton* m_depositOut;
    QPushButton* m_waive;
    QPushButton* m_waiveFee;
    QTableView* m_waiverGrid;
    RecordsetModel* m_waiverModel;
    QTabWidget* m_records;
    QTableView* m_moveGrid;
    RecordsetModel* m_moveModel;
    QTableView* m_depositGrid;
    RecordsetModel* m_depositModel;
    QLineEdit* m_amount;
    QDateEdit* m_paidOn;
    QComboBox* m_method;
    QLineEdit* m_collector;
    QLineEdit* m_note;
    QPushButton* m_pay;
    QTableView* m_receiptGrid;
    RecordsetModel* m_receiptModel;
    QPushButton* m_reprint;
    QPushButton* m_void;
    QPushButton* m_accessCode;
    QComboBox* m_receiptParts;
    QLabel* m_readOnly;

    qint64 m_memberId = 0;
    QList<HouseholdSearch::Found> m_found; // the households the list of residents shows
    bool m_amountTyped = false; // the clerk typed the amount rather than taking what is owed
    QDate m_dateConfirmed; // a payment date away from today the clerk confirmed
    QVector<Payments::Receipt> m_receipts;
};
