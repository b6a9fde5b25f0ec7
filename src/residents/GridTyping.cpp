/*
 * Makes a grid ignore typed characters. Edit triggers are turned off, and a filter owned by the
 * grid swallows key presses that carry printable text and input-method events that commit text.
 * Every other event goes on to the grid.
 */
#include "GridTyping.h"

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {

class TypingFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Keys with empty or non-printable text, such as arrows, Page Up/Down or Tab, pass
            // through.
            if (!text.isEmpty() && text.at(0).isPrint())
                return true;
        } else if (event->type() == QEvent::InputMethod) {
            auto* input = static_cast<QInputMethodEvent*>(event);
            // Only committed text is dropped. Composition-only events still reach the grid.
            if (!input->commitString().isEmpty()) {
                input->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace GridTyping {

void discardTyping(QAbstractItemView* grid)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter's parent is the grid, so it is deleted with it.
    grid->installEventFilter(new TypingFilter(grid));
}

} // namespace GridTyping
