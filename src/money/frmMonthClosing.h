#pragma once

#include "MonthClosing.h"

#include <ChildForm.h>

#include <QDate>

class QLabel;
class QPushButton;
class QTableView;
class RecordsetModel;

// The closing of months (月结), a super administrator's: the months that hold charges or payments,
// whether each is closed, and the history of every closing and reopening with who, when and why.
// "月结" closes the month chosen once it is over, after the money record was checked (the check is
// advice: what it finds is shown, and the manager decides); "重新开账" reopens a closed month with a
// reason. The window refuses anyone else itself, whatever road led to it.
class frmMonthClosing : public ChildForm
{
    Q_OBJECT
public:
    explicit frmMonthClosing(QWidget* parent = nullptr);
    ~frmMonthClosing() override;

    bool Form_Load() override;

    QTableView* dgMonths() const { return m_months; }
    QTableView* dgHistory() const { return m_history; }
    QPushButton* closeMonthButton() const { return m_close; }
    QPushButton* reopenButton() const { return m_reopen; }
    QPushButton* queryButton() const { return m_query; }
    QLabel* lblNote() const { return m_note; }
    // The first day of the month chosen in the list; invalid when none is chosen.
    QDate chosenMonth() const;
    // Chooses the month ("yyyy-MM") in the list; false when it is not listed.
    bool chooseMonth(const QString& month);

private:
    void buildControls();
    bool load();
    void closeMonth();
    void reopenMonth();

    QTableView* m_months;
    RecordsetModel* m_monthModel;
    QTableView* m_history;
    RecordsetModel* m_historyModel;
    QPushButton* m_close;
    QPushButton* m_reopen;
    QPushButton* m_query;
    QLabel* m_note;
    QStringList m_listed; // the months of the list, in its order
};
