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

protected:
    // How one window opens another (the owner search showing the resident register): as the
    // menu's window would open, without the menu's own access rule. A window already open is only
    // brought to the front. Returns the window, or nullptr when it refused or is not available.
    ChildForm* openWindow(FormCommand command);
};

// How the program makes each of its windows; main() lists them in one place.
using WindowList = std::map<FormCommand, std::function<ChildForm*()>>;
