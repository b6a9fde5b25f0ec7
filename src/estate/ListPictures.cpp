/*
 * Draws the list icons in code on a 16-unit grid. drawn renders one drawing at 16, 24, 32 and 48
 * pixels by scaling the painter and collects the pixmaps in one QIcon. Each picture function
 * builds its icon once, in a function-local static, on its first call.
 */
#include "ListPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

// Draws the picture on a 16 × 16 grid at each size a list may ask for.
QIcon drawn(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    // At 32 pixels the scale is 2, so the building's wall (3, 2.5, 10, 12.5) covers x 6 to 26 and
    // y 5 to 30.
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // The transparent fill lets the list background show around the drawing.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        draw(p);
        // The painter is ended before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

namespace ListPictures {

QIcon building()
{
    static const QIcon icon = drawn([](QPainter& p) {
        p.setPen(QPen(QColor(90, 60, 40), 0.8));
        p.setBrush(QColor(214, 170, 120));
        p.drawRect(QRectF(3, 2.5, 10, 12.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 130, 200));
        // A 3 × 3 grid of windows: the columns start at x 4.5, 7.3 and 10.1, so the last ends at
        // 11.7, inside the wall's edge at 13. The rows end by y 11.8, above the door at 12.5.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                p.drawRect(QRectF(4.5 + column * 2.8, 4 + row * 3, 1.6, 1.8));
        }
        p.setBrush(QColor(110, 70, 40));
        p.drawRect(QRectF(7, 12.5, 2, 2.5));
    });
    return icon;
}

QIcon room()
{
    static const QIcon icon = drawn([](QPainter& p) {
        p.setPen(QPen(QColor(80, 80, 80), 0.8));
        p.setBrush(QColor(236, 230, 214));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(100, 60, 30), 0.8));
        p.setBrush(QColor(176, 112, 60));
        p.drawRect(QRectF(5, 4, 6, 10.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 215, 90));
        // The knob at x 9.5 sits toward the right edge of the door, which spans x 5 to 11.
        p.drawEllipse(QPointF(9.5, 9.5), 0.8, 0.8);
    });
    return icon;
}

QIcon tag()
{
    static const QIcon icon = drawn([](QPainter& p) {
        QPainterPath shape;
        shape.moveTo(1.5, 8);
        shape.lineTo(6, 3);
        shape.lineTo(14.5, 3);
        shape.lineTo(14.5, 13);
        shape.lineTo(6, 13);
        shape.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(QPointF(5.5, 8), 1.2, 1.2);
        p.setPen(QPen(QColor(150, 100, 10), 0.8));
        p.setBrush(QColor(250, 204, 80));
        // The hole is subtracted from the shape, so it shows through instead of being painted
        // over.
        p.drawPath(shape.subtracted(hole));
        p.setPen(QPen(QColor(150, 100, 10), 1));
        p.drawLine(QPointF(8.5, 6.5), QPointF(12.5, 6.5));
        p.drawLine(QPointF(8.5, 9.5), QPointF(12.5, 9.5));
    });
    return icon;
}

} // namespace ListPictures
