#pragma once

#include <ChildForm.h>
#include <SharedMeters.h>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class UsrText;

// 公摊分摊: a shared meter's month split among the households living there on the reading date.
// The preview shows each household's basis, share and amount and what the meter measured; 分摊记账
// records it as one charge a household, 撤销分摊 takes a recorded month back as a whole until the
// month is closed.
class frmSharedSplit : public ChildForm
{
    Q_OBJECT
public:
    explicit frmSharedSplit(QWidget* parent = nullptr);

    QComboBox* comMeter() const { return m_meter; }
    QDateEdit* DTPicker1() const { return m_month; }
    UsrText* UsrText1() const { return m_collector; }
    QTableWidget* dg() const { return m_grid; }
    QLabel* lblSummary() const { return m_summary; }
    QPushButton* recordButton() const { return m_record; }
    QPushButton* undoButton() const { return m_undo; }

    bool Form_Load() override;

private:
    void showPreview();
    void record();
    void undo();
    std::optional<SharedMeters::Meter> chosenMeter();

    QComboBox* m_meter;
    QDateEdit* m_month;
    UsrText* m_collector;
    QPushButton* m_record;
    QPushButton* m_undo;
    QLabel* m_summary;
    QTableWidget* m_grid;
    SharedMeters::Preview m_shown;
};
