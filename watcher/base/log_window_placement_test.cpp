#include "log_window_placement.h"

#include <gtest/gtest.h>

namespace tw {

TEST(LogWindowPlacement, BesideEachTaskbarEdgeOrCentred) {
  const CRect desktop{0, 0, 1280, 1024};
  const int w = 480;
  const int h = 310;
  struct Case {
    const char* where;
    CRect taskbar;
    CPoint expected;
  } cases[] = {
      {"bottom", {0, 984, 1280, 1024}, {1280 - w, 984 - h}},
      {"top", {0, 0, 1280, 40}, {1280 - w, 40}},
      {"right", {1180, 0, 1280, 1024}, {1180 - w, 1024 - h}},
      {"left", {0, 0, 100, 1024}, {100, 1024 - h}},
      {"none", desktop, {640 - w / 2, 512 - h / 2}},
      {"larger than the desktop", {-2, -2, 1282, 1026}, {640 - w / 2, 512 - h / 2}},
  };
  for (const auto& c : cases) {
    CPoint p = PlaceBesideTaskbar(c.taskbar, desktop, w, h);
    EXPECT_EQ(p.x, c.expected.x) << c.where;
    EXPECT_EQ(p.y, c.expected.y) << c.where;
  }
}

TEST(LogWindowPlacement, CentringHalvesSizesOnTheirOwn) {
  // An odd window size on an even desktop shows the rounding; the desktop's offset is not
  // added, as the desktop window always starts at 0, 0.
  CPoint p = PlaceBesideTaskbar({100, 50, 900, 650}, {100, 50, 900, 650}, 201, 101);
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, 250);
}

}  // namespace tw
