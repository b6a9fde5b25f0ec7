#pragma once

class QWidget;

// The main windows a test's login opened, and the main window a test opens itself.
namespace MainWindows {

// Deletes every top-level main window (with its children).
void closeAll();
// Whether a top-level main window is shown.
bool shown();
// Shows the window at the given size and waits until it is exposed and active, as a user finds it.
void showActive(QWidget* window, int width, int height);

} // namespace MainWindows
