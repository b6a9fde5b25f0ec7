/*
 * Builds a modal dialog from a Forms::Form and reads the answers back from it. The constructor
 * adds an optional wrapped prompt, then one row per field: a line edit for Text, or a combo box
 * for any other kind, editable only for EditableChoice. Each row is captioned and registered in
 * m_fields under the field's name, and the OK/Cancel row comes last. answer() copies the form it
 * was given and fills each field's value from the widget found under that name.
 */
#include "FormDialog.h"

#include <LayoutRules.h>

#include <QComboBox>
#include <OkCancelButtons.h>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FormDialog::FormDialog(const Forms::Form& form, QWidget* parent)
    : QDialog(parent)
    , m_form(form)
{
    setObjectName(form.name);
    setWindowTitle(form.title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    if (!form.prompt.isEmpty()) {
        auto* intro = new QLabel(form.prompt, this);
        intro->setObjectName(QStringLiteral("lblPrompt"));
        intro->setWordWrap(true);
        layout->addWidget(intro);
    }
    auto* fields = new QFormLayout;
    QWidget* first = nullptr;
    for (const Forms::Field& f : form.fields) {
        QWidget* widget = nullptr;
        if (f.kind == Forms::Field::Kind::Text) {
            auto* line = new QLineEdit(f.value, this);
            line->setMinimumWidth(260);
            widget = line;
        } else {
            auto* combo = new QComboBox(this);
            combo->setEditable(f.kind == Forms::Field::Kind::EditableChoice);
            combo->addItems(f.choices);
            // An exact match selects the choice. A value not among the choices is shown as typed
            // text only in an editable combo; a plain combo keeps whatever item it selected by
            // default.
            const int at = combo->findText(f.value, Qt::MatchExactly);
            if (at >= 0)
                combo->setCurrentIndex(at);
            else if (combo->isEditable())
                combo->setEditText(f.value);
            widget = combo;
        }
        widget->setObjectName(f.name);
        // The caption gets the object name "lbl" plus the field name, so field "amount" gets the
        // caption "lblamount".
        const QByteArray labelName = QByteArrayLiteral("lbl") + f.name.toUtf8();
        fields->addRow(LayoutRules::caption(this, f.label, labelName.constData(), widget), widget);
        // insert replaces any earlier entry, so fields sharing a name all read back from the last
        // such widget.
        m_fields.insert(f.name, widget);
        if (!first)
            first = widget;
    }
    layout->addLayout(fields);

    const OkCancelButtons row = OkCancelButtons::of(this);
    m_ok = row.ok;
    m_cancel = row.cancel;
    QDialogButtonBox* buttons = row.box;
    layout->addWidget(buttons);
    setMinimumWidth(420);
    // A form with no fields leaves focus where Qt puts it.
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

Forms::Form FormDialog::answer() const
{
    Forms::Form out = m_form;
    for (Forms::Field& f : out.fields) {
        // An unknown name gives a null widget, both casts fail, and the field keeps the value it
        // was offered.
        QWidget* widget = m_fields.value(f.name);
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            f.value = line->text();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            f.value = combo->currentText();
    }
    return out;
}

#include "moc_FormDialog.cpp"
