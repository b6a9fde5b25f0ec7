#pragma once

#include <ChildForm.h>
#include <Recordset.h>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableView;
class RecordsetModel;
class UsrText;

// Fee entry: what one resident is charged for one charge item in one calendar month. The
// resident is the one of the room chosen within the chosen building; at most one charge is kept
// per resident, item and month, and a second one replaces the first only when the user agrees.
// After each entry the grid lists every charge of that item (the query qry).
class frmRoom1 : public ChildForm
{
    Q_OBJECT
public:
    explicit frmRoom1(QWidget* parent = nullptr);
    ~frmRoom1() override;

    // Fills the building and charge-item lists.
    bool Form_Load() override;

    QComboBox* comCategory() const { return m_category; }
    QComboBox* comSubCategory() const { return m_room; }
    // The resident's name: typed, or picked among the room's residents of the charge date.
    QComboBox* comMember() const { return m_member; }
    QLineEdit* txtMember() const;
    QDateEdit* DTPicker1() const { return m_date; }
    QComboBox* comSubject() const { return m_subject; }
    QLineEdit* txtCount() const { return m_count; }
    QCheckBox* Check1() const { return m_byCount; }
    UsrText* UsrText1() const { return m_collector; }
    QPushButton* entryButton() const { return m_entry; }
    QPushButton* printButton() const { return m_print; }
    QTableView* dg() const { return m_grid; }
    // The set the grid shows; empty until the first entry recorded since the window opened.
    RecordsetPtr recordset() const { return m_rs; }

private:
    void buildControls();
    void buildingChanged();
    void roomChanged();
    void dateChanged();
    void showResidents(bool chooseFirst);
    void recordEntry();
    void showCharges(const QString& item);
    void printDetails();

    QScrollArea* m_panel;
    QComboBox* m_category;
    QComboBox* m_room;
    QComboBox* m_member;
    QDateEdit* m_date;
    QComboBox* m_subject;
    QLineEdit* m_count;
    QCheckBox* m_byCount;
    UsrText* m_collector;
    QPushButton* m_entry;
    QPushButton* m_print;
    QTableView* m_grid;
    RecordsetModel* m_model;
    RecordsetPtr m_rs;
};
