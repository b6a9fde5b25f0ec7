#pragma once

#include <QIcon>

// The small pictures of the master-data lists, drawn by the program itself so that they need no
// image file and stay sharp on any screen.
namespace ListPictures {

QIcon building(); // a block of flats: buildings
QIcon room(); // a door in a wall: rooms
QIcon tag(); // a price tag: count types, charge items and notes

} // namespace ListPictures
