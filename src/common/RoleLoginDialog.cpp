/*
 * Builds the role-and-password form under a caller-given prompt, with the shared 确定 / 取消 row; the
 * window title is left for the caller to set. setRole goes before exec, and answer after an
 * accepted one.
 */
#include "RoleLoginDialog.h"

#include "PasswordBox.h"

#include <OkCancelButtons.h>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RoleLoginDialog::RoleLoginDialog(const QString& prompt, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RoleLoginDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* intro = new QLabel(prompt, this);
    intro->setObjectName(QStringLiteral("lblPrompt"));
    intro->setWordWrap(true);

    m_role = new QLineEdit(this);
    m_role->setObjectName(QStringLiteral("txtRole"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtRolePassword"));
    PasswordBox::mask(m_password);
    for (QLineEdit* field : {m_role, m_password})
        field->setMinimumWidth(220);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("数据库角色(&R):"), m_role);
    form->addRow(QStringLiteral("密码(&P):"), m_password);

    const OkCancelButtons row = OkCancelButtons::of(this);
    m_ok = row.ok;
    m_cancel = row.cancel;
    QDialogButtonBox* buttons = row.box;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(440);
}

void RoleLoginDialog::setRole(const QString& role)
{
    m_role->setText(role);
    // Clearing the password means a reused dialog never shows one typed earlier; with no role
    // offered, the focus goes to the role field instead.
    m_password->clear();
    (role.isEmpty() ? m_role : m_password)->setFocus(Qt::OtherFocusReason);
}

Seams::RoleLogin RoleLoginDialog::answer() const
{
    // The role loses surrounding spaces; the password is returned exactly as typed.
    return {m_role->text().trimmed(), m_password->text()};
}

#include "moc_RoleLoginDialog.cpp"
