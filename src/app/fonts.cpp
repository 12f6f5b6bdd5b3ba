/*
 * Builds an Arial font whose hint steers substitution towards sans-serif faces.
 */
#include "app/fonts.h"

QFont ArialFont(int pixelSize, bool bold) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}
