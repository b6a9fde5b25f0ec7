#pragma once

#include <ResidentImport.h>

#include <ChildForm.h>

class QLabel;
class QPushButton;
class QTableWidget;
class SheetSource;

// 导入住户: residents from a sheet with the register's columns, each line checked as the resident
// register checks a new resident; the sheet is taken whole or not at all, and the window says
// which lines keep it out.
class frmMemberImport : public ChildForm
{
    Q_OBJECT
public:
    explicit frmMemberImport(QWidget* parent = nullptr);

    SheetSource* source() const { return m_source; }
    QPushButton* checkButton() const { return m_check; }
    QTableWidget* dg() const { return m_grid; }
    QLabel* lblReport() const { return m_report; }
    QPushButton* importButton() const { return m_import; }

    bool Form_Load() override;

private:
    void sheetChanged();
    void checkLines();
    void showLines();
    void importResidents();

    SheetSource* m_source;
    QPushButton* m_check;
    QTableWidget* m_grid;
    QLabel* m_report;
    QPushButton* m_import;
    QList<ResidentImport::Resident> m_residents;
};
