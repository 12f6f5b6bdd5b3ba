#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

// Where a window of the given frame goes so that it lies within the screen's available
// area: moved as little as needed, its top-left corner kept in view when it is larger
// than the area.
QPoint KeepOnScreen(const QRect& frame, const QRect& available);

// The place to move() a window to, given its client area, its frame margins as the window
// system reports them and the screen's available area: its frame kept within the area as
// above. Before a window manager has framed the window its margins are all 0 and move()
// places the client area itself; a title bar of titleHeight is then allowed for above it,
// so that the title bar never lands above the screen.
QPoint WindowPosition(const QRect& client, const QMargins& frame, const QRect& available,
                      int titleHeight);
