#pragma once

#include <QObject>

// Enter on a focused button presses it, as Space does, in every window of the program: the old
// program's clerks go from the last field to "录入" with Enter and record with a second Enter.
// Installed once on the application; a dialog's buttons already answer Enter by themselves (the
// default button) and are left to it.
class EnterPressesButtons : public QObject
{
    Q_OBJECT
public:
    // Installs the one filter on the application; installing again changes nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
