/*
 * Paints the estate backdrop into a 1192 by 600 pixmap, layer by layer from back to front: sky,
 * sun and clouds, hills, the lawn with the board's wooden edge, road and walk, the three blocks,
 * the roof tank, the trees and the name stone. Later layers cover earlier ones, so the order of
 * drawing decides what stands in front. Each helper sets the pen and brush it needs before it
 * draws.
 */
#include "EstatePicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace {

// The colours of one block: front wall, receding side wall, roof top, and a trim used for the
// parapet, the balcony rails and the door canopies.
struct BlockColours
{
    QColor front;
    QColor side;
    QColor roof;
    QColor trim;
};

// A pane shaded diagonally from light to dark, with a light frame and one vertical glazing bar
// down its middle.
void drawWindow(QPainter& p, const QRectF& r)
{
    QLinearGradient glass(r.topLeft(), r.bottomRight());
    glass.setColorAt(0, QColor(176, 214, 240));
    glass.setColorAt(1, QColor(86, 132, 176));
    p.setPen(QPen(QColor(250, 250, 246), 1.2));
    p.setBrush(glass);
    p.drawRect(r);
    p.setPen(QPen(QColor(250, 250, 246, 200), 0.8));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
}

void drawBalcony(QPainter& p, const QRectF& r, const QColor& trim)
{
    // A slab with a railing, standing a little proud of the wall.
    p.setPen(Qt::NoPen);
    // The shadow goes down first, 2 pixels down and to the right, so the slab drawn after it seems
    // to stand off the wall. Rail posts follow every 4 pixels from 3 in, which gives 7 posts
    // across a 29.7-wide balcony (3, 7, … 27).
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRect(r.translated(2, 2));
    p.setBrush(QColor(236, 238, 236));
    p.drawRect(r);
    p.setPen(QPen(trim, 1));
    p.drawLine(r.topLeft(), r.topRight());
    for (qreal x = r.left() + 3; x < r.right(); x += 4)
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
}

// One block in a slight three-quarter view: front wall with windows and balconies, the right side
// wall receding, and a flat roof with a parapet.
void drawBlock(QPainter& p, const QRectF& front, qreal depth, int floors, int units, const BlockColours& c)
{
    // The back offset goes right by depth and up by 0.45 of it. For the tall block a depth of 72
    // gives (72, -32.4), and the roof and the side wall both slant by that offset.
    const QPointF back(depth, -depth * 0.45);

    QPolygonF side;
    side << front.topRight() << front.topRight() + back << front.bottomRight() + back << front.bottomRight();
    // The side wall and roof go down before the front wall, so the wall's outline is drawn over
    // the edges they share with it.
    p.setPen(QPen(c.side.darker(130), 1));
    p.setBrush(c.side);
    p.drawPolygon(side);

    QPolygonF roof;
    roof << front.topLeft() << front.topLeft() + back << front.topRight() + back << front.topRight();
    p.setBrush(c.roof);
    p.drawPolygon(roof);

    QLinearGradient wall(front.topLeft(), front.bottomLeft());
    wall.setColorAt(0, c.front.lighter(106));
    wall.setColorAt(1, c.front.darker(104));
    p.setPen(QPen(c.front.darker(130), 1));
    p.setBrush(wall);
    p.drawRect(front);

    // Parapet along the roof edge.
    p.setPen(Qt::NoPen);
    p.setBrush(c.trim);
    p.drawRect(QRectF(front.left(), front.top(), front.width(), 5));

    // The ground floor takes one share of the height out of floors + 0.6. For the tall block that
    // is 376 / 12.6 ≈ 29.8 for the ground floor and (376 − 29.8) / 12 ≈ 28.8 for each upper floor.
    // Its units are 330 / 4 = 82.5 wide.
    const qreal groundFloor = front.height() / (floors + 0.6);
    const qreal floorHeight = (front.height() - groundFloor) / floors;
    const qreal unitWidth = front.width() / units;
    for (int f = 0; f < floors; ++f) {
        // Floors start 6 pixels down, below the 5-pixel parapet. Each floor gets a darker line at
        // its foot, two outer windows, a wider centre window and a balcony below that window.
        const qreal top = front.top() + 6 + f * floorHeight;
        p.setPen(QPen(c.front.darker(112), 1));
        p.drawLine(
            QPointF(front.left(), top + floorHeight - 1), QPointF(front.right(), top + floorHeight - 1));
        for (int u = 0; u < units; ++u) {
            const qreal left = front.left() + u * unitWidth;
            const qreal w = unitWidth * 0.22;
            const qreal h = floorHeight * 0.52;
            drawWindow(p, QRectF(left + unitWidth * 0.08, top + floorHeight * 0.18, w, h));
            drawWindow(p, QRectF(left + unitWidth * 0.70, top + floorHeight * 0.18, w, h));
            drawWindow(
                p, QRectF(left + unitWidth * 0.36, top + floorHeight * 0.12, unitWidth * 0.28, h * 0.9));
            drawBalcony(p,
                QRectF(
                    left + unitWidth * 0.32, top + floorHeight * 0.58, unitWidth * 0.36, floorHeight * 0.36),
                c.trim);
        }
        // Windows on the side wall follow its slope.
        for (int k = 0; k < 2; ++k) {
            // The two panes on each floor sit a quarter of the way and 65% of the way along the
            // side wall. Each pane is 0.18 of the back offset wide, so it slants with the wall.
            const qreal t = 0.25 + 0.4 * k;
            const QPointF a
                = front.topRight() + back * t + QPointF(0, 6 + f * floorHeight + floorHeight * 0.2);
            QPolygonF pane;
            pane << a << a + back * 0.18 << a + back * 0.18 + QPointF(0, floorHeight * 0.5)
                 << a + QPointF(0, floorHeight * 0.5);
            p.setPen(QPen(QColor(240, 240, 236), 1));
            p.setBrush(QColor(96, 134, 168));
            p.drawPolygon(pane);
        }
    }

    // Ground floor: a canopy over the door of every second unit.
    const qreal groundTop = front.bottom() - groundFloor;
    p.setPen(Qt::NoPen);
    p.setBrush(c.front.darker(118));
    p.drawRect(QRectF(front.left(), groundTop, front.width(), groundFloor));
    // Doors go on units 0, 2 and so on, so both the 3-unit wings and the 4-unit tall block get
    // two. On the tall block the doors are centred at 491.25 and 656.25.
    for (int u = 0; u < units; u += 2) {
        const qreal centre = front.left() + (u + 0.5) * unitWidth;
        p.setBrush(QColor(92, 70, 52));
        p.drawRect(QRectF(
            centre - unitWidth * 0.12, groundTop + groundFloor * 0.3, unitWidth * 0.24, groundFloor * 0.7));
        p.setBrush(c.trim);
        p.drawRect(QRectF(centre - unitWidth * 0.2, groundTop + groundFloor * 0.2, unitWidth * 0.4, 4));
    }
}

