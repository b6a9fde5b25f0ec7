#pragma once

#include "Trail.h"

#include <ChildForm.h>
#include <Recordset.h>

class DatePicker;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RecordsetModel;

// The trail of changes (操作记录), a super administrator's: what the database recorded of every
// change to the money record, prices, residents' rooms and users, narrowed by dates, user,
// household (owner number), receipt number and kind of record; the latest first, with who made
// it where, whether from outside the program, and what changed. 打印明细 exports the list shown.
// A trail too long to list whole shows its latest entries and says so.
class frmTrail : public ChildForm
{
    Q_OBJECT
public:
    explicit frmTrail(QWidget* parent = nullptr);
    ~frmTrail() override;

    bool Form_Load() override;

    DatePicker* DTPickerFrom() const { return m_from; }
    DatePicker* DTPickerTo() const { return m_to; }
    QComboBox* comUser() const { return m_user; }
    QLineEdit* txtOwner() const { return m_owner; }
    QLineEdit* txtReceipt() const { return m_receipt; }
    QComboBox* comTable() const { return m_table; }
    QPushButton* queryButton() const { return m_query; }
    QPushButton* printButton() const { return m_print; }
    QTableView* dg() const { return m_grid; }
    QLabel* lblCount() const { return m_count; }
    RecordsetPtr recordset() const { return m_rs; }

    // The most entries listed at once.
    static constexpr int kShown = 5000;

private:
    void buildControls();
    void query();
    void printDetails();

    DatePicker* m_from;
    DatePicker* m_to;
    QComboBox* m_user;
    QLineEdit* m_owner;
    QLineEdit* m_receipt;
    QComboBox* m_table;
    QPushButton* m_query;
    QPushButton* m_print;
    QTableView* m_grid;
    RecordsetModel* m_model;
    QLabel* m_count;
    RecordsetPtr m_rs;
};
