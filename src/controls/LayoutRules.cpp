/*
 * Turns the register windows' twip rules into pixel geometry. outerSize looks through the form's
 * parents for a QMdiSubWindow and takes its size, else the top window's frame size.
 * placeBelowToolbar maps the toolbar and the target's parent into form coordinates, so the top
 * comes out right even when they sit in different containers.
 */
#include "LayoutRules.h"

#include <QLabel>

#include <Twips.h>

#include <QMdiSubWindow>
#include <QWidget>

namespace LayoutRules {

QSize outerSize(const QWidget* form)
{
    for (const QWidget* w = form; w; w = w->parentWidget()) {
        if (qobject_cast<const QMdiSubWindow*>(w))
            return w->size();
    }
    return form->window()->frameGeometry().size();
}

void placeBelowToolbar(QWidget* target, const QWidget* toolbar, const QWidget* form, RightEdge right)
{
    const QSize outer = outerSize(form);
    const int toolbarTop = toolbar->mapTo(form, QPoint(0, 0)).y();
    const int targetParentTop
        = target->parentWidget() ? target->parentWidget()->mapTo(form, QPoint(0, 0)).y() : 0;

    QRect g = target->geometry();
    // Example: a toolbar at y 10 in the form, 30 px high, above a target whose parent is at y 0
    // gives a top of 40 in the parent's coordinates.
    const int top = toolbarTop + toolbar->height() - targetParentTop;
    g.moveTop(top);
    int width = outer.width() - Twips::toPixelsX(500, form);
    if (right == RightEdge::KeepInside) {
        const int left = target->mapTo(form, QPoint(0, 0)).x();
        // The target's left edge is measured in the form, so the width also keeps 240 twips clear
        // of the form's right edge.
        width = qMin(width, form->width() - left - Twips::toPixelsX(240, form));
    }
    if (width >= 0)
        g.setWidth(width);
    const int height = outer.height() - toolbarTop - Twips::toPixelsY(1000, form);
    if (height >= 0)
        g.setHeight(height);
    target->setGeometry(g);
}

QLabel* caption(QWidget* parent, const QString& text, const char* name, QWidget* field)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(field);
    return label;
}

} // namespace LayoutRules
