#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// A QR code of a text (the address of the residents' web page), painted as dark squares on the
// page so that it stays sharp at any printer's resolution.
namespace QrCode {

// Paints the code into the square at the top left of `area` (its smaller side), with the quiet
// margin the standard asks for inside it. False when the text cannot be made into a code (too
// long), and then nothing is painted.
bool paint(QPainter& painter, const QRectF& area, const QString& text);

} // namespace QrCode
