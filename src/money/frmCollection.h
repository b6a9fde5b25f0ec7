#pragma once

#include "MonthOverview.h"

#include <ChildForm.h>
#include <Recordset.h>

class QChartView;
class QDateEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class RecordsetModel;

// The month's overview (收费统计): for the twelve months up to the one chosen, per month and
// charge item what was charged, collected and is outstanding, with the rate of collection, a bar
// chart of charged against collected month by month; beside it the cash taken by the date it was
// paid, per month and per day, per way of paying. 打印明细 exports the list shown.
class frmCollection : public ChildForm
{
    Q_OBJECT
public:
    explicit frmCollection(QWidget* parent = nullptr);
    ~frmCollection() override;

    bool Form_Load() override;

    QDateEdit* DTPicker1() const { return m_month; }
    QPushButton* queryButton() const { return m_query; }
    QPushButton* printButton() const { return m_print; }
    QTableView* dg() const { return m_grid; }
    // Cash taken by payment date: per month, and per day.
    QTableView* dgCashMonths() const { return m_cashMonthGrid; }
    QTableView* dgCashDays() const { return m_cashDayGrid; }
    QTabWidget* tabs() const { return m_tabs; }
    const MonthOverview::Cash& cash() const { return m_cash; }
    QChartView* chartView() const { return m_chart; }
    RecordsetPtr recordset() const { return m_rs; }
    const MonthOverview::Overview& overview() const { return m_overview; }

    static constexpr int kMonths = 12;

private:
    void buildControls();
    void query();
    void showChart();
    void showCash();
    void printDetails();

    QDateEdit* m_month;
    QPushButton* m_query;
    QPushButton* m_print;
    QTableView* m_grid;
    RecordsetModel* m_model;
    QTabWidget* m_tabs;
    QTableView* m_cashMonthGrid;
    RecordsetModel* m_cashMonthModel;
    QTableView* m_cashDayGrid;
    RecordsetModel* m_cashDayModel;
    RecordsetPtr m_cashMonths;
    RecordsetPtr m_cashDays;
    MonthOverview::Cash m_cash;
    QChartView* m_chart;
    RecordsetPtr m_rs;
    MonthOverview::Overview m_overview;
};
