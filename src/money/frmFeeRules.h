#pragma once

#include "FeeRules.h"

#include <ChildForm.h>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class RecordsetModel;

// The rules of each charge item (收费规则), a super administrator's: when a charge falls due, the
// late fee after days of grace (a daily rate, at most a share of the charge) and how the item's
// amounts are rounded. A rule is saved from a day on (today or later, and after the last closed
// month) and governs the charges dated from then on; a changed rule is a new rule, and the list
// keeps every rule with who set it and when, as does the trail. The window refuses anyone else
// itself, whatever road led to it.
class frmFeeRules : public ChildForm
{
    Q_OBJECT
public:
    explicit frmFeeRules(QWidget* parent = nullptr);
    ~frmFeeRules() override;

    bool Form_Load() override;

    QComboBox* comSubject() const { return m_subject; }
    QDateEdit* dtpFrom() const { return m_from; }
    // 收费日期当天 / 收费日期后 N 天 / 次月 N 日, with N beside it.
    QComboBox* comDue() const { return m_dueKind; }
    QSpinBox* spinDue() const { return m_due; }
    QSpinBox* spinGrace() const { return m_grace; }
    // The daily rate as a decimal ("0.0005"), empty or 0 for no late fee.
    QLineEdit* txtRate() const { return m_rate; }
    // The cap as a percentage of the charge ("20"), empty for none.
    QLineEdit* txtCap() const { return m_cap; }
    QComboBox* comRoundUnit() const { return m_unit; }
    QComboBox* comRoundMode() const { return m_mode; }
    QLabel* lblPreview() const { return m_preview; }
    QPushButton* saveButton() const { return m_save; }
    QTableView* dgRules() const { return m_rules; }

private:
    void buildControls();
    bool load();
    // The rule the fields describe, or the sentence saying which field is wrong.
    std::optional<FeeRules::Rule> typedRule(QString* problem) const;
    void showPreview();
    void save();

    QComboBox* m_subject;
    QDateEdit* m_from;
    QComboBox* m_dueKind;
    QSpinBox* m_due;
    QSpinBox* m_grace;
    QLineEdit* m_rate;
    QLineEdit* m_cap;
    QComboBox* m_unit;
    QComboBox* m_mode;
    QLabel* m_preview;
    QPushButton* m_save;
    QTableView* m_rules;
    RecordsetModel* m_ruleModel;
};
