#pragma once

#include "Forms.h"

#include <QDialog>
#include <QHash>

class QPushButton;

// A form of a few fields in a box of its own, each field with its caption as buddy, 确定 and 取消
// below: what the real layer of Forms shows.
class FormDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FormDialog(const Forms::Form& form, QWidget* parent = nullptr);

    // The form with what was typed and chosen.
    Forms::Form answer() const;
    QWidget* field(const QString& name) const { return m_fields.value(name); }
    QPushButton* IsBOK() const { return m_ok; }
    QPushButton* IsBCancel() const { return m_cancel; }

private:
    Forms::Form m_form;
    QHash<QString, QWidget*> m_fields;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
