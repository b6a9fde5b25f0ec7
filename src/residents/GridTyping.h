#pragma once

class QAbstractItemView;

// A grid that serves to browse and to choose a row: characters typed while it has the focus are
// discarded, so they neither edit a cell nor jump to a row by its first letters. The arrow,
// page and tab keys still move as usual.
namespace GridTyping {

void discardTyping(QAbstractItemView* grid);

} // namespace GridTyping
