/*
 * Two window helpers: one switches a window's stay-on-top flag and keeps it where it was; the
 * other stretches an MDI child over its area's viewport and then restamps every form caption.
 */
#include "modFrmConfig.h"

#include "modFunction.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace modFrmConfig {

void SetFormTopmost(QWidget* window, int flag)
{
    // Only -1 (on top) and -2 (not on top) do anything; any other flag, or a null window, leaves
    // the window as it is.
    if (!window || (flag != -1 && flag != -2))
        return;
    const bool topmost = flag == -1;
    // When the flag already matches, the window is left alone, which also spares it the hide and
    // show below.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost)
        return;
    // Changing a window's flags hides it; keep where it was and show it again.
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible) {
        window->setGeometry(geometry);
        window->show();
    }
}

void FitChildForm(QWidget* child)
{
    QWidget* w = child;
    QMdiSubWindow* sub = nullptr;
    // Walks up from the widget itself to its first QMdiSubWindow ancestor. A widget outside any
    // sub-window keeps its size, but the captions are still stamped.
    while (w && !(sub = qobject_cast<QMdiSubWindow*>(w)))
        w = w->parentWidget();
    if (sub && sub->mdiArea()) {
        const QSize area = sub->mdiArea()->viewport()->size();
        sub->setGeometry(0, 0, area.width(), area.height());
    }
    modFunction::StampFormCaptions();
}

} // namespace modFrmConfig
