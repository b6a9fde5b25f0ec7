#pragma once

#include "Arrears.h"

#include <ChildForm.h>
#include <Recordset.h>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class RecordsetModel;

// Arrears (欠费查询): every household that owes, by building, with the items and months owed, the
// amount and how long the oldest charge has gone unpaid; narrowed to a building, an item, or
// households owing longer than some months; the totals; the list exported through 打印明细 and
// a reminder (催缴通知单) for each household listed, one page each, in one document.
class frmArrears : public ChildForm
{
    Q_OBJECT
public:
    explicit frmArrears(QWidget* parent = nullptr);
    ~frmArrears() override;

    bool Form_Load() override;

    QComboBox* comCategory() const { return m_building; }
    QComboBox* comSubject() const { return m_item; }
    QSpinBox* spnMonths() const { return m_months; }
    QPushButton* queryButton() const { return m_query; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* reminderButton() const { return m_reminders; }
    QTableView* dg() const { return m_grid; }
    QLabel* lblTotal() const { return m_total; }
    RecordsetPtr recordset() const { return m_rs; }
    const Arrears::List& list() const { return m_list; }

private:
    void buildControls();
    void query();
    void printDetails();
    void printReminders();

    QComboBox* m_building;
    QComboBox* m_item;
    QSpinBox* m_months;
    QPushButton* m_query;
    QPushButton* m_print;
    QPushButton* m_reminders;
    QTableView* m_grid;
    RecordsetModel* m_model;
    QLabel* m_total;
    RecordsetPtr m_rs;
    Arrears::List m_list;
};
