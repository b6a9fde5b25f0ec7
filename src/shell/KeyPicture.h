#pragma once

#include <QPixmap>
#include <QRectF>

class QPainter;

// The key beside the login fields, drawn rather than loaded so that it scales with the screen.
QPixmap drawKeyPicture(int size);
// The same key drawn into a square of the painter's (the program's icon carries it too).
void paintKeyPicture(QPainter& painter, const QRectF& square);
