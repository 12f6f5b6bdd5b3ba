/*
 * Draws the lamp pictures pixel by pixel once, at construction, and then hands out references to
 * the stored pixmaps.
 */
#include "app/lampslist.h"

#include <QImage>
#include <algorithm>

namespace {

QImage DrawLamp(QColor colour) {
  constexpr int size = LampsList::ImageSize;
  constexpr int margin = LampsList::Margin;
  constexpr int outline = margin - 1;        // one pixel outside the colour square
  constexpr int outlineEnd = size - margin;  // 21 for a 25-pixel image
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::black);
  // The colour covers pixels 4 to 20 each way, 17 in all; the ring cut below runs at 3 and 21,
  // just outside it.
  for (int y = margin; y < size - margin; ++y)
    for (int x = margin; x < size - margin; ++x) image.setPixelColor(x, y, colour);
  const QColor clear(0, 0, 0, 0);
  for (int i = outline; i <= outlineEnd; ++i) {
    image.setPixelColor(i, outline, clear);
    image.setPixelColor(i, outlineEnd, clear);
    image.setPixelColor(outline, i, clear);
    image.setPixelColor(outlineEnd, i, clear);
  }
  // With outline at 3, i takes 0 to 2, so each diagonal stops where the ring's corner begins.
  for (int i = 0; i < outline; ++i) {
    image.setPixelColor(i, i, clear);
    image.setPixelColor(size - 1 - i, i, clear);
    image.setPixelColor(i, size - 1 - i, clear);
    image.setPixelColor(size - 1 - i, size - 1 - i, clear);
  }
  return image;
}

}  // namespace

LampsList::LampsList() {
  // QPixmap needs a QGuiApplication, so a LampsList must be created after it.
  for (std::uint8_t i = 0; i < Count; ++i) images_[i] = QPixmap::fromImage(DrawLamp(Colour(i)));
}

const QPixmap& LampsList::Image(std::uint8_t index) const {
  // Clamped to the last image: index 7 reads entry 2, matching the default colour.
  return images_[std::min<std::uint8_t>(index, Count - 1)];
}

QColor LampsList::Colour(std::uint8_t index) {
  switch (index) {
    case 0:
      return QColor(128, 128, 128);
    case 1:
      return QColor(0, 255, 0);
    default:
      return QColor(255, 0, 0);
  }
}
