#include "QrCode.h"

#include <QPainter>
#include <memory>
#include <qrencode.h>

namespace QrCode {

bool paint(QPainter& painter, const QRectF& area, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Medium error correction: a code printed on a bill survives a fold or a smudge.
    const std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), QRcode_free);
    if (!code)
        return false;
    const int modules = code->width;
    const int quiet = 4;
    const double side = qMin(area.width(), area.height());
    const double module = side / (modules + 2 * quiet);
    painter.save();
    painter.fillRect(QRectF(area.topLeft(), QSizeF(side, side)), Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < modules; ++y) {
        // A run of dark modules on a row is one rectangle: fewer shapes in the PDF, no hairlines
        // between neighbours.
        int x = 0;
        while (x < modules) {
            if (!(code->data[y * modules + x] & 1)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < modules && (code->data[y * modules + end] & 1))
                ++end;
            painter.drawRect(QRectF(area.left() + (quiet + x) * module, area.top() + (quiet + y) * module,
                (end - x) * module, module));
            x = end;
        }
    }
    painter.restore();
    return true;
}

} // namespace QrCode
