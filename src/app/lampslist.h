#pragma once

#include <QColor>
#include <QPixmap>
#include <array>
#include <cstdint>

// The three lamp images of the connection lamp, 25x25 pixels each: grey (no device
// yet), green (identified), red (not found or lost). Each is a 17x17 square of its
// colour in a 4-pixel black bezel; transparent lines cut the bezel like a picture
// frame: a square outline one pixel outside the colour and the four diagonals from the
// image's corners to the outline's corners.
class LampsList {
 public:
  static constexpr int ImageSize = 25;
  static constexpr int Margin = 4;
  static constexpr std::uint8_t Count = 3;

  LampsList();

  // The image of a lamp index 0 to 2; a larger index gives the red lamp.
  const QPixmap& Image(std::uint8_t index) const;
  // The lamp colour of an index: RGB 128,128,128 / 0,255,0 / 255,0,0.
  static QColor Colour(std::uint8_t index);

 private:
  std::array<QPixmap, Count> images_;
};
