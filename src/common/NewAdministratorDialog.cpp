/*
 * Builds the modal form that collects a new database's first super administrator: a name and two
 * masked password fields above the shared 确定 / 取消 row, which accepts or rejects the dialog. The
 * caller fills it with setAnswer before exec and reads answer() after an accepted exec; nothing
 * typed is checked here.
 */
#include "NewAdministratorDialog.h"

#include "PasswordBox.h"
#include "modFunction.h"

#include <OkCancelButtons.h>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NewAdministratorDialog::NewAdministratorDialog(const QString& databasePath, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("NewAdministratorDialog"));
    setWindowTitle(QStringLiteral("新建数据库-") + modFunction::AppTitle());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The path is shown with the platform's separators and can be selected with the mouse, so it
    // can be copied out.
    auto* intro = new QLabel(QStringLiteral("将新建数据库文件:\n%1\n\n请设定第一个超级管理员的用户名和密码。")
                                 .arg(QDir::toNativeSeparators(databasePath)),
        this);
    intro->setObjectName(QStringLiteral("lblIntro"));
    intro->setWordWrap(true);
    intro->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtAdminName"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtAdminPassword"));
    PasswordBox::mask(m_password);
    m_repeated = new QLineEdit(this);
    m_repeated->setObjectName(QStringLiteral("txtAdminPassword2"));
    PasswordBox::mask(m_repeated);
    for (QLineEdit* field : {m_name, m_password, m_repeated})
        field->setMinimumWidth(220);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名(&U):"), m_name);
    form->addRow(QStringLiteral("密码(&P):"), m_password);
    form->addRow(QStringLiteral("再输入一次密码(&R):"), m_repeated);

    // The row's buttons are parented to the dialog and already connected to accept and reject;
    // only the pointers are kept here for the accessors.
    const OkCancelButtons row = OkCancelButtons::of(this);
    m_ok = row.ok;
    m_cancel = row.cancel;
    QDialogButtonBox* buttons = row.box;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void NewAdministratorDialog::setAnswer(const Seams::NewAdministrator& answer)
{
    m_name->setText(answer.name);
    // Passwords are never carried over from an earlier attempt; the focus lands on the name only
    // when none is offered, else on the first password field.
    m_password->clear();
    m_repeated->clear();
    (answer.name.isEmpty() ? m_name : m_password)->setFocus(Qt::OtherFocusReason);
}

Seams::NewAdministrator NewAdministratorDialog::answer() const
{
    // The texts come back exactly as typed, surrounding spaces included.
    return {m_name->text(), m_password->text(), m_repeated->text()};
}

#include "moc_NewAdministratorDialog.cpp"
