/*
 * Clamps a window's rectangle into the screen area, assuming a title bar while the frame is
 * unknown.
 */
#include "app/keeponscreen.h"

#include <algorithm>

QPoint KeepOnScreen(const QRect& frame, const QRect& available) {
  // QRect::right() is left + width - 1, hence the + 1. The outer max lets the left edge win when
  // the frame is too wide.
  const int x =
      std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
  const int y =
      std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
  return {x, y};
}

QPoint WindowPosition(const QRect& client, const QMargins& frame, const QRect& available,
                      int titleHeight) {
  if (!frame.isNull()) return KeepOnScreen(client.marginsAdded(frame), available);
  const QMargins assumed(0, titleHeight, 0, 0);
  const QPoint place = KeepOnScreen(client.marginsAdded(assumed), available);
  return place + QPoint(assumed.left(), assumed.top());
}