void drawTree(QPainter& p, const QPointF& foot, qreal size)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawEllipse(QRectF(foot.x() - size * 0.5, foot.y() - size * 0.08, size, size * 0.18));
    p.setBrush(QColor(110, 78, 50));
    p.drawRect(QRectF(foot.x() - size * 0.06, foot.y() - size * 0.55, size * 0.12, size * 0.55));
    // The crown's five ellipses are placed by offsets from a point 0.95 of the size above the
    // foot, scaled by the size. Each gradient's centre sits up and to the left of its ellipse, so
    // the light seems to come from there.
    const QPointF crown = foot - QPointF(0, size * 0.95);
    const QPointF parts[] = {{0, 0}, {-0.28, 0.12}, {0.28, 0.12}, {-0.14, -0.2}, {0.16, -0.18}};
    for (const QPointF& d : parts) {
        const QPointF centre = crown + d * size;
        QRadialGradient leaves(centre - QPointF(size * 0.1, size * 0.1), size * 0.4);
        leaves.setColorAt(0, QColor(120, 176, 84));
        leaves.setColorAt(1, QColor(46, 104, 52));
        p.setBrush(leaves);
        p.drawEllipse(centre, size * 0.3, size * 0.27);
    }
}

void drawCloud(QPainter& p, const QPointF& at, qreal scale)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    // Every offset and radius is multiplied by scale, so a cloud at scale 0.8 has the same shape
    // and is 20% smaller.
    p.drawEllipse(at, 46 * scale, 18 * scale);
    p.drawEllipse(at + QPointF(-30, 4) * scale, 30 * scale, 14 * scale);
    p.drawEllipse(at + QPointF(32, 3) * scale, 34 * scale, 15 * scale);
    p.drawEllipse(at + QPointF(4, -12) * scale, 28 * scale, 16 * scale);
}

} // namespace

