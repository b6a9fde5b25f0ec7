#pragma once

#include <QApplication>

class QWidget;

// The main windows a test's login opened, and the main window a test opens itself.
namespace MainWindows {

// Deletes every top-level main window (with its children).
void closeAll();
// Whether a top-level main window is shown.
bool shown();
// Shows the window at the given size and waits until it is exposed and active, as a user finds it.
void showActive(QWidget* window, int width, int height);

// Opens a window through the main window's command, as its menu entry does, and lets it show;
// null when the command opened no window of that kind.
template <class Form, class Main, class Command> Form* open(Main& main, Command command)
{
    auto* form = qobject_cast<Form*>(main.runFormCommand(command));
    QApplication::processEvents();
    return form;
}

} // namespace MainWindows
