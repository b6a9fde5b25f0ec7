#include "EnterPressesButtons.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

bool isEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && !(key->modifiers() & ~Qt::KeypadModifier);
}

// The buttons Enter presses here: push buttons outside dialogs (inside one, the dialog's own rule
// of the default button holds) and tool buttons. Check boxes and option buttons are no buttons to
// a clerk; Space ticks them.
QAbstractButton* pressableButton(QObject* watched)
{
    if (auto* push = qobject_cast<QPushButton*>(watched))
        return qobject_cast<QDialog*>(push->window()) ? nullptr : push;
    return qobject_cast<QToolButton*>(watched);
}

} // namespace

void EnterPressesButtons::install()
{
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<EnterPressesButtons*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new EnterPressesButtons(app));
}

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isEnter(key))
        return false;
    QAbstractButton* button = pressableButton(watched);
    if (!button || !button->hasFocus() || !button->isEnabled())
        return false;
    // Holding Enter down records one charge, not one per repeat.
    if (!key->isAutoRepeat())
        button->click();
    return true;
}

#include "moc_EnterPressesButtons.cpp"