QPixmap EstatePicture::render()
{
    const QSize s = size();
    QPixmap picture(s);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    // Sky and sun.
    QLinearGradient sky(0, 0, 0, 440);
    sky.setColorAt(0, QColor(118, 172, 222));
    sky.setColorAt(1, QColor(222, 238, 248));
    // The sky runs down to 440, where the hills (reaching 460) and the lawn (from 440) take over,
    // so no gap shows between them.
    p.fillRect(QRect(0, 0, s.width(), 440), sky);
    QRadialGradient sun(QPointF(1050, 86), 70);
    sun.setColorAt(0, QColor(255, 250, 220));
    sun.setColorAt(0.35, QColor(255, 240, 180, 220));
    sun.setColorAt(1, QColor(255, 240, 180, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(1050, 86), 70, 70);
    drawCloud(p, QPointF(180, 90), 1.2);
    drawCloud(p, QPointF(380, 150), 0.8);
    drawCloud(p, QPointF(900, 130), 1.0);

    // Distant hills.
    QPainterPath hills;
    hills.moveTo(0, 420);
    hills.cubicTo(160, 330, 300, 360, 420, 390);
    hills.cubicTo(560, 340, 720, 320, 860, 380);
    // Only the right end of the hills follows the picture's width; the sun, the clouds and the
    // blocks sit at fixed points laid out for 1192 wide.
    hills.cubicTo(980, 340, 1100, 350, s.width(), 390);
    hills.lineTo(s.width(), 460);
    hills.lineTo(0, 460);
    hills.closeSubpath();
    p.setBrush(QColor(140, 172, 150));
    p.drawPath(hills);

    // The model's board: lawn, with the wooden edge of the base in front.
    QLinearGradient lawn(0, 440, 0, 560);
    lawn.setColorAt(0, QColor(126, 178, 92));
    lawn.setColorAt(1, QColor(84, 140, 64));
    p.fillRect(QRect(0, 440, s.width(), 120), lawn);
    QLinearGradient edge(0, 560, 0, 600);
    edge.setColorAt(0, QColor(168, 120, 76));
    edge.setColorAt(1, QColor(112, 76, 46));
    p.fillRect(QRect(0, 560, s.width(), 40), edge);
    p.fillRect(QRect(0, 558, s.width(), 3), QColor(208, 170, 120));

    // Paths from the blocks' doors down to the front of the board.
    p.setBrush(QColor(214, 208, 196));
    QPolygonF road;
    road << QPointF(0, 478) << QPointF(s.width(), 478) << QPointF(s.width(), 498) << QPointF(0, 498);
    p.drawPolygon(road);
    QPolygonF walk;
    // The walk widens from 60 at the road to 160 at the front of the board, as if seen in
    // perspective, and the name stone later stands within it.
    walk << QPointF(590, 478) << QPointF(650, 478) << QPointF(700, 560) << QPointF(540, 560);
    p.drawPolygon(walk);

    // Two lower wings behind, the tall block in the middle.
    const BlockColours wing {
        QColor(236, 222, 198), QColor(204, 186, 158), QColor(150, 96, 74), QColor(176, 82, 60)};
    const BlockColours main {
        QColor(246, 236, 214), QColor(214, 198, 170), QColor(160, 100, 78), QColor(170, 70, 52)};
    // The wings are drawn first so the tall block covers their inner ends. The left wing's side
    // wall reaches 410 + 60 = 470, past the tall block's front at 450.
    drawBlock(p, QRectF(140, 250, 270, 225), 60, 7, 3, wing);
    drawBlock(p, QRectF(880, 270, 250, 205), 56, 6, 3, wing);
    drawBlock(p, QRectF(450, 100, 330, 376), 72, 12, 4, main);

    // Water tank on the tall block's roof.
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(QColor(196, 196, 196));
    // The tank spans 58 to 84 and stands on the tall block's roof, which slants from 100 up to
    // 67.6.
    p.drawRect(QRectF(650, 58, 48, 26));

    // Trees along the road and on the lawn.
    const qreal trees[][3] = {{60, 500, 70}, {120, 530, 86}, {420, 520, 74}, {500, 545, 60}, {760, 540, 66},
        {850, 520, 78}, {1000, 540, 84}, {1150, 515, 72}, {300, 548, 64}};
    // Each row holds the x and y of a tree's foot and its size. The trees come after the blocks,
    // so they stand in front of them.
    for (const auto& t : trees)
        drawTree(p, QPointF(t[0], t[1]), t[2]);

    // The estate's name on a small stone at the front of the board.
    p.setPen(QPen(QColor(90, 90, 86), 1));
    p.setBrush(QColor(228, 224, 214));
    p.drawRoundedRect(QRectF(560, 512, 116, 34), 6, 6);
    QFont font = p.font();
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(160, 40, 36));
    p.drawText(QRectF(560, 512, 116, 34), Qt::AlignCenter, QStringLiteral("翠湖苑"));

    return picture;
}
