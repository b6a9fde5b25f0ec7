#pragma once

#include "FeeFilter.h"

#include <ChildForm.h>
#include <Recordset.h>

class LongTextView;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class RecordsetModel;

// Fee query: the recorded charges (the query viewqry), narrowed to one charge item and to one
// resident, exported for printing, and turned into bill statements under the same filter. The
// filter is rebuilt only when the list is reloaded (a charge item typed or picked, "全部数据");
// ticking "过滤用户" or typing a name takes effect at the next reload.
class frmRoom2 : public ChildForm
{
    Q_OBJECT
public:
    explicit frmRoom2(QWidget* parent = nullptr);
    ~frmRoom2() override;

    // Fills the charge-item list and lists every charge.
    bool Form_Load() override;

    // Builds the filter from the controls and lists the charges under it.
    void loadDate();
    void loadDate(const FilterCondition& current);

    QLineEdit* txtMember() const { return m_member; }
    QCheckBox* Check1() const { return m_byResident; }
    QComboBox* comSubject() const { return m_subject; }
    QPushButton* allButton() const { return m_all; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* billButton() const { return m_bill; }
    QTableView* dg() const { return m_grid; }
    LongTextView* Text1() const { return m_text; }
    RecordsetPtr recordset() const { return m_rs; }
    const FilterCondition& filterCondition() const { return m_filter; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void itemChanged();
    void showAll();
    void printDetails();
    void buildStatements();

    QBoxLayout* m_top;
    QLineEdit* m_member;
    QCheckBox* m_byResident;
    QComboBox* m_subject;
    QPushButton* m_all;
    QPushButton* m_print;
    QPushButton* m_bill;
    QSplitter* m_splitter;
    QTableView* m_grid;
    LongTextView* m_text;
    RecordsetModel* m_model;
    RecordsetPtr m_rs;
    FilterCondition m_filter;
};
