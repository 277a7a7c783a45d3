/*
 * Checks the cascade placement on a 1280 by 1024 screen. The first position is an integer quarter:
 * 1023 / 4 gives 255. Each next window moves by the caption height, and each axis goes back to 0
 * on its own.
 */
#include "notification_cascade.h"

#include <gtest/gtest.h>

namespace tw {

TEST(NotificationCascade, StartsAtAQuarterOfTheScreen) {
  EXPECT_EQ(FirstNotificationPosition(1280, 1024), (CPoint{320, 256}));
  EXPECT_EQ(FirstNotificationPosition(1023, 767), (CPoint{255, 191}));
}

TEST(NotificationCascade, StepsByTheCaptionAndWrapsEachEdgeOnItsOwn) {
  const int step = 19;
  const int w = 400;
  const int h = 300;
  struct Case {
    const char* what;
    CPoint at;
    CPoint expected;
  } cases[] = {
      {"room on both sides", {320, 256}, {339, 275}},
      {"just fits at the right edge", {1280 - w - step, 100}, {1280 - w, 119}},
      {"past the right edge", {1280 - w - step + 1, 100}, {0, 119}},
      {"past the bottom edge", {100, 1024 - h - step + 1}, {119, 0}},
      {"past both", {1000, 900}, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextNotificationPosition(c.at, w, h, step, 1280, 1024), c.expected) << c.what;
  }
}

}  // namespace tw
