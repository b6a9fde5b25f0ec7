#pragma once

#include "FormCommand.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <map>

class ChildForm;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

// The main window: a multiple-document window whose menus open every register as a child
// window, apply the access rules by user level, and offer backup, re-login and exit. Whoever
// opens it shows it maximised.
class mdiFrm : public QMainWindow
{
    Q_OBJECT
public:
    using FormFactory = std::function<ChildForm*()>;

    explicit mdiFrm(QWidget* parent = nullptr);
    ~mdiFrm() override;

    QMdiArea* mdiArea() const { return m_area; }

    // Each register window tells the main window how to make it, once at start-up. A command
    // whose window is not registered opens nothing; an empty factory removes the registration.
    static void registerForm(FormCommand command, FormFactory factory);
    static bool isRegistered(FormCommand command);

    // The menu command: applies the access rules for the current user's level, then opens the
    // window. Returns the window, or nullptr when refused or not available.
    ChildForm* runFormCommand(FormCommand command);
    // Opens the window without the menu's access rule (the window's own loading check still
    // runs). A window already open is brought to the front and returned as it is; a new one
    // is made, placed, loaded and shown. nullptr when its loading refused or none is registered.
    ChildForm* openForm(FormCommand command);
    // The open window of a command, if any.
    ChildForm* openedForm(FormCommand command) const;

    // The system commands of the first menu, and the hidden About entry.
    void BackupDatabase();
    void LoginAgain();
    void ExitProgram();
    void ShowAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    QAction* addFormEntry(QMenu* menu, const QString& text, const char* name, FormCommand command);
    QAction* addEntry(QMenu* menu, const QString& text, const char* name, void (mdiFrm::*command)());
    void updateBackground();
    void subWindowActivated(QMdiSubWindow* window);
    void activate(ChildForm* form);

    QMdiArea* m_area;
    QPixmap m_picture;
    std::map<FormCommand, QPointer<ChildForm>> m_forms;
    QPointer<ChildForm> m_lastActivated;
};
