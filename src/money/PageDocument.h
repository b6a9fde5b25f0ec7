#pragma once

#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

// Pages to print or to save as PDF: receipts, bills, reminders. A document paints each page on a
// painter without any window, so that the print preview, the printer and a PDF file all get the
// same pages, and tests can read them back from a PDF.
class PageDocument
{
public:
    virtual ~PageDocument() = default;
    // Names the print job and the PDF file offered.
    virtual QString title() const = 0;
    virtual QPageLayout layout() const = 0;
    virtual int pageCount() const = 0;
    // Paints one page (from 0) within the page's paint rectangle.
    virtual void paintPage(QPainter& painter, int page) const = 0;
};

namespace PageOutput {

// Told after each page how many are done; returning false stops the work.
using Progress = std::function<bool(int done)>;

// Paints every page onto a printer or a PDF writer, in the document's layout. Returns false when
// the progress callback stopped it.
bool render(QPagedPaintDevice& device, const PageDocument& document, const Progress& progress = {});

// Writes the document as a PDF file with its fonts embedded; false with the reason, in the
// program's language, in *error.
bool writePdf(
    const PageDocument& document, const QString& path, QString* error, const Progress& progress = {});
// Writes the document as a PDF, fonts embedded, to a device open for writing (a buffer); false when
// the pages could not be painted.
bool writePdf(const PageDocument& document, QIODevice& device);

} // namespace PageOutput

// Drawing on a page in millimetres from the top left of its paint rectangle, in the Chinese font
// the program ships with.
class Sheet
{
public:
    explicit Sheet(QPainter& painter);
    // A band of the page across its width, from `top` millimetres down and `height` high: the
    // band's top left is (0, 0), its height is height(), and its stamp sits in its middle. The
    // painter is as before once the sheet goes.
    Sheet(QPainter& painter, double top, double height);
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    double width() const { return m_width; } // millimetres
    double height() const { return m_height; }

    QRectF area(double x, double y, double w, double h) const;
    static QFont font(double points, bool bold = false);

    void text(double x, double y, double w, double h, const QString& text, int flags, const QFont& font);
    void line(
        double x1, double y1, double x2, double y2, double pen = 0.3, Qt::PenStyle style = Qt::SolidLine);
    // One row of a table: cells side by side with their widths and alignments, framed.
    void row(double x, double y, double h, const QVector<double>& widths, const QStringList& cells,
        const QVector<int>& alignments, const QFont& font, bool shaded = false);
    // A red framed mark such as "补打".
    void mark(double x, double y, double w, double h, const QString& text, double points);
    // A large red word across the page, for a voided receipt.
    void stamp(const QString& text);
    // A QR code of the text in a square of `size` millimetres; false when the text is too long for
    // one.
    bool qr(double x, double y, double size, const QString& text);

private:
    QPainter& m_painter;
    double m_x; // device pixels per millimetre
    double m_y;
    double m_width;
    double m_height;
    bool m_band = false;
};
