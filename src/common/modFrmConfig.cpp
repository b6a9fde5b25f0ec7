#include "modFrmConfig.h"

#include "modFunction.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace modFrmConfig {

void SetFormTopmost(QWidget* window, int flag)
{
    if (!window || (flag != -1 && flag != -2))
        return;
    const bool topmost = flag == -1;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost)
        return;
    // Changing a window's flags hides it and recreates it; keep where it was and show it again.
    // A window placed before it is first shown must be placed again too: Qt restores its position
    // as if it included the frame, which would move the window by the frame's width and height.
    const bool visible = window->isVisible();
    const bool placed = visible || window->testAttribute(Qt::WA_Moved);
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (placed)
        window->setGeometry(geometry);
    if (visible)
        window->show();
}

void FitChildForm(QWidget* child)
{
    QWidget* w = child;
    QMdiSubWindow* sub = nullptr;
    while (w && !(sub = qobject_cast<QMdiSubWindow*>(w)))
        w = w->parentWidget();
    if (sub && sub->mdiArea()) {
        const QSize area = sub->mdiArea()->viewport()->size();
        sub->setGeometry(0, 0, area.width(), area.height());
    }
    modFunction::StampFormCaptions();
}

} // namespace modFrmConfig
