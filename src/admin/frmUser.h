#pragma once

#include <ChildForm.h>
#include <Recordset.h>

#include <exception>
#include <memory>

class clsCurrentDb;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RecordsetModel;
class UsrText;
class UserGridDelegate;

// The user accounts, kept by a super administrator: adds a user with a password and a level,
// deletes a user, and sets a user's new password typed into the list. Passwords are kept only in
// hash form and never shown: every row of the list shows the same mask.
//
// The two password boxes are the fields txtPws1 index 0 and 1; their object names are
// "txtPws1_0" and "txtPws1_1".
//
// On a database server the clerks' role may only read users. When the role the program connected
// as may not write them, the window asks for the office's user-management role and its password
// and does all its work (the list, its checks and its writes) through a connection of its own as
// that role, closed with the window; every other window keeps the program's connection. Without
// that role the window only shows the users.
class frmUser : public ChildForm
{
    Q_OBJECT
public:
    explicit frmUser(QWidget* parent = nullptr);
    ~frmUser() override;

    // Refuses anyone but a super administrator, then shows every user.
    bool Form_Load() override;

    // The gateway the window reads and writes users through: its own as the user-management role,
    // or the program's.
    clsCurrentDb& usersDb();
    // Whether the window only shows the users: the role connected may not write them.
    bool isReadOnly() const { return m_readOnly; }

    UsrText* UsrUserName() const { return m_userName; }
    QLineEdit* txtPws1(int index) const { return m_passwords[index]; }
    QComboBox* ComUserLevel() const { return m_level; }
    QPushButton* IsBAddUser() const { return m_add; }
    QPushButton* IsBDel() const { return m_delete; }
    QPushButton* IsBCancel() const { return m_cancel; }
    QTableView* dgUser() const { return m_grid; }
    RecordsetModel* userModel() const { return m_model; }
    RecordsetPtr recordset() const { return m_rs; }

    // The mask every row's password cell shows.
    static QString passwordMask();

    // What the last LevelCheck found: the level the level combo names, 0 when none.
    int chosenLevel() const { return m_chosenLevel; }
    // What the last NameCheck found: whether the typed name is free.
    bool nameFree() const { return m_nameFree; }

    // Run when the focus leaves the level combo or the name field, and again by "添加"; each says
    // what it refuses and puts the focus back in its field. The level the combo names, 0 when it
    // names none; whether no user has the typed name. Neither does anything once the window is
    // closing (0, false).
    int LevelCheck();
    bool NameCheck();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void fixWindowFrame();
    void addUser();
    void deleteUser();
    void cancel();
    void focusMoved(QWidget* old, QWidget* now);
    void runDueChecks();
    void setTypedPassword(int row, const QString& password);
    void tellLater(const QString& action, std::exception_ptr failure);
    void tellLater(const QString& message);
    void openUsers();
    void connectForUsers();
    void makeReadOnly(const QString& why);
    bool isPasswordField(int field) const;

    QGroupBox* m_frame;
    UsrText* m_userName;
    QLineEdit* m_passwords[2];
    QComboBox* m_level;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_cancel;
    QLabel* m_hint;
    QLabel* m_explanation;
    QLabel* m_gridCaption;
    QTableView* m_grid;
    RecordsetModel* m_model;
    UserGridDelegate* m_delegate;
    RecordsetPtr m_rs;
    // The connection as the user-management role, while the window is open; none when the
    // program's own may write users.
    std::unique_ptr<clsCurrentDb> m_ownDb;
    bool m_readOnly = false;

    int m_chosenLevel = 0;
    bool m_nameFree = false;
    bool m_closing = false;
    // A check the focus leaving its field has asked for, run once the focus has settled.
    bool m_levelCheckDue = false;
    bool m_nameCheckDue = false;
};
