#pragma once

#include <QPixmap>

// The key beside the login fields, drawn rather than loaded so that it scales with the screen.
QPixmap drawKeyPicture(int size);
