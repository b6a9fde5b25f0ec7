/*
 * Draws the brass key in a 64-unit design square, either onto a transparent pixmap of its own or
 * into any square of a caller's painter.
 */
#include "KeyPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap drawKeyPicture(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintKeyPicture(p, QRectF(0, 0, size, size));
    return pixmap;
}

void paintKeyPicture(QPainter& p, const QRectF& square)
{
    // The painter's state is saved and restored around the drawing, so the caller's transform and
    // pen outlast the -40° turn about the square's centre.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(square.topLeft());
    p.scale(square.width() / 64.0, square.height() / 64.0);
    p.translate(32, 32);
    p.rotate(-40);
    p.translate(-32, -32);

    QLinearGradient brass(0, 20, 0, 44);
    brass.setColorAt(0, QColor(250, 222, 120));
    brass.setColorAt(1, QColor(196, 146, 32));
    p.setPen(QPen(QColor(120, 84, 10), 2));
    p.setBrush(brass);

    QPainterPath key;
    key.addEllipse(QPointF(16, 32), 12, 12);
    key.addRect(26, 28.5, 32, 7);
    key.addRect(46, 35, 4, 8);
    key.addRect(53, 35, 4, 6);
    // Merging the bow, the shaft and the teeth into one outline keeps their inner edges from being
    // stroked.
    key = key.simplified();
    QPainterPath hole;
    hole.addEllipse(QPointF(13, 32), 4.5, 4.5);
    p.drawPath(key.subtracted(hole));
    p.restore();
}
