#pragma once

#include "ChildForm.h"
#include "MenuCommands.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <map>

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
    // The windows the program has; a menu entry whose window is missing says so when chosen.
    explicit mdiFrm(WindowList windows = {}, QWidget* parent = nullptr);
    ~mdiFrm() override;

    QMdiArea* mdiArea() const { return m_area; }
    bool hasWindow(FormCommand command) const { return m_windows.count(command) != 0; }

    // The menu command: applies the menu's access rule for the current user's level, then opens
    // the window. Returns the window, or nullptr when refused or not available.
    ChildForm* runFormCommand(FormCommand command);
    // Opens the window without the menu's access rule. A window already open is brought to the
    // front and returned as it is. A new one is made and, in this order: refused with the shared
    // message when the menu table says the window refuses the current user's level; fitted into
    // the client area; loaded (Form_Load); shown and activated. nullptr when refused, when its
    // loading failed or refused, or when the program has no such window.
    ChildForm* openForm(FormCommand command);
    // The open window of a command, if any.
    ChildForm* openedForm(FormCommand command) const;

    // Asks each window holding work not saved what to do with it before the program or the session
    // ends (see ChildForm::mayClose); false as soon as one says 取消. The windows stay open.
    bool mayEndSession();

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
    void runSystemCommand(MenuCommands::SystemCommand command);
    void updateBackground();
    void refitChildren(const QSize& oldArea);
    void subWindowActivated(QMdiSubWindow* window);
    void activate(ChildForm* form);

    WindowList m_windows;
    QMdiArea* m_area;
    QPixmap m_picture;
    std::map<FormCommand, QPointer<ChildForm>> m_forms;
    QPointer<ChildForm> m_lastActivated;
};
