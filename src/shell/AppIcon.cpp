#include "AppIcon.h"

#include "KeyPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Drawn in a square of 64 units.
void paintIcon(QPainter& p, int size)
{
    const bool small = size < 32;

    // The tile: the lake's green, lighter towards the sky.
    QLinearGradient lake(0, 2, 0, 62);
    lake.setColorAt(0, QColor(92, 196, 170));
    lake.setColorAt(1, QColor(20, 112, 96));
    p.setPen(QPen(QColor(14, 84, 72), small ? 2.5 : 1.5));
    p.setBrush(lake);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    if (!small) {
        // Ripples on the water in front of the block.
        p.setPen(QPen(QColor(255, 255, 255, 90), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 54), QPointF(22, 54));
        p.drawLine(QPointF(13, 58), QPointF(30, 58));
    }

    // A residential block in front, a lower one behind it to the right.
    p.setPen(QPen(QColor(60, 72, 80), small ? 2 : 1.2));
    p.setBrush(QColor(214, 222, 226));
    p.drawRect(QRectF(33, 20, 17, 29));
    p.setBrush(QColor(250, 248, 240));
    p.drawRect(QRectF(11, 11, 25, 39));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 84, 60));
    p.drawRect(QRectF(10, 9, 27, 4));

    // Windows: a grid on the front block, fewer and larger when the icon is tiny.
    p.setBrush(QColor(70, 130, 180));
    const int rows = small ? 3 : 5;
    const int columns = small ? 2 : 3;
    const qreal cellW = 21.0 / columns;
    const qreal cellH = 32.0 / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            p.drawRect(QRectF(
                14 + c * cellW + cellW * 0.2, 15 + r * cellH + cellH * 0.22, cellW * 0.6, cellH * 0.5));
    }

    // The key across the lower right corner.
    paintKeyPicture(p, QRectF(24, 26, 40, 40));
}

} // namespace

QImage drawAppIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    paintIcon(p, size);
    p.end();
    return image;
}

QIcon appIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(drawAppIcon(size)));
    return icon;
}
