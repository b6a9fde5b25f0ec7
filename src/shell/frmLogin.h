#pragma once

#include "ChildForm.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class UsrText;

// The window the program starts with: it makes sure the database file can be found, then admits
// one user whose name and password match, with ten attempts in all.
class frmLogin : public QWidget
{
    Q_OBJECT
public:
    // The windows the main window will offer once a user is admitted.
    explicit frmLogin(WindowList windows = {}, QWidget* parent = nullptr);

    // Topmost, captioned, placed, and the database file located (which may ask for it).
    void Form_Load();

    UsrText* TxtUser() const { return m_user; }
    QLineEdit* txtPws() const { return m_password; }
    QPushButton* IsBOK() const { return m_ok; }
    QPushButton* IsBCancel() const { return m_cancel; }
    int failedAttempts() const { return m_failures; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void login();
    void cancel();
    void placeOnScreen();

    WindowList m_windows;
    UsrText* m_user;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLabel* m_key;
    int m_failures = 0;
    bool m_mainWindowShown = false;
    bool m_focusPlaced = false;
};
