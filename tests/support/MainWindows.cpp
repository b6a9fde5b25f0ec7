/*
 * Helpers for GUI tests that delete every top-level QMainWindow, report whether any of them is
 * visible, and show one window at a given size, waiting until it is exposed and active.
 */
#include "MainWindows.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

namespace MainWindows {

void closeAll()
{
    // Windows are collected into QPointers first, so a window already deleted by an earlier delete
    // becomes null and is skipped.
    QList<QPointer<QMainWindow>> mains;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (auto* main = qobject_cast<QMainWindow*>(w))
            mains << main;
    }
    for (const QPointer<QMainWindow>& main : mains)
        delete main.data();
}

bool shown()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return true;
    }
    return false;
}

void showActive(QWidget* window, int width, int height)
{
    window->resize(width, height);
    window->show();
    // A window that is never exposed is fatal, but one that is not made active only triggers a
    // warning.
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("main window not shown");
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("main window not active");
}

} // namespace MainWindows
