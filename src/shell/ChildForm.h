#pragma once

#include "FormCommand.h"

#include <QWidget>
#include <functional>
#include <map>

// A window that the main window opens as a child. The main window makes it and runs the steps
// every window shares before the window's own loading: the refusal of an ordinary user where the
// menu table says the window refuses one, and fitting the window into the client area. Then it
// calls Form_Load once; a window whose loading refuses is closed again before it is ever shown.
class ChildForm : public QWidget
{
    Q_OBJECT
public:
    explicit ChildForm(QWidget* parent = nullptr);

    // The window's own loading steps, after the shared ones; false when it refused to open.
    virtual bool Form_Load() { return true; }
    // Each time the window becomes the active child window, right after opening included.
    virtual void Form_Activate() { }

    // Whether the window holds work typed (or read in) that is not saved yet.
    virtual bool hasUnsavedWork() const { return false; }
    // Asks what to do with work not saved before the window, the program or the session goes:
    // 保存 saves it and says yes only when it was saved, 不保存 says yes, 取消 says no. A window
    // holding nothing unsaved says yes without asking.
    bool mayClose();
    // The window's own name (抄表录入), without the program's name that every caption carries.
    QString caption() const;

protected:
    // Saves the work not saved, as the window's own save does (its messages included); false when
    // it was not saved, or not all of it.
    virtual bool saveUnsavedWork() { return true; }
    // The question asked, naming what would be lost.
    virtual QString unsavedWorkQuestion() const;
    void closeEvent(QCloseEvent* event) override;

    // How one window opens another (the owner search showing the resident register): as the
    // menu's window would open, without the menu's own access rule. A window already open is only
    // brought to the front. Returns the window, or nullptr when it refused or is not available.
    ChildForm* openWindow(FormCommand command);
};

// How the program makes each of its windows; main() lists them in one place.
using WindowList = std::map<FormCommand, std::function<ChildForm*()>>;
