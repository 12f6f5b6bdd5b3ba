#pragma once

#include <QPoint>
#include <QRect>

// Where a window of the given frame goes so that it lies within the screen's available
// area: moved as little as needed, its top-left corner kept in view when it is larger
// than the area.
QPoint KeepOnScreen(const QRect& frame, const QRect& available);
