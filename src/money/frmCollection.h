#pragma once

#include "MonthOverview.h"

#include <ChildForm.h>
#include <Recordset.h>

class QChartView;
class QDateEdit;
class QPushButton;
class QTableView;
class RecordsetModel;

// The month's overview (收费统计): for the twelve months up to the one chosen, per month and
// charge item what was charged, collected and is outstanding, with the rate of collection, a bar
// chart of charged against collected month by month, and the list exported through 打印明细.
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
    QChartView* chartView() const { return m_chart; }
    RecordsetPtr recordset() const { return m_rs; }
    const MonthOverview::Overview& overview() const { return m_overview; }

    static constexpr int kMonths = 12;

private:
    void buildControls();
    void query();
    void showChart();
    void printDetails();

    QDateEdit* m_month;
    QPushButton* m_query;
    QPushButton* m_print;
    QTableView* m_grid;
    RecordsetModel* m_model;
    QChartView* m_chart;
    RecordsetPtr m_rs;
    MonthOverview::Overview m_overview;
};
