#pragma once

#include "BillNotices.h"

#include <ChildForm.h>
#include <Recordset.h>

#include <memory>

class BillDocument;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTableView;
class RecordsetModel;

// Printed bills (缴费通知单): for a month and a building, or one household of it, a page for each
// household with the month's charges, readings, quantities, prices and amounts, what is owed from
// before and the total due; listed first, then shown in a print preview or saved as PDF.
class frmBills : public ChildForm
{
    Q_OBJECT
public:
    explicit frmBills(QWidget* parent = nullptr);
    ~frmBills() override;

    bool Form_Load() override;

    QDateEdit* DTPicker1() const { return m_month; }
    QComboBox* comCategory() const { return m_building; }
    QComboBox* comMember() const { return m_member; }
    QPushButton* buildButton() const { return m_build; }
    // Whether a building's run leaves out the households that owe nothing; otherwise their notice
    // says 本月无应缴费用.
    QCheckBox* chkSkipNothingDue() const { return m_skipNothingDue; }
    // 打印查询码: each household printed gets a new code for the residents' web page, printed on
    // its page with a QR code of the page's address. A super administrator's choice only.
    QCheckBox* chkPrintCodes() const { return m_printCodes; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* pdfButton() const { return m_pdf; }
    QTableView* dg() const { return m_grid; }
    const QVector<BillNotices::Notice>& notices() const { return m_notices; }

private:
    void buildControls();
    void buildingChanged();
    bool buildNotices();
    void preview();
    void savePdf();
    // The pages as printed now: with new codes when 打印查询码 is ticked (asked first). Nothing when
    // the clerk drew back or the codes could not be made.
    std::unique_ptr<BillDocument> document();

    QDateEdit* m_month;
    QComboBox* m_building;
    QComboBox* m_member;
    QCheckBox* m_skipNothingDue;
    QCheckBox* m_printCodes;
    QPushButton* m_build;
    QPushButton* m_preview;
    QPushButton* m_pdf;
    QTableView* m_grid;
    RecordsetModel* m_model;
    QVector<BillNotices::Notice> m_notices;
};
