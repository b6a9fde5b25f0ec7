#pragma once

#include <LockWait.h>

#include <QtGlobal>

// What the program shows while it waits for another workstation's lock, or for the check of the
// database file before a save: a small box saying so, with 取消, that lets the windows repaint
// meanwhile. Installed once at start-up as the data layer's watcher.
namespace LockWaitDialog {

void install();

// The watcher itself: shows or updates the box for a wait of `waited` milliseconds and handles the
// events waiting; false once the user pressed 取消. -1 closes the box.
bool watch(LockWait::Reason reason, qint64 waited);

} // namespace LockWaitDialog
