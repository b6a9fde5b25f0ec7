#include "EnterMovesOn.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

// The window a focus move stays within: the child window in the main window, or the window.
const QWidget* focusScope(const QWidget* w)
{
    while (w && !w->isWindow() && w->windowType() != Qt::SubWindow)
        w = w->parentWidget();
    return w;
}

bool takesTabFocus(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisible();
}

} // namespace

EnterMovesOn::EnterMovesOn(QWidget* field)
    : QObject(field)
    , m_field(field)
{
}

void EnterMovesOn::install(QWidget* field)
{
    auto* filter = new EnterMovesOn(field);
    field->installEventFilter(filter);
    // The parts the focus can be in; a combo's list or a calendar pops up as a window of its own,
    // where Enter chooses.
    const QList<QWidget*> parts = field->findChildren<QWidget*>();
    for (QWidget* part : parts) {
        if (part->window() == field->window())
            part->installEventFilter(filter);
    }
}

void EnterMovesOn::moveOn(QWidget* field)
{
    const QWidget* scope = focusScope(field);
    for (QWidget* w = field->nextInFocusChain(); w && w != field; w = w->nextInFocusChain()) {
        if (field->isAncestorOf(w) || !takesTabFocus(w) || focusScope(w) != scope)
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

bool EnterMovesOn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier) && widget && widget->window() == m_field->window()) {
            moveOn(m_field);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_EnterMovesOn.cpp"
