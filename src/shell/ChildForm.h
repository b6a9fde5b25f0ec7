#pragma once

#include <QWidget>

// A window that the main window opens as a child. The main window makes it, places it in its
// client area and then runs its loading steps once; a window whose loading refuses (a level it
// does not admit) is closed again before it is ever shown.
class ChildForm : public QWidget
{
    Q_OBJECT
public:
    explicit ChildForm(QWidget* parent = nullptr);

    // The loading steps; false when the window refused to open.
    virtual bool Form_Load() { return true; }
    // Each time the window becomes the active child window, right after opening included.
    virtual void Form_Activate() { }
};
