#pragma once

#include <QPixmap>
#include <QSize>

// The picture behind the main window's child windows: a model of the estate's residential
// blocks on their lawn, drawn by the program itself so that it needs no image file.
class EstatePicture
{
public:
    static QSize size() { return {1192, 600}; }
    static QPixmap render();
};
