#include "app/progressbar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

void ProgressBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionProgressBar option;
  initStyleOption(&option);
  const bool withText = option.textVisible;
  // The groove and the chunks take the whole width when the style is told of no text.
  option.textVisible = false;
  painter.drawControl(QStyle::CE_ProgressBar, option);
  if (!withText) return;
  option.rect = rect();
  option.textVisible = true;
  option.textAlignment = Qt::AlignCenter;
  painter.drawControl(QStyle::CE_ProgressBarLabel, option);
}
