#pragma once

#include <QIcon>
#include <QImage>

// The program's icon: a residential block by the estate's green lake, with the brass key of the
// login window. Drawn by the program itself; the installed icon files are rendered from it.
QImage drawAppIcon(int size);
// The icon in the sizes a desktop asks for, for the program's windows.
QIcon appIcon();
