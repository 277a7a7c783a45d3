/*
 * Tests the logic of the movie player options without a window. They check that the list texts
 * stand at their stored indexes and that speed maps to the slider and back. They also check that
 * opening shows the stored options and that OK stores each control but keeps a list with nothing
 * chosen.
 */
#include "movie_player_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "global_settings.h"

namespace tw {

TEST(MoviePlayerOptions, ListsInTheOrderOfTheStoredIndexes) {
  EXPECT_EQ(std::vector<std::string>(std::begin(kMoviePlayerWindowSizes), std::end(kMoviePlayerWindowSizes)),
            (std::vector<std::string>{"Default", "Double Default", "1/16 Screen", "1/4 Screen", "1/2 Screen",
                                      "Full Screen"}));
  EXPECT_EQ(std::vector<std::string>(std::begin(kMoviePlayerAcknowledgeActions),
                                     std::end(kMoviePlayerAcknowledgeActions)),
            (std::vector<std::string>{"No Action", "View Envelope Info", "Run Mail"}));
}

TEST(MoviePlayerOptions, SpeedShownOnTheSlider) {
  // Covers clamping below 0 and above 5, infinities, NaN, and truncation: 1.004 gives 500 +
  // int(0.5) = 500.
  struct Case {
    double speed;
    int position;
  } cases[] = {
      {0, 0},
      {0.5, 250},
      {0.0031, 1},  // truncated, not rounded
      {1, 500},
      {1.004, 500},
      {2.5, 687},
      {3, 750},
      {5, 1000},
      {7.5, 1000},
      {-2, 0},
      {std::numeric_limits<double>::infinity(), 1000},
      {-std::numeric_limits<double>::infinity(), 0},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MovieSpeedPosition(c.speed), c.position) << c.speed;
}

// 687 reads back as 2.496, so a speed of 2.5 does not survive a round trip through the slider.
TEST(MoviePlayerOptions, SliderPositionStoredAsSpeed) {
  struct Case {
    int position;
    double speed;
  } cases[] = {
      {0, 0}, {1, 0.002}, {250, 0.5}, {500, 1}, {501, 1.008}, {687, 2.496}, {750, 3}, {1000, 5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(MovieSpeedAt(c.position), c.speed) << c.position;
}

TEST(MoviePlayerOptions, OpeningShowsTheStoredOptions) {
  // The braces fill size, blankScreen, onTop, action and speed in that order, as the expectations
  // below show.
  const CMoviePlayerValues v = OpenMoviePlayerOptions({4, 1, 0, 2, 2.5});
  EXPECT_EQ(v.size, 4);
  EXPECT_TRUE(v.blankScreen);
  EXPECT_FALSE(v.onTop);
  EXPECT_EQ(v.action, 2);
  EXPECT_EQ(v.speedPosition, 687);
}

TEST(MoviePlayerOptions, OkStoresEveryControlAndAnEmptyListKeepsItsValue) {
  struct Case {
    CMoviePlayerValues values;
    std::uint32_t size, blank, onTop, action;
    double speed;
  } cases[] = {
      {{5, 0, true, true, 750}, 5, 1, 1, 0, 3},
      {{1, 2, false, false, 250}, 1, 0, 0, 2, 0.5},
      {{-1, -1, true, false, 1000}, 3, 1, 0, 1, 5},
  };
  for (const Case& c : cases) {
    // Each case starts from these options, so in the third case the lists with −1 show the kept
    // values: size 3 and action 1.
    CMoviePlayerOptions options{3, 0, 1, 1, 1.0};
    AcceptMoviePlayerOptions(c.values, options);
    EXPECT_EQ(options.size, c.size) << c.values.size;
    EXPECT_EQ(options.blankScreen, c.blank) << c.values.size;
    EXPECT_EQ(options.onTop, c.onTop) << c.values.size;
    EXPECT_EQ(options.action, c.action) << c.values.size;
    EXPECT_DOUBLE_EQ(options.speed, c.speed) << c.values.size;
  }
}

}  // namespace tw
