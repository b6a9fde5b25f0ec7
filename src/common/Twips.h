#pragma once

class QWidget;

// Window positions and sizes are designed in twips (1440 to the inch); the screen's logical DPI
// turns them into pixels.
namespace Twips {

int toPixelsX(double twips, const QWidget* widget = nullptr);
int toPixelsY(double twips, const QWidget* widget = nullptr);
double fromPixelsX(int pixels, const QWidget* widget = nullptr);
double fromPixelsY(int pixels, const QWidget* widget = nullptr);

} // namespace Twips
