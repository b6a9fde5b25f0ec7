/*
 * Converts twips to pixels and back using the logical DPI of the widget's screen, or of the
 * primary screen when the widget is null or has no screen, with 96 when no screen exists.
 */
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

QScreen* screenOf(const QWidget* widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

double dpiX(const QWidget* widget)
{
    const QScreen* s = screenOf(widget);
    return s ? s->logicalDotsPerInchX() : 96.0;
}

double dpiY(const QWidget* widget)
{
    const QScreen* s = screenOf(widget);
    return s ? s->logicalDotsPerInchY() : 96.0;
}

} // namespace

namespace Twips {

int toPixelsX(double twips, const QWidget* widget)
{
    // For example, 720 twips at 120 DPI is 720 × 120 / 1440 = 60 pixels, rounded to the nearest
    // whole pixel.
    return static_cast<int>(std::lround(twips * dpiX(widget) / 1440.0));
}

int toPixelsY(double twips, const QWidget* widget)
{
    return static_cast<int>(std::lround(twips * dpiY(widget) / 1440.0));
}

double fromPixelsX(int pixels, const QWidget* widget)
{
    return pixels * 1440.0 / dpiX(widget);
}

double fromPixelsY(int pixels, const QWidget* widget)
{
    return pixels * 1440.0 / dpiY(widget);
}

} // namespace Twips
