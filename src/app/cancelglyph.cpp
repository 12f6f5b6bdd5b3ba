/*
 * Draws two crossing strokes on a transparent pixmap and wraps it in an icon.
 */
#include "app/cancelglyph.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

QIcon CancelGlyph() {
  constexpr int size = 12;
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(192, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
  // Ending 2 pixels inside the edge leaves room for the round caps, which reach 1.1 pixels
  // further.
  painter.drawLine(QPointF(2, 2), QPointF(size - 2, size - 2));
  painter.drawLine(QPointF(size - 2, 2), QPointF(2, size - 2));
  return QIcon(pixmap);
}
