#pragma once

#include "Seams.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for a role of the database server and its password, for a piece of work the role the
// program connected as may not do. The password field is masked and always starts empty; the
// dialog only collects what is typed, and its caller forgets the password once it has connected.
class RoleLoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RoleLoginDialog(const QString& prompt, QWidget* parent = nullptr);

    // The role offered; the focus goes to the password when there is one.
    void setRole(const QString& role);
    Seams::RoleLogin answer() const;

    QLineEdit* txtRole() const { return m_role; }
    QLineEdit* txtRolePassword() const { return m_password; }
    QPushButton* IsBOK() const { return m_ok; }
    QPushButton* IsBCancel() const { return m_cancel; }

private:
    QLineEdit* m_role;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
