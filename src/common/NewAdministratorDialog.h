#pragma once

#include "Seams.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asked when the program makes a new database file: the name and the password, typed twice, of
// its first super administrator. The dialog only collects what is typed; the database prompt
// checks it and says what is wrong.
class NewAdministratorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewAdministratorDialog(const QString& databasePath, QWidget* parent = nullptr);

    // The name is offered again after a refusal; the password fields always start empty.
    void setAnswer(const Seams::NewAdministrator& answer);
    Seams::NewAdministrator answer() const;

    QLineEdit* txtAdminName() const { return m_name; }
    QLineEdit* txtAdminPassword() const { return m_password; }
    QLineEdit* txtAdminPassword2() const { return m_repeated; }
    QPushButton* IsBOK() const { return m_ok; }
    QPushButton* IsBCancel() const { return m_cancel; }

private:
    QLineEdit* m_name;
    QLineEdit* m_password;
    QLineEdit* m_repeated;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
