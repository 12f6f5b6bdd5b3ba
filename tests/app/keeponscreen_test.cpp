/*
 * Checks that a window frame is shifted into the available screen area by the smallest move, and
 * not at all if it already fits.
 */
#include "app/keeponscreen.h"

#include <gtest/gtest.h>

namespace {

TEST(KeepOnScreenTest, MovesOnlyAsFarAsNeeded) {
  struct Case {
    const char* name;
    QRect frame;
    QRect available;
    QPoint place;
  };
  // On the scaled screen the place is 960 - 345 = 615 and 520 - 459 = 61. A frame larger than the
  // area goes to its top left corner.
  const Case cases[] = {
      {"fits where it is", {756, 144, 345, 459}, {0, 0, 1920, 1040}, {756, 144}},
      // 1920 x 1080 at a scale factor of 2, a 40-pixel panel at the bottom.
      {"scaled screen", {756, 144, 345, 459}, {0, 0, 960, 520}, {615, 61}},
      {"left of a second screen", {-50, 10, 345, 459}, {0, 0, 1280, 1024}, {0, 10}},
      {"screen with an offset", {756, 144, 345, 459}, {1920, 0, 1280, 1024}, {1920, 144}},
      {"larger than the area", {756, 144, 345, 459}, {0, 0, 300, 400}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeepOnScreen(c.frame, c.available), c.place);
  }
}

}  // namespace
