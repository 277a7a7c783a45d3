#include "player_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tw::player {

std::ostream& operator<<(std::ostream& out, const CRect& r) {
  return out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
std::ostream& operator<<(std::ostream& out, const CSize& s) {
  return out << s.cx << "x" << s.cy;
}

namespace {

const CRect kScreen{0, 0, 1280, 1024};
const CRect kNoBar{};
const CRect kBottomBar{0, 994, 1280, 1024};
const CRect kTopBar{0, 0, 1280, 30};
const CRect kLeftBar{0, 0, 60, 1024};
const CRect kRightBar{1220, 0, 1280, 1024};
const CRect kShortBottomBar{0, 994, 640, 1024};  // does not span the edge

TEST(PlayerWorkArea, TaskBarIsRemovedOnlyWhenItSpansAnEdge) {
  struct Case {
    CRect taskbar;
    CRect work;
  };
  const Case cases[] = {
      {kNoBar, kScreen},
      {kBottomBar, {0, 0, 1280, 994}},
      {kTopBar, {0, 30, 1280, 1024}},
      {kLeftBar, {60, 0, 1280, 1024}},
      {kRightBar, {0, 0, 1220, 1024}},
      {kShortBottomBar, kScreen},
      {{0, 400, 1280, 430}, kScreen},              // across the middle: no rectangle is left
      {{-2, 990, 1282, 1030}, {0, 0, 1280, 990}},  // reaching past the screen
      {{2000, 0, 2100, 1024}, kScreen},            // on another monitor
      {{-10, -10, 1300, 1100}, {}},                // over everything
  };
  for (const Case& c : cases) EXPECT_EQ(c.work, SubtractRect(kScreen, c.taskbar)) << c.taskbar;
}

TEST(PlayerMovieSize, EachSizeSetting) {
  struct Case {
    CSize native;
    int size;
    CSize shown;
  };
  const Case cases[] = {
      {{160, 120}, 0, {160, 120}},
      {{160, 120}, 1, {320, 240}},
      // Proportions kept, area 1/16, 1/4 and 1/2 of the screen's, truncated.
      {{160, 120}, 2, {330, 247}},
      {{160, 120}, 3, {660, 495}},
      {{160, 120}, 4, {934, 701}},
      // A wide movie at half the screen's area would be wider than the screen.
      {{320, 120}, 4, {1280, 480}},
      {{160, 120}, 5, {1280, 1024}},
      {{0, 0}, 3, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shown, MovieSize(c.native, c.size, kScreen)) << c.native << " size " << c.size;
}

TEST(PlayerLayout, WindowForEachSizeBlankScreenAndTaskBar) {
  struct Case {
    int size;
    bool blank;
    CRect taskbar;
    CSize native;
    CRect window;
    CRect movie;
  };
  const Case cases[] = {
      // The movie's own size, centred by the work area's size alone.
      {0, false, kBottomBar, {160, 120}, {560, 437, 720, 557}, {0, 0, 160, 120}},
      {0, false, kTopBar, {160, 120}, {560, 437, 720, 557}, {0, 0, 160, 120}},
      {0, false, kLeftBar, {160, 120}, {530, 452, 690, 572}, {0, 0, 160, 120}},
      {0, false, kRightBar, {160, 120}, {530, 452, 690, 572}, {0, 0, 160, 120}},
      {0, false, kShortBottomBar, {160, 120}, {560, 452, 720, 572}, {0, 0, 160, 120}},
      {0, false, kNoBar, {160, 120}, {560, 452, 720, 572}, {0, 0, 160, 120}},
      // Each halving truncates on its own: 1280/2 - 161/2 is 560, not (1280 - 161)/2.
      {0, false, kBottomBar, {161, 121}, {560, 437, 721, 558}, {0, 0, 161, 121}},
      // Larger than the work area: the same rule puts it above the screen's top.
      {0, false, kBottomBar, {1200, 1000}, {40, -3, 1240, 997}, {0, 0, 1200, 1000}},
      {1, false, kTopBar, {160, 120}, {480, 377, 800, 617}, {0, 0, 320, 240}},
      {2, false, kBottomBar, {160, 120}, {475, 374, 805, 621}, {0, 0, 330, 247}},
      {3, false, kLeftBar, {160, 120}, {280, 265, 940, 760}, {0, 0, 660, 495}},
      {4, false, kRightBar, {160, 120}, {143, 162, 1077, 863}, {0, 0, 934, 701}},
      // A blank screen is the work area, with the movie centred inside it.
      {0, true, kBottomBar, {160, 120}, {0, 0, 1280, 994}, {560, 437, 720, 557}},
      {0, true, kTopBar, {160, 120}, {0, 30, 1280, 1024}, {560, 437, 720, 557}},
      {1, true, kLeftBar, {160, 120}, {60, 0, 1280, 1024}, {450, 392, 770, 632}},
      {3, true, kRightBar, {160, 120}, {0, 0, 1220, 1024}, {280, 265, 940, 760}},
      {2, true, kShortBottomBar, {160, 120}, kScreen, {475, 389, 805, 636}},
      // Full screen covers the screen whatever else is set.
      {5, false, kBottomBar, {160, 120}, kScreen, kScreen},
      {5, true, kLeftBar, {160, 120}, kScreen, kScreen},
  };
  for (const Case& c : cases) {
    CPlayerOptions options;
    options.size = c.size;
    options.blankScreen = c.blank;
    CPlayerLayout layout = LayOutPlayer(options, c.native, kScreen, c.taskbar);
    std::string what = "size " + std::to_string(c.size) + (c.blank ? " blank" : "");
    EXPECT_EQ(c.window, layout.window) << what << " bar " << c.taskbar;
    EXPECT_EQ(c.movie, layout.movie) << what << " bar " << c.taskbar;
    EXPECT_EQ(c.blank && c.size != 5, layout.blackBackground) << what;
    EXPECT_EQ(c.size == 5, layout.fullScreen) << what;
  }
}

TEST(PlayerLayout, OnTopAndATaskBarOverTheWholeScreen) {
  CPlayerOptions options;
  options.onTop = true;
  CPlayerLayout layout = LayOutPlayer(options, {160, 120}, kScreen, {0, 0, 1280, 1024});
  EXPECT_TRUE(layout.topmost);
  EXPECT_EQ((CRect{560, 452, 720, 572}), layout.window);
  options.onTop = false;
  EXPECT_FALSE(LayOutPlayer(options, {160, 120}, kScreen, kNoBar).topmost);
}

}  // namespace
}  // namespace tw::player
