#pragma once

#include "DayClosing.h"

#include <ChildForm.h>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class RecordsetModel;

// A collector's day (日结): for a day and one of the collectors who wrote receipts on it, every
// receipt in number order with the voided ones and their reasons, the sums per way of paying and
// per item, the prepayments, the office's other money of the day (balances paid back, deposits),
// and the range of receipt numbers with whatever in it is another collector's or missing (a
// missing number in red). The day is printed or saved as PDF for the cash to be checked and
// signed; "日结" records the closing, after which the window says when and by whom.
class frmDayClosing : public ChildForm
{
    Q_OBJECT
public:
    explicit frmDayClosing(QWidget* parent = nullptr);
    ~frmDayClosing() override;

    bool Form_Load() override;
    // Brought to the front again (after 收费登记, say): the day read anew, so it never shows a
    // day as it was before the receipts taken meanwhile.
    void Form_Activate() override;

    QDateEdit* DTPicker1() const { return m_day; }
    QComboBox* comCollector() const { return m_collector; }
    QPushButton* queryButton() const { return m_query; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* pdfButton() const { return m_pdf; }
    QPushButton* closeDayButton() const { return m_close; }
    QTableView* dgReceipts() const { return m_receipts; }
    QTableView* dgMethods() const { return m_methods; }
    QTableView* dgItems() const { return m_items; }
    QListWidget* lstOtherMoney() const { return m_otherMoney; }
    QListWidget* lstRange() const { return m_range; }
    QLabel* lblState() const { return m_state; }
    QLabel* lblTotal() const { return m_total; }
    QLabel* lblRange() const { return m_rangeText; }
    // The day shown; none before a collector is chosen.
    const std::optional<DayClosing::Summary>& summary() const { return m_summary; }

private:
    void buildControls();
    void dayChosen();
    void showDay();
    void clearDay(const QString& state);
    void printDay();
    void saveDay();
    void closeDay();

    QDateEdit* m_day;
    QComboBox* m_collector;
    QPushButton* m_query;
    QPushButton* m_print;
    QPushButton* m_pdf;
    QPushButton* m_close;
    QTableView* m_receipts;
    RecordsetModel* m_receiptModel;
    QTableView* m_methods;
    RecordsetModel* m_methodModel;
    QTableView* m_items;
    RecordsetModel* m_itemModel;
    QListWidget* m_otherMoney;
    QListWidget* m_range;
    QLabel* m_state;
    QLabel* m_total;
    QLabel* m_rangeText;
    std::optional<DayClosing::Summary> m_summary;
};
