/*
 * Turns a PageDocument into pages on a printer or PDF writer, and gives pages a drawing surface in
 * millimetres. render sets the layout, then paints the pages in order with the painter saved and
 * restored around each, asking the progress callback after each page. writePdf to a path paints
 * into a ".part" file and only moves it onto the path once every page is done. Sheet converts
 * millimetres to device units from the device's logical DPI; the band form shifts the painter down
 * and undoes that when it is destroyed.
 */
#include "PageDocument.h"

#include "QrCode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace PageOutput {

bool render(QPagedPaintDevice& device, const PageDocument& document, const Progress& progress)
{
    // Set before the painter begins, so the first page already has the document's size and
    // margins.
    device.setPageLayout(document.layout());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int page = 0; page < document.pageCount(); ++page) {
        // The first page comes with begin(); a new page is only started between pages, so none is
        // left blank at the end.
        if (page > 0)
            device.newPage();
        // A page's transforms, pens and fonts do not carry into the next one.
        painter.save();
        document.paintPage(painter, page);
        painter.restore();
        // Progress counts from 1; when it returns false the painter is ended and the pages already
        // painted stay on the device.
        if (progress && !progress(page + 1)) {
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

namespace {

void describe(QPdfWriter& writer, const PageDocument& document)
{
    writer.setTitle(document.title());
    writer.setCreator(QStringLiteral("翠湖苑小区物业管理系统"));
    // At 600 dpi one millimetre in Sheet is 600 / 25.4 ≈ 23.6 device units.
    writer.setResolution(600);
}

} // namespace

bool writePdf(const PageDocument& document, QIODevice& device)
{
    QPdfWriter writer(&device);
    describe(writer, document);
    return render(writer, document);
}

bool writePdf(const PageDocument& document, const QString& path, QString* error, const Progress& progress)
{
    // Written under a name of its own first, so that a failure never leaves half a file where a
    // good one stood.
    const QString partial = path + QStringLiteral(".part");
    {
        // Opening the file first catches an unwritable folder before any painting, with the
        // system's reason; the scope closes it before the writer opens it.
        QFile probe(partial);
        if (!probe.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("无法写入文件 %1:%2")
                         .arg(QDir::toNativeSeparators(path), probe.errorString());
            return false;
        }
    }
    bool finished = false;
    {
        // The writer is destroyed at the end of this scope, closing the file before it is renamed
        // or removed.
        QPdfWriter writer(partial);
        describe(writer, document);
        finished = render(writer, document, progress);
    }
    if (!finished) {
        QFile::remove(partial);
        // Stopped by the callback: *error is left empty, unlike the failures below, which carry a
        // message.
        error->clear();
        return false;
    }
    // QFile::rename does not replace an existing file, so the old one goes first.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace PageOutput

Sheet::Sheet(QPainter& painter)
    : m_painter(painter)
{
    QPaintDevice* device = painter.device();
    // 25.4 millimetres to the inch; the page's width and height in millimetres follow from these.
    m_x = device->logicalDpiX() / 25.4;
    m_y = device->logicalDpiY() / 25.4;
    m_width = device->width() / m_x;
    m_height = device->height() / m_y;
}

Sheet::Sheet(QPainter& painter, double top, double height)
    : Sheet(painter)
{
    // Saved here and restored in the destructor; the width stays the whole page while the height
    // becomes the band's.
    m_band = true;
    m_painter.save();
    m_painter.translate(0, top * m_y);
    m_height = height;
}

Sheet::~Sheet()
{
    if (m_band)
        m_painter.restore();
}

QRectF Sheet::area(double x, double y, double w, double h) const
{
    return QRectF(x * m_x, y * m_y, w * m_x, h * m_y);
}

QFont Sheet::font(double points, bool bold)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void Sheet::text(double x, double y, double w, double h, const QString& text, int flags, const QFont& font)
{
    m_painter.setFont(font);
    m_painter.setPen(Qt::black);
    m_painter.drawText(area(x, y, w, h), flags, text);
}

void Sheet::line(double x1, double y1, double x2, double y2, double pen, Qt::PenStyle style)
{
    // The pen width is given in millimetres.
    m_painter.setPen(QPen(Qt::black, pen * m_x, style));
    m_painter.drawLine(QPointF(x1 * m_x, y1 * m_y), QPointF(x2 * m_x, y2 * m_y));
}

void Sheet::row(double x, double y, double h, const QVector<double>& widths, const QStringList& cells,
    const QVector<int>& alignments, const QFont& font, bool shaded)
{
    m_painter.setFont(font);
    double left = x;
    for (int i = 0; i < widths.size(); ++i) {
        const QRectF cell = area(left, y, widths[i], h);
        if (shaded)
            m_painter.fillRect(cell, QColor(235, 235, 235));
        m_painter.setPen(QPen(Qt::black, 0.25 * m_x));
        m_painter.drawRect(cell);
        m_painter.setPen(Qt::black);
        // Text is inset 1.5 mm on each side, so a 30 mm cell leaves 27 mm for text.
        const QRectF inner = area(left + 1.5, y, widths[i] - 3, h);
        // A cell without an alignment is left-aligned; one without text stays empty.
        m_painter.drawText(inner, alignments.value(i, Qt::AlignLeft) | Qt::AlignVCenter, cells.value(i));
        left += widths[i];
    }
}

void Sheet::mark(double x, double y, double w, double h, const QString& text, double points)
{
    const QColor red(200, 30, 30);
    m_painter.setPen(QPen(red, 0.6 * m_x));
    m_painter.drawRect(area(x, y, w, h));
    m_painter.setFont(font(points, true));
    m_painter.drawText(area(x, y, w, h), Qt::AlignCenter, text);
}

void Sheet::stamp(const QString& text)
{
    m_painter.save();
    // Centred on the sheet, or on the band for a band sheet since its origin is shifted, turned
    // 20° anticlockwise in a 110 by 36 mm frame.
    m_painter.translate(m_width * m_x / 2, m_height * m_y / 2);
    m_painter.rotate(-20);
    QColor red(200, 30, 30, 110);
    m_painter.setPen(QPen(red, 1.2 * m_x));
    m_painter.setFont(font(54, true));
    const QRectF box(-55 * m_x, -18 * m_y, 110 * m_x, 36 * m_y);
    m_painter.drawRect(box);
    m_painter.drawText(box, Qt::AlignCenter, text);
    m_painter.restore();
}

bool Sheet::qr(double x, double y, double size, const QString& text)
{
    return QrCode::paint(m_painter, area(x, y, size, size), text);
}
